// The devices of the preview: their frames' sizes beside each other, the reader's text laid out in
// pages of the screen, and the device kept for each book.
import { describe, expect, it } from 'vitest';
import { asPages, END_MARK, frameShare, keepDevice, keptDevice, pageAt } from './devicePreview';

function memoryStorage(): Storage {
  const values = new Map<string, string>();
  return {
    get length() {
      return values.size;
    },
    clear: () => values.clear(),
    getItem: (key) => values.get(key) ?? null,
    key: (index) => [...values.keys()][index] ?? null,
    removeItem: (key) => void values.delete(key),
    setItem: (key, value) => void values.set(key, value),
  };
}

describe('the preview devices', () => {
  it('draw the phone narrower than the Kindle and the Kindle narrower than the tablet, which fills the pane', () => {
    expect(frameShare('iphone')).toBeLessThan(frameShare('kindle'));
    expect(frameShare('kindle')).toBeLessThan(frameShare('ipad'));
    expect(frameShare('ipad')).toBe(1);
  });

  it.each([
    ['a page with a head and a body', '<html><head><title>x</title></head><body><p>Text</p></body></html>', /<\/title><style>.*<\/style><\/head><body><p>Text<\/p><span data-tavlen-end=""><\/span><\/body>/],
    ['a page without either', '<p>Text</p>', /^<style>.*<\/style><p>Text<\/p><span data-tavlen-end=""><\/span>$/],
  ])('lay out %s in pages with the end marked', (_case, html, expected) => {
    const paged = asPages(html, 'iphone');
    expect(paged).toMatch(expected);
    expect(paged.split(END_MARK)).toHaveLength(2);
    // The iPhone's screen of 390 by 844 with margins of 20: columns of 350 a screen apart.
    expect(paged).toContain('width: 390px !important; height: 844px !important;');
    expect(paged).toContain('column-width: 350px !important; column-gap: 40px !important;');
  });

  it.each([
    [0, 0],
    [389, 0],
    [390, 1],
    [20 + 2 * 390, 2],
  ])('find a point %i pixels from the first page on the page %i', (left, page) => {
    expect(pageAt(left, 'iphone')).toBe(page);
  });

  it('keep the device chosen for each book, Kindle until one is', () => {
    const storage = memoryStorage();
    expect(keptDevice('/books/A/A.tavlen', storage)).toBe('kindle');
    keepDevice('/books/A/A.tavlen', 'ipad', storage);
    keepDevice(null, 'iphone', storage);
    expect(keptDevice('/books/A/A.tavlen', storage)).toBe('ipad');
    expect(keptDevice('/books/B/B.tavlen', storage)).toBe('kindle');
    expect(keptDevice(null, storage)).toBe('kindle');
    storage.setItem('tavlen.preview.device:/books/B/B.tavlen', 'toaster');
    expect(keptDevice('/books/B/B.tavlen', storage)).toBe('kindle');
  });
});
