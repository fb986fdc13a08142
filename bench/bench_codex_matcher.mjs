// The codex name matcher (the interface's module, loaded through Vite) on a 150,000-word manuscript
// with 300 entries and 600 aliases, beside one plain regular expression of the same alternation run
// over the same text, and with 2,000 entries and 4,000 aliases beside its own 300-entry run: the
// expression is no peer there, taking minutes. Each run times building the matcher from the
// entries and scanning the text, apart. Every side is warmed first (two untimed rounds, so the JIT
// has compiled each before any is timed), then the sides run in turn within each round: the 300
// matcher, the expression, the 2,000 matcher. Prints the medians and both scan ratios (aims: at
// most 1.5 against the expression, and at most 1.5 for 2,000 entries against 300, the matcher's
// time following the text and not the number of names).
//
// The engine is Node's V8, named in the output; the window runs the matcher under WebKit's
// JavaScriptCore, whose times differ ("codex-names.test.mjs" reports the matcher in the window).
//
// Usage: node bench/bench_codex_matcher.mjs [runs]
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const ui = path.join(here, '..', 'ui');
const runs = Number(process.argv[2] ?? 7);

const { createServer } = await import(path.join(ui, 'node_modules', 'vite', 'dist', 'node', 'index.js'));
const vite = await createServer({
  configFile: false,
  root: ui,
  logLevel: 'error',
  server: { middlewareMode: true, hmr: false },
  appType: 'custom',
});
const { buildNameMatcher } = await vite.ssrLoadModule('/src/codex/nameMatcher.ts');

// A deterministic stream of made-up words, so every run scans the same text.
let seed = 7;
// Its high bits: the low bits of this generator repeat after a few steps.
const next = () => Math.floor((seed = (seed * 1103515245 + 12345) % 2147483648) / 65536);
const SYLLABLES = ['ka', 'lo', 'mi', 'ren', 'tha', 'vor', 'el', 'sun', 'dra', 'fen', 'gal', 'ith', 'or', 'pa', 'qui', 'sel'];
const word = (parts) => Array.from({ length: parts }, () => SYLLABLES[next() % SYLLABLES.length]).join('');
const capital = (w) => w[0].toUpperCase() + w.slice(1);

function book(count) {
  const entries = Array.from({ length: count }, (_, i) => ({
    id: `e${i}`,
    name: i % 3 === 0 ? `${capital(word(2))} ${capital(word(3))}` : capital(word(3)),
    aliases: JSON.stringify([capital(word(2)) + 'x', capital(word(3)) + 'y']),
    fields: '{}',
  }));
  const names = entries.flatMap((e) => [e.name, ...JSON.parse(e.aliases)]);
  // 150,000 words of ordinary words with a name about one word in 50.
  const words = [];
  for (let i = 0; i < 150000; i++) words.push(next() % 50 === 0 ? names[next() % names.length] : COMMON[next() % COMMON.length]);
  return { entries, names, text: words.join(' ') };
}

const COMMON = 'the harbour lights were burning low when she came down to the water and counted boats'.split(' ');
const escape = (t) => t.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const time = (work) => {
  const start = process.hrtime.bigint();
  const result = work();
  return [Number(process.hrtime.bigint() - start) / 1e6, result];
};

// One generated book with its plain expression.
function prepare(count) {
  const { entries, names, text } = book(count);
  const plain = new RegExp([...names].sort((a, b) => b.length - a.length).map(escape).join('|'), 'giu');
  return { count, entries, text, plain, build: [], scan: [], peer: [], found: 0, peerFound: 0 };
}

const small = prepare(300);
const large = prepare(2000);

function matcherRound(side, timed) {
  const [built, matcher] = time(() => buildNameMatcher(side.entries));
  const [scanned, matches] = time(() => matcher.scan(side.text));
  side.found = matches.length;
  if (timed) {
    side.build.push(built);
    side.scan.push(scanned);
  }
}

function peerRound(side, timed) {
  const [b, count] = time(() => [...side.text.matchAll(side.plain)].length);
  side.peerFound = count;
  if (timed) side.peer.push(b);
}

for (let round = 0; round < 2 + runs; round++) {
  const timed = round >= 2;
  matcherRound(small, timed);
  peerRound(small, timed);
  matcherRound(large, timed);
}
await vite.close();

const size = (side) => `${side.count.toLocaleString('en')} entries, ${(2 * side.count).toLocaleString('en')} aliases`;
console.log(`engine: Node ${process.version} (V8 ${process.versions.v8}), not the window's JavaScriptCore; ` +
  `median of ${runs} runs after 2 untimed`);
for (const side of [small, large]) {
  console.log(`codex names in 150,000 words (${size(side)}): build ${median(side.build).toFixed(1)} ms, ` +
    `scan ${median(side.scan).toFixed(1)} ms (${side.found} names)`);
}
const smallScan = median(small.scan);
console.log(`one RegExp over the same text (${size(small)}): ${median(small.peer).toFixed(1)} ms ` +
  `(${small.peerFound} matches); matcher scan / RegExp ${(smallScan / median(small.peer)).toFixed(2)}`);
console.log(`2,000 entries against 300: scan ratio ${(median(large.scan) / smallScan).toFixed(2)}, ` +
  `build and scan ratio ${((median(large.build) + median(large.scan)) / (median(small.build) + smallScan)).toFixed(2)}`);
