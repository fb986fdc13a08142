// The end-to-end harness: starts the real tavlen window on a fresh sandbox through WebKitWebDriver,
// calls commands through the page, and keeps screenshots in the test output.
import { spawn, spawnSync } from 'node:child_process';
import {
  appendFileSync,
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after } from 'node:test';
import { fileURLToPath } from 'node:url';
import { deflateSync, inflateSync } from 'node:zlib';
import { Keys, Session, currentDeadline, elementArg, withDeadline } from './webdriver.mjs';

export { Keys, elementArg } from './webdriver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '..');
export const APP_URL = 'tavlen://app/index.html';
const program = process.env.TAVLEN_BIN || join(repo, 'build/app/tavlen');
const tool = process.env.TAVLEN_CMD || join(repo, 'build/app/tavlen-cmd');
const closer = process.env.TAVLEN_CLOSE_WINDOW || join(repo, 'build/testing/tavlen-close-window');
const outputDir = process.env.TAVLEN_E2E_OUTPUT || join(repo, 'build/e2e-output');

// scripts/e2e.sh runs test files side by side, each in a process of its own, and asks each for an
// X display of its own (TAVLEN_E2E_OWN_DISPLAY): the keyboard's focus, the pointer and the
// clipboard belong to a display, so two windows driven at once on one would take each other's keys.
// The display's folder keeps its log and the process ids of its X server and drivers, by which
// scripts/e2e.sh ends them should this process die without ending them itself.
const displayFolder = process.env.TAVLEN_E2E_OWN_DISPLAY === '1' ? await startOwnDisplay() : null;
async function startOwnDisplay() {
  const folder = mkdtempSync(join(process.env.TAVLEN_E2E_WORK || tmpdir(), 'display-'));
  const log = openSync(join(folder, 'xvfb.log'), 'a');
  const numbered = openSync(join(folder, 'display'), 'w');
  // Xvfb picks a free display itself and writes its number to the descriptor given, so files
  // started at the same moment never race for one. Its keys do not repeat while held (not for a
  // minute): xdotool presses and lets go of each key it sends, and on a busy machine it can be held
  // up between the two for longer than a keyboard's repeat delay, which typed a letter twice (a
  // file dialog's path with "e2ee" for "e2e").
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp',
    '-ardelay', '60000'], {
    stdio: ['ignore', log, log, numbered],
  });
  xvfb.unref();
  appendFileSync(join(folder, 'pids'), `${xvfb.pid}\n`);
  // Ended here, they are no longer scripts/e2e.sh's to end.
  process.on('exit', () => {
    xvfb.kill();
    ownDrivers.forEach((child) => child.kill());
    rmSync(join(folder, 'pids'), { force: true });
  });
  const end = Date.now() + 10000;
  while (Date.now() < end && xvfb.exitCode === null) {
    const display = readFileSync(join(folder, 'display'), 'utf8').replace(/[^0-9]/g, '');
    if (display && existsSync(`/tmp/.X11-unix/X${display}`)) {
      process.env.DISPLAY = `:${display}`;
      delete process.env.WAYLAND_DISPLAY;
      return folder;
    }
    await sleep(50);
  }
  throw new Error(`Xvfb did not start: ${readFileSync(join(folder, 'xvfb.log'), 'utf8')}`);
}

// The WebKitWebDriver instances, each serving one session at a time: the one given, and another
// started here on a free port whenever all are busy (two windows at once, or no driver given). A
// driver started here starts the application on this process's display.
const drivers = process.env.TAVLEN_WEBDRIVER_URL && !displayFolder ? [process.env.TAVLEN_WEBDRIVER_URL] : [];
const ownDrivers = [];
async function startDriver() {
  const port = await freePort();
  const log = displayFolder ? openSync(join(displayFolder, 'webdriver.log'), 'a') : 'ignore';
  const child = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: ['ignore', log, log] });
  if (displayFolder) appendFileSync(join(displayFolder, 'pids'), `${child.pid}\n`);
  // Not holding the test process open: it ends when its tests do, and the exit handler below
  // stops the driver then.
  child.unref();
  ownDrivers.push(child);
  // Until the driver started here listens on the port (another program may have taken it
  // meanwhile, and then the driver ends).
  const end = Date.now() + 30000;
  while (Date.now() < end && child.exitCode === null) {
    if (listensOn(child.pid, port)) {
      const url = `http://127.0.0.1:${port}`;
      drivers.push(url);
      return url;
    }
    await sleep(50);
  }
  throw new Error('WebKitWebDriver did not start');
}
process.on('exit', () => ownDrivers.forEach((child) => child.kill()));

// The TCP sockets of this machine on the port `port`, as a process's descriptors name them: the
// ones listening on it, or the ones connected to it from another port.
function socketsOn(port, { connected = false } = {}) {
  const hex = `:${port.toString(16).toUpperCase().padStart(4, '0')}`;
  const sockets = new Set();
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    const rows = existsSync(table) ? readFileSync(table, 'utf8').split('\n').slice(1) : [];
    for (const row of rows) {
      const [, local, remote, state, , , , , , inode] = row.trim().split(/\s+/);
      if (connected ? remote?.endsWith(hex) && state === '01' : local?.endsWith(hex) && state === '0A') sockets.add(`socket:[${inode}]`);
    }
  }
  return sockets;
}

// True when the process `pid` listens on the TCP port `port`.
function listensOn(pid, port) {
  const sockets = socketsOn(port);
  try {
    return readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try {
        return sockets.has(readlinkSync(`/proc/${pid}/fd/${fd}`));
      } catch {
        return false; // closed meanwhile
      }
    });
  } catch {
    return false; // the process has ended
  }
}

function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

// How long the driver may take to answer a new session: it starts the application and waits
// until the window connects to it. That takes about a second, hardly more on a machine loaded
// three times over; a start not answered by this bound is stuck (the driver itself would wait
// without end). TAVLEN_E2E_START_MS tells otherwise (the harness's own test of a stuck start).
const SESSION_START_MS = Number(process.env.TAVLEN_E2E_START_MS) || 90000;

// How long the threads' stacks of a stuck start may take in all: gdb on a loaded machine takes a
// minute or more a process, and a start that cannot reach its window ends with its report within
// a few minutes, tried once more at most.
const STACKS_MS = 60000;

// A start that never reached the driver; `ended` when tavlen ended before it did.
class StuckStart extends Error {
  constructor(message, ended = false) {
    super(message);
    this.ended = ended;
  }
}

// Opens a session on the first driver that has none. The wait ends after SESSION_START_MS, or as
// soon as `ended()` tells that the application ended: the driver never answers a start whose
// browser ended before connecting to it.
async function createSession(capabilities, ended = () => false) {
  const stop = new AbortController();
  const timer = setTimeout(() => stop.abort(new StuckStart(`POST /session: no answer from the driver within ${SESSION_START_MS / 1000} s`)), SESSION_START_MS);
  const watch = setInterval(() => {
    if (ended()) stop.abort(new StuckStart('POST /session: tavlen ended before it reached the driver, which then never answers', true));
  }, 100);
  try {
    for (const url of drivers) {
      try {
        return await Session.create(url, capabilities, stop.signal);
      } catch (error) {
        if (!String(error.message).includes('Maximum number of active sessions')) throw error;
      }
    }
    return await Session.create(await startDriver(), capabilities, stop.signal);
  } finally {
    clearTimeout(timer);
    clearInterval(watch);
  }
}

