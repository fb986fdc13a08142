// The word-by-word comparison of a snapshot with the document's current text: tokens of a rich
// text, their shortest edit script, and the changes a restore would make, as ranges of the
// snapshot's text brought back and text of the current one taken away.
import type { Node as PmNode } from '@tiptap/pm/model';

// A run of white space, a run of other characters (a word), or the line break between two text
// blocks (which has no position).
export interface Token {
  text: string;
  pos: number | null;
}

export const LINE_BREAK = '\n';

// Texts of more tokens than this on either side are not compared at all.
export const MAX_TOKENS = 120_000;

// Bounds of one word-level edit script. The search keeps one slice of furthest-reaching points
// per edit step, so two long and very different texts would need memory and time that grow with
// the square of their difference; past these bounds the comparison goes paragraph by paragraph,
// and past them again the whole differing middle counts as one change.
export interface DiffLimits {
  maxTraceEntries: number; // stored points of all steps together (4 bytes each)
  maxWork: number; // points visited plus equal tokens followed
}
export const DIFF_LIMITS: DiffLimits = { maxTraceEntries: 2_000_000, maxWork: 8_000_000 };

export function isWord(token: Token): boolean {
  return token.text !== LINE_BREAK && /\S/.test(token.text);
}

// Tokens of a document in document order, each run placed at its position in the document.
export function tokenize(doc: PmNode): Token[] {
  const tokens: Token[] = [];
  let firstBlock = true;
  doc.descendants((node, pos) => {
    if (node.isTextblock) {
      if (!firstBlock) tokens.push({ text: LINE_BREAK, pos: null });
      firstBlock = false;
    } else if (node.isText && node.text) {
      for (const run of node.text.matchAll(/\s+|\S+/g)) {
        tokens.push({ text: run[0], pos: pos + (run.index ?? 0) });
      }
    }
    return true;
  });
  return tokens;
}

export type OpKind = 'same' | 'old' | 'new';
// `a` and `b` are indexes in the snapshot's tokens and the current text's tokens.
export interface DiffOp {
  kind: OpKind;
  a: number;
  b: number;
  len: number;
}

function push(ops: DiffOp[], kind: OpKind, a: number, b: number, len: number): void {
  if (len <= 0) return;
  const last = ops[ops.length - 1];
  if (last && last.kind === kind) {
    const continues =
      kind === 'same'
        ? last.a + last.len === a && last.b + last.len === b
        : kind === 'old'
          ? last.a + last.len === a
          : last.b + last.len === b;
    if (continues) {
      last.len += len;
      return;
    }
  }
  ops.push({ kind, a, b, len });
}

// Myers' greedy shortest edit script between a[aLo, aHi) and b[bLo, bHi) (equal ids are equal
// tokens), as single-token operations in order; null when it would pass the limits.
function shortestEdit(
  a: Int32Array,
  aLo: number,
  aHi: number,
  b: Int32Array,
  bLo: number,
  bHi: number,
  limits: DiffLimits,
): DiffOp[] | null {
  const n = aHi - aLo;
  const m = bHi - bLo;
  const offset = n + m;
  const v = new Int32Array(2 * offset + 3);
  const trace: Int32Array[] = [];
  let traceEntries = 0;
  let work = 0;
  let found = -1;
  for (let d = 0; d <= offset && found < 0; d++) {
    // The points of step d-1 on diagonals -d..d, which step d starts from.
    traceEntries += 2 * d + 1;
    if (traceEntries > limits.maxTraceEntries) return null;
    trace.push(v.slice(offset - d, offset + d + 1));
    for (let k = -d; k <= d; k += 2) {
      let x = k === -d || (k !== d && v[offset + k - 1] < v[offset + k + 1]) ? v[offset + k + 1] : v[offset + k - 1] + 1;
      let y = x - k;
      while (x < n && y < m && a[aLo + x] === b[bLo + y]) {
        x++;
        y++;
        work++;
      }
      v[offset + k] = x;
      work++;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
      if (work > limits.maxWork) return null;
    }
  }
  // Back from the end, last step first.
  const reversed: DiffOp[] = [];
  let x = n;
  let y = m;
  for (let d = found; d > 0; d--) {
    const before = trace[d]; // diagonal k at index k + d
    const k = x - y;
    const fromK = k === -d || (k !== d && before[k - 1 + d] < before[k + 1 + d]) ? k + 1 : k - 1;
    const fromX = before[fromK + d];
    const fromY = fromX - fromK;
    const snakeStartX = fromK === k + 1 ? fromX : fromX + 1;
    while (x > snakeStartX) {
      x--;
      y--;
      reversed.push({ kind: 'same', a: aLo + x, b: bLo + y, len: 1 });
    }
    if (fromK === k + 1) reversed.push({ kind: 'new', a: aLo + x, b: bLo + y - 1, len: 1 });
    else reversed.push({ kind: 'old', a: aLo + x - 1, b: bLo + y, len: 1 });
    x = fromX;
    y = fromY;
  }
  while (x > 0) {
    x--;
    y--;
    reversed.push({ kind: 'same', a: aLo + x, b: bLo + y, len: 1 });
  }
  const ops: DiffOp[] = [];
  for (let i = reversed.length - 1; i >= 0; i--) push(ops, reversed[i].kind, reversed[i].a, reversed[i].b, 1);
  return ops;
}

