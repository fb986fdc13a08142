// Typing in the real window: a chapter of 1,000 words beside one of 120,000 (a whole novel kept as
// one chapter), the two in turn in each round. For each it prints key-to-paint at 100 ms and at 33
// ms a key (a held key: how far the painted text falls behind the keys), the first key after an
// autosave, and the time to show the chapter, and the ratios large/small.
//
// Keys are real X key events (xdotool), so they pass the window's main thread as an author's do.
// At "100 ms a key" the gaps run from 92 to 108 ms, so that the keys meet the window's frames at
// every moment of them.
// In the page, a keydown listener (capturing, on the window) notes performance.now() for each key;
// a MutationObserver on the editor sees the typed character in the DOM and asks for the next
// animation frame, whose time is the key's paint. Key-to-paint is paint minus keydown. A held key
// is behind by paint minus the time its key was due (the first keydown plus its place times the
// cadence xdotool kept in the small chapter of the same round, where nothing holds the keys). The
// first key after an autosave comes 320 to 410 ms after the fifth of five keys at 100 ms a key (the
// key's own 100 ms and a pause of 220 to 310 ms, in one xdotool; the autosave waits 300 ms), while the save that the pause
// started is under way; its figure is its paint minus the time it was due, the worst of four
// pauses. Showing the chapter is the time from the binder row's click to the layout of the first
// animation frame that finds the editor showing its first paragraph (a resize observer's call in
// that frame, after its style and layout and before its paint). A long chapter shows before the
// web view has laid all of it out; the keys come once it has, and the time from the click until
// then is printed too. While it opens, a chain of zero-delay timers notes the longest wait between
// two of them from the first paint until 1.5 s after the chapter is laid out (the longest task
// that would hold a key then). Then the chapter is opened once more and 20 keys are typed at 100
// ms a key from the moment it shows, at the caret it opens with: their key to paint, median and
// worst. After the keys at 100 ms a key, the same keys go to the web view alone: the chapter's
// paragraphs as plain text in a plain editable page over the window, then in the same page with only
// the caret's paragraph editable. Those two rows are the floor the editor stands on, and what of it
// comes with the size of the editable element (the web view works over all of its text at each key).
//
//   bash bench/bench_typing.sh [rounds]          (starts its own X display and driver)
//   TAVLEN_BIN=... to time another build.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createBook, runTool, startApp, waitFor } from '../e2e/harness.mjs';

const rounds = Number(process.argv[2] ?? 3);
const NAMES = ['Mara', 'Tobias', 'Elsinore', 'Quill', 'Harrow', 'Ysolde', 'Brannock', 'Veda', 'Orrin', 'Castellan', 'Wren', 'Idris'];
const WORDS = (
  'the a and of to in was she he it that her his with for on at as by from they but had not be were ' +
  'this which one all there their when would what said been an if no so out up into could then more ' +
  'time some over only about like them other over after before water light night house road window ' +
  'morning evening harbour letter stone quiet small long cold warm green silver river garden wall ' +
  'door voice hand face eyes heart looked walked turned waited answered remembered carried opened ' +
  'closed slowly again never always almost behind between under across toward along beside through'
).split(' ');

// A deterministic text: paragraphs of 75 words, a codex name in most and a misspelling in some.
function paragraphs(words) {
  let seed = 7;
  const next = (n) => ((seed = (seed * 1103515245 + 12345) % 2147483648), seed % n);
  const out = [];
  for (let made = 0; made < words; ) {
    const count = Math.min(75, words - made);
    const list = [];
    for (let i = 0; i < count; i++) {
      let word = WORDS[next(WORDS.length)];
      if (i === 0) word = word[0].toUpperCase() + word.slice(1);
      if (i === 20 && next(3) > 0) word = NAMES[next(NAMES.length)];
      if (i === 40 && next(4) === 0) word = 'teh';
      list.push(word);
    }
    out.push(`${list.join(' ')}.`);
    made += count;
  }
  return out;
}

function body(texts) {
  return JSON.stringify({ type: 'doc', content: texts.map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] })) });
}