// Runs back-end commands through tavlen-cmd on a sandbox of its own (or the one given, which is
// kept), one line each, in order; answers their answers ({ok} or {error}).
export function runTool(commands, given = null) {
  const sandbox = given ?? makeSandbox();
  const result = spawnSync(tool, [], {
    input: commands.map((c) => JSON.stringify(c)).join('\n') + '\n',
    env: { ...process.env, HOME: sandbox.home, XDG_DATA_HOME: sandbox.data, TAVLEN_CONFIG_DIR: sandbox.settings },
    encoding: 'utf8',
  });
  if (!given) rmSync(sandbox.root, { recursive: true, force: true });
  // Events (a backup started by an opening, say) come between the answers; only answers count.
  return result.stdout
    .split('\n')
    .filter((line) => line.startsWith('{'))
    .map((line) => JSON.parse(line))
    .filter((line) => !('event' in line));
}

// Fills the New Project dialog that shows over a book (File ▸ New Project…) with `name` and the
// folder `folder`, chosen through its Browse button, and clicks Create.
export async function fillNewProjectDialog(app, name, folder) {
  const dialog = '[role="dialog"][aria-label="New Project"]';
  await app.session.sendKeys(await app.query(`${dialog} input[placeholder="Project name"]`), name);
  await app.clickText(`${dialog} button`, 'Browse…');
  await app.answerFileDialog(folder, { folder: true });
  await waitFor('the chosen folder', async () => (await app.text(`${dialog} .start-form-path`)) === folder);
  await app.clickText(`${dialog} button`, 'Create');
}

// Creates a book named `name` in `folder`; answers the creation's answer (dbPath, draftId ...).
export function createBook(folder, name) {
  const [answer] = runTool([{ cmd: 'create_project', args: { name, parentDir: folder } }]);
  if (!answer?.ok) throw new Error(`create_project answered ${JSON.stringify(answer)}`);
  return answer.ok;
}

// A folder for a suite's books, made now and removed when the suite ends: call it in the body of
// a `describe`.
export function booksFolder() {
  const folder = mkdtempSync(join(tmpdir(), 'tavlen-books-'));
  after(() => rmSync(folder, { recursive: true, force: true }));
  return folder;
}

// A Word manuscript with two chapters under heading-1 styles, written by pandoc.
export function wordManuscript(folder, name) {
  const markdown = join(folder, `${name}.md`);
  writeFileSync(markdown, '# The Quay\n\nMara waited by the water.\n\n# The Storm\n\nThe wind came at night.\n');
  const docx = join(folder, `${name}.docx`);
  const made = spawnSync('pandoc', [markdown, '-o', docx], { encoding: 'utf8' });
  if (made.status !== 0) throw new Error(`pandoc failed: ${made.stderr}`);
  return docx;
}

// A document's stored body with one plain paragraph for each text.
export function docJson(...texts) {
  return JSON.stringify({ type: 'doc', content: texts.map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] })) });
}

// Adds documents to a book through tavlen-cmd, each with one paragraph of text:
// [{name, docType, parentId?, text}] → their ids.
export function addDocuments(book, docs) {
  const answers = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    ...docs.map((d, i) => ({ cmd: 'create_document', args: { parentId: d.parentId ?? book.draftId, name: d.name, docType: d.docType, position: i } })),
  ]);
  const ids = answers.slice(1).map((a) => a.ok?.id);
  if (!answers[0]?.ok || !ids.every(Boolean)) throw new Error(`create_document answered ${JSON.stringify(answers)}`);
  const saves = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    ...docs.map((d, i) => ({ cmd: 'update_document_content', args: { id: ids[i], content: docJson(d.text) } })),
  ]);
  if (!saves.every((a) => a.ok !== undefined)) throw new Error(`update_document_content answered ${JSON.stringify(saves)}`);
  return ids;
}

// A document's stored body as the back end holds it once no window has its book open.
export function storedContent(book, id) {
  const [opened, content] = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'get_document_content', args: { id } },
  ]);
  if (!opened?.ok || !('ok' in (content ?? {}))) throw new Error(`reading the document answered ${JSON.stringify([opened, content])}`);
  return content.ok;
}

export function sleep(ms) {
  return new Promise((done) => setTimeout(done, ms));
}

// Waits until `check` answers something truthy; fails after `timeout` ms with `what` (or when the
// wait around it ends first). A check that does not answer (a page script that never returns, a
// driver that stopped answering) is given up at the deadline: its WebDriver calls are cut off
// then, so the wait ends on time whatever its check does.
export async function waitFor(what, check, timeout = 30000) {
  const end = Math.min(Date.now() + timeout, currentDeadline() ?? Infinity);
  let last;
  do {
    try {
      last = await beforeDeadline(end, check);
      if (last) return last;
    } catch (error) {
      last = error;
    }
    await sleep(Math.max(0, Math.min(50, end - Date.now())));
  } while (Date.now() < end);
  throw new Error(`Timed out waiting for ${what} (last: ${last})`);
}

// `check` run with its calls cut off at `end`, and given up then should it still not answer.
function beforeDeadline(end, check) {
  let timer;
  const cut = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error('the check did not answer before the wait ended')), Math.max(0, end - Date.now()));
  });
  // A check that throws at once still makes a promise, so the race is always run and the cut-off
  // never fires later unheard.
  const checked = new Promise((answer) => answer(withDeadline(end, check)));
  return Promise.race([checked, cut]).finally(() => clearTimeout(timer));
}

// A fresh sandbox: its own home, settings folder, application-data and configuration folders, a
// folder for books, and a Documents folder that the XDG user dirs name, as a desktop session's.
export function makeSandbox() {
  const root = mkdtempSync(join(tmpdir(), 'tavlen-e2e-'));
  const sandbox = {
    root,
    home: join(root, 'home'),
    data: join(root, 'data'),
    config: join(root, 'config'),
    settings: join(root, 'settings'),
    books: join(root, 'home/Books'),
    documents: join(root, 'home/Documents'),
  };
  for (const dir of [sandbox.home, sandbox.data, sandbox.config, sandbox.settings, sandbox.books, sandbox.documents]) {
    mkdirSync(dir, { recursive: true });
  }
  writeFileSync(join(sandbox.config, 'user-dirs.dirs'), 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n');
  sandbox.appData = join(sandbox.data, 'com.tavlen.app');
  return sandbox;
}

// A tavlen-cmd process on a sandbox of its own (by default a fresh one), asked one call at a
// time so that later calls can use what earlier ones answered: `ask(cmd, args)` answers
// {ok: value} or {error: text}. `close()` ends it (and with it the project it had open).
export function startCmd(sandbox = makeSandbox()) {
  const child = spawn(tool, [], {
    stdio: ['pipe', 'pipe', 'inherit'],
    env: { ...process.env, HOME: sandbox.home, XDG_DATA_HOME: sandbox.data, TAVLEN_CONFIG_DIR: sandbox.settings },
  });
  let buffered = '';
  const lines = [];
  const waiting = [];
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    buffered += chunk;
    let end;
    while ((end = buffered.indexOf('\n')) >= 0) {
      const line = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      if ('event' in line) continue;
      if (waiting.length > 0) waiting.shift()(line);
      else lines.push(line);
    }
  });
  const ended = new Promise((done) => child.on('close', done));
  return {
    ask(cmd, args = {}) {
      child.stdin.write(JSON.stringify({ cmd, args }) + '\n');
      return lines.length > 0 ? Promise.resolve(lines.shift()) : new Promise((done) => waiting.push(done));
    },
    async close() {
      child.stdin.end();
      await ended;
      rmSync(sandbox.root, { recursive: true, force: true });
    },
  };
}

