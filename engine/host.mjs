// Engine host: serves the Typst typesetting engine and the CSL citation processor to the back end,
// one JSON request per line on standard input and one JSON answer per line on standard output.
//
// Usage: node host.mjs <private folder>
// The back end owns the private folder (mode 0700); sources, outputs and other bulky bytes travel
// as files in it and only their paths travel over the pipe.
//
// Requests carry "id" and "op"; answers carry the same "id" and either "ok": true with "result",
// or "ok": false with "error" (one sentence) or with "stage" and "diagnostics" (the engine's own
// messages, for the back end to word). An answer with "retiring": true asks the back end to end
// this host once it has the answer and to start a fresh one for its next request.

import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import v8 from 'node:v8';
import vm from 'node:vm';

// Standard output carries the answers only: anything a package prints goes to standard error.
console.log = console.info = console.debug = console.error;

const privateDir = process.argv[2];
if (!privateDir) {
  process.stderr.write('usage: node host.mjs <private folder>\n');
  process.exit(2);
}

// The engine's project root: an empty folder that nothing writes into. Every file a document may
// read is mapped in under it as a shadow, so a document reaches exactly the files it was given
// and nothing else on the disk.
const typstRoot = path.join(privateDir, 'typst-root');
fs.mkdirSync(typstRoot, { recursive: true, mode: 0o700 });
const mainPath = path.join(typstRoot, '.main.typ');

// Packages are loaded on first use, so that a missing install is reported per request in a sentence
// instead of killing the host before it can answer.
const packages = new Map();
async function loadPackage(name, what) {
  if (!packages.has(name)) {
    try {
      packages.set(name, await import(name));
    } catch (e) {
      throw new HostError(`The ${what}'s packages are not installed ` +
        `(run "npm ci" in the engine folder): ${e.message}`);
    }
  }
  return packages.get(name);
}

const typst = () => loadPackage('@myriaddreamin/typst-ts-node-compiler', 'typesetting engine');
// The CSL processor is a CommonJS package: its exports are the module's default.
const csl = async () => (await loadPackage('citeproc', 'citation processor')).default;

// Setting up a compiler scans its fonts, so one is kept per list of font paths.
const compilers = new Map();
const maxCompilers = 4;

async function compilerFor(fontPaths) {
  const key = JSON.stringify(fontPaths);
  let compiler = compilers.get(key);
  if (!compiler) {
    const { NodeCompiler } = await typst();
    compiler = NodeCompiler.create({
      workspace: typstRoot,
      fontArgs: fontPaths.length ? [{ fontPaths }] : undefined,
    });
    if (compilers.size >= maxCompilers) compilers.delete(compilers.keys().next().value);
    compilers.set(key, compiler);
  }
  return compiler;
}

class HostError extends Error {}

// Building a processor from a large style takes seconds, so the last few built ones are kept, by
// the SHA-256 of the style text and of the locale text: a check readies the next build of the same
// style, and a changed style, being new text, is built anew. Each keeps its "sys", whose items the
// citation requests set before they use the processor.
const cslEngines = new Map();
const maxCslEngines = 4;

function sha256(text) {
  return crypto.createHash('sha256').update(text).digest('hex');
}

// The processor for a style and a locale text, built when it is not kept; throws what the
// processor throws for a style it refuses.
async function cslEngineFor(styleText, localeText) {
  const key = `${sha256(styleText)}:${sha256(localeText)}`;
  let kept = cslEngines.get(key);
  if (kept) {
    // Most recently used last.
    cslEngines.delete(key);
  } else {
    const CSL = await csl();
    const sys = {
      items: new Map(),
      retrieveLocale: (lang) => (lang === 'en-US' ? localeText : undefined),
      retrieveItem: (id) => sys.items.get(id),
    };
    kept = { engine: new CSL.Engine(sys, styleText, 'en-US', true), sys };
    if (cslEngines.size >= maxCslEngines) cslEngines.delete(cslEngines.keys().next().value);
  }
  cslEngines.set(key, kept);
  return kept;
}

function readText(file, what, reader = 'citation processor') {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch (e) {
    throw new HostError(`Cannot read ${what} "${file}" for the ${reader}: ${e.message}.`);
  }
}