function run(command, args) {
  // xdotool's "key --delay" waits the delay after each key (its "type" halves it); sending a key
  // takes it about 4 ms more, so 29 gives the held key's 33 ms.
  return new Promise((done, fail) => {
    const child = spawn(command, args, { stdio: 'ignore' });
    child.on('error', fail);
    child.on('exit', (code) => (code === 0 ? done() : fail(new Error(`${command} ${args.join(' ')} exited ${code}`))));
  });
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)] : NaN;
};

// Opens the chapter by its binder row; window.__opened becomes the milliseconds until its text
// shows (read by polling: a long opening on a busy machine outlasts a script's time limit).
const OPEN = `
  const [id, first] = arguments;
  window.__opened = null;
  window.__laidOut = null;
  const done = (ms) => { window.__opened = ms; };
  const row = document.querySelector('[data-row-id="' + id + '"]');
  const shown = () => {
    const p = document.querySelector('.editor-mount[data-doc-id="' + id + '"] .tiptap-editor > p');
    return p && p.textContent.startsWith(first) ? p : null;
  };
  // A frame's callbacks run before its style and layout; a resize observer asked for then is told
  // in the same frame once its layout is done, right before the frame is painted.
  const painted = (p) => {
    const seen = new ResizeObserver(() => {
      seen.disconnect();
      done(performance.now() - started);
      const beats = (window.__beats = { longest: 0, over50: 0, stop: false });
      let last = performance.now();
      const beat = () => {
        const now = performance.now();
        beats.longest = Math.max(beats.longest, now - last);
        if (now - last > 50) beats.over50++;
        last = now;
        if (!beats.stop) setTimeout(beat, 0);
      };
      setTimeout(beat, 0);
    });
    seen.observe(p);
  };
  const look = () => {
    const p = shown();
    if (p) painted(p);
    else requestAnimationFrame(look);
  };
  const started = (window.__openedAt = performance.now());
  requestAnimationFrame(look);
  row.click();`;

// Whether no block of the editor is left out of its layout; notes the time since the
// opening's click when that is first seen.
const LAID_OUT = `
  if (document.querySelector('.editor-mount .tiptap-editor[data-layout-steps]')) return false;
  window.__laidOut ??= performance.now() - window.__openedAt;
  return true;`;

// Notes each typed key's keydown and the frame that shows its character, in `block()` (the element
// whose text the keys extend, looked up again at each change) of `editor`.
const NOTE_KEYS = `
  window.__typing?.stop();
  const base = block().textContent.length;
  const noted = { downs: [], paints: [], shown: 0 };
  const onKey = (event) => { if (event.key.length === 1) noted.downs.push(performance.now()); };
  window.addEventListener('keydown', onKey, true);
  const watch = new MutationObserver(() => {
    const now = Math.max(0, block().textContent.length - base);
    if (now <= noted.shown) return;
    const from = noted.shown;
    noted.shown = now;
    requestAnimationFrame(() => {
      const at = performance.now();
      for (let k = from; k < now; k++) noted.paints[k] = at;
    });
  });
  watch.observe(editor, { subtree: true, childList: true, characterData: true });
  window.__typing = { noted, stop() { watch.disconnect(); window.removeEventListener('keydown', onKey, true); } };
  return base;`;

// Puts the caret at the end of the chapter's middle paragraph, shown in the middle of the window,
// and starts noting keys and paints.
const ARM = `
  const editor = document.querySelector('.editor-mount .tiptap-editor');
  // The chapters hold paragraphs only, so a child's place is its paragraph's.
  const at = Math.floor(editor.children.length / 2);
  const first = () => editor.children[at];
  first().scrollIntoView({ block: 'center' });
  editor.focus();
  const range = document.createRange();
  range.selectNodeContents(first());
  range.collapse(false);
  const selection = window.getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
  const block = first;
  ${NOTE_KEYS}`;

// Notes keys and paints as ARM does, at the end of the paragraph of the caret the chapter opened
// with.
const ARM_HERE = `
  const editor = document.querySelector('.editor-mount .tiptap-editor');
  // At the paragraph's end, through the editor (the page's own selection may be put back by its
  // focus), so that the paragraph's start stays the text the opening looks for.
  const tiptap = editor.editor;
  const head = tiptap.state.doc.resolve(tiptap.state.selection.head);
  const at = head.depth ? head.before(1) : 0;
  const block = () => tiptap.view.nodeDOM(at);
  tiptap.chain().setTextSelection(at + tiptap.state.doc.nodeAt(at).nodeSize - 1).focus().run();
  ${NOTE_KEYS}`;