// Marks the first-run set-up as done in the sandbox's settings file, keeping whatever else a test
// wrote there: the file is read and written whole through tavlen-cmd, since a partial file counts
// as damaged and would be replaced by the defaults.
function markSetupDone(sandbox) {
  const [settings] = runTool([{ cmd: 'get_global_config' }], sandbox);
  if (settings?.ok?.setup_done === true) return;
  const [kept] = runTool([{ cmd: 'update_global_config', args: { newConfig: { ...settings.ok, setup_done: true } } }], sandbox);
  if (!kept || !('ok' in kept)) throw new Error(`the settings answered ${JSON.stringify(kept)}`);
}

// Starts tavlen on a fresh sandbox (or the one given) with `args` before "--automation" and the
// environment variables `env` added, and waits until its page has loaded. Two processes may share one sandbox (two windows of one user):
// each needs its own `instance` name, which names its process id, exit status and log files.
// The first-run set-up counts as done unless `firstRun` asks for the wizard.
export async function startApp({ args = [], sandbox = makeSandbox(), instance = 'app', env = {}, firstRun = false } = {}) {
  if (!firstRun) markSetupDone(sandbox);
  const exports = Object.entries(env).map(([name, value]) => `export ${name}='${String(value).replaceAll("'", "'\\''")}'\n`);
  if (exports.length > 0) writeFileSync(join(sandbox.root, `${instance}.env`), exports.join(''));
  const capabilities = {
    'webkitgtk:browserOptions': {
      binary: join(here, 'launch-app.sh'),
      args: [sandbox.root, instance, program, ...args, '--automation'],
    },
  };
  let session;
  // The launcher writes tavlen's exit status when it ends; one left by an earlier run of this
  // instance in the sandbox goes, or the test's quit() would take it for this run's end.
  const status = join(sandbox.root, `${instance}.status`);
  rmSync(status, { force: true });
  const written = () => statSync(status, { throwIfNoEntry: false })?.mtimeMs;
  for (let attempt = 1; !session; attempt++) {
    const before = written();
    try {
      session = await createSession(capabilities, () => written() !== before);
    } catch (error) {
      if (!(error instanceof StuckStart)) throw error;
      const why = reportStuckStart(sandbox, instance, error);
      await endStuckStart(sandbox, instance);
      // Only a start lost outside tavlen is tried again: between the driver and the web engine, or
      // at the display. tavlen's own code stuck, or tavlen ended otherwise, is a fault of the
      // application, which the test shows.
      if (attempt > 1 || !why) throw error;
      console.error(`${why}: the start is tried once more.`);
      rmSync(status, { force: true });
    }
  }
  const app = new App(session, sandbox, instance);
  (sandbox.apps ??= new Set()).add(app);
  await app.ready();
  return app;
}

// What a start that never reached the driver leaves to find its cause by: the application's log
// and output (copied into the test output, since the sandbox goes with the test), the processes
// of the start, who holds the address the driver expects tavlen's automation on, and the
// threads' stacks of tavlen, its web engine processes and the driver. Printed on the test's error
// output. Answers why the start was lost outside tavlen, or null: tavlen's main thread waiting in
// its main loop, idle, or tavlen refused by the display.
function reportStuckStart(sandbox, instance, error) {
  let why = null;
  // Named by the moment and this process, since test files run side by side.
  const folder = join(outputDir, `stuck-start-${new Date().toISOString().replace(/[:.]/g, '-')}-${process.pid}`);
  mkdirSync(folder, { recursive: true });
  const lines = [`${error.message}. What the start left (kept in ${folder}):`];
  const logs = [
    [join(sandbox.root, `${instance}.log`), `${instance}-output.log`],
    [join(sandbox.appData, 'logs/app.log'), `${instance}-app.log`],
  ];
  // The X server's and the drivers' own output: of this process's own display, or of the ones
  // scripts/e2e.sh started.
  const run = displayFolder ?? process.env.TAVLEN_E2E_WORK;
  if (run) logs.push([join(run, 'xvfb.log'), 'xvfb.log'], [join(run, 'webdriver.log'), 'webdriver.log']);
  for (const [file, name] of logs) {
    if (!existsSync(file)) {
      lines.push(`--- ${name}: none`);
      continue;
    }
    copyFileSync(file, join(folder, name));
    lines.push(`--- the end of ${name}:`, ...readFileSync(file, 'utf8').trimEnd().split('\n').slice(-40));
  }
  const processes = startProcesses(sandbox);
  const stacksEnd = Date.now() + STACKS_MS;
  if (error.ended) {
    const status = readFileSync(join(sandbox.root, `${instance}.status`), 'utf8').trim();
    lines.push(`--- tavlen ended with status ${status}`);
    const output = readFileSync(join(sandbox.root, `${instance}.log`), 'utf8');
    if (status === '101' && output.includes('could not open a window')) why = 'the display refused tavlen';
  }
  if (processes.length === 0) {
    lines.push(`--- no process of this start runs${error.ended ? '' : ': the driver never started the application'}`);
  } else {
    const table = spawnSync('ps', ['-o', 'pid,ppid,stat,wchan:32,etime,time,args', '--forest', '-p', processes.map((p) => p.pid).join(',')], {
      encoding: 'utf8',
    });
    lines.push('--- the processes of the start:', table.stdout.trimEnd());
    for (const { pid } of processes.filter((p) => p.name === 'tavlen')) lines.push(...inspectorReport(pid));
    const traced = processes.filter((p) => p.name === 'tavlen' || p.name.startsWith('WebKit'));
    // tavlen's own first: the time left after it goes to the web engine's processes.
    traced.sort((a, b) => (b.name === 'tavlen') - (a.name === 'tavlen'));
    for (const { pid, name } of traced) {
      const left = stacksEnd - Date.now();
      if (left < 1000) {
        lines.push(`--- the threads of ${name} (${pid}): not read, the report's ${STACKS_MS / 1000} s for stacks were spent`);
        continue;
      }
      const stacks = spawnSync('gdb', ['-p', String(pid), '-batch', '-nx', '-iex', 'set print thread-events off', '-ex', 'thread apply all bt'], {
        encoding: 'utf8',
        timeout: left,
        killSignal: 'SIGKILL',
      });
      const text = stacks.error ? `gdb could not run within the time left: ${stacks.error.message}` : `${stacks.stdout}${stacks.stderr}`;
      writeFileSync(join(folder, `stacks-${name}-${pid}.txt`), text);
      lines.push(`--- the threads of ${name} (${pid}):`, text.trimEnd());
      if (name === 'tavlen' && waitsInMainLoop(text)) why = 'tavlen was waiting in its main loop';
    }
  }
  writeFileSync(join(folder, 'report.txt'), lines.join('\n') + '\n');
  console.error(lines.join('\n'));
  return why;
}