// --- Citation plans: the processor's output as runs of styled text.
//
// The processor writes through an output format of ours, registered beside its "html" one. Its
// decorations wrap text in marker characters from the private use area, which are stripped from
// the items first, so the rendered strings split back into runs without guessing at markup.
const MARK_OPEN = '\uE000';      // followed by one code letter (a link: "L", the URL, MARK_URL_END)
const MARK_CLOSE = '\uE001';
const MARK_URL_END = '\uE002';
const MARGIN_OPEN = '\uE003';    // the left margin of a second-field-align bibliography
const MARGIN_CLOSE = '\uE004';
const MARKERS = /[\uE000-\uE004]/g;
const RUNS_FORMAT = 'tavlenruns';

// What each code letter does to the formatting inside it.
const MARK_CODES = {
  i: { italic: true }, I: { italic: false },
  b: { bold: true }, B: { bold: false },
  c: { small_caps: true }, C: { small_caps: false },
  u: { underline: true }, U: { underline: false },
  p: { superscript: true, subscript: false }, q: { subscript: true, superscript: false },
  n: { superscript: false, subscript: false },
  '-': {},
};
const RUN_FLAGS = ['italic', 'bold', 'small_caps', 'underline', 'superscript', 'subscript'];

function registerRunsFormat(CSL) {
  if (CSL.Output.Formats[RUNS_FORMAT]) return;
  const html = CSL.Output.Formats.html;
  const wrap = (code) => `${MARK_OPEN}${code}%%STRING%%${MARK_CLOSE}`;
  const link = (href, str) => `${MARK_OPEN}L${href.replace(MARKERS, '')}${MARK_URL_END}${str}${MARK_CLOSE}`;
  CSL.Output.Formats[RUNS_FORMAT] = {
    ...html,
    text_escape: (text) => text ?? '',
    bibstart: '',
    bibend: '',
    '@font-style/italic': wrap('i'),
    '@font-style/oblique': wrap('-'),
    '@font-style/normal': wrap('I'),
    '@font-variant/small-caps': wrap('c'),
    '@font-variant/normal': wrap('C'),
    '@font-weight/bold': wrap('b'),
    '@font-weight/normal': wrap('B'),
    '@font-weight/light': wrap('B'),
    '@text-decoration/none': wrap('U'),
    '@text-decoration/underline': wrap('u'),
    '@vertical-align/sup': wrap('p'),
    '@vertical-align/sub': wrap('q'),
    '@vertical-align/baseline': wrap('n'),
    '@cite/entry': (state, str) => str,
    '@bibliography/entry': (state, str) => str,
    '@display/block': (state, str) => str,
    '@display/left-margin': (state, str) => `${MARGIN_OPEN}${str}${MARGIN_CLOSE}`,
    '@display/right-inline': (state, str) => str,
    '@display/indent': (state, str) => str,
    '@showid/true': (state, str) => str,
    '@URL/true': (state, str) => link(str, str),
    '@DOI/true': (state, str) => link(/^https?:\/\//.test(str) ? str : `https://doi.org/${str}`, str),
  };
}

// Splits a string of our output format into runs; text inside a left margin goes to `margin`.
function runsOf(rendered) {
  const main = [];
  const margin = [];
  let target = main;
  let hasMargin = false;
  const stack = [{ link: null }];
  let text = '';
  const flush = () => {
    if (!text) return;
    const top = stack[stack.length - 1];
    const run = { text };
    if (top.link !== null) run.link = top.link;
    for (const flag of RUN_FLAGS) if (top[flag]) run[flag] = true;
    target.push(run);
    text = '';
  };
  for (let i = 0; i < rendered.length; i++) {
    const c = rendered[i];
    if (c === MARK_OPEN) {
      flush();
      const code = rendered[++i];
      const top = stack[stack.length - 1];
      if (code === 'L') {
        const end = rendered.indexOf(MARK_URL_END, i + 1);
        stack.push({ ...top, link: rendered.slice(i + 1, end) });
        i = end;
      } else {
        stack.push({ ...top, ...(MARK_CODES[code] ?? {}) });
      }
    } else if (c === MARK_CLOSE) {
      flush();
      if (stack.length > 1) stack.pop();
    } else if (c === MARGIN_OPEN || c === MARGIN_CLOSE) {
      flush();
      target = c === MARGIN_OPEN ? margin : main;
      hasMargin = true;
    } else {
      text += c;
    }
  }
  flush();
  return { main, margin, hasMargin };
}

// Every text of an item without marker characters.
function withoutMarkers(value) {
  if (typeof value === 'string') return value.replace(MARKERS, '');
  if (Array.isArray(value)) return value.map(withoutMarkers);
  if (value && typeof value === 'object') {
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, withoutMarkers(v)]));
  }
  return value;
}

