// The update check of Settings ▸ Account in the real window, against an HTTPS server of the
// test's own on 127.0.0.1 (its certificate made here with openssl and trusted through
// TAVLEN_UPDATE_CA_FILE) whose answers are signed with a key pair made here too: a newer release,
// the same version, a bad signature, an older version, a huge and an endless body, and a server
// that never answers; the install prompt hands the release's page to the system's opener; a
// build without a service offers no check.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { generateKeyPairSync, sign } from 'node:crypto';
import { chmodSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { makeSandbox, startApp, waitFor } from './harness.mjs';

// The update key the tested build carries, from its CMake cache.
function buildUpdateKey() {
  const cache = join(dirname(dirname(process.env.TAVLEN_BIN ?? '')), 'CMakeCache.txt');
  if (!existsSync(cache)) return '';
  return (readFileSync(cache, 'utf8').match(/^TAVLEN_UPDATE_PUBLIC_KEY:STRING=(.*)$/m)?.[1] ?? '').trim();
}

const UP_TO_DATE = "You're up to date.";
const FAILED = "Couldn't check for updates. Check your connection and try again.";

function keyPair() {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const raw = publicKey.export({ type: 'spki', format: 'der' }).subarray(-32);
  return { publicKey: raw.toString('base64'), privateKey };
}

const signed = (lines, key) => `${lines}signature: ${sign(null, Buffer.from(lines), key.privateKey).toString('base64')}\n`;

describe('the update check', () => {
  const sandbox = makeSandbox();
  const service = keyPair();
  const stranger = keyPair();
  const opened = join(sandbox.root, 'opened');
  const requests = [];
  let running = '';
  let mode = 'same';
  let server;

  before(async () => {
    const cert = join(sandbox.root, 'cert.pem');
    const key = join(sandbox.root, 'key.pem');
    const made = spawnSync('openssl', [
      'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days', '1',
      '-keyout', key, '-out', cert, '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
    ]);
    assert.equal(made.status, 0, String(made.stderr));
    server = createServer({ key: readFileSync(key), cert: readFileSync(cert) }, (request, response) => {
      requests.push(`${request.method} ${request.url}`);
      const release = (version) => `version: ${version}\npage: https://127.0.0.1/download/${version}\n`;
      if (mode === 'silent') return; // holds the connection and never answers
      if (mode === 'endless') {
        response.writeHead(200, { 'Content-Type': 'text/plain' });
        // Until the client hangs up: a write to a closed answer fails at once, and going on would
        // keep this process busy for the rest of the file.
        const more = () => response.write('x'.repeat(4096), (error) => !error && !response.destroyed && setImmediate(more));
        return more();
      }
      const body = {
        newer: signed(release('99.0.0'), service),
        same: signed(release(running), service),
        'bad signature': signed(release('99.0.0'), stranger),
        older: signed(release('0.0.1'), service),
        huge: signed(release('99.0.0') + `notes: ${'x'.repeat(1 << 20)}\n`, service),
      }[mode];
      response.writeHead(200, { 'Content-Type': 'text/plain', 'Content-Length': Buffer.byteLength(body) });
      response.end(body);
    });
    await new Promise((done) => server.listen(0, '127.0.0.1', done));
    // A stand-in system opener, first on the path, that notes what it was asked to open.
    writeFileSync(join(sandbox.root, 'xdg-open'), `#!/bin/sh\nprintf '%s' "$1" > '${opened}'\n`);
    chmodSync(join(sandbox.root, 'xdg-open'), 0o755);
    sandbox.env = {
      TAVLEN_UPDATE_URL: `https://127.0.0.1:${server.address().port}/update`,
      TAVLEN_UPDATE_PUBLIC_KEY: service.publicKey,
      TAVLEN_UPDATE_CA_FILE: cert,
      PATH: `${sandbox.root}:${process.env.PATH}`,
    };
  });
  after(() => {
    server?.closeAllConnections();
    server?.close();
  });

  const openAbout = async (app) => {
    await app.pressKeysInWindow('ctrl+comma');
    await app.clickOn('[data-tab=account]');
    await app.query('.settings-update button');
  };
  const result = (app) => app.text('.settings-update-result');
  const checkButton = (app) =>
    app.session.execute("const b = document.querySelector('.settings-update button'); return { text: b.textContent, disabled: b.disabled }");

  it('says what the signed answer says, and refuses every other answer', async () => {
    const app = await startApp({ sandbox, env: sandbox.env });
    try {
      await openAbout(app);
      running = (await app.text('.settings-version')).replace(/^Tavlen v/, '');
      assert.match(running, /^\d+\.\d+\.\d+$/);
      const cases = [
        ['newer', 'Version 99.0.0 is available. Follow the install prompt.'],
        ['same', UP_TO_DATE],
        ['bad signature', FAILED],
        ['same', UP_TO_DATE],
        ['older', FAILED],
        ['newer', 'Version 99.0.0 is available. Follow the install prompt.'],
        ['huge', FAILED],
        ['same', UP_TO_DATE],
        ['endless', FAILED],
        ['same', UP_TO_DATE],
        ['silent', FAILED],
      ];
      for (const [name, expected] of cases) {
        mode = name;
        const asked = requests.length;
        await app.clickOn('.settings-update button');
        await waitFor(`${name}: the request`, () => requests.length > asked);
        if (name === 'silent') assert.deepEqual(await checkButton(app), { text: 'Checking…', disabled: true });
        // The check ends by itself, within its own time limit, whatever the server does.
        await waitFor(`${name}: the result`, async () => (await checkButton(app)).text === 'Check for Updates' && (await result(app)) === expected, 60000);
        await app.screenshot(`update-${name.replace(' ', '-')}`);
        assert.equal((await app.session.execute("return !!document.querySelector('.settings-update-prompt')")), expected.startsWith('Version'), name);
        if (name === 'newer' && !existsSync(opened)) {
          await app.clickOn('.settings-update-prompt button');
          await waitFor('the download page handed to the system', () => existsSync(opened) && readFileSync(opened, 'utf8') !== '');
          assert.equal(readFileSync(opened, 'utf8'), 'https://127.0.0.1/download/99.0.0');
        }
      }
      // One request per check, to the service's address only: nothing else was fetched.
      assert.deepEqual([...new Set(requests)], ['GET /update']);
      assert.equal(requests.length, cases.length);
    } finally {
      await app.close();
    }
  });

  it('offers no check in a build without a service', async (t) => {
    if (buildUpdateKey()) {
      // Under CI a case that cannot run here is a fault of the build, as it is for the display tests.
      const why = 'this build names an update key, so it offers the check';
      if (process.env.CI === 'true') assert.fail(`${why}: CI builds the tests without one`);
      return t.skip(why);
    }
    const app = await startApp({ sandbox: makeSandbox() });
    try {
      await openAbout(app);
      await waitFor('the line', async () => (await app.text('.settings-update .settings-hint')) === "This build of Tavlen doesn't check for updates.");
      assert.deepEqual(await checkButton(app), { text: 'Check for Updates', disabled: true });
    } finally {
      await app.close();
    }
  });
});
