// Engine host: serves the Typst typesetting engine and the CSL citation processor to the back end,
// one JSON request per line on standard input and one JSON answer per line on standard output.
//
// Usage: node host.mjs <private folder>
// The back end owns the private folder (mode 0700); sources, outputs and other bulky bytes travel
// as files in it and only their paths travel over the pipe.
//
// Requests carry "id" and "op"; answers carry the same "id" and either "ok": true with "result",
// or "ok": false with "error" (one sentence) or with "stage" and "diagnostics" (the engine's own
// messages, for the back end to word).

import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';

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

function readText(file, what) {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch (e) {
    throw new HostError(`Cannot read ${what} "${file}" for the citation processor: ${e.message}.`);
  }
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
  return { severity, message: String(d.message ?? '').split(typstRoot).join('') };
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
    const error = compiled.takeError();
    const diagnostics = error ? error.shortDiagnostics.map(diagnosticFrom) : [];
    throw new EngineFailure('compile', diagnostics);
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

function writeOutput(file, bytes) {
  try {
    fs.writeFileSync(file, bytes, { mode: 0o600 });
  } catch (e) {
    throw new HostError(`Cannot write the typesetting engine's output "${file}": ${e.message}.`);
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

  // Typesets the main source and writes the PDF (optionally to a PDF standard) or the SVG of all
  // pages to "output"; answers the page count.
  'typst.compile': async (request) => {
    const output = requiredString(request, 'output');
    const format = request.format ?? 'pdf';
    if (format !== 'pdf' && format !== 'svg') {
      throw new HostError(`The output format "${format}" is neither "pdf" nor "svg".`);
    }
    const standard = request.pdf_standard || undefined;
    const { compiler, document } = await compileDocument(request);
    let bytes;
    try {
      bytes = format === 'pdf'
        ? compiler.pdf(document, standard ? { pdfStandard: standard } : undefined)
        : compiler.plainSvg(document);
    } catch (e) {
      throw exportFailure(e, standard);
    }
    writeOutput(output, bytes);
    return { page_count: document.numOfPages };
  },

  // Typesets the main source and answers the elements that match "selector" (or their "field").
  'typst.query': async (request) => {
    const selector = requiredString(request, 'selector');
    const field = typeof request.field === 'string' && request.field ? request.field : undefined;
    const { compiler, document } = await compileDocument(request);
    try {
      return { value: compiler.query(document, field ? { selector, field } : { selector }) };
    } catch (e) {
      const message = String(e?.message ?? e).replace(/^Error: /, '').replace(/^: /, '');
      throw new HostError(
        `The typesetting engine cannot answer the query "${selector}": ${message}.`);
    }
  },
};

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
    return { id, ok: true, result: await handler(request) };
  } catch (e) {
    if (e instanceof EngineFailure) {
      return { id, ok: false, stage: e.stage, diagnostics: e.diagnostics };
    }
    if (e instanceof HostError) return { id, ok: false, error: e.message };
    return { id, ok: false, error: `The typesetting engine failed: ${e?.message ?? e}` };
  } finally {
    // Drop memoised results that recent compilations did not reuse, so a long session stays small.
    compilers.values().next().value?.evictCache(10);
  }
}

// Requests are answered strictly one after another, in the order they came.
let queue = Promise.resolve();
const input = readline.createInterface({ input: process.stdin, crlfDelay: Infinity });
input.on('line', (line) => {
  if (!line.trim()) return;
  queue = queue.then(async () => {
    process.stdout.write(JSON.stringify(await answer(line)) + '\n');
  });
});
// The back end closed the pipe: it has quit or no longer needs the host.
input.on('close', () => {
  queue.then(() => process.exit(0));
});