function readJsonFile(file, what) {
  try {
    return JSON.parse(readText(file, what));
  } catch (e) {
    if (e instanceof HostError) throw e;
    throw new HostError(`The ${what} for the citation processor is not JSON: ${e.message}.`);
  }
}

// Renders every citation of a plan and the bibliography with a kept (or new) processor. The plan
// file holds "items" (CSL-JSON), "citations" in order ({"id", "locator", "note"}), "uncited" ids
// and "format": "runs" (ours) or "html" (the processor's own, for comparison).
async function renderPlan(request) {
  const styleText = readText(requiredString(request, 'style'), 'the style');
  const localeText = readText(requiredString(request, 'locale'), 'the locale');
  const plan = readJsonFile(requiredString(request, 'plan'), 'citation plan');
  const items = Array.isArray(plan.items) ? plan.items : [];
  const citations = Array.isArray(plan.citations) ? plan.citations : [];
  const uncited = stringList(plan.uncited, 'uncited');
  const mode = plan.format === 'html' ? 'html' : RUNS_FORMAT;

  registerRunsFormat(await csl());
  let kept;
  try {
    kept = await cslEngineFor(styleText, localeText);
  } catch (e) {
    if (e instanceof HostError) throw e;
    throw new HostError(`The citation processor refused the style: ${e?.message ?? e}`);
  }
  const { engine, sys } = kept;
  engine.opt.development_extensions.wrap_url_and_doi = true;
  sys.items = new Map();
  for (const item of items) {
    const clean = withoutMarkers(item);
    if (clean && typeof clean.id === 'string' && !sys.items.has(clean.id)) sys.items.set(clean.id, clean);
  }
  const requests = citations.map((c, index) => {
    const item = { id: String(c.id) };
    const locator = typeof c.locator === 'string' ? c.locator.replace(MARKERS, '') : '';
    if (locator) Object.assign(item, { locator, label: 'page' });
    const note = Number.isInteger(c.note) ? c.note : 0;
    return { citationID: `c${index}`, citationItems: [item], properties: { noteIndex: note } };
  });
  // The processor keeps the items it registered, as it read them: an earlier plan's items are
  // dropped first, so that every source is read afresh, uncited ones included.
  engine.updateUncitedItems([]);
  engine.updateItems([]);
  // One rebuild for all citations: it registers exactly these items (and the uncited ones after
  // them).
  const rendered = engine.rebuildProcessorState(requests, mode, uncited);
  const byId = new Map(rendered.map(([id, , text]) => [id, text]));
  const out = {
    citations: requests.map((r) => {
      const text = byId.get(r.citationID) ?? '';
      return mode === 'html' ? text : runsOf(text).main;
    }),
    bibliography: null,
  };
  engine.setOutputFormat(mode);
  const bibliography = engine.makeBibliography();
  if (bibliography) {
    const [params, entries] = bibliography;
    out.bibliography = {
      hanging_indent: Boolean(params.hangingindent),
      entries: entries.map((text, index) => {
        const id = String(params.entry_ids[index]?.[0] ?? '');
        if (mode === 'html') return { id, html: text };
        const { main, margin, hasMargin } = runsOf(text);
        return { id, first_field: hasMargin ? margin : null, content: main };
      }),
    };
  }
  return out;
}

// A failure the engine reported about the document, in its own messages.
class EngineFailure extends Error {
  constructor(stage, diagnostics) {
    super(stage);
    this.stage = stage;
    this.diagnostics = diagnostics;
  }
}

function readInput(file, what) {
  try {
    return fs.readFileSync(file);
  } catch (e) {
    throw new HostError(`Cannot read ${what} "${file}" for the typesetting engine: ${e.message}.`);
  }
}

function stringList(value, name) {
  if (value === undefined) return [];
  if (!Array.isArray(value) || value.some((v) => typeof v !== 'string')) {
    throw new HostError(`The request's "${name}" must be a list of texts.`);
  }
  return value;
}

function requiredString(request, name) {
  const value = request[name];
  if (typeof value !== 'string' || value === '') {
    throw new HostError(`The request has no "${name}".`);
  }
  return value;
}

