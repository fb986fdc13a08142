// Plain text of stored rich text, TipTap JSON and older HTML.
import { describe, expect, it } from 'vitest';
import { plainTextOf } from './plainText';

const doc = (...content: unknown[]) => JSON.stringify({ type: 'doc', content });
const p = (...content: unknown[]) => ({ type: 'paragraph', content });
const t = (text: string) => ({ type: 'text', text });

describe('plainTextOf', () => {
  it.each([
    ['two paragraphs', doc(p(t('A')), p(t('B'))), 'A\n\nB'],
    [
      'a bullet list',
      doc({ type: 'bulletList', content: [{ type: 'listItem', content: [p(t('A'))] }, { type: 'listItem', content: [p(t('B'))] }] }),
      'A\nB',
    ],
    ['a footnote reference inside a paragraph', doc(p(t('before'), { type: 'footnoteRef', content: [p(t('note'))] }, t(' after'))), 'beforenote after'],
    ['a hard break', doc(p(t('a'), { type: 'hardBreak' }, t('b'))), 'a\nb'],
    ['empty paragraphs are skipped', doc(p(t('A')), p(), p(t('B'))), 'A\n\nB'],
    ['HTML', '<p>One &amp; two</p><p>Three<br>four</p><ul><li>x</li></ul>', 'One & two\n\nThree\nfour\n\nx'],
    ['not JSON', '{broken', ''],
    ['empty', '', ''],
  ])('%s', (_, stored, expected) => {
    expect(plainTextOf(stored)).toBe(expected);
  });
});
