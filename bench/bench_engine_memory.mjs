// Memory of the export engine over a long session: the engine host typesets a 120,000-word book
// thirty times, the body size changed a little before each run as the styler changes the style,
// and its resident size is read after each. A host that answers "retiring" is ended and a fresh
// one started, as the back end does. Prints the size after the first export, the largest after
// any, and their ratio (target: at most 500 MiB, whatever the number of exports).
//
// Usage: node bench/bench_engine_memory.mjs [book.typ] [font folder]
// Without a book, a generated novel of forty chapters with a footnote in every tenth paragraph.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [bookArg, fontsArg] = process.argv.slice(2);
const privateDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-bench-engine-'));
fs.chmodSync(privateDir, 0o700);

// A generated book: chapters of plain paragraphs, the words drawn from a small list.
function generatedBook() {
  const words = 'the harbour lamp was lit and every boat came home slowly over grey water while gulls cried'.split(' ');
  let n = 0;
  const word = () => words[(n = (n * 7 + 3) % words.length)];
  let text = '#set page(width: 6in, height: 9in, margin: 0.75in)\n#set par(justify: true)\n';
  let count = 0;
  for (let c = 1; count < 120000; ++c) {
    text += `\n#pagebreak(weak: true)\n= Chapter ${c}\n`;
    for (let p = 0; p < 40 && count < 120000; ++p) {
      const length = 60 + (p * 13) % 50;
      const para = Array.from({ length }, word).join(' ');
      count += length;
      text += `\n${para}${p % 10 === 0 ? `#footnote[A note on ${word()} ${word()}.]` : ''}.\n`;
    }
  }
  return text;
}

const book = bookArg ? fs.readFileSync(bookArg, 'utf8') : generatedBook();
const fontPaths = fontsArg ? [fontsArg] : [];

const waiting = new Map();
let host;
let hosts = 0;
function startHost() {
  // The allocator setting the back end gives the host (engine/engine_host.cpp).
  host = spawn(process.execPath, [path.join(here, '..', 'engine', 'host.mjs'), privateDir], {
    stdio: ['pipe', 'pipe', 'inherit'],
    env: { MALLOC_MMAP_THRESHOLD_: '262144', ...process.env },
  });
  ++hosts;
  readline.createInterface({ input: host.stdout }).on('line', (line) => {
    const answer = JSON.parse(line);
    waiting.get(answer.id)?.(answer);
    waiting.delete(answer.id);
  });
}
startHost();
let next = 0;
function ask(request) {
  const id = ++next;
  return new Promise((resolve) => {
    waiting.set(id, resolve);
    host.stdin.write(JSON.stringify({ id, ...request }) + '\n');
  });
}

function residentMiB() {
  const status = fs.readFileSync(`/proc/${host.pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+)/.exec(status)[1]) / 1024;
}

const exports = 30;
const sizes = [];
const mainFile = path.join(privateDir, 'book.typ');
for (let i = 0; i < exports; ++i) {
  // The styler's change: the body a hundredth of a point larger each time.
  fs.writeFileSync(mainFile, `#set text(size: ${(11 + 0.01 * i).toFixed(2)}pt)\n` + book);
  const answer = await ask({
    op: 'typst.compile', main: mainFile, font_paths: fontPaths, format: 'pdf',
    output: path.join(privateDir, 'book.pdf'),
  });
  if (!answer.ok) {
    console.error(JSON.stringify(answer).slice(0, 400));
    process.exit(1);
  }
  sizes.push(residentMiB());
  if (answer.retiring) {
    host.stdin.end();
    startHost();
  }
}
host.stdin.end();
fs.rmSync(privateDir, { recursive: true, force: true });

const first = sizes[0];
const largest = Math.max(...sizes);
console.log(`engine host (${hosts} started) after each of ${exports} exports with a style change (MiB): ` +
  sizes.map((s) => s.toFixed(0)).join(' '));
console.log(`first ${first.toFixed(0)} MiB, largest ${largest.toFixed(0)} MiB, last ${sizes.at(-1).toFixed(0)} MiB; ` +
  `ratio largest / first ${(largest / first).toFixed(2)} (target: largest <= 500 MiB)`);