// True when gdb's stacks show the main thread inside GTK's main loop with none of tavlen's own
// code above it: the loop waits for work, and tavlen blocks nothing.
function waitsInMainLoop(stacks) {
  const main = stacks.split(/^Thread /m).find((thread) => thread.startsWith('1 (')) ?? '';
  const frames = main.split('\n').filter((line) => /^#\d+ /.test(line));
  const loop = frames.findIndex((frame) => / gtk_main \(/.test(frame));
  return loop > 0 && !frames.slice(0, loop).some((frame) => frame.includes('tavlen'));
}

// Where the driver expects tavlen's automation (the address it gave in WEBKIT_INSPECTOR_SERVER),
// and which processes listen there and are connected there: a start is lost when tavlen does not
// listen, or the driver talks to another program.
function inspectorReport(pid) {
  let address;
  try {
    address = /(?:^|\0)WEBKIT_INSPECTOR_SERVER=([^\0]*)/.exec(readFileSync(`/proc/${pid}/environ`, 'utf8'))?.[1];
  } catch {
    return []; // gone meanwhile
  }
  const port = Number(address?.split(':').pop());
  if (!port) return ['--- tavlen was given no automation address'];
  const holders = (sockets) => {
    const found = [];
    for (const entry of readdirSync('/proc').filter((e) => /^\d+$/.test(e))) {
      try {
        if (readdirSync(`/proc/${entry}/fd`).some((fd) => sockets.has(readlinkSync(`/proc/${entry}/fd/${fd}`)))) {
          found.push(`${entry} (${readFileSync(`/proc/${entry}/comm`, 'utf8').trim()})`);
        }
      } catch {
        // gone meanwhile
      }
    }
    return found.join(', ') || 'none';
  };
  return [
    `--- tavlen's automation address: ${address}; listening there: ${holders(socketsOn(port))}; connected to it: ${holders(socketsOn(port, { connected: true }))}`,
  ];
}

// The processes of a start in `sandbox`: the launcher the driver ran, tavlen, and whatever they
// started (the web engine's processes), with the driver above them: [{pid, ppid, name}].
function startProcesses(sandbox) {
  const all = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      // The name stands in brackets and may itself hold spaces or brackets.
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      const cmdline = readFileSync(`/proc/${entry}/cmdline`, 'utf8');
      all.push({ pid: Number(entry), ppid, name, cmdline });
    } catch {
      // gone meanwhile
    }
  }
  const ours = new Set(sandboxProcesses(sandbox).map((p) => p.pid));
  for (const p of all) if (p.cmdline.split('\0').includes(sandbox.root)) ours.add(p.pid);
  for (let grown = true; grown; ) {
    grown = false;
    for (const p of all) {
      if (!ours.has(p.pid) && ours.has(p.ppid)) {
        ours.add(p.pid);
        grown = true;
      }
    }
  }
  const driver = all.filter((p) => p.name === 'WebKitWebDriver' && all.some((c) => ours.has(c.pid) && c.ppid === p.pid));
  return [...driver, ...all.filter((p) => ours.has(p.pid))].map(({ pid, ppid, name }) => ({ pid, ppid, name }));
}

// Ends the processes of a stuck start: tavlen is quit as a user would (Ctrl+Q in its window), so
// that its book is closed properly; what still runs after a while (all of it, when tavlen's main
// loop is stuck) is killed.
async function endStuckStart(sandbox, instance) {
  const own = () => startProcesses(sandbox).filter((p) => p.name !== 'WebKitWebDriver');
  const app = new App(null, sandbox, instance);
  if (app.running()) {
    await app.pressKeysInWindow('ctrl+q').catch(() => {});
    await waitFor('the stuck start to quit', () => own().length === 0, 20000).catch(() => {});
  }
  for (const { pid } of own()) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  await waitFor('the stuck start to end', () => own().length === 0, 10000).catch(() => {});
}

// axe-core's script, read once from the interface's packages (a development package there).
let axeText = null;
function axeSource() {
  axeText ??= readFileSync(join(repo, 'ui/node_modules/axe-core/axe.min.js'), 'utf8');
  return axeText;
}

export class App {
  constructor(session, sandbox, instance = 'app') {
    this.session = session;
    this.sandbox = sandbox;
    this.instance = instance;
  }

  // The page shown is the application's own and has finished loading.
  async ready() {
    if (!String(await this.session.url()).startsWith('tavlen://app/')) {
      await this.session.navigate(APP_URL);
    }
    await waitFor('the interface to load', () =>
      this.session.execute("return document.readyState === 'complete' && !!document.querySelector('#root > *')"),
    );
  }

  // Waits until `script` (run in the page with `args`) answers an element; answers its reference
  // for session.click and session.sendKeys.
  async element(script, ...args) {
    const ref = await waitFor(`element of ${script}`, () => this.session.execute(script, args));
    return Object.values(ref)[0];
  }

  // The first element matching `css` whose trimmed text, aria-label or title is `text`.
  byText(css, text) {
    return this.element(
      `return [...document.querySelectorAll(arguments[0])].find((e) =>
         [e.textContent.trim(), e.getAttribute('aria-label'), e.getAttribute('title')].includes(arguments[1]))`,
      css,
      text,
    );
  }

  // Clicks the first element matching `css` with the text `text` (see byText).
  async clickText(css, text) {
    await this.session.click(await this.byText(css, text));
  }

  // The text of the first element matching `css`, or null.
  text(css) {
    return this.session.execute('return document.querySelector(arguments[0])?.textContent ?? null', [css]);
  }

  // Picks the option whose text is `label` in the choice list matching `css`: a plain select, or
  // the interface's drop-down button, whose list it opens with a click.
  async choose(css, label) {
    const dropDown = await this.session.execute('return document.querySelector(arguments[0])?.getAttribute("aria-haspopup") === "listbox"', [css]);
    if (dropDown) {
      const open = await this.session.execute('return document.querySelector(arguments[0]).getAttribute("aria-expanded") === "true"', [css]);
      if (!open) await this.clickOn(css);
    }
    await this.session.click(
      await this.element(
        `const field = document.querySelector(arguments[0]);
         const options = field?.getAttribute('aria-haspopup') === 'listbox'
           ? document.getElementById(field.getAttribute('aria-controls'))?.querySelectorAll('[role=option]')
           : field?.options;
         return [...(options ?? [])].find((o) => o.textContent === arguments[1])`,
        css,
        label,
      ),
    );
  }

