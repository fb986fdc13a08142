// Bringing manuscripts in as an author does: the "Import Manuscript" dialog with a Word file (made
// by pandoc) and a Markdown folder, its "Import Failed" box and a cancelled file dialog, Markdown
// notes into Research, a zipped Scrivener project, and the guide to what goes in the Draft.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { booksFolder, createBook, startApp, waitFor, wordManuscript } from './harness.mjs';

// A zipped Scrivener project: a Draft of one chapter with a scene, packed by the zip tool from a
// folder written here.
function zippedProject(folder, name) {
  const item = (uuid, title, children = '') =>
    `<BinderItem UUID="${uuid}" Type="Text"><Title>${title}</Title>${children && `<Children>${children}</Children>`}</BinderItem>`;
  const root = join(folder, `${name}.scriv`);
  folderOf(root, {
    [`${name}.scrivx`]: `<?xml version="1.0" encoding="UTF-8"?><ScrivenerProject><Binder><BinderItem UUID="D" Type="DraftFolder"><Title>Draft</Title><Children>${item('A', 'The Lantern', item('B', 'Night Watch'))}</Children></BinderItem></Binder></ScrivenerProject>`,
    'Files/Data/A/content.rtf': '{\\rtf1\\ansi The lamp was lit.}',
    'Files/Data/B/content.rtf': '{\\rtf1\\ansi She kept watch until dawn.}',
  });
  const zip = join(folder, `${name}.zip`);
  const made = spawnSync('zip', ['-qr', zip, `${name}.scriv`], { cwd: folder, encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  return zip;
}

// A folder of files: `files` maps relative paths to their text.
function folderOf(path, files) {
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(join(path, name, '..'), { recursive: true });
    writeFileSync(join(path, name), text);
  }
  return path;
}

describe('importing manuscripts and notes', () => {
  const folder = booksFolder();
  let book;
  let app;
  before(async () => {
    book = createBook(folder, 'Harbour');
    app = await startApp({ args: [book.dbPath] });
    await app.row(book.draftId);
  });
  after(() => app?.close());

  // The children of a document by name, once `names` all show as binder rows.
  const childrenShown = (parentId, names) =>
    waitFor(`${names.join(', ')} in the binder`, async () => {
      const children = (await app.docs()).filter((d) => d.parent_id === parentId);
      const shown = await app.session.execute('return [...document.querySelectorAll("[data-row-id]")].map((r) => r.dataset.rowId)');
      const named = names.map((name) => children.find((d) => d.name === name));
      return named.every((d) => d && shown.includes(d.id)) && named;
    });
  const dialogOpen = () => app.session.execute('return !!document.querySelector("[role=dialog][aria-label=\'Import Manuscript\']")');
  const openImportDialog = async () => {
    await app.addToDraft('Import…');
    await waitFor('the Import Manuscript dialog', dialogOpen);
  };

  // The folder an import made in the Draft, once it shows with its children.
  const newFolder = async (before) => {
    const folder = await waitFor('the imported folder', async () => (await app.docs()).find((d) => d.parent_id === book.draftId && !before.includes(d.id)));
    await app.row(folder.id);
    return folder;
  };
  const draftIds = async () => (await app.docs()).filter((d) => d.parent_id === book.draftId).map((d) => d.id);

  it('brings a Word file and a Markdown folder into the Draft', async () => {
    const docx = wordManuscript(folder, 'Storm Novel');
    await openImportDialog();
    await app.screenshot('import-dialog');
    let before = await draftIds();
    await app.session.click(await app.button('Import…'));
    await app.answerFileDialog(docx, { open: true });
    await waitFor('the dialog closed', async () => !(await dialogOpen()));
    const imported = await newFolder(before);
    assert.match(imported.name, /^Imported /);
    await childrenShown(imported.id, ['The Quay', 'The Storm']);
    await app.screenshot('import-docx-binder');

    const markdown = folderOf(join(folder, 'Lighthouse'), { '01 Arrival.md': 'The boat came in.\n', '02 Departure.md': 'The boat went out.\n' });
    await openImportDialog();
    before = await draftIds();
    await app.session.click(await app.button('Choose Folder…'));
    await app.answerFileDialog(markdown, { folder: true });
    await waitFor('the dialog closed', async () => !(await dialogOpen()));
    const lighthouse = await newFolder(before);
    const chapters = (await app.docs()).filter((d) => d.parent_id === lighthouse.id).map((d) => d.name);
    await childrenShown(lighthouse.id, chapters);
    assert.equal(chapters.length, 2, JSON.stringify(chapters));
    await app.screenshot('import-markdown-binder');

    const project = zippedProject(folder, 'Lantern');
    await openImportDialog();
    before = await draftIds();
    await app.session.click(await app.button('Import…'));
    await app.answerFileDialog(project, { open: true });
    await waitFor('the dialog closed', async () => !(await dialogOpen()));
    const lantern = await newFolder(before);
    const [chapter] = await childrenShown(lantern.id, ['The Lantern']);
    assert.equal(chapter.doc_type, 'chapter');
    const scene = (await app.docs()).find((d) => d.parent_id === chapter.id);
    assert.equal(scene?.name, 'Night Watch');
    assert.match(await app.content(scene.id), /kept watch until dawn/);
    await app.screenshot('import-scriv-binder');
  });

  it('names an unsupported file with the ZIP hint, and a cancelled file dialog changes nothing', async () => {
    const txt = join(folder, 'notes.txt');
    writeFileSync(txt, 'plain text\n');
    const before = (await app.docs()).length;
    await openImportDialog();
    await app.session.click(await app.button('Import…'));
    await app.answerFileDialog(txt, { open: true });
    const failure = '.import-failed-text';
    await waitFor('Import Failed', async () => (await app.text(failure)) !== null);
    assert.equal(await app.text('[role=alertdialog] h2'), 'Import Failed');
    assert.equal(
      await app.text(failure),
      'Unsupported file type: .txt\n\n.scriv projects must be backed up as a ZIP file first (same steps on Windows and Mac): use File → Back Up → Back Up To…, check "Backup as ZIP file", then import that .zip here.',
    );
    await app.screenshot('import-failed');
    await app.session.click(await app.button('OK'));
    await waitFor('the box gone', async () => (await app.text(failure)) === null);
    assert.equal(await dialogOpen(), true);

    await app.session.click(await app.button('Import…'));
    await app.cancelFileDialog();
    await waitFor('the dialog idle again', () =>
      app.session.execute('return [...document.querySelectorAll(".import-dialog button")].every((b) => !b.disabled)'),
    );
    assert.equal(await dialogOpen(), true);
    assert.equal(await app.text(failure), null);
    assert.equal((await app.docs()).length, before);
    await app.session.click(await app.button('Cancel'));
    await waitFor('the dialog closed', async () => !(await dialogOpen()));
  });

  it('brings a folder of Markdown notes into Research and tells a failure in a toast', async () => {
    const notes = folderOf(join(folder, 'Island Notes'), { 'Tides.md': 'High water at six.\n', 'People/Mara.md': 'The harbour master.\n' });
    const importMarkdown = async (path) => {
      await app.session.click(await app.button('Add to Research'));
      await app.session.click(await app.button('Import Markdown Folder…'));
      await waitFor('the confirmation', () => app.session.execute('return !!document.querySelector("[aria-label=\'Import Markdown Folder\']")'));
      await app.session.click(await app.button('Choose Folder…'));
      await app.answerFileDialog(path, { folder: true });
    };
    await importMarkdown(notes);
    const [island] = await childrenShown(book.researchId, ['Island Notes']);
    const inside = (await app.docs()).filter((d) => d.parent_id === island.id).map((d) => d.name).sort();
    assert.deepEqual(inside, ['People', 'Tides']);
    await waitFor('the spinner gone', () => app.session.execute('return !document.querySelector(".binder-spinner")'));
    await app.screenshot('import-research');

    // The program's own export with nothing in it: the import refuses it, and says so.
    const empty = join(folder, 'Old Book (Tavlen export 2025-03-01)');
    for (const part of ['Draft', 'Research']) mkdirSync(join(empty, part), { recursive: true });
    const count = (await app.docs()).length;
    await importMarkdown(empty);
    await waitFor('the toast', async () => (await app.text('.toast')) === 'That folder has no Markdown (.md) files in it.');
    await waitFor('the spinner gone', () => app.session.execute('return !document.querySelector(".binder-spinner")'));
    assert.equal((await app.docs()).length, count);
  });

  it('opens the guide on Chapter each time, and its Escape leaves the find bar behind it open', async () => {
    const quay = (await app.docs()).find((d) => d.name === 'The Quay');
    await app.session.click(await app.row(quay.id));
    await waitFor('the chapter text', async () => (await app.editorText())?.includes('Mara waited'));
    await app.session.click(await app.editor());
    await app.pressKeysInWindow('ctrl+f');
    await app.query('input[aria-label="Find in this document"]');

    const guideOpen = () => app.session.execute('return !!document.querySelector("[role=dialog][aria-label=\'What goes in Draft\']")');
    const selectedTab = () => app.session.execute('return document.querySelector("[role=tab][aria-selected=true]")?.dataset.docType ?? null');
    await app.addToDraft('What are these?');
    await waitFor('the guide', guideOpen);
    assert.equal(await selectedTab(), 'chapter');
    await app.session.click(await app.element('return document.querySelector("[role=tab][data-doc-type=scene]")'));
    await waitFor('the scene page', async () => (await app.text('.doc-guide-page h3')) === 'Scene');
    await app.screenshot('import-guide-scene');
    await app.session.click(await app.button('Close'));
    await waitFor('the guide closed', async () => !(await guideOpen()));

    await app.addToDraft('What are these?');
    await waitFor('the guide again', guideOpen);
    assert.equal(await selectedTab(), 'chapter');
    // Escape pressed with the focus in the find field closes the guide alone.
    await app.runOn('input[aria-label="Find in this document"]', 'arguments[0].focus()');
    await app.escapeUntil('the guide closed', async () => !(await guideOpen()));
    assert.equal(await app.session.execute('return !!document.querySelector(".find-bar")'), true);
  });
});

describe('a new book from a manuscript on the start screen', () => {
  const folder = booksFolder();

  // Opens the form in import mode from the empty shelf, chooses `file` and the books folder, and
  // presses "Import".
  const importBook = async (app, file) => {
    // The heading shows at once; the empty shelf once the recent books have been read.
    await waitFor('the empty shelf', async () => (await app.text('.start-shelf h2')) === 'Your Bookshelf' && (await app.text('.shelf-note')) !== null);
    assert.equal(await app.text('.shelf-note'), 'Every book you write lands here. Bringing one in from Scrivener or Word? Import it');
    await app.session.click(await app.button('Import it'));
    await waitFor('the import mode', () =>
      app.session.execute('return [...document.querySelectorAll(".start-form-modes button")].find((b) => b.textContent === "Import a Book…")?.getAttribute("aria-pressed") === "true"'),
    );
    await app.session.click(await app.button('Browse for a manuscript'));
    await app.answerFileDialog(file, { open: true });
  };

  it('opens the new book holding the chapters, with the notice', async () => {
    const docx = wordManuscript(folder, 'Tide Book');
    const app = await startApp();
    try {
      await importBook(app, docx);
      await waitFor('the suggested name', () => app.session.execute('return document.querySelector("input[placeholder=\'Project name\']").value === "Tide Book"'));
      await app.session.click(await app.element('return [...document.querySelectorAll(".start-form-row button")].find((b) => b.textContent === "Browse…" && !b.getAttribute("aria-label"))'));
      await app.answerFileDialog(folder, { folder: true });
      await app.screenshot('import-start-form');
      await app.session.click(await app.button('Import'));
      await waitFor('the notice', async () => (await app.text('.toast')) === 'Your book is in. It sits in an "Imported" folder in the Draft.');
      const draft = await waitFor('the Draft', () => app.session.execute('return document.querySelector("[aria-label=\'Add to Draft\']") && true'));
      assert.ok(draft);
      const docs = await app.docs();
      const quay = docs.find((d) => d.name === 'The Quay');
      assert.ok(quay && docs.find((d) => d.name === 'The Storm'), JSON.stringify(docs.map((d) => d.name)));
      await app.row(quay.id);
      await app.screenshot('import-start-book');
    } finally {
      await app.close();
    }
  });

  it('says what to choose for a file it cannot read, and leaves no book folder behind', async () => {
    const txt = join(folderOf(join(folder, 'sources'), { 'Plain Story.txt': 'Once.\n' }), 'Plain Story.txt');
    const app = await startApp();
    try {
      const before = readdirSync(folder).sort();
      await importBook(app, txt);
      await app.session.click(await app.element('return [...document.querySelectorAll(".start-form-row button")].find((b) => b.textContent === "Browse…" && !b.getAttribute("aria-label"))'));
      await app.answerFileDialog(folder, { folder: true });
      await app.session.click(await app.button('Import'));
      await waitFor('the sentence', async () =>
        (await app.text('.start-form-error')) ===
        "Couldn't bring that book in. Choose a Word file, an EPUB, or a Scrivener project backed up as a ZIP (in Scrivener: File ▸ Back Up ▸ Back Up To…, with Back up as ZIP file ticked).",
      );
      assert.deepEqual(readdirSync(folder).sort(), before);
      await app.screenshot('import-start-failed');
      assert.equal(await app.text('.start-shelf h2'), 'Your Bookshelf');
    } finally {
      await app.close();
    }
  });
});
