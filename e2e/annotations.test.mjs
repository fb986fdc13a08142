// Snapshots and labels as an author uses them: a chapter's snapshot compared with its current text
// in the snapshot view beside the editor and restored (the text it had is kept as a snapshot), the
// counts the inspector shows following the restored text, and a label and a status added in the
// Metadata Manager and given to the chapter.
import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import { addDocuments, booksFolder, createBook, docJson, runTool, startApp, startCmd, waitFor } from './harness.mjs';

const ENTER = '\uE007';
const BEFORE = 'The boats came in before dawn.';
const AFTER = 'The boats came in after dusk.';

describe('snapshots and labels', () => {
  const folder = booksFolder();
  let book;
  let chapter;
  let firstDraft;
  before(async () => {
    // A book with one chapter whose text changed after its snapshot "First draft" was taken.
    const cmd = startCmd();
    try {
      const created = await cmd.ask('create_project', { name: 'Tides', parentDir: folder });
      assert.ok(created.ok, `create_project answered ${JSON.stringify(created)}`);
      book = created.ok.dbPath;
      const made = await cmd.ask('create_document', { parentId: created.ok.draftId, name: 'Low Water', docType: 'chapter', position: 0 });
      chapter = made.ok.id;
      await cmd.ask('update_document_content', { id: chapter, content: docJson(BEFORE) });
      firstDraft = (await cmd.ask('create_snapshot', { documentId: chapter, content: docJson(BEFORE), message: 'First draft' })).ok;
      assert.ok(firstDraft, 'the snapshot was taken');
      await cmd.ask('update_document_content', { id: chapter, content: docJson(AFTER) });
    } finally {
      await cmd.close();
    }
  });

  it('compares a snapshot with the current text in the view and restores it', async () => {
    const app = await startApp({ args: [book] });
    try {
      await app.session.click(await app.row(chapter));
      await waitFor('the chapter in the editor', async () => (await app.editorText()) === AFTER);

      // The Versions tab lists the snapshot; a click on its row opens it in a pane beside the chapter.
      await app.clickText('[role=tab]', 'Versions');
      await waitFor('the snapshot listed', async () => (await app.texts('.versions-row')).some((r) => r.includes('First draft')));
      await app.session.click(
        await app.element(
          'return [...document.querySelectorAll(".versions-row")].find((r) => r.textContent.includes("First draft"))?.firstChild',
        ),
      );
      await waitFor('the snapshot view', async () => (await app.text('.snapshot-pane .snapshot-text')) === BEFORE);
      assert.equal(await app.editorText(), AFTER, 'the chapter stays beside the view');

      // "Show changes": what a restore brings back, and the current text it takes away.
      await app.clickOn('.versions-tab input[role=switch]');
      await waitFor('the changes marked', async () => (await app.texts('.snapshot-pane .snap-back')).join('|') === 'before|dawn.');
      assert.deepEqual(await app.texts('.snapshot-pane .snap-removed'), ['after dusk.']);
      await app.screenshot('snapshot-view-changes');

      // Find over the snapshot: a press in its text makes the find request the pane's, read only;
      // the writing editor beside it opens no bar of its own.
      await app.clickOn('.snapshot-pane .snapshot-text');
      await app.pressKeysInWindow('ctrl+f');
      const field = await app.query('.snapshot-pane .find-bar input.find-term');
      await app.session.sendKeys(field, 'boats');
      await waitFor('the match in the snapshot', async () => (await app.text('.snapshot-pane .find-count')) === '1 of 1');
      assert.equal(await app.session.execute('return document.querySelector(".snapshot-pane .find-chevron").disabled'), true);
      assert.equal(await app.session.execute('return document.querySelectorAll(".find-bar").length'), 1);

      // Restore, confirmed in the dialog.
      const confirm = await app.byText('.snapshot-pane button', 'Confirm restore');
      await waitFor('restore offered', () => app.session.execute('return !document.querySelector(".snapshot-head button.primary").disabled'));
      await app.session.click(confirm);
      await app.clickText('[role=alertdialog][aria-label="Restore this snapshot?"] button', 'Restore');
      await waitFor('the view closed', async () => (await app.text('.snapshot-pane')) === null);
      assert.equal(
        await app.text('.toast'),
        'Restored \u201CFirst draft\u201D. Your previous text is kept in Versions as Before restoring \u201CFirst draft\u201D.',
      );
      await waitFor('the restored text in the editor', async () => (await app.editorText()) === BEFORE);

      // The back end holds the restored text and counts, and the text it had as the newest snapshot.
      assert.deepEqual(await app.call('get_document_content', { id: chapter }), { ok: docJson(BEFORE) });
      assert.equal((await app.call('get_document_word_counts')).ok[chapter][0], 6);
      const snapshots = (await app.call('get_snapshots', { documentId: chapter })).ok;
      assert.deepEqual(
        snapshots.map((s) => [s.message, s.content]),
        [
          ['Before restoring \u201CFirst draft\u201D', docJson(AFTER)],
          ['First draft', docJson(BEFORE)],
        ],
      );
      await waitFor('the safety snapshot first in the list', async () =>
        (await app.texts('.versions-row'))[0]?.startsWith('Before restoring \u201CFirst draft\u201D'),
      );

      // Opened again, the snapshot equals the text: nothing to restore.
      const again = await app.element('return [...document.querySelectorAll(".versions-row")].find((r) => r.textContent.startsWith("First draft"))');
      await app.session.click(again);
      await waitFor('restore not offered', () =>
        app.session.execute(
          'const b = document.querySelector(".snapshot-head button.primary"); return !!b && b.disabled && b.title === "Same as your current text"',
        ),
      );
      await app.clickText('.snapshot-pane button', 'Cancel');
      await waitFor('the view closed again', async () => (await app.text('.snapshot-pane')) === null);
    } finally {
      await app.close();
    }
  });

  it('adds a label and a status in the Metadata Manager and gives them to the chapter', async () => {
    const app = await startApp({ args: [book] });
    try {
      await app.session.click(await app.row(chapter));
      await waitFor('the chapter in the inspector', async () => (await app.text('.inspector-name')) === 'Low Water');
      // The chapter's opening ends with its text in the editor; the inspector's choosers are used
      // once it has, not while the opening still redraws the panes around them.
      await waitFor('the chapter in the editor', async () => [BEFORE, AFTER].includes(await app.editorText()));

      await app.clickText('select[aria-label="+ Label"] option', 'Edit labels and statuses\u2026');
      await app.query('[role=dialog][aria-label="Metadata Manager"]');
      await app.session.sendKeys(await app.query('input[placeholder="Label name\u2026"]'), 'Flashback' + ENTER);
      const label = await waitFor('the new label', async () => (await app.call('get_labels')).ok.find((l) => l.name === 'Flashback'));
      assert.equal(label.color, '#6b9fd4');
      // The tab reads its name and the number of statuses.
      await app.session.click(await app.element('return [...document.querySelectorAll("[role=dialog] [role=tab]")].find((t) => t.textContent.startsWith("Statuses"))'));
      await app.session.sendKeys(await app.query('input[placeholder="Status name\u2026"]'), 'Proofread');
      await app.clickText('[role=dialog] button', 'Add');
      const status = await waitFor('the new status', async () => (await app.call('get_statuses')).ok.find((s) => s.name === 'Proofread'));
      assert.equal(status.color, '#8a8578');
      await app.screenshot('metadata-manager');
      await app.clickText('[role=dialog] button', 'Done');

      await app.clickText('select[aria-label="+ Label"] option', 'Flashback');
      await app.clickText('select[aria-label="+ Status"] option', 'Proofread');
      await waitFor('the chapter labelled', async () => {
        const doc = (await app.call('get_all_documents')).ok.find((d) => d.id === chapter);
        return doc.label_id === label.id && doc.status_id === status.id;
      });
    } finally {
      await app.close();
    }
  });

  it('shows the restored text\'s words in the inspector and the Draft\'s total', async () => {
    // A chapter of three words whose snapshot had seven, beside another of four.
    const counted = createBook(folder, 'Counted');
    const [short] = addDocuments(counted, [
      { name: 'Short', docType: 'chapter', text: 'Three words here.' },
      { name: 'Other', docType: 'chapter', text: 'Four more words here.' },
    ]);
    runTool([
      { cmd: 'open_project', args: { path: counted.dbPath } },
      { cmd: 'create_snapshot', args: { documentId: short, content: docJson('Seven words were here in the morning.'), message: 'Longer' } },
    ]);
    const app = await startApp({ args: [counted.dbPath] });
    const words = async (id) => Number((await app.text(`[data-testid=${id}]`))?.replace(/\D/g, '') ?? NaN);
    try {
      await app.session.click(await app.row(short));
      await waitFor('the chapter\'s three words', async () => (await words('doc-words')) === 3);
      const draft = await words('draft-words');
      await app.clickText('[role=tab]', 'Versions');
      await app.session.click(await app.element('return [...document.querySelectorAll(".versions-row")].find((r) => r.textContent.includes("Longer"))?.firstChild'));
      await waitFor('restore offered', () => app.session.execute('return !document.querySelector(".snapshot-head button.primary")?.disabled'));
      await app.session.click(await app.byText('.snapshot-pane button', 'Confirm restore'));
      await app.clickText('[role=alertdialog][aria-label="Restore this snapshot?"] button', 'Restore');
      await waitFor('seven words, four more in the Draft', async () => (await words('doc-words')) === 7 && (await words('draft-words')) === draft + 4);
      await app.screenshot('restored-counts');
    } finally {
      await app.close();
    }
  });
});