function diagnosticFrom(d) {
  // The engine numbers severities 1 (error) and 2 (warning).
  const severity = d.severity === 2 || d.severity === 'warning' ? 'warning' : 'error';
  // Paths in messages are shown as the document names them, without the private root.
  const out = { severity, message: String(d.message ?? '').split(typstRoot).join('') };
  // Where it happened, so that the back end can name the part of the book: a line of the main
  // source (counted from 1), or a file the source reads (a picture), by the path the source names.
  if (typeof d.path === 'string' && d.path === mainPath) {
    const line = d.range?.start?.line;
    if (Number.isInteger(line)) out.line = line + 1;
  } else if (typeof d.path === 'string' && d.path.startsWith(typstRoot + '/')) {
    out.file = d.path.slice(typstRoot.length);
  }
  return out;
}

// The diagnostics of a failed compile with their places; the short form carries none.
function diagnosticsOf(compiler, error) {
  if (!error) return [];
  let full = null;
  try {
    full = compiler.fetchDiagnostics(error);
  } catch {
    full = null;
  }
  return (Array.isArray(full) && full.length ? full : error.shortDiagnostics).map(diagnosticFrom);
}

// The collector, called once a typesetting is done. A typeset document lives in the engine's own
// memory, which the script's collector does not see: left to itself it lets hundreds of them pile
// up before it frees one.
v8.setFlagsFromString('--expose-gc');
const collectGarbage = vm.runInNewContext('gc');

// After each typesetting: the engine keeps only what that typesetting used (what the next one,
// typically the same book or chapter with a changed style, can reuse), and the documents no longer
// held are freed, so that a long session of exports stays about the size of one. What the engine
// still keeps creeps up by a few MiB a book; once the host has grown past its limit it says so in
// its answer ("retiring"), and the back end starts a fresh host for the next request.
//
// Freeing takes a moment (a whole book's tens of milliseconds, a very long book's hundreds), so it
// is done once the answer is written, while the back end reads the output. A host already past its
// limit says so in that answer without freeing first: what the allocator has once held it mostly
// keeps, so freeing would seldom bring the host back under its limit.
const retireFloorBytes = (Number(process.env.TAVLEN_ENGINE_RETIRE_MIB) || 450) * 1024 * 1024;
const retireGrowth = 1.25;
let sizeAfterSecond = 0;
let typesettings = 0;
let retiring = false;
let unsettled = false;

// A host whose books are large settles above the floor; it may grow a quarter past the size it
// settled at after its second typesetting, but never more than a quarter past the floor. A host
// that has set a very long book holds much of that book's memory even once freed (the allocator
// keeps it in pieces), and its next long book would come on top of it: a fresh host is smaller.
const retireLimit = () =>
  Math.max(retireFloorBytes, retireGrowth * Math.min(sizeAfterSecond, retireFloorBytes));

function settleTypesetting() {
  if (!unsettled) return;
  unsettled = false;
  for (const compiler of compilers.values()) compiler.evictCache(1);
  collectGarbage();
  const size = process.memoryUsage.rss();
  // The first typesetting is often a warm-up; the second shows what the author's books take.
  if (++typesettings === 2) sizeAfterSecond = size;
  if (size > retireLimit()) retiring = true;
}

// Loads the main source and the mapped files into a compiler and typesets the document.
async function compileDocument(request) {
  const fontPaths = stringList(request.font_paths, 'font_paths');
  const files = request.files ?? {};
  if (typeof files !== 'object' || Array.isArray(files)) {
    throw new HostError('The request\'s "files" must map paths to files.');
  }
  const compiler = await compilerFor(fontPaths);
  compiler.resetShadow();
  for (const [virtualPath, diskPath] of Object.entries(files)) {
    if (typeof diskPath !== 'string') {
      throw new HostError(`The file for "${virtualPath}" is not a path.`);
    }
    // Normalising against "/" keeps every mapped file inside the engine's root.
    const shadow = path.join(typstRoot, path.posix.normalize('/' + virtualPath));
    compiler.mapShadow(shadow, readInput(diskPath, 'the file'));
  }
  compiler.mapShadow(mainPath, readInput(requiredString(request, 'main'), 'the main source'));

  const compiled = compiler.compile({ mainFilePath: mainPath });
  if (compiled.hasError()) {
    throw new EngineFailure('compile', diagnosticsOf(compiler, compiled.takeError()));
  }
  return { compiler, document: compiled.result };
}