// The web view alone, for a floor to compare the editor with: a plain editable page over the
// window holding the chapter's paragraphs as plain text, the caret at the end of the middle one,
// keys and paints noted as ARM does. With `island`, only that paragraph is editable (the rest of the
// page is the same), which tells what the web view's work per key owes to the size of the editable
// element alone.
const PLAIN = `
  const island = arguments[0];
  document.getElementById('bench-plain')?.remove();
  const texts = Array.from(document.querySelector('.editor-mount .tiptap-editor').children, (child) => child.textContent);
  const page = document.createElement('div');
  page.id = 'bench-plain';
  page.style.cssText = 'position: fixed; inset: 0; z-index: 100000; overflow: auto; background: white; color: black; font: 16px serif; padding: 0 20%';
  const editor = document.createElement('div');
  editor.spellcheck = false;
  if (!island) editor.contentEditable = 'true';
  for (const text of texts) editor.appendChild(document.createElement('p')).textContent = text;
  page.appendChild(editor);
  document.body.appendChild(page);
  const middle = editor.children[Math.floor(texts.length / 2)];
  if (island) middle.contentEditable = 'true';
  const block = () => middle;
  middle.scrollIntoView({ block: 'center' });
  (island ? middle : editor).focus();
  const range = document.createRange();
  range.selectNodeContents(middle);
  range.collapse(false);
  window.getSelection().removeAllRanges();
  window.getSelection().addRange(range);
  ${NOTE_KEYS}`;

async function typed(app, count) {
  await waitFor(`${count} keys painted`, async () => (await app.session.execute('return window.__typing.noted.paints.filter(Boolean).length')) >= count, 60000);
  return app.session.execute('const n = window.__typing.noted; return { downs: n.downs, paints: n.paints };');
}

async function typeKeys(app, command, args, count) {
  await app.session.execute(ARM);
  // The marks of the text scrolled to are drawn before the keys come.
  await app.session.executeAsync('requestAnimationFrame(() => requestAnimationFrame(arguments[0]))');
  await app.focusFrontWindow();
  await app.session.execute('window.__profileReset?.()');
  await run(command, args);
  return typed(app, count);
}

// Keys 100 ms apart on average, each gap 92 to 108 ms. The window paints at 60 frames a second, and
// keys exactly 100 ms (six frames) apart would all meet the frame at the same moment of it: the
// median would then tell how a run happened to fall against the frames. Spread gaps meet them at
// every moment alike, as an author's keys do.
const SLOW_KEYS = 34;
function spread(keys) {
  const args = [];
  keys.forEach((key, k) => {
    if (k) args.push('sleep', String((88 + ((k * 7) % 17)) / 1000));
    args.push('key', '--delay', '0', key);
  });
  return args;
}

const letters = (n) => Array.from({ length: n }, (_, i) => 'abcdefghijklmnopqrstuvwxyz'[i % 26]);