  // The texts of all elements matching `css`.
  texts(css) {
    return this.session.execute('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)', [css]);
  }

  // The first element matching `css`, once there is one.
  query(css) {
    return this.element('return document.querySelector(arguments[0])', css);
  }

  // Runs `script` in the page on the first element matching `css`, once there is one: the element
  // is arguments[0], `args` follow it. For a field the page shows later, select() or focus() it.
  async runOn(css, script, ...args) {
    return this.session.execute(script, [elementArg(await this.query(css)), ...args]);
  }

  // Clicks the first element matching `css`, once there is one.
  async clickOn(css) {
    await this.session.click(await this.query(css));
  }

  // The first button that can be pressed whose trimmed text, aria-label or title is `label`.
  button(label) {
    return this.element(
      `return [...document.querySelectorAll('button')].find((b) => !b.disabled &&
         [b.textContent.trim(), b.getAttribute('aria-label'), b.getAttribute('title')].includes(arguments[0]))`,
      label,
    );
  }

  // The binder's row of a document, once it shows.
  row(id) {
    return this.element('return document.querySelector(`[data-row-id="${arguments[0]}"]`)', id);
  }

  // Opens the menu of a document's binder row from the keyboard (Shift+F10 on the focused row).
  async openRowMenu(id) {
    await this.runOn(`[data-row-id="${id}"]`, 'arguments[0].focus()');
    await this.session.pressKeys([Keys.shift, '\uE03A']);
  }

  // Opens a document in a floating window from its row's menu and switches the session to that
  // window once its editor shows `text`; answers the main window's handle.
  async openFloating(id, text) {
    const s = this.session;
    const main = await s.windowHandle();
    await this.row(id);
    await this.openRowMenu(id);
    await this.clickText('[role=menuitem]', 'Open in Floating Window');
    const floating = await waitFor('the floating window', async () => (await s.windowHandles()).find((h) => h !== main));
    await s.switchToWindow(floating);
    await waitFor('the document in the floating window', async () => (await this.editorText())?.includes(text));
    return main;
  }

  // Adds a document of the kind `entry` ("Chapter", "Scene", "Part") from the binder's Add to
  // Draft menu.
  async addToDraft(entry) {
    await this.session.click(await this.button('Add to Draft'));
    await this.session.click(await this.button(entry));
  }

  // The manuscript editor of the window (the workspace's or a floating window's), once it shows;
  // and its text, or null while there is none.
  editor() {
    return this.query('.editor-mount .tiptap-editor');
  }
  editorText() {
    return this.text('.editor-mount .tiptap-editor');
  }

  // The book's documents as the back end holds them; one by its id; the first one named `name`,
  // waiting until there is one; and a document's stored body.
  async docs() {
    return (await this.call('get_all_documents')).ok;
  }
  async doc(id) {
    return (await this.docs()).find((d) => d.id === id);
  }
  documentNamed(name) {
    return waitFor(`the document "${name}"`, async () => (await this.docs()).find((d) => d.name === name));
  }
  async content(id) {
    return (await this.call('get_document_content', { id })).ok;
  }

  // Quits with Ctrl+Q through the window's menu accelerator and waits for the process to end;
  // answers its exit status.
  async quit() {
    await this.pressKeysInWindow('ctrl+q');
    await waitFor('the application to exit', () => this.exitStatus() !== null);
    return this.exitStatus();
  }

  // Calls a back-end command through the page's bridge; answers {ok: value} or {error: text}.
  async call(cmd, args = {}) {
    // Wrapped, since WebDriver reads an answer with an "error" member as its own error. The shell
    // answers the envelope as JSON text.
    const wrapped = await this.session.executeAsync(
      `const [cmd, args, done] = arguments;
       window.webkit.messageHandlers.tavlen.postMessage({kind: 'invoke', cmd, args})
         .then((answer) => done({answer}), (e) => done({answer: JSON.stringify({error: 'bridge: ' + e})}));`,
      [cmd, args],
    );
    return JSON.parse(wrapped.answer);
  }

  // Presses Escape on the real keyboard to close something, and waits until `closed` is true.
  async escapeUntil(what, closed) {
    await this.pressKeysInWindow('Escape');
    await waitFor(what, closed);
  }

  // Presses keys on the real keyboard of the X display (xdotool notation, "ctrl+shift+f") with the
  // application's window focused, so that they pass through the window's menu accelerators as a
  // user's keys do (WebDriver's key actions reach only the page).
  async pressKeysInWindow(keys) {
    await this.focusFrontWindow();
    await run('xdotool', ['key', '--clearmodifiers', keys]);
  }

  // How many windows of the application are showing (a file dialog adds one; tooltips and menus
  // do not count).
  async windowCount() {
    return (await workWindowsOf(this.pid())).length;
  }

  // Focuses the application's front window (the newest one, such as a file dialog), waiting until
  // the display lets it take the focus: a window just mapped may not accept it yet. Answers the
  // window's id.
  focusFrontWindow() {
    return waitFor('the front window to take the focus', async () => {
      const ids = await workWindowsOf(this.pid());
      if (ids.length === 0) return false;
      await run('xdotool', ['windowfocus', '--sync', ids[ids.length - 1]]);
      return ids[ids.length - 1];
    });
  }

  // Types text on the real keyboard into the application's front window, such as a file dialog.
  async typeInWindow(text) {
    await this.focusFrontWindow();
    await run('xdotool', ['type', '--delay', '15', '--clearmodifiers', '--', text]);
  }

  // Types `text` on the real keyboard into the front window, 10 ms a key, and right after the last
  // key, with no pause, does `then`: presses keys ("ctrl+q") or, given "close", the front window's
  // close button, given "close-main" the main window's (the process's first), given {click:
  // element, type} clicks the middle of that element of the front window's page with the real
  // mouse and then types `type`, if given, 10 ms a key. The window holds such a click until the
  // keys before it are in the page, where a click through the driver reaches the page at once: a
  // test waits for what the real click does before it clicks through the driver.
  async typeThen(text, then) {
    const front = await this.focusFrontWindow();
    const [main] = await workWindowsOf(this.pid());
    if (then.click) await this.pointAt(front, then.click);
    await run('xdotool', ['type', '--delay', '10', '--clearmodifiers', '--', text]);
    if (then.click) {
      await run('xdotool', ['click', '1']);
      if (then.type) await run('xdotool', ['type', '--delay', '10', '--clearmodifiers', '--', then.type]);
    } else if (then === 'close' || then === 'close-main') await run(closer, [then === 'close' ? front : main]);
    else await run('xdotool', ['key', '--clearmodifiers', then]);
  }

  // Clicks the middle of an element of the front window's page with the real mouse (`button` 3:
  // the right one), as an author does: the click goes through the window, in order with the keys
  // typed before it. `element` may be `{ css }`, the first element matching a selector when the
  // pointer moves (an element found earlier may have been drawn anew meanwhile).
  async clickInWindow(element, button = 1) {
    await this.pointAt(await this.focusFrontWindow(), element);
    await run('xdotool', ['click', String(button)]);
  }