// Numbers for texts, equal texts getting equal numbers.
function intern(texts: string[], ids: Map<string, number>): Int32Array {
  const out = new Int32Array(texts.length);
  texts.forEach((text, i) => {
    let id = ids.get(text);
    if (id === undefined) {
      id = ids.size;
      ids.set(text, id);
    }
    out[i] = id;
  });
  return out;
}

interface Unit {
  start: number;
  len: number;
}

// The tokens of [lo, hi) cut into units: each line break alone, each block's run of tokens as one.
function blockUnits(texts: string[], lo: number, hi: number): { units: Unit[]; keys: string[] } {
  const units: Unit[] = [];
  const keys: string[] = [];
  let i = lo;
  while (i < hi) {
    if (texts[i] === LINE_BREAK) {
      units.push({ start: i, len: 1 });
      keys.push(LINE_BREAK);
      i++;
      continue;
    }
    const start = i;
    while (i < hi && texts[i] !== LINE_BREAK) i++;
    units.push({ start, len: i - start });
    // A separator that no token holds keeps "a"+"b" apart from "ab".
    keys.push('\u0000' + texts.slice(start, i).join('\u0000'));
  }
  return { units, keys };
}

// The differing middle compared block by block: equal blocks stay, the others are taken out
// and put in whole. Null when even that passes the limits.
function blockEdit(
  a: string[],
  aLo: number,
  aHi: number,
  b: string[],
  bLo: number,
  bHi: number,
  limits: DiffLimits,
): DiffOp[] | null {
  const ua = blockUnits(a, aLo, aHi);
  const ub = blockUnits(b, bLo, bHi);
  const ids = new Map<string, number>();
  const ka = intern(ua.keys, ids);
  const kb = intern(ub.keys, ids);
  const unitOps = shortestEdit(ka, 0, ka.length, kb, 0, kb.length, limits);
  if (!unitOps) return null;
  const ops: DiffOp[] = [];
  for (const op of unitOps) {
    for (let i = 0; i < op.len; i++) {
      if (op.kind === 'same') {
        const left = ua.units[op.a + i];
        const right = ub.units[op.b + i];
        push(ops, 'same', left.start, right.start, left.len);
      } else if (op.kind === 'old') {
        const unit = ua.units[op.a + i];
        const at = op.b < ub.units.length ? ub.units[op.b].start : bHi;
        push(ops, 'old', unit.start, at, unit.len);
      } else {
        const unit = ub.units[op.b + i];
        const at = op.a < ua.units.length ? ua.units[op.a].start : aHi;
        push(ops, 'new', at, unit.start, unit.len);
      }
    }
  }
  return ops;
}

