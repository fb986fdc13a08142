// Opening folders with the system: openers that stay open (a file manager a bare X session runs in
// the foreground) hold no worker of the back end, so its other commands still answer, and each
// open answers once its opener has ended.
import assert from 'node:assert/strict';
import { chmodSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { makeSandbox, startApp, waitFor } from './harness.mjs';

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