  // Moves the real pointer over the middle of an element of the page in the X window `id` (the
  // page sits below the window's menu bar, if it has one), or of the first one matching `{ css }`.
  async pointAt(id, element) {
    const [x, y] = await this.session.execute(
      `const [found, css] = arguments;
       const e = found ?? document.querySelector(css);
       if (!e) throw new Error('nothing matches ' + css);
       const r = e.getBoundingClientRect();
       return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2 + outerHeight - innerHeight)]`,
      element.css ? [null, element.css] : [elementArg(element), null],
    );
    await run('xdotool', ['mousemove', '--window', id, String(x), String(y)]);
  }

  // Answers the system's file dialog by typing a path into it, full or relative to the folder the
  // dialog shows (`open` for an open dialog, whose location field Ctrl+L shows; `folder` for a
  // folder dialog). The dialog gives no sign
  // through the display of when its location field has appeared or has finished completing what
  // was typed, so those steps are given a moment; what tells that the answer was taken is the
  // dialog closing. Keys go only to the dialog's own window: if it closes late, nothing typed for
  // another try reaches the main window.
  async answerFileDialog(path, { open = false, folder = false } = {}) {
    const dialog = await this.fileDialog();
    const showing = async () => (await windowsOf(this.pid())).includes(dialog);
    // Runs xdotool with the focus in the dialog; false once the dialog has gone.
    const inDialog = async (...args) => {
      try {
        if (!(await showing())) return false;
        await run('xdotool', ['windowfocus', '--sync', dialog]);
        await run('xdotool', args);
        return true;
      } catch (error) {
        if (!(await showing())) return false;
        throw error;
      }
    };
    const press = (keys) => inDialog('key', '--clearmodifiers', keys);
    // One try at the answer; false as soon as the dialog has gone. Each try gives the field longer
    // to appear and to complete what was typed, since a busy machine may need more than a moment.
    const answer = async (attempt) => {
      const settle = 300 * 2 ** (attempt - 1);
      if (open || folder) {
        if (!(await press('ctrl+l'))) return false;
        await sleep(settle);
      }
      // A try after the first clears the field key by key: on a busy machine the field has kept
      // what an earlier try typed while Ctrl+A selected nothing, and each paste then went after it.
      if (attempt > 1) {
        if (!(await press('End'))) return false;
        const clear = String(attempt * (path.length + 40));
        if (!(await inDialog('key', '--clearmodifiers', '--repeat', clear, '--repeat-delay', '2', 'BackSpace'))) return false;
      }
      if (!(await press('ctrl+a'))) return false;
      // xdotool types a letter the keyboard map lacks (ö, ß) by mapping a spare key for a moment,
      // and on a busy machine the dialog reads the key after the map is back: such a path is
      // pasted instead. So is a path typed again: on a busy machine the field's completion of what
      // was typed so far may come in while the keys go on, and the keys after it are lost (the
      // field then holds the path up to a folder's name).
      if (attempt > 1 || /[^\x20-\x7e]/.test(path)) {
        await putOnClipboard(path);
        if (!(await press('ctrl+v'))) return false;
      } else if (!(await inDialog('type', '--delay', '15', '--clearmodifiers', '--', path))) return false;
      if (folder) {
        // The field completes a folder with "/", which would enter it instead of choosing it.
        await sleep(settle);
        if (!(await press('Delete'))) return false;
      }
      await sleep(settle);
      return press('Return');
    };
    for (let attempt = 1; attempt <= 5 && (await answer(attempt)); attempt++) {
      // Return does nothing while the dialog's Open or Save button is greyed out, and the dialog
      // makes it pressable only once it has read what the field holds, which on a busy machine can
      // come after the Return: Return is pressed again while the dialog shows. Lost keys leave it
      // open too: after 10 seconds the answer is typed again.
      for (let again = 0; again < 4; again++) {
        if (await waitFor('the file dialog to close', async () => !(await showing()), 2500).then(() => true, () => false)) break;
        if (again < 3 && !(await press('Return'))) break;
      }
    }
    try {
      await waitFor('the file dialog to close', async () => !(await showing()));
    } catch (error) {
      // What the display and the application show of a dialog that would not take its answer.
      const focused = await run('xdotool', ['getwindowfocus', 'getwindowname']).catch(() => '');
      const log = join(this.sandbox.appData, 'logs/app.log');
      const logEnd = existsSync(log) ? readFileSync(log, 'utf8').trimEnd().split('\n').slice(-15) : [];
      const screen = await screenshotOfDisplay('file-dialog-not-answered').catch((e) => `none (${e.message.trim()})`);
      throw new Error([`${error.message}; typed "${path}"`, `windows: ${(await windowTitles(this.pid())).join(' | ')}`,
        `focused: ${focused.trim()}`, `the display: ${screen}`, 'the end of the application log:', ...logEnd].join('\n'));
    }
  }

  // Waits for the system's file dialog to show; answers its window. It is told from the windows
  // beside it by its kind: a tooltip of the window under the pointer is a window too, and it may
  // stand after the dialog in the display's order.
  fileDialog() {
    return waitFor('the file dialog', async () => {
      const dialogs = (await windowKindsOf(this.pid())).filter((w) => w.kind === 'DIALOG');
      return dialogs.length > 0 && dialogs[dialogs.length - 1].id;
    });
  }

  // Cancels the file dialog that shows (or is about to) with Escape, as a user would.
  async cancelFileDialog() {
    const dialog = await this.fileDialog();
    const showing = async () => (await windowsOf(this.pid())).includes(dialog);
    await waitFor('the file dialog to close', async () => {
      if (!(await showing())) return true;
      await run('xdotool', ['windowfocus', '--sync', dialog]).catch(() => {});
      await run('xdotool', ['key', '--clearmodifiers', 'Escape']).catch(() => {});
      await sleep(500);
      return !(await showing());
    });
  }

  // Chooses an item of the window's menu bar from the keyboard as a user would: Alt and the first
  // letter open `menu` ("File"), then `keys` (xdotool names such as "Up", "Down", "Return") are
  // pressed one by one once the menu shows (it opens as a window of its own and takes the keyboard
  // as it does). On a busy display the first press is now and then lost before the window has the
  // keyboard, so a menu that has not shown after a few seconds is asked for again.
  async chooseFromMenuBar(menu, ...keys) {
    const menus = async () => (await windowKindsOf(this.pid())).filter((w) => w.kind.endsWith('MENU')).length;
    const before = await menus();
    const shown = async () => (await menus()) > before;
    for (let attempt = 0; attempt < 3 && !(await shown()); attempt++) {
      await this.pressKeysInWindow(`alt+${menu[0].toLowerCase()}`);
      await waitFor(`the ${menu} menu`, shown, 5000).catch(() => {});
    }
    await waitFor(`the ${menu} menu`, shown);
    for (const key of keys) await run('xdotool', ['key', '--clearmodifiers', key]);
  }