// Undoes the escapes of a text printed in the engine's debug form ("...\"...\u{e000}...").
function unescapeDebugText(text) {
  return text.replace(/\\(u\{([0-9a-fA-F]+)\}|.)/g, (_, c, hex) => {
    if (hex) return String.fromCodePoint(parseInt(hex, 16));
    return { n: '\n', r: '\r', t: '\t', '0': '\0' }[c] ?? c;
  });
}

// The PDF export throws its diagnostics as one debug-printed list; this recovers their messages.
function exportFailure(e, standard) {
  const text = String(e?.message ?? e).replace(/^Error: /, '');
  const refused = text.match(/^failed to deserialize PdfStandard[^:]*: (.*)$/s);
  if (refused && standard) {
    return new EngineFailure('standard', [{ severity: 'error', message: refused[1] }]);
  }
  const diagnostics = [];
  const pattern = /severity: (\w+), span: [^,]*, message: "((?:[^"\\]|\\.)*)"/g;
  for (const m of text.matchAll(pattern)) {
    diagnostics.push({
      severity: m[1] === 'Warning' ? 'warning' : 'error',
      message: unescapeDebugText(m[2]),
    });
  }
  if (!diagnostics.length) diagnostics.push({ severity: 'error', message: text });
  return new EngineFailure('export', diagnostics);
}

// Writes a PDF's bytes or an SVG's text. The text is written as it is encoded, without first
// being copied into a buffer of its own: for an SVG of a few megabytes the copy cost several
// times the write.
function writeOutput(file, bytes) {
  let fd;
  try {
    fd = fs.openSync(file, 'w', 0o600);
    if (typeof bytes === 'string') {
      const written = fs.writeSync(fd, bytes);
      // A short write (a full disk) is finished from the encoded bytes, or fails with the reason.
      if (written < Buffer.byteLength(bytes)) fs.writeFileSync(fd, Buffer.from(bytes).subarray(written));
    } else {
      fs.writeFileSync(fd, bytes);
    }
  } catch (e) {
    throw new HostError(`Cannot write the typesetting engine's output "${file}": ${e.message}.`);
  } finally {
    if (fd !== undefined) fs.closeSync(fd);
  }
}

const handlers = {
  ping: async () => ({}),

  // Builds a processor from the style and locale files; answers "refused" with what the processor
  // threw when it cannot build one.
  'csl.check': async (request) => {
    const styleText = readText(requiredString(request, 'style'), 'the style');
    const localeText = readText(requiredString(request, 'locale'), 'the locale');
    try {
      await cslEngineFor(styleText, localeText);
    } catch (e) {
      if (e instanceof HostError) throw e;
      return { refused: String(e?.message ?? e) };
    }
    return {};
  },

  // Renders a plan's citations and bibliography: see renderPlan.
  'csl.plan': renderPlan,

  // Typesets the main source and writes the PDF (optionally to a PDF standard) or the SVG of all
  // pages to "output"; answers the page count and, for each selector of "queries", the values of
  // the elements that match it (a part of a long book reports where its pages left the book).
  'typst.compile': async (request) => {
    const output = requiredString(request, 'output');
    const queries = stringList(request.queries, 'queries');
    const format = request.format ?? 'pdf';
    if (format !== 'pdf' && format !== 'svg') {
      throw new HostError(`The output format "${format}" is neither "pdf" nor "svg".`);
    }
    const standard = request.pdf_standard || undefined;
    try {
      const { compiler, document } = await compileDocument(request);
      let queried;
      try {
        queried = queries.map((selector) => compiler.query(document, { selector, field: 'value' }));
      } catch (e) {
        const message = String(e?.message ?? e).replace(/^Error: /, '').replace(/^: /, '');
        throw new HostError(`The typesetting engine cannot answer the queries of a typesetting: ${message}.`);
      }
      // The laid-out pages are all the PDF writer needs. The engine's memory of how it laid them
      // out is let go first, so that a long book's layout and its PDF are not held at once; the
      // next export is of a changed book and would find little of it.
      if (format === 'pdf') compiler.evictCache(0);
      let bytes;
      try {
        // The SVG is the engine's own web renderer's: the same pages as its plain writer's in
        // half the time and less than half the text (glyph outlines in font units, shorter ids,
        // no indentation).
        bytes = format === 'pdf'
          ? compiler.pdf(document, standard ? { pdfStandard: standard } : undefined)
          : compiler.svg(document);
      } catch (e) {
        throw exportFailure(e, standard);
      }
      writeOutput(output, bytes);
      return queries.length ? { page_count: document.numOfPages, queries: queried } : { page_count: document.numOfPages };
    } finally {
      unsettled = true;
    }
  },

  // Typesets the main source and answers the elements that match "selector" (or their "field").
  'typst.query': async (request) => {
    const selector = requiredString(request, 'selector');
    const field = typeof request.field === 'string' && request.field ? request.field : undefined;
    try {
      const { compiler, document } = await compileDocument(request);
      try {
        return { value: compiler.query(document, field ? { selector, field } : { selector }) };
      } catch (e) {
        const message = String(e?.message ?? e).replace(/^Error: /, '').replace(/^: /, '');
        throw new HostError(
          `The typesetting engine cannot answer the query "${selector}": ${message}.`);
      }
    } finally {
      unsettled = true;
    }
  },
};

