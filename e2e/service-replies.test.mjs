// What the window's own requests to the sharing and report service do with hostile replies. The
// back end asks the build's service address for the page (under ".test", which never resolves);
// the test routes it to a server of its own on 127.0.0.1 through TAVLEN_TEST_SERVICE_PROXY, a
// proxy that tunnels every request to that server whatever it names, and
// TAVLEN_TEST_SERVICE_CERT, the certificate made here for the service's host. The community
// board, shown an endless, a compressed-bomb, an oversized and a silent events feed, lets go of
// each and keeps its empty state; the report form gives up on a reply that never ends at its 20 s
// limit, cuts a long error to a sentence and says what a compressed or redirected reply means. The web process's peak resident size during each
// reply stays within 300 MB of what it was before.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { createServer as createHttpsServer } from 'node:https';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { constants, createGzip } from 'node:zlib';
import { APP_URL, startApp, waitFor } from './harness.mjs';

// The service's host of the tested build, from its CMake cache.
function buildServiceHost() {
  const cache = join(dirname(dirname(process.env.TAVLEN_BIN ?? '')), 'CMakeCache.txt');
  if (!existsSync(cache)) return '';
  const url = (readFileSync(cache, 'utf8').match(/^TAVLEN_SERVICE_URL:STRING=(.*)$/m)?.[1] ?? '').trim();
  return /^https:\/\/([a-z0-9.-]+\.test)(\/|$)/i.exec(url)?.[1].toLowerCase() ?? '';
}
const serviceHost = buildServiceHost();

const MB = 1024 * 1024;
const GROWTH_LIMIT = 300 * MB;
const TIMEOUT_MESSAGE = 'Request timed out. Check your connection and try again.';

// The pace of the endless replies below: 64 MB a second, as fast as a fast network carries them.
// Over loopback nothing but the processor bounds it: on a busy two-core machine the web view's
// network process then takes in (or inflates) hundreds of megabytes ahead of the page, and the
// page's cancel reaches it only once it has passed them on.
const BYTES_PER_MS = (64 * MB) / 1000;

// Calls `write(next)` again and again at that pace, `bytes` each time, until the connection closes.
function paced(response, bytes, write) {
  const started = Date.now();
  let sent = 0;
  const more = () => {
    if (response.destroyed) return;
    sent += bytes;
    write(() => setTimeout(more, Math.max(0, sent / BYTES_PER_MS - (Date.now() - started))));
  };
  more();
}

// Sends gzip-compressed zeros without end: each megabyte of the body that the client inflates is
// about a kilobyte on the wire.
function gzipBomb(response) {
  const gzip = createGzip({ level: 9, strategy: constants.Z_RLE });
  gzip.pipe(response);
  response.on('close', () => gzip.destroy());
  const zeros = Buffer.alloc(MB);
  paced(response, zeros.length, (next) => {
    if (gzip.write(zeros)) next();
    else gzip.once('drain', next);
  });
}

// Writes `chunk` again and again until the connection closes.
function endless(response, chunk) {
  paced(response, chunk.length, (next) => response.write(chunk, next));
}

// The processes below `root`, by their parent links in /proc.
function descendants(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
    } catch {
      // ended meanwhile
    }
  }
  const found = [];
  for (let queue = [root]; queue.length > 0; ) {
    const pid = queue.shift();
    for (const child of children.get(pid) ?? []) {
      found.push(child);
      queue.push(child);
    }
  }
  return found;
}

const named = (pid, prefix) => {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith(prefix);
  } catch {
    return false;
  }
};

// The resident and peak resident sizes of a process, in bytes.
function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(status)[1]) * 1024;
  return { resident: field('VmRSS'), peak: field('VmHWM') };
}

// Watches the web engine's processes of a window over one reply: each one's peak resident size is
// set back to its present size, and `growth()` answers how far above that each peaked.
function watchMemory(app) {
  const all = descendants(app.pid());
  const web = all.filter((pid) => named(pid, 'WebKitWebProces'));
  const network = all.filter((pid) => named(pid, 'WebKitNetworkPr'));
  assert.ok(web.length > 0, 'no web process below tavlen');
  const start = new Map();
  for (const pid of [...web, ...network]) {
    writeFileSync(`/proc/${pid}/clear_refs`, '5'); // resets the peak to the present size
    start.set(pid, memory(pid).resident);
  }
  const growth = (pids) => Math.max(...pids.map((pid) => memory(pid).peak - start.get(pid)));
  return { web, growth: () => ({ web: growth(web), network: growth(network) }) };
}

const inMB = (bytes) => `${(bytes / MB).toFixed(0)} MB`;