  // Takes a screenshot of the page into the test output once the page has painted; answers its
  // path and decoded picture.
  async screenshot(name) {
    await this.session.executeAsync(
      'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));',
    );
    const png = await this.session.screenshot();
    mkdirSync(outputDir, { recursive: true });
    const path = join(outputDir, `${name}.png`);
    writeFileSync(path, png);
    return { path, picture: decodePng(png) };
  }

  // The texts of the page (or of the part `css`) that axe-core's "color-contrast" rule finds under
  // their floor (4.5, 3 for large text), and the fields whose placeholder is under 3 against the
  // field's background: each {target, text, ratio, floor, fg, bg}.
  async contrastFaults(css = null) {
    const s = this.session;
    if (!(await s.execute('return !!window.axe'))) await s.execute(`${axeSource()}\n;window.axe = axe; return true`);
    const found = await s.executeAsync(
      `const [within, done] = arguments;
       const context = within ? document.querySelector(within) : document;
       axe.run(context, { runOnly: ['color-contrast'], resultTypes: ['violations'] }).then((result) => {
         const faults = result.violations.flatMap((v) => v.nodes.map((n) => {
           const d = n.any[0]?.data ?? {};
           return { target: n.target.join(' '), text: (document.querySelector(n.target[0])?.textContent ?? '').trim().slice(0, 40),
                    ratio: d.contrastRatio, floor: Number(d.expectedContrastRatio?.replace(':1', '')), fg: d.fgColor, bg: d.bgColor };
         }));
         done(faults.concat(placeholderFaults(context)));
       }).catch((e) => done([{ target: 'the check', text: String(e) }]));
       function rgb(c) { const m = c.match(/[\\d.]+/g).map(Number); return { r: m[0], g: m[1], b: m[2], a: m[3] ?? 1 }; }
       function lum({ r, g, b }) { const f = (v) => (v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b); }
       function background(el) {
         for (let e = el; e; e = e.parentElement) { const c = rgb(getComputedStyle(e).backgroundColor); if (c.a > 0.9) return c; }
         return { r: 255, g: 255, b: 255 };
       }
       // A field's own placeholder, and a text editor's (drawn before its empty first paragraph).
       function placeholderFaults(root) {
         const fields = [...root.querySelectorAll('input[placeholder], textarea[placeholder]')].filter((el) => el.placeholder && !el.value).map((el) => [el, '::placeholder', el.placeholder]);
         const editors = [...root.querySelectorAll('p.is-editor-empty[data-placeholder]')].map((el) => [el, '::before', el.dataset.placeholder]);
         return fields.concat(editors).filter(([el, , text]) => text && el.getClientRects().length).flatMap(([el, part, text]) => {
           const fg = rgb(getComputedStyle(el, part).color), bg = background(el);
           const mixed = { r: fg.r * fg.a + bg.r * (1 - fg.a), g: fg.g * fg.a + bg.g * (1 - fg.a), b: fg.b * fg.a + bg.b * (1 - fg.a) };
           const [hi, lo] = [lum(mixed), lum(bg)].sort((x, y) => y - x);
           const ratio = Math.round(((hi + 0.05) / (lo + 0.05)) * 100) / 100;
           return ratio < 3 ? [{ target: 'placeholder of ' + (el.getAttribute('aria-label') || el.className || el.tagName), text: text.slice(0, 40), ratio, floor: 3, fg: getComputedStyle(el, part).color }] : [];
         });
       }`,
      [css],
    );
    return found;
  }

  // What axe-core's default rules find on the page at impact serious or critical, and landmarks
  // of one kind that share a name: each {rule, impact, target, html, summary}. Colour contrast
  // counts too where axe measured it short but leaves it to review, as it does for text of a
  // character or two (a count, a date).
  async accessibilityFaults() {
    const s = this.session;
    if (!(await s.execute('return !!window.axe'))) await s.execute(`${axeSource()}\n;window.axe = axe; return true`);
    return s.executeAsync(
      `const done = arguments[0];
       const shown = (v, n) => ({ rule: v.id, impact: v.impact, target: n.target.join(' '), html: n.html.slice(0, 100), summary: (n.failureSummary ?? '').slice(0, 160) });
       const short = (n) => n.any.some(({ data }) => data?.contrastRatio > 0 && data.contrastRatio < parseFloat(data.expectedContrastRatio));
       axe.run(document, { resultTypes: ['violations', 'incomplete'] }).then((result) => {
         done([
           ...result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical' || v.id === 'landmark-unique').flatMap((v) => v.nodes.map((n) => shown(v, n))),
           ...result.incomplete.filter((v) => v.id === 'color-contrast').flatMap((v) => v.nodes.filter(short).map((n) => shown(v, n))),
         ]);
       }).catch((e) => done([{ rule: 'the check', target: String(e) }]));`,
    );
  }

  // What the window paints inside the box of the element `css`, on a screenshot named `name`: how
  // many different colours it samples there and how many of the samples are dark (as printed text
  // is).
  async paintedIn(css, name) {
    const box = await this.session.execute(
      'const r = document.querySelector(arguments[0]).getBoundingClientRect(); return {x: r.left, y: r.top, w: r.width, h: r.height, scale: devicePixelRatio};',
      [css],
    );
    const { picture } = await this.screenshot(name);
    const colours = new Set();
    let dark = 0;
    const [x0, y0] = [Math.ceil(box.x * box.scale), Math.ceil(box.y * box.scale)];
    const [x1, y1] = [Math.min(picture.width, Math.floor((box.x + box.w) * box.scale)), Math.min(picture.height, Math.floor((box.y + box.h) * box.scale))];
    for (let y = y0; y < y1; y += 2) {
      for (let x = x0; x < x1; x += 2) {
        const rgb = picture.pixel(x, y);
        colours.add(rgb.join(','));
        if (rgb[0] + rgb[1] + rgb[2] < 240) dark += 1;
      }
    }
    return { colours: colours.size, dark };
  }

  // True while this tavlen process runs.
  running() {
    try {
      return !processGone(this.pid());
    } catch {
      return false; // never started
    }
  }

  // The process id of tavlen, and its exit status once it has ended (null before).
  pid() {
    return Number(readFileSync(join(this.sandbox.root, `${this.instance}.pid`), 'utf8'));
  }
  exitStatus() {
    const file = join(this.sandbox.root, `${this.instance}.status`);
    return existsSync(file) ? Number(readFileSync(file, 'utf8')) : null;
  }
  log() {
    const file = join(this.sandbox.root, `${this.instance}.log`);
    return existsSync(file) ? readFileSync(file, 'utf8') : '';
  }

  // Ends the session (which ends the application if it still runs); the last one of a sandbox to
  // close also removes the sandbox.
  async close() {
    await this.session.delete();
    await waitFor('the application to end', () => processGone(this.pid()), 10000).catch(() => {});
    this.sandbox.apps?.delete(this);
    if ([...(this.sandbox.apps ?? [])].some((other) => other.running())) return;
    // Processes this test started in the sandbox and left running (a second window, or a start
    // the driver repeated on a slow machine).
    for (const { pid } of sandboxProcesses(this.sandbox)) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // already gone
      }
    }
    // The web view's helper processes may still be writing their caches for a moment.
    await waitFor('the sandbox to be removed', () => {
      rmSync(this.sandbox.root, { recursive: true, force: true });
      return true;
    }, 3000).catch(() => {});
  }
}