// BibTeX and BibLaTeX reading: the text of a file, read leniently (entries lacking a year or an
// author pass) and always as BibLaTeX text, so the reader never takes it for an address to fetch.
// Answers the entries as CSL-JSON items in file order, or "refused" with the parser's description
// of its first error.
const bibtex = async () => {
  const { default: core } = await loadPackage('@citation-js/core', 'BibTeX reader');
  await loadPackage('@citation-js/plugin-bibtex', 'BibTeX reader');
  core.plugins.config.get('@bibtex').parse.strict = false;
  return core;
};

async function parseBibtex(request) {
  const text = readText(requiredString(request, 'text'), 'the BibTeX file', 'BibTeX reader');
  const { plugins } = await bibtex();
  try {
    const items = await plugins.input.chainAsync(text, {
      forceType: '@biblatex/text', target: '@csl/list+object', generateGraph: false,
    });
    return { items };
  } catch (e) {
    return { refused: String(e?.message ?? '') };
  }
}
handlers['bibtex.parse'] = parseBibtex;

async function answer(line) {
  let request;
  try {
    request = JSON.parse(line);
  } catch {
    return { id: null, ok: false, error: 'The engine host received a request that is not JSON.' };
  }
  const id = request?.id ?? null;
  const handler = handlers[request?.op];
  if (!handler) {
    return { id, ok: false, error: `The engine host does not know the request "${request?.op}".` };
  }
  try {
    const result = await handler(request);
    if (unsettled && process.memoryUsage.rss() > retireLimit()) retiring = true;
    return { id, ok: true, result, ...(retiring ? { retiring } : {}) };
  } catch (e) {
    if (e instanceof EngineFailure) {
      return { id, ok: false, stage: e.stage, diagnostics: e.diagnostics };
    }
    if (e instanceof HostError) return { id, ok: false, error: e.message };
    return { id, ok: false, error: `The typesetting engine failed: ${e?.message ?? e}` };
  }
}

// The longest answer line, in bytes, that the host writes: the back end takes no longer one. An
// answer past it, or past the longest text the script engine can make at all, is answered with a
// sentence instead, and the host goes on.
const maxAnswerBytes = (Number(process.env.TAVLEN_ENGINE_ANSWER_MIB) || 256) * 1024 * 1024;

function answerLine(answered) {
  let line;
  try {
    line = JSON.stringify(answered);
  } catch {
    line = undefined;
  }
  if (line === undefined || line.length > maxAnswerBytes || Buffer.byteLength(line) > maxAnswerBytes) {
    line = JSON.stringify({
      id: answered.id,
      ok: false,
      error: `The typesetting engine's answer came to more than ${maxAnswerBytes / 1024 / 1024} MB, ` +
        'more than it hands over.',
    });
  }
  return line;
}

// Requests are answered strictly one after another, in the order they came.
let queue = Promise.resolve();
const input = readline.createInterface({ input: process.stdin, crlfDelay: Infinity });
input.on('line', (line) => {
  if (!line.trim()) return;
  queue = queue.then(async () => {
    process.stdout.write(answerLine(await answer(line)) + '\n');
    settleTypesetting();
  });
});
// The back end closed the pipe: it has quit or no longer needs the host.
input.on('close', () => {
  queue.then(() => process.exit(0));
});