// With BENCH_PROFILE set: where the page's time goes while keys come at 100 ms a key, summed over
// the keys by part (each plugin's state, filters, key and text handlers and decorations of the
// editor, its view update and the document's part of it, the plugin views, the measures of
// positions, TipTap's listeners, each animation frame and timer callback by the start of its
// source, JSON.stringify, the messages to the shell by kind with their bytes), read from the
// editor that TipTap hangs on its element, and the stretches of a key from keydown to paint. What
// the caret placing before the keys costs is left out (the sums start once it is done).
const PROFILE = `
  const editor = document.querySelector('.editor-mount .tiptap-editor').editor;
  const view = editor.view;
  const spent = {};
  const add = (name, ms) => { spent[name] = (spent[name] ?? 0) + ms; };
  const timed = (name, fn, self) => function (...args) {
    const start = performance.now();
    try { return fn.apply(self ?? this, args); } finally { add(name, performance.now() - start); }
  };
  const source = (fn) => String(fn).replace(/\\s+/g, ' ').slice(0, 60);
  const frame = window.requestAnimationFrame;
  const timer = window.setTimeout;
  const state = view.state;
  state.config.fields.forEach((field) => { field.apply = timed('apply ' + field.name, field.apply); });
  for (const plugin of state.plugins) {
    const name = plugin.key;
    for (const hook of ['filterTransaction', 'appendTransaction']) if (plugin.spec[hook]) plugin.spec[hook] = timed(hook + ' ' + name, plugin.spec[hook]);
    if (plugin.props.decorations) plugin.props.decorations = timed('decorations ' + name, plugin.props.decorations);
    for (const prop of ['handleKeyDown', 'handleKeyPress', 'handleTextInput']) if (plugin.props[prop]) plugin.props[prop] = timed(prop + ' ' + name, plugin.props[prop]);
    for (const [event, fn] of Object.entries(plugin.props.handleDOMEvents ?? {})) plugin.props.handleDOMEvents[event] = timed('DOM event ' + event + ' ' + name, fn);
  }
  view.updateState = timed('view.updateState', view.updateState, view);
  view.docView.update = timed('view.updateState: docView.update (the document, block by block)', view.docView.update, view.docView);
  view.pluginViews.forEach((plugin) => { if (plugin.update) plugin.update = timed('plugin view update ' + source(plugin.update), plugin.update, plugin); });
  for (const measure of ['posAtCoords', 'coordsAtPos', 'scrollToSelection']) view[measure] = timed('view.' + measure, view[measure], view);
  for (const [event, listeners] of Object.entries(editor.callbacks)) listeners.forEach((fn, i) => { listeners[i] = timed('TipTap ' + event + ' ' + source(fn), fn); });
  // The stretches of each key: keydown to the browser's beforeinput, from there to the editor
  // reading the typed text, its reading (and dispatch), to the next frame (with the tasks queued
  // by the reading, and the longest task of the web view's own, page code or not, before the
  // frame), the frame's callbacks, and the rendering after them.
  const flush = view.domObserver.flush;
  const queued = new MessageChannel();
  let key = null;
  window.addEventListener('beforeinput', () => { if (key && key.input === undefined) key.input = performance.now(); }, true);
  view.domObserver.flush = function (...args) {
    const start = performance.now();
    try { return flush.apply(this, args); } finally {
      const end = performance.now();
      add('domObserver.flush (reading the typed text, dispatch in it)', end - start);
      if (key && key.read === undefined && view.state.doc !== key.doc) {
        key.read = start;
        key.readEnd = end;
        const k = key;
        queued.port1.onmessage = () => { if (k.frame === undefined) add('stretch: after reading, the tasks queued by then', performance.now() - k.readEnd); };
        queued.port2.postMessage(0);
        // Pings until the frame: the longest gap between two is the longest task that ran then.
        const ping = new MessageChannel();
        let last = end;
        let longest = 0;
        ping.port1.onmessage = () => {
          const now = performance.now();
          if (k.frame === undefined) {
            longest = Math.max(longest, now - last);
            last = now;
            ping.port2.postMessage(0);
          } else {
            add('stretch: after reading, the longest task before the frame', longest);
            add('stretch: after reading, from the last task to the frame', k.frame - last);
          }
        };
        ping.port2.postMessage(0);
      }
    }
  };
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    const k = key;
    if (!k || k.frame === undefined) return;
    add('stretch: rendering after the frame callbacks', performance.now() - k.frameEnd);
    key = null;
  };
  window.addEventListener('keydown', (event) => {
    if (event.key.length !== 1) return;
    const k = (key = { down: performance.now(), doc: view.state.doc });
    frame.call(window, () => {
      k.frame = performance.now();
      if (k.read !== undefined) {
        if (k.input !== undefined) {
          add('stretch: keydown to beforeinput', k.input - k.down);
          add('stretch: beforeinput to reading the typed text (the browser inserting it)', k.read - k.input);
        }
        add('stretch: after reading to the frame', k.frame - k.readEnd);
      }
      queueMicrotask(() => { k.frameEnd = performance.now(); add('stretch: frame callbacks and their microtasks', k.frameEnd - k.frame); channel.port2.postMessage(0); });
    });
  }, true);
  view.dispatch = timed('view.dispatch', view.dispatch, view);
  window.requestAnimationFrame = (fn) => frame.call(window, timed('frame ' + source(fn), fn));
  window.setTimeout = (fn, ...rest) => timer.call(window, typeof fn === 'function' ? timed('timer ' + source(fn), fn) : fn, ...rest);
  JSON.stringify = timed('JSON.stringify', JSON.stringify, JSON);
  // What the page sends the shell meanwhile: the count and the size of each kind of message.
  const shell = window.webkit?.messageHandlers?.tavlen;
  if (shell) {
    const post = shell.postMessage.bind(shell);
    shell.postMessage = (message) => {
      const size = JSON.stringify(message).length;
      add('message ' + (message.cmd ?? message.kind) + ' (count)', 1);
      add('message ' + (message.cmd ?? message.kind) + ' (bytes)', size);
      return post(message);
    };
  }
  window.__profile = () => spent;
  window.__profileReset = () => { for (const name of Object.keys(spent)) delete spent[name]; };
  return true;`;

