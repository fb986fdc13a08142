// The window: it opens showing the embedded interface, the bridge answers commands, menu
// accelerators reach the page as events, pages of other origins cannot use the commands, and local
// files come only from the granted folders.
import assert from 'node:assert/strict';
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { APP_URL, distinctColours, startApp, waitFor } from './harness.mjs';

describe('the window', () => {
  let app;
  before(async () => {
    app = await startApp();
  });
  after(async () => {
    await app?.close();
  });

  it('shows the interface from the embedded assets', async () => {
    const text = await app.session.execute('return document.body.innerText');
    assert.match(text, /Tavlen/);
    // The style sheet came through with its type (a wrong one is refused under the policy).
    assert.equal(await app.session.execute('return getComputedStyle(document.body).margin'), '0px');
    const { picture } = await app.screenshot('window-opens');
    assert.ok(picture.width > 400 && picture.height > 300, `${picture.width}x${picture.height}`);
    assert.ok(distinctColours(picture) > 2, 'the screenshot is blank');
  });

  it('answers a command through the bridge', async () => {
    assert.deepEqual(await app.call('get_app_data_dir'), { ok: app.sandbox.appData });
    assert.deepEqual(await app.call('open_path_in_system', {}), {
      error:
        'invalid args `path` for command `open_path_in_system`: ' +
        'command open_path_in_system missing required key path',
    });
    const unknown = await app.call('no_such_command', {});
    assert.deepEqual(unknown, { error: 'Command no_such_command not found' });
  });

  it('sends a menu accelerator to the page as an event', async () => {
    await app.session.execute(
      `window.__seen = [];
       window.addEventListener('tavlen-event', (e) => window.__seen.push(e.detail.name));`,
    );
    await app.pressKeysInWindow('ctrl+comma');
    const seen = await waitFor('the menu event', async () => {
      const events = await app.session.execute('return window.__seen');
      return events.length > 0 && events;
    });
    assert.deepEqual(seen, ['menu:settings']);
  });

  it('refuses commands from a page of another origin', async () => {
    await app.session.navigate('about:blank');
    const answer = await app.call('get_app_data_dir');
    assert.deepEqual(answer, { error: "Only Tavlen's own pages can use its commands." });
    await app.session.navigate(APP_URL);
  });
});

describe('local files', () => {
  let app;
  before(async () => {
    app = await startApp();
  });
  after(async () => {
    await app?.close();
  });

  // Fetches a local file through the page's local-file route: its text, or "refused".
  const load = (path) =>
    app.session.executeAsync(
      `const [path, done] = arguments;
       fetch('tavlen-asset://localhost/' + encodeURIComponent(path))
         .then((r) => (r.ok ? r.text() : 'refused'), () => 'refused')
         .then(done);`,
      [path],
    );

  it('are served only from the granted folders, links and ".." resolved first', async () => {
    const inside = join(app.sandbox.appData, 'backgrounds');
    mkdirSync(inside, { recursive: true });
    writeFileSync(join(inside, 'paper.txt'), 'granted');
    writeFileSync(join(app.sandbox.home, 'secret.txt'), 'private');
    symlinkSync(join(app.sandbox.home, 'secret.txt'), join(inside, 'link.txt'));
    assert.equal(await load(join(inside, 'paper.txt')), 'granted');
    assert.equal(await load(join(app.sandbox.home, 'secret.txt')), 'refused');
    assert.equal(await load(`${inside}/../../../home/secret.txt`), 'refused');
    assert.equal(await load(join(inside, 'link.txt')), 'refused');
  });
});
