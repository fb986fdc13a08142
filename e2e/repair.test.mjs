// A book whose binder page is damaged, opened from the start screen: the repair is offered, the
// book is repaired from what the file and its newest backup still hold, and its chapters are back.
// A backup archive opened with File ▸ Open is no damaged book: it is said to be a backup, with how
// to open it, and nothing is offered, repaired or written.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { closeSync, mkdirSync, openSync, readdirSync, writeSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, createBook, docJson, makeSandbox, runTool, startApp, startCmd, waitFor } from './harness.mjs';

const CHAPTERS = ['Landfall', 'Harbour Lights', 'The Reef'];

// The pages of a table as SQLite's page statistics list them.
function pagesOf(file, table) {
  const listed = spawnSync('sqlite3', ['-readonly', file, `SELECT pageno FROM dbstat WHERE name = '${table}'`], {
    encoding: 'utf8',
  });
  assert.equal(listed.status, 0, listed.stderr);
  return listed.stdout.split('\n').filter(Boolean).map(Number);
}

function pageSize(file) {
  return Number(spawnSync('sqlite3', ['-readonly', file, 'PRAGMA page_size'], { encoding: 'utf8' }).stdout.trim());
}

function overwritePages(file, pages, size) {
  const fd = openSync(file, 'r+');
  try {
    for (const page of pages) writeSync(fd, Buffer.alloc(size, 0xa5), 0, size, (page - 1) * size);
  } finally {
    closeSync(fd);
  }
}

describe('a damaged book', () => {
  const folder = booksFolder();

  it('opened from the start screen is offered the repair, repaired, and has its chapters', async () => {
    // The book with three chapters, made by a separate tool process.
    const cmd = startCmd();
    let book;
    try {
      const created = await cmd.ask('create_project', { name: 'Torn', parentDir: folder });
      assert.ok(created.ok, JSON.stringify(created));
      book = created.ok.dbPath;
      for (const [position, name] of CHAPTERS.entries()) {
        const made = await cmd.ask('create_document', { parentId: created.ok.draftId, name, docType: 'chapter', position });
        await cmd.ask('update_document_content', { id: made.ok.id, content: docJson(`The words of ${name}.`) });
      }
      await cmd.ask('mark_project_closed_cleanly');
    } finally {
      await cmd.close();
    }

    // The author's own sandbox: the book on the shelf and one backup of it, then the damage.
    const sandbox = makeSandbox();
    mkdirSync(join(sandbox.home, 'Documents'), { recursive: true }); // where backups go by default
    const answers = runTool(
      [
        { cmd: 'open_project', args: { path: book } },
        { cmd: 'backup_project_now' },
        { cmd: 'mark_project_closed_cleanly' },
      ],
      sandbox,
    );
    assert.ok(answers.filter((a) => !('event' in a)).every((a) => 'ok' in a), JSON.stringify(answers));
    overwritePages(book, pagesOf(book, 'documents'), pageSize(book));

    const app = await startApp({ sandbox });
    try {
      await waitFor('Torn on the shelf', async () => (await app.texts('.shelf-title')).includes('Torn'));
      await app.clickOn('.shelf-book .shelf-cover');
      await waitFor('the repair offer', async () => (await app.text('[role="dialog"] h2')) === 'Project File Out of Sync');
      await app.screenshot('repair-offer');
      await app.session.click(await app.button('Repair & Open'));

      await waitFor('the repair report', async () => (await app.text('[role="dialog"] h2')) === 'Project Repaired', 60000);
      const listed = await app.texts('.recovered-docs strong');
      // A new book's opening pages come back with its chapters.
      assert.deepEqual([...listed].sort(), [...CHAPTERS, 'Copyright', 'Title Page'].sort());
      assert.match(await app.text('[role="dialog"] p'), /restored from the backup Torn_/);
      await app.screenshot('repair-report');
      await app.session.click(await app.button('Open Project'));

      await waitFor('Torn open', async () => (await app.text('.project-title')) === 'Torn');
      const docs = await app.docs();
      for (const name of CHAPTERS) {
        const doc = docs.find((d) => d.name === name);
        assert.ok(doc, `${name} in the book`);
        assert.equal(await app.content(doc.id), docJson(`The words of ${name}.`));
        assert.ok(await app.row(doc.id), `${name} in the binder`);
      }
      await app.screenshot('repaired-book');
    } finally {
      await app.close();
    }
  });

  it('is not what a backup archive is: File ▸ Open says it is a backup and how to open it', async () => {
    const sandbox = makeSandbox();
    const book = createBook(folder, 'Kept');
    const backups = join(folder, 'kept-backups');
    // Backups of the author's sandbox go to a folder of their own, so that what is there can be compared.
    const [settings] = runTool([{ cmd: 'get_global_config' }], sandbox);
    runTool([{ cmd: 'update_global_config', args: { newConfig: { ...settings.ok, backup_dir: backups } } }], sandbox);
    runTool([{ cmd: 'open_project', args: { path: book.dbPath } }, { cmd: 'backup_project_now' }, { cmd: 'mark_project_closed_cleanly' }], sandbox);
    const archive = await waitFor('the backup archive', () => readdirSync(backups, { recursive: true }).find((name) => name.endsWith('.zip')));
    const before = readdirSync(backups, { recursive: true }).sort();

    const app = await startApp({ sandbox, args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      await app.pressKeysInWindow('ctrl+o');
      await app.answerFileDialog(join(backups, archive), { open: true });
      await waitFor('the message', async () =>
        (await app.text('.toast'))?.includes(`is a Tavlen backup archive, not a book. To open it, unzip it, then open the book “Kept.tavlen” inside.`),
      );
      await app.screenshot('backup-archive-opened');
      assert.equal(await app.session.execute('return document.querySelector(\'[role="dialog"] h2\')?.textContent ?? null'), null);
      assert.deepEqual(readdirSync(backups, { recursive: true }).sort(), before);
    } finally {
      await app.close();
    }
  });
});
