// The devices of the preview: their frames' sizes beside each other, the reading margins put into
// the reader's page, and the device kept for each book.
import { describe, expect, it } from 'vitest';
import { frameShare, keepDevice, keptDevice, withReadingMargins } from './devicePreview';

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
    ['a page with a head', '<html><head><title>x</title></head><body>Text</body></html>', /<\/title><style>html \{[^}]*padding: 20px 20px !important;[^}]*\}<\/style><\/head>/],
    ['a page without one', '<p>Text</p>', /^<style>html \{[^}]*padding: 20px 20px !important;[^}]*\}<\/style><p>Text<\/p>$/],
  ])('put the reading margins into %s', (_case, html, expected) => {
    expect(withReadingMargins(html, 'iphone')).toMatch(expected);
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
