// Opening folders with the system: openers that stay open (a file manager a bare X session runs in
// the foreground) hold no worker of the back end, so its other commands still answer, and each
// open answers once its opener has ended. A mail link followed with Ctrl+click reaches the opener
// with its recipients, subject and body only; a link with a line break inside does not reach it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { booksFolder, createBook, runTool, makeSandbox, startApp, waitFor } from './harness.mjs';

describe('opening with the system', () => {
  let app;
  const sandbox = makeSandbox();
  const go = join(sandbox.root, 'go');
  before(async () => {
    // A stand-in "xdg-open" that stays until the test lets it go, first on the path.
    writeFileSync(join(sandbox.root, 'xdg-open'), `#!/bin/sh\nwhile [ ! -e '${go}' ]; do sleep 0.05; done\nexit 0\n`);
    chmodSync(join(sandbox.root, 'xdg-open'), 0o755);
    app = await startApp({ sandbox, env: { PATH: `${sandbox.root}:${process.env.PATH}` } });
  });
  after(async () => {
    writeFileSync(go, '');
    await app?.close();
  });

  it('answers other commands while more openers stay open than the back end has workers', async () => {
    // More openers than any machine's task workers (as many as its cores, at least four).
    const openers = 40;
    await app.session.execute(
      `window.__opened = [];
       for (let i = 0; i < arguments[0]; i++) {
         window.webkit.messageHandlers.tavlen.postMessage({kind: 'invoke', cmd: 'open_path_in_system', args: {path: arguments[1]}})
           .then((answer) => window.__opened.push(answer), (e) => window.__opened.push('bridge: ' + e));
       }`,
      [openers, sandbox.books],
    );
    // A task command answers meanwhile (before, with every worker waiting for an opener, it did not).
    const recent = await app.call('get_recent_books', { paths: [] });
    assert.deepEqual(recent, { ok: [] });
    assert.deepEqual(await app.session.execute('return window.__opened.length'), 0);
    writeFileSync(go, '');
    const answers = await waitFor('every open to answer', async () => {
      const seen = await app.session.execute('return window.__opened');
      return seen.length === openers && seen;
    });
    for (const answer of answers) assert.deepEqual(JSON.parse(answer), { ok: null });
  });
});

describe('mail links opened with the system', () => {
  it('reach the opener without the parameters that attach a file', async () => {
    const sandbox = makeSandbox();
    const log = join(sandbox.root, 'opened.txt');
    // A stand-in "xdg-open" that writes down what it is given.
    writeFileSync(join(sandbox.root, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" >> '${log}'\n`);
    chmodSync(join(sandbox.root, 'xdg-open'), 0o755);
    const book = createBook(booksFolder(), 'Letters');
    const href = 'mailto:ann@example.org?attach=/etc/passwd&subject=Hello&ATTACH=~/.netrc&body=Read%20this';
    const broken = 'https://example.org/a\n--help';
    const content = JSON.stringify({
      type: 'doc',
      content: [
        { type: 'paragraph', content: [{ type: 'text', text: 'Write to Ann', marks: [{ type: 'link', attrs: { href } }] }] },
        { type: 'paragraph', content: [{ type: 'text', text: 'A broken link', marks: [{ type: 'link', attrs: { href: broken } }] }] },
      ],
    });
    const [, made] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_document', args: { parentId: book.draftId, name: 'Post', docType: 'chapter', position: 0 } },
    ]);
    runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'update_document_content', args: { id: made.ok.id, content } },
    ]);
    const app = await startApp({ sandbox, args: [book.dbPath], env: { PATH: `${sandbox.root}:${process.env.PATH}` } });
    try {
      await app.session.click(await app.row(made.ok.id));
      const link = await app.query('.editor-mount a.se-link');
      await app.pointAt(await app.focusFrontWindow(), link);
      execFileSync('xdotool', ['keydown', 'ctrl', 'click', '1', 'keyup', 'ctrl']);
      await waitFor('the opener to be called', () => existsSync(log) && readFileSync(log, 'utf8').trim() !== '');
      assert.equal(readFileSync(log, 'utf8'), 'mailto:ann@example.org?subject=Hello&body=Read%20this\n');

      // A line break inside a link's address never reaches the opener: the author is told instead.
      const second = await app.element('return document.querySelectorAll(".editor-mount a.se-link")[1]');
      await app.pointAt(await app.focusFrontWindow(), second);
      execFileSync('xdotool', ['keydown', 'ctrl', 'click', '1', 'keyup', 'ctrl']);
      await waitFor('the refusal shown', async () => (await app.session.execute('return document.body.innerText')).includes('holds a line break'));
      assert.equal(readFileSync(log, 'utf8'), 'mailto:ann@example.org?subject=Hello&body=Read%20this\n');
    } finally {
      await app.close();
    }
  });
});
