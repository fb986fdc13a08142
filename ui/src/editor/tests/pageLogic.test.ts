// The start screen's shelf and the document page's rules: kept title-page text, the full-page
// picture's layout and the picture size a sharp print needs.
import { describe, expect, it } from 'vitest';
import { titleScale } from '../floating/floatingDoc';
import { bestPictureSize, citationsOffNote, countCitations, readPageLayout, shelfPaths, titlePageLines, tooSmallToPrint, withPageLayout } from '../pageLogic';

describe('the shelf', () => {
  it('leaves out books kept inside the application data folder', () => {
    const data = '/home/a/.local/share/com.tavlen.app';
    const recent = [`${data}/Tour Book`, '/home/a/Books/Novel', `${data}-other/Essays`, data];
    expect(shelfPaths(recent, `${data}/`)).toEqual(['/home/a/Books/Novel', `${data}-other/Essays`]);
    expect(shelfPaths(recent, null)).toEqual(recent);
  });
});

describe('the title size', () => {
  it.each([
    ['a'.repeat(20), 1.5],
    ['a'.repeat(45), 1.275],
    ['a'.repeat(70), 1.05],
    ['a'.repeat(200), 1.05],
  ])('%s', (name, scale) => {
    expect(titleScale(name)).toBeCloseTo(scale, 10);
  });
});

describe('the title page text kept from an import', () => {
  it('gives each block as lines, hard breaks splitting them, empty lines dropped', () => {
    const content = JSON.stringify({
      type: 'doc',
      content: [
        { type: 'paragraph', content: [{ type: 'text', text: '  The Harbour ' }] },
        { type: 'paragraph' },
        { type: 'paragraph', content: [{ type: 'text', text: 'A novel' }, { type: 'hardBreak' }, { type: 'text', text: 'by Ann Lee' }] },
      ],
    });
    expect(titlePageLines(content)).toEqual(['The Harbour', 'A novel', 'by Ann Lee']);
    expect(titlePageLines('not json')).toEqual([]);
    expect(titlePageLines('')).toEqual([]);
  });
});

describe('the full-page picture layout', () => {
  it.each<[string, object | undefined, object]>([
    ['nothing stored', undefined, { span: 'single', beginOn: 'right', bleed: true }],
    ['a spread on the next page without bleed', { span: 'spread', beginOn: 'next', bleed: false }, { span: 'spread', beginOn: 'next', bleed: false }],
    ['values spelt otherwise', { span: 'Spread', beginOn: 'LEFT', bleed: 0 }, { span: 'single', beginOn: 'right', bleed: true }],
  ])('reads %s', (_, stored, expected) => {
    const content = JSON.stringify({ type: 'doc', content: [{ type: 'paragraph' }], ...(stored ? { fullPageImage: stored } : {}) });
    expect(readPageLayout(content)).toEqual(expected);
  });

  it('merges a change and makes the content a document with a paragraph', () => {
    const first = withPageLayout('', { span: 'spread' });
    expect(JSON.parse(first)).toEqual({
      type: 'doc',
      content: [{ type: 'paragraph' }],
      fullPageImage: { span: 'spread', beginOn: 'right', bleed: true },
    });
    const second = JSON.parse(withPageLayout(first, { beginOn: 'left' }));
    expect(second.fullPageImage).toEqual({ span: 'spread', beginOn: 'left', bleed: true });
  });

  it('keeps the text of a document it changes', () => {
    const content = JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'kept' }] }] });
    expect(JSON.parse(withPageLayout(content, { bleed: false })).content[0].content[0].text).toBe('kept');
  });

  it.each([
    [{ width: 1900, height: 2800 }, false],
    [{ width: 1500, height: 2800 }, true],
    [{ width: 1900, height: 2400 }, true],
  ])('a picture of %o on a 6 by 9 inch page is too small: %s', (picture, small) => {
    const best = bestPictureSize('single');
    expect(best).toEqual({ width: 1838, height: 2775 });
    expect(tooSmallToPrint(picture, best)).toBe(small);
  });

  it('asks twice the width for a spread', () => {
    expect(bestPictureSize('spread')).toEqual({ width: 3675, height: 2775 });
  });
});

describe('the citations a chapter holds while citations are off', () => {
  const cite = { type: 'citationRef', attrs: { sourceId: 's1' } };
  it.each([
    ['none', { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'citationRef' }] }] }, 0],
    ['one in a paragraph', { type: 'doc', content: [{ type: 'paragraph', content: [cite] }] }, 1],
    ['deep in a blockquote and a list', { type: 'doc', content: [{ type: 'blockquote', content: [{ type: 'paragraph', content: [cite, cite] }] }, { type: 'bulletList', content: [{ type: 'listItem', content: [{ type: 'paragraph', content: [cite] }] }] }] }, 3],
  ])('%s', (_, doc, count) => {
    expect(countCitations(JSON.stringify(doc))).toBe(count);
  });
  it('counts nothing in text that is not a document', () => {
    expect(countCitations('{"type":"citationRef"')).toBe(0);
    expect(countCitations(undefined)).toBe(0);
  });
  it('words the note for one and for many', () => {
    expect(citationsOffNote(1)).toBe("Citations are turned off, so the one in this chapter won't appear in the preview or in your book.");
    expect(citationsOffNote(3)).toBe("Citations are turned off, so the 3 in this chapter won't appear in the preview or in your book.");
  });
});
