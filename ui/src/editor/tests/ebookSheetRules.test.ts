// The editor's style sheet against the e-book sheet that the back end writes: for every style of
// the shared golden file (written by the back end's test of the e-book sheet), the paragraph,
// block and bubble rules of the editor carry the same values, read as a browser reads them in a
// left-to-right text (logical sides as physical ones, the last declaration of a property winning).
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { bookStyleSheet } from '../bookStyleSheet';

type Declarations = Record<string, string>;
interface GoldenCase {
  name: string;
  patch: Record<string, unknown>;
  rules: Record<string, Declarations>;
}
interface Golden {
  default_style: Record<string, unknown>;
  cases: GoldenCase[];
}

const golden: Golden = JSON.parse(readFileSync(new URL('../../../../epub/tests/data/editor_sheet_rules.json', import.meta.url), 'utf8'));

// A JSON merge patch: objects merge key by key, null removes, anything else replaces.
function mergePatch(target: unknown, patch: unknown): unknown {
  if (!patch || typeof patch !== 'object' || Array.isArray(patch)) return patch;
  const out: Record<string, unknown> = target && typeof target === 'object' && !Array.isArray(target) ? { ...(target as object) } : {};
  for (const [key, value] of Object.entries(patch)) {
    if (value === null) delete out[key];
    else out[key] = mergePatch(out[key], value);
  }
  return out;
}

const SCOPE = '.tiptap-editor';

// The editor sheet's rules by their selectors without the scope, each rule's declarations in order.
function editorRules(style: Record<string, unknown>): Map<string, [string, string][]> {
  const css = bookStyleSheet({ style, bodyStack: 'Body', headingStack: 'Heading', scope: SCOPE, pictureAddress: (name) => name });
  const rules = new Map<string, [string, string][]>();
  for (const line of css.split('\n')) {
    const rule = /^(.*?) \{ (.*) \}$/.exec(line);
    if (!rule) continue;
    const selector = rule[1]
      .split(',')
      .map((part) => part.trim().replace(`${SCOPE} `, ''))
      .join(', ');
    const declarations = rule[2]
      .split(';')
      .map((d) => d.trim())
      .filter(Boolean)
      .map((d): [string, string] => [d.slice(0, d.indexOf(':')).trim(), d.slice(d.indexOf(':') + 1).trim()]);
    rules.set(selector, [...(rules.get(selector) ?? []), ...declarations]);
  }
  return rules;
}

// What both sheets write for these rules: white space and "!important" aside, colours as rgba,
// numbers without trailing zeros.
const COMPARED = [
  'font-style',
  'font-weight',
  'font-variant',
  'background',
  'border',
  'border-left',
  'border-radius',
  'margin-top',
  'margin-bottom',
  'margin-left',
  'margin-right',
  'padding',
  'text-align',
  'max-width',
  'text-indent',
] as const;
const PHYSICAL: Record<string, string> = {
  'border-inline-start': 'border-left',
  'margin-inline-start': 'margin-left',
  'margin-inline-end': 'margin-right',
};
const INITIAL: Declarations = { 'font-style': 'normal', 'font-weight': '400', 'font-variant': 'normal' };

function colour(text: string): string {
  const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(text);
  if (hex) {
    const digits = hex[1].length === 3 ? [...hex[1]].map((c) => c + c).join('') : hex[1];
    return `rgba(${[0, 2, 4].map((i) => parseInt(digits.slice(i, i + 2), 16)).join(',')},1)`;
  }
  const rgba = /^rgba\(([^)]*)\)$/i.exec(text);
  return rgba ? `rgba(${rgba[1].split(',').map((n) => Number(n)).join(',')})` : text;
}

function value(property: string, text: string): string {
  let v = text.replace(/\s*!important$/, '').trim().toLowerCase();
  if (property === 'text-align') v = v === 'start' ? 'left' : v === 'end' ? 'right' : v;
  return v
    .split(/\s+/)
    .map((token) => {
      const number = /^(-?\d*\.?\d+)(em|pt|px|%)?$/.exec(token);
      return number ? `${Number(number[1])}${number[2] ?? ''}` : colour(token);
    })
    .join(' ');
}

function compared(declarations: Iterable<[string, string]>, only: readonly string[] = COMPARED): Declarations {
  const out: Declarations = {};
  for (const [name, text] of declarations) {
    const property = PHYSICAL[name] ?? name;
    if (only.includes(property)) out[property] = value(property, text);
  }
  for (const [property, initial] of Object.entries(INITIAL)) if (only.includes(property)) out[property] ??= initial;
  return out;
}

const withEm = (selectors: string) =>
  selectors
    .split(', ')
    .map((s) => `${s} em`)
    .join(', ');

// The special blocks: the e-book sheet's rule and the editor's, compared in full.
const BLOCKS: [ebook: string, editor: string][] = [
  ['blockquote', 'blockquote'],
  ['p.se-attribution, .se-attribution p', 'p.se-attribution'],
  ['div.se-verse', '.se-verse'],
  ['div.se-written-note', '.se-written-note'],
  ['div.se-conversation', '.se-conversation'],
  ['div.se-inset', '.se-inset'],
];

// The e-book sheet's rule, the editor's rule it stands for, and what of it both write.
const PAIRS: [ebook: string, editor: string, only?: readonly string[]][] = [
  ['p', 'p:not(:first-child)', ['text-indent']],
  ...BLOCKS,
  ['div.se-verse p + p, div.se-verse li + li', '.se-verse p.se-verse-follows, .se-verse li.se-verse-follows', ['margin-top']],
  ['div.se-conversation p.se-conv-received', '.se-conv-msg-wrap--received .se-conv-received, p.se-conv-received', ['margin-right', 'padding', 'border-radius']],
  ['div.se-conversation p.se-conv-sent', '.se-conv-msg-wrap--sent .se-conv-sent, p.se-conv-sent', ['margin-left', 'padding', 'border-radius']],
  ['div.se-conversation p.se-conv-name', '.se-conv-name', ['font-variant', 'font-size', 'margin-top']],
];

describe('the editor sheet agrees with the e-book sheet', () => {
  it('has cases to compare', () => {
    expect(golden.cases.length).toBeGreaterThan(1);
  });

  describe.each(golden.cases.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    const style = mergePatch(golden.default_style, c.patch) as Record<string, unknown>;
    const editor = editorRules(style);

    it.each(PAIRS)('%s', (ebook, editorSelector, only) => {
      const expected = c.rules[ebook];
      expect(expected, `the golden lacks ${ebook}`).toBeDefined();
      expect(editor.has(editorSelector), `the editor sheet lacks ${editorSelector}`).toBe(true);
      expect(compared(editor.get(editorSelector)!, only)).toEqual(compared(Object.entries(expected), only));
    });

    it('makes emphasis upright in the same blocks', () => {
      for (const [ebook, editorSelector] of BLOCKS) {
        const inEbook = withEm(ebook) in c.rules;
        expect(editor.has(`${editorSelector} em`), `${editorSelector} em`).toBe(inEbook);
      }
    });
  });
});