// The operations that turn the snapshot's tokens `a` into the current text's tokens `b`, or null
// when either side has more than MAX_TOKENS tokens.
export function tokenDiff(a: string[], b: string[], limits: DiffLimits = DIFF_LIMITS): DiffOp[] | null {
  if (a.length > MAX_TOKENS || b.length > MAX_TOKENS) return null;
  let prefix = 0;
  while (prefix < a.length && prefix < b.length && a[prefix] === b[prefix]) prefix++;
  let suffix = 0;
  while (
    suffix < a.length - prefix &&
    suffix < b.length - prefix &&
    a[a.length - 1 - suffix] === b[b.length - 1 - suffix]
  ) {
    suffix++;
  }
  const aHi = a.length - suffix;
  const bHi = b.length - suffix;
  const ops: DiffOp[] = [];
  push(ops, 'same', 0, 0, prefix);
  if (prefix < aHi || prefix < bHi) {
    const ids = new Map<string, number>();
    // Only added or only taken away: nothing to search.
    const middle =
      prefix === aHi || prefix === bHi
        ? []
        : shortestEdit(intern(a, ids), prefix, aHi, intern(b, ids), prefix, bHi, limits) ??
      blockEdit(a, prefix, aHi, b, prefix, bHi, limits);
    if (middle && middle.length > 0) {
      for (const op of middle) push(ops, op.kind, op.a, op.b, op.len);
    } else {
      push(ops, 'old', prefix, prefix, aHi - prefix);
      push(ops, 'new', aHi, prefix, bHi - prefix);
    }
  }
  push(ops, 'same', aHi, bHi, suffix);
  return ops;
}

// What a restore changes at one place: the snapshot's stretches it brings back (positions in the
// snapshot's document), the current text it takes away, and where that text is shown.
export interface Change {
  back: [number, number][];
  removed: string;
  at: number;
}

// Where a change that starts at token index `index` of the snapshot is shown.
function anchorOf(tokens: Token[], index: number): number {
  for (let i = index; i < tokens.length; i++) {
    const pos = tokens[i].pos;
    if (pos !== null) return pos;
  }
  for (let i = Math.min(index, tokens.length) - 1; i >= 0; i--) {
    const pos = tokens[i].pos;
    if (pos !== null) return pos + tokens[i].text.length;
  }
  return 1;
}

// The changes between the snapshot's tokens and the current text's, in order; empty when the
// texts are the same, null when they cannot be compared.
export function changesOf(snapshot: Token[], current: Token[], limits: DiffLimits = DIFF_LIMITS): Change[] | null {
  const ops = tokenDiff(
    snapshot.map((t) => t.text),
    current.map((t) => t.text),
    limits,
  );
  if (!ops) return null;
  const changes: Change[] = [];
  let open: Change | null = null;
  for (const op of ops) {
    if (op.kind === 'same') {
      const onlySpace = current.slice(op.b, op.b + op.len).every((t) => t.text !== LINE_BREAK && !isWord(t));
      if (onlySpace && open) open.removed += ' ';
      else if (!onlySpace) open = null;
      continue;
    }
    if (!open) {
      open = { back: [], removed: '', at: anchorOf(snapshot, op.a) };
      changes.push(open);
    }
    if (op.kind === 'old') {
      for (const token of snapshot.slice(op.a, op.a + op.len)) {
        if (token.pos === null) continue;
        const last = open.back[open.back.length - 1];
        if (last && last[1] === token.pos) last[1] = token.pos + token.text.length;
        else open.back.push([token.pos, token.pos + token.text.length]);
      }
    } else {
      for (const token of current.slice(op.b, op.b + op.len)) {
        open.removed += token.text === LINE_BREAK ? ' ' : token.text;
      }
    }
  }
  for (const change of changes) change.removed = change.removed.replace(/\s+/g, ' ').trim();
  return changes.filter((change) => change.back.length > 0 || change.removed !== '');
}

// The changes that restoring the snapshot `snapshotDoc` would make to `currentDoc`.
export function compareDocuments(snapshotDoc: PmNode, currentDoc: PmNode, limits: DiffLimits = DIFF_LIMITS): Change[] | null {
  return changesOf(tokenize(snapshotDoc), tokenize(currentDoc), limits);
}
