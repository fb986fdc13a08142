// @vitest-environment happy-dom
// The built-in font list is read once and a family's face is added once, on first naming, from
// its embedded regular file.
import { beforeEach, describe, expect, it, vi } from 'vitest';

const api = vi.hoisted(() => ({
  getAvailableFonts: vi.fn(),
}));
vi.mock('./commands', () => ({ fontCommands: api }));

const LORA = { id: 'lora', display: 'Lora', asset_url: '/fonts/lora-regular.ttf', css_stack: "'Lora', serif", variants: ['regular'] };
const EB = {
  id: 'ebgaramond',
  display: 'EB Garamond',
  asset_url: '/fonts/ebgaramond-regular.ttf',
  css_stack: "'EB Garamond', serif",
  variants: ['regular', 'italic', 'bold', 'bold-italic'],
};

const faces: { family: string; source: string }[] = [];
class FakeFontFace {
  constructor(
    public family: string,
    public source: string,
  ) {
    faces.push({ family, source });
  }
  load() {
    return Promise.resolve(this);
  }
}

describe('the built-in font catalogue', () => {
  beforeEach(() => {
    vi.resetModules();
    faces.length = 0;
    api.getAvailableFonts.mockReset();
    vi.stubGlobal('FontFace', FakeFontFace);
    Object.defineProperty(document, 'fonts', { value: { add: vi.fn() }, configurable: true });
  });

  it('reads the list once and adds each family face once, by id or display name', async () => {
    api.getAvailableFonts.mockResolvedValue([LORA, EB]);
    const { loadFonts, ensureFontFaceLoaded, builtInCatalogue, FALLBACK_FONT_LIST } = await import('./fontCatalogue');
    await Promise.all([loadFonts(), loadFonts()]);
    await loadFonts();
    expect(api.getAvailableFonts).toHaveBeenCalledTimes(1);
    expect(builtInCatalogue().fonts.map((f) => f.id)).toEqual(['lora', 'ebgaramond']);

    expect(ensureFontFaceLoaded('Lora')).toBe("'Lora', serif");
    expect(ensureFontFaceLoaded('lora')).toBe("'Lora', serif");
    expect(ensureFontFaceLoaded('EB Garamond')).toBe("'EB Garamond', serif");
    expect(ensureFontFaceLoaded('Comic Sans')).toBe(FALLBACK_FONT_LIST);
    expect(faces).toEqual([
      { family: 'Lora', source: 'url("/fonts/lora-regular.ttf")' },
      { family: 'EB Garamond', source: 'url("/fonts/ebgaramond-regular.ttf")' },
    ]);
  });

  it('leaves the list empty after a failed read and tries again on the next call', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    api.getAvailableFonts.mockRejectedValueOnce('no back end').mockResolvedValueOnce([LORA]);
    const { loadFonts, builtInCatalogue } = await import('./fontCatalogue');
    await loadFonts();
    expect(builtInCatalogue().fonts).toEqual([]);
    await loadFonts();
    expect(builtInCatalogue().fonts).toEqual([LORA]);
  });
});