// Runs a program to its end; answers its standard output, fails on a non-zero status.
// Puts `text` on the display's clipboard; xclip stays behind to hold it until something else
// takes the clipboard or the display ends.
function putOnClipboard(text) {
  return new Promise((resolveCopy, reject) => {
    const child = spawn('xclip', ['-selection', 'clipboard', '-in'], { stdio: ['pipe', 'ignore', 'ignore'] });
    child.on('error', reject);
    child.on('exit', (code) => (code === 0 ? resolveCopy() : reject(new Error(`xclip: ${code}`))));
    child.stdin.end(text);
  });
}

// Saves what the whole X display shows (the system's dialogs too, which the page's screenshots
// leave out) into the test output as `name`-<time>.png; answers the file's path.
export async function screenshotOfDisplay(name) {
  mkdirSync(outputDir, { recursive: true });
  const path = join(outputDir, `${name}-${new Date().toISOString().replace(/[:.]/g, '-')}.png`);
  const grab = `import gi, sys
gi.require_version('Gdk', '3.0')
from gi.repository import Gdk
root = Gdk.get_default_root_window()
Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height()).savev(sys.argv[1], 'png', [], [])`;
  await run('/usr/bin/python3', ['-c', grab, path]);
  return path;
}

function run(program, args) {
  return new Promise((resolveRun, reject) => {
    const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    child.on('error', reject);
    child.on('close', (code) =>
      code === 0 ? resolveRun(out) : reject(new Error(`${program} ${args.join(' ')}: ${code} ${err}`)),
    );
  });
}

// The visible X windows of a process.
export async function windowsOf(pid) {
  try {
    const out = await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)]);
    return out.trim() ? out.trim().split('\n') : [];
  } catch {
    return []; // xdotool answers 1 when it finds none
  }
}

// The visible X windows of a process with their kinds as their owner set them ("NORMAL",
// "DIALOG", "TOOLTIP", "DROPDOWN_MENU", …; "" when unset or gone).
export async function windowKindsOf(pid) {
  const windows = [];
  for (const id of await windowsOf(pid)) {
    const type = await run('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE']).catch(() => '');
    windows.push({ id, kind: /_NET_WM_WINDOW_TYPE_(\w+)/.exec(type)?.[1] ?? '' });
  }
  return windows;
}

// The windows of a process a user works in: its own windows and dialogs, not tooltips or menus.
export async function workWindowsOf(pid) {
  return (await windowKindsOf(pid)).filter((w) => w.kind === 'NORMAL' || w.kind === 'DIALOG').map((w) => w.id);
}

// The titles of the visible X windows of a process.
export async function windowTitles(pid) {
  const titles = [];
  for (const id of await windowsOf(pid)) {
    titles.push((await run('xdotool', ['getwindowname', id]).catch(() => '')).trim());
  }
  return titles;
}

// The tavlen processes running with this sandbox's settings folder: {pid, args}.
export function sandboxProcesses(sandbox) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const cmdline = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      const environ = readFileSync(`/proc/${entry}/environ`, 'utf8');
      if (cmdline[0].endsWith('/tavlen') && environ.includes(`TAVLEN_CONFIG_DIR=${sandbox.settings}\0`)) {
        found.push({ pid: Number(entry), args: cmdline.slice(1).filter(Boolean) });
      }
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

// True when the process with this id is gone.
export function processGone(pid) {
  try {
    process.kill(pid, 0);
    return false;
  } catch {
    return true;
  }
}

// Decodes an 8-bit RGB or RGBA PNG without interlacing: {width, height, pixel(x, y) → [r, g, b]}.
export function decodePng(bytes) {
  let offset = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('ascii', offset + 4, offset + 8);
    const chunk = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = chunk.readUInt32BE(0);
      height = chunk.readUInt32BE(4);
      const colorType = chunk[9];
      if (chunk[8] !== 8 || chunk[12] !== 0 || (colorType !== 2 && colorType !== 6)) {
        throw new Error('unsupported PNG');
      }
      channels = colorType === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(chunk);
    }
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = y > 0 && x >= channels ? pixels[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      pixels[y * stride + x] = (value + predicted) & 0xff;
    }
  }
  return {
    width,
    height,
    pixel(x, y) {
      const i = y * stride + x * channels;
      return [pixels[i], pixels[i + 1], pixels[i + 2]];
    },
  };
}

// How many different colours a picture shows, sampled on a grid: 1 for a blank picture.
export function distinctColours(picture, step = 4) {
  const seen = new Set();
  for (let y = 0; y < picture.height; y += step) {
    for (let x = 0; x < picture.width; x += step) seen.add(picture.pixel(x, y).join(','));
  }
  return seen.size;
}

// A width x height PNG of one colour (8-bit RGB).
export const e2eOutput = outputDir;

export function pngOf(width, height, [r, g, b]) {
  const table = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = table[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array.from({ length: width }, () => [r, g, b]).flat())]);
  const pixels = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(pixels)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// Drags with the real pointer from the middle of the element matching `css` by dx, dy pixels, as
// an author does. The window may hold a press back until keys typed before it have reached the
// page, while the pointer's moves go on: so each step waits until the page has seen the one before.
export async function dragInWindow(app, css, dx, dy) {
  const [x, y] = await app.session.execute(
    `const r = document.querySelector(arguments[0]).getBoundingClientRect();
     window.__dragSeen = { down: false, x: null, up: false };
     addEventListener('pointerdown', () => (window.__dragSeen.down = true), { capture: true, once: true });
     addEventListener('pointermove', (e) => (window.__dragSeen.x = [e.clientX, e.clientY]), { capture: true });
     addEventListener('pointerup', () => (window.__dragSeen.up = true), { capture: true, once: true });
     return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
    [css],
  );
  const top = await app.session.execute('return outerHeight - innerHeight');
  const id = await app.focusFrontWindow();
  const seen = () => app.session.execute('return window.__dragSeen');
  await run('xdotool', ['mousemove', '--window', id, String(x), String(y + top)]);
  await run('xdotool', ['mousedown', '1']);
  await waitFor('the page to see the press', async () => (await seen()).down);
  for (const share of [0.5, 1]) {
    const [tx, ty] = [Math.round(x + dx * share), Math.round(y + dy * share)];
    await run('xdotool', ['mousemove', '--window', id, String(tx), String(ty + top)]);
    await waitFor('the page to see the pointer move', async () => {
      const at = (await seen()).x;
      return at && Math.abs(at[0] - tx) <= 1 && Math.abs(at[1] - ty) <= 1;
    });
  }
  await run('xdotool', ['mouseup', '1']);
  await waitFor('the page to see the release', async () => (await seen()).up);
}