async function measure(app, chapter, cadence) {
  const figures = {};
  // Showing the chapter: from another document, so that its editor is built anew.
  const open = async (id, first) => {
    await app.row(id);
    await app.session.execute(OPEN, [id, first]);
    return waitFor('the chapter shown', () => app.session.execute('return window.__opened'), 120000);
  };
  await open(app.blankId, 'Blank');
  figures.open = await open(chapter.id, chapter.first);
  await waitFor('the chapter settled', async () => (await app.session.execute('return document.querySelectorAll(".editor-mount .tiptap-editor > p").length')) === chapter.paragraphs);
  // A long chapter shows before all of it is laid out; the keys come once it is (the time that
  // takes, from the click, is a figure of its own).
  await waitFor('the chapter laid out', () => app.session.execute(LAID_OUT), 120000);
  figures.laidOut = await app.session.execute('return window.__laidOut');
  await new Promise((r) => setTimeout(r, 1500));
  const beats = await app.session.execute('window.__beats.stop = true; return window.__beats');
  figures.longestTask = beats.longest;
  figures.tasksOver50 = beats.over50;

  // Keys typed from the moment the chapter shows.
  await open(app.blankId, 'Blank');
  await open(chapter.id, chapter.first);
  await app.session.execute(ARM_HERE);
  await app.focusFrontWindow();
  await run('xdotool', ['key', '--delay', '100', ...letters(20)]);
  const early = await typed(app, 20);
  const early2paint = early.paints.map((p, k) => p - early.downs[k]);
  figures.earlyKey = median(early2paint);
  figures.earlyWorst = Math.max(...early2paint);
  await waitFor('the chapter laid out', () => app.session.execute(LAID_OUT), 120000);
  await app.session.execute('window.__beats.stop = true');
  await new Promise((r) => setTimeout(r, 600));

  // 100 ms a key.
  if (process.env.BENCH_PROFILE) await app.session.execute(PROFILE);
  const slow = await typeKeys(app, 'xdotool', spread(letters(SLOW_KEYS)), SLOW_KEYS);
  if (process.env.BENCH_PROFILE) {
    const spent = await app.session.execute('return window.__profile()');
    const rows = Object.entries(spent).filter(([, v]) => v >= 1).sort((a, b) => b[1] - a[1]).map(([k, v]) => `  ${(v / SLOW_KEYS).toFixed(2).padStart(7)} ms/key ${k}`);
    console.log(`${chapter.label}: per key at 100 ms a key\n${rows.join('\n')}`);
  }
  figures.key100 = median(slow.paints.map((p, k) => p - slow.downs[k]));
  await new Promise((r) => setTimeout(r, 600));

  // The same keys in the web view alone: the chapter's paragraphs as a plain editable page, then
  // with only the caret's paragraph editable.
  for (const [key, island] of [['plain100', false], ['island100', true]]) {
    await app.session.execute(PLAIN, [island]);
    await app.session.executeAsync('requestAnimationFrame(() => requestAnimationFrame(arguments[0]))');
    await app.focusFrontWindow();
    await run('xdotool', spread(letters(SLOW_KEYS)));
    const keys = await typed(app, SLOW_KEYS);
    figures[key] = median(keys.paints.map((p, k) => p - keys.downs[k]));
    await app.session.execute('window.__typing?.stop(); document.getElementById("bench-plain").remove()');
    await new Promise((r) => setTimeout(r, 600));
  }

  // 33 ms a key, as auto-repeat sends it.
  const held = await typeKeys(app, 'xdotool', ['key', '--delay', '29', ...letters(40)], 40);
  const step = cadence ?? (held.downs[held.downs.length - 1] - held.downs[0]) / (held.downs.length - 1);
  figures.cadence = step;
  figures.key33 = median(held.paints.map((p, k) => p - held.downs[k]));
  figures.behind33 = Math.max(...held.paints.map((p, k) => p - (held.downs[0] + k * step)));
  await new Promise((r) => setTimeout(r, 600));

  // The first key after a pause, while the save the pause started is under way.
  let worst = 0;
  for (const pause of [0.22, 0.25, 0.28, 0.31]) {
    const keys = await typeKeys(app, 'xdotool', ['key', '--delay', '100', ...letters(5), 'sleep', String(pause), 'key', 'f'], 6);
    worst = Math.max(worst, keys.paints[5] - (keys.downs[4] + 100 + pause * 1000));
    if (process.env.BENCH_DEBUG) console.log(pause, JSON.stringify(keys));
    await new Promise((r) => setTimeout(r, 700));
  }
  figures.afterSave = worst;
  await app.session.execute('window.__typing?.stop()');
  return figures;
}