describe('hostile replies of the service in the window', { skip: !serviceHost && 'the build has no service address under .test' }, () => {
  // The certificate outlives each test's sandbox, which goes when its window closes.
  const folder = mkdtempSync(join(tmpdir(), 'tavlen-service-'));
  const replies = []; // every request the service saw: { method, url, at, closed }
  const tunnels = []; // what the page asked the proxy for
  const sockets = new Set();
  let events = 'good';
  let feedback = 'drip';
  let proxy;
  let env;

  const service = (request, response) => {
    const reply = { method: request.method, url: request.url, at: Date.now(), closed: null };
    response.on('close', () => (reply.closed = Date.now()));
    const cors = { 'Access-Control-Allow-Origin': '*' };
    if (request.method === 'OPTIONS') {
      response.writeHead(204, { ...cors, 'Access-Control-Allow-Methods': 'GET, POST', 'Access-Control-Allow-Headers': 'Content-Type' });
      return response.end();
    }
    replies.push(reply);
    request.resume();
    if (request.url === '/world/events') {
      const json = { ...cors, 'Content-Type': 'application/json' };
      if (events === 'good') {
        const start = Date.now() + 3 * 3600_000;
        const body = JSON.stringify({ ok: true, events: [{ id: 'mic', title: 'Open mic night', start, minutes: 60, place: 'Lounge' }] });
        response.writeHead(200, { ...json, 'Content-Length': Buffer.byteLength(body) });
        return response.end(body);
      }
      if (events === 'endless') {
        response.writeHead(200, json);
        response.write('{"ok":true,"events":[');
        return endless(response, `{"title":"again","start":1},`.repeat(2048));
      }
      if (events === 'gzip bomb') {
        response.writeHead(200, { ...json, 'Content-Encoding': 'gzip' });
        return gzipBomb(response);
      }
      if (events === 'huge Content-Length') {
        response.writeHead(200, { ...json, 'Content-Length': String(64 * 1024 * MB) });
        return endless(response, 'x'.repeat(64 * 1024));
      }
      return; // silent: holds the request and never answers
    }
    if (request.url === '/feedback') {
      const text = { ...cors, 'Content-Type': 'text/plain' };
      if (feedback === 'drip') {
        // An error that keeps coming a little at a time and never ends.
        response.writeHead(500, text);
        const drip = setInterval(() => response.write('still working on it '), 250);
        return response.on('close', () => clearInterval(drip));
      }
      if (feedback === 'compressed') {
        // The report taken, the reply compressed, which was not asked for.
        response.writeHead(200, { ...text, 'Content-Encoding': 'gzip' });
        const gzip = createGzip();
        gzip.pipe(response);
        return gzip.end('Thank you.');
      }
      if (feedback === 'moved') {
        response.writeHead(307, { ...text, Location: '/elsewhere' });
        return response.end('Moved.');
      }
      if (feedback === 'endless error') {
        response.writeHead(503, text);
        response.write('The service is busy. Please try again in an hour. ');
        return endless(response, 'busy '.repeat(8192));
      }
      // 20 MB of one sentence that never ends.
      const body = Buffer.alloc(20 * MB, 'overloaded ');
      response.writeHead(500, { ...text, 'Content-Length': body.length });
      return response.end(body);
    }
    response.writeHead(404, cors);
    response.end();
  };

  before(async () => {
    const cert = join(folder, 'cert.pem');
    const key = join(folder, 'key.pem');
    const made = spawnSync('openssl', [
      'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days', '1',
      '-keyout', key, '-out', cert, '-subj', `/CN=${serviceHost}`, '-addext', `subjectAltName=DNS:${serviceHost}`,
    ]);
    assert.equal(made.status, 0, String(made.stderr));
    // The service listens nowhere: the proxy hands it each tunnel's connection.
    const https = createHttpsServer({ key: readFileSync(key), cert: readFileSync(cert) }, service);
    proxy = createHttpServer((request, response) => {
      response.writeHead(502);
      response.end();
    });
    proxy.on('connection', (socket) => {
      sockets.add(socket);
      socket.on('close', () => sockets.delete(socket));
    });
    proxy.on('connect', (request, socket, head) => {
      tunnels.push(request.url);
      socket.write('HTTP/1.1 200 Connection Established\r\n\r\n');
      if (head.length > 0) socket.unshift(head);
      https.emit('connection', socket);
    });
    await new Promise((done) => proxy.listen(0, '127.0.0.1', done));
    env = { TAVLEN_TEST_SERVICE_PROXY: `127.0.0.1:${proxy.address().port}`, TAVLEN_TEST_SERVICE_CERT: cert };
  });
  after(() => {
    for (const socket of sockets) socket.destroy();
    proxy?.close();
    rmSync(folder, { recursive: true, force: true });
  });

  // The request made after `asked` requests, once the server has it.
  const nextReply = async (what, asked) => {
    await waitFor(`${what}: the request`, () => replies.length > asked);
    return replies[asked];
  };

  it('the community board lets go of an endless, a compressed-bomb, an oversized and a silent feed and shows no events', async () => {
    const app = await startApp({ env });
    try {
      await app.session.execute("localStorage.setItem('tavlen.world', '1')");
      // A sound feed first: the page reaches the test's service and shows what it sends.
      let asked = replies.length;
      await app.session.navigate(APP_URL);
      await app.ready();
      assert.equal((await nextReply('the sound feed', asked)).url, '/world/events');
      await waitFor('the event', async () => (await app.text('.world-board-event .world-board-title')) === 'Open mic night');
      assert.ok(tunnels.length > 0 && tunnels.every((target) => target === `${serviceHost}:443`), tunnels.join(', '));

      for (const name of ['endless', 'gzip bomb', 'huge Content-Length', 'silent']) {
        events = name;
        // The cache of the sound feed goes, so that the board shows no events but those it reads.
        await app.session.execute("localStorage.removeItem('tavlen.world.events')");
        const watch = watchMemory(app);
        asked = replies.length;
        await app.session.navigate(APP_URL);
        await app.ready();
        const reply = await nextReply(name, asked);
        // The reply is let go at once or at the board's 5 s deadline.
        await waitFor(`${name}: the page to let go of the reply`, () => reply.closed !== null);
        const growth = watch.growth();
        console.log(`${name}: let go after ${reply.closed - reply.at} ms; peak growth ${inMB(growth.web)} in the web process, ${inMB(growth.network)} in the network process`);
        assert.ok(growth.web < GROWTH_LIMIT, `${name}: the web process grew by ${inMB(growth.web)}`);
        assert.equal(await app.text('.world-board-places'), 'Lounge · Writing Hall · Library · Circles', name);
        assert.equal(await app.session.execute("return document.querySelectorAll('.world-board-event').length"), 0, name);
        assert.deepEqual(descendants(app.pid()).filter((pid) => named(pid, 'WebKitWebProces')), watch.web, `${name}: the same web process`);
      }
    } finally {
      await app.close();
    }
  });

  it('the report form gives up on a reply that never ends at 20 s and shows a long error as a sentence, and says what a compressed or redirected reply means', async () => {
    const app = await startApp({ env });
    try {
      await app.pressKeysInWindow('ctrl+comma');
      await app.clickOn('[data-tab=report]');
      const description = 'The board froze when the feed was slow.';
      await app.session.sendKeys(await app.query('.report-form textarea'), description);
      const cases = [
        ['drip', TIMEOUT_MESSAGE],
        ['endless error', 'The service is busy.'],
        ['20 MB error', /^(overloaded ){10,}\S*…$/],
        ['compressed', "The report service answered in a compressed form Tavlen doesn't read, so it can't tell whether your report arrived. Try again later."],
        ['moved', "The report service sent the report on to another address (HTTP 307), which Tavlen doesn't follow. Try again later."],
      ];
      for (const [name, expected] of cases) {
        feedback = name;
        const watch = watchMemory(app);
        const asked = replies.length;
        const clicked = Date.now();
        await app.clickText('.report-form button', 'Send');
        const reply = await nextReply(name, asked);
        assert.equal(`${reply.method} ${reply.url}`, 'POST /feedback');
        const shown = await waitFor(`${name}: the error`, () => app.text('.report-form [role=alert]'), 60000);
        const after = Date.now() - clicked;
        await waitFor(`${name}: the page to let go of the reply`, () => reply.closed !== null);
        const growth = watch.growth();
        console.log(`${name}: "${shown}" after ${after} ms, let go after ${reply.closed - reply.at} ms; peak growth ${inMB(growth.web)} in the web process, ${inMB(growth.network)} in the network process`);
        if (expected instanceof RegExp) assert.match(shown, expected, name);
        else assert.equal(shown, expected, name);
        assert.ok(shown.length <= 201, `${name}: ${shown.length} characters`);
        // The page's own limit, which no reply that keeps coming can put off.
        if (name === 'drip') assert.ok(after >= 20000, `gave up after ${after} ms`);
        assert.ok(growth.web < GROWTH_LIMIT, `${name}: the web process grew by ${inMB(growth.web)}`);
        // The report can be sent again as it was.
        assert.equal(await app.session.execute("return document.querySelector('.report-form textarea').value"), description);
        assert.equal(await app.session.execute("return [...document.querySelectorAll('.report-form button')].find((b) => b.textContent === 'Send').disabled"), false);
      }
    } finally {
      await app.close();
    }
  });
});