const folder = mkdtempSync(join(tmpdir(), 'tavlen-bench-typing-'));
let app;
try {
  const book = createBook(folder, 'Typing');
  const small = paragraphs(1000);
  const large = paragraphs(120000);
  const chapters = [
    { name: 'Small', texts: small },
    { name: 'Large', texts: large },
    { name: 'Blank', texts: ['Blank page.'] },
  ];
  const made = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    ...chapters.map((c, i) => ({ cmd: 'create_document', args: { parentId: book.draftId, name: c.name, docType: 'chapter', position: i } })),
    ...NAMES.map((name) => ({ cmd: 'create_codex_entry', args: { entryType: 'character', name } })),
  ]);
  const ids = made.slice(1, 4).map((a) => a.ok?.id);
  if (!ids.every(Boolean) || made.some((a) => 'error' in a)) throw new Error(`preparing the book answered ${JSON.stringify(made)}`);
  const saved = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    ...chapters.map((c, i) => ({ cmd: 'update_document_content', args: { id: ids[i], content: body(c.texts) } })),
  ]);
  if (saved.some((a) => 'error' in a)) throw new Error(`storing the chapters answered ${JSON.stringify(saved)}`);

  app = await startApp({ args: [book.dbPath] });
  await app.row(ids[0]);
  app.blankId = ids[2];
  const sides = [
    { label: '1,000 words', id: ids[0], first: small[0].slice(0, 30), paragraphs: small.length, runs: [] },
    { label: '120,000 words', id: ids[1], first: large[0].slice(0, 30), paragraphs: large.length, runs: [] },
  ];
  // An untimed round first: the page's code and the dictionaries warm up.
  await measure(app, sides[0]);
  for (let round = 0; round < rounds; round++) {
    const peer = await measure(app, sides[0]);
    sides[0].runs.push(peer);
    sides[1].runs.push(await measure(app, sides[1], peer.cadence));
    console.log(`round ${round + 1}: ${JSON.stringify(sides.map((s) => s.runs[round]))}`);
  }
  const rows = [
    ['key to paint, 100 ms a key', 'key100'],
    ['the web view alone: plain editable page', 'plain100'],
    ['… only the caret\'s paragraph editable', 'island100'],
    ['key to paint, 33 ms a key', 'key33'],
    ['held key, most behind (33 ms a key)', 'behind33'],
    ['first key after an autosave', 'afterSave'],
    ['showing the chapter', 'open'],
    ['laying the whole chapter out', 'laidOut'],
    ['longest task while it opens', 'longestTask'],
    ['tasks over 50 ms while it opens', 'tasksOver50'],
    ['key to paint, keys as it shows', 'earlyKey'],
    ['worst key to paint, keys as it shows', 'earlyWorst'],
  ];
  console.log(`\nmedians of ${rounds} rounds (ms), 1,000-word | 120,000-word chapter | ratio`);
  for (const [label, key] of rows) {
    const [a, b] = sides.map((s) => median(s.runs.map((r) => r[key])));
    console.log(`${label.padEnd(38)} ${a.toFixed(1).padStart(8)} ${b.toFixed(1).padStart(8)} ${(b / a).toFixed(2).padStart(7)}`);
  }
} finally {
  if (app) await app.close().catch(() => undefined);
  rmSync(folder, { recursive: true, force: true });
}
