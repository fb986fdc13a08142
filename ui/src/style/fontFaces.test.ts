// @vitest-environment happy-dom
// The font lists and the faces added for them: each face once, from the family's file, with names
// and addresses that cannot break out of the rule that carries them.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { ensureFontFaceLoaded, FALLBACK_FONT_LIST, loadCustomFonts, loadFonts } from './fontFaces';
import { initialStyleState, styleState } from './styleStore';

const LORA = { id: 'lora', display: 'Lora', asset_url: 'tavlen-asset://localhost/lora-regular.ttf', css_stack: "'Lora', serif" };
const EB = { id: 'ebgaramond', display: 'EB Garamond', asset_url: null, css_stack: "'EB Garamond', serif" };
// A display name and stem that try to end the rule and add one of their own.
const HOSTILE = { stem: 'odd', display: "Odd'); } body { color: red } /*\"", variants: ['italic', 'bold'] };

let shell: FakeShell;
let failing: Set<string>;

beforeEach(() => {
  failing = new Set();
  shell = installFakeShell(({ cmd }) => {
    if (failing.has(cmd)) throw 'no font cache';
    if (cmd === 'get_available_fonts') return [LORA, EB];
    if (cmd === 'get_custom_fonts') return [HOSTILE];
    if (cmd === 'get_custom_fonts_dir') return '/data/custom_fonts/';
    return null;
  });
  styleState.setState(initialStyleState());
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  shell.remove();
  vi.restoreAllMocks();
});

const faceRules = () => [...document.head.querySelectorAll('style')].map((s) => s.textContent ?? '').filter((t) => t.startsWith('@font-face'));

describe('the font lists', () => {
  it('read the built-in list once, and again only after a failure', async () => {
    failing.add('get_available_fonts');
    await loadFonts();
    expect(styleState.getState()).toMatchObject({ fonts: [], fontsLoaded: false });
    expect(console.error).toHaveBeenCalledWith('loadFonts:', 'no font cache');
    failing.clear();
    await Promise.all([loadFonts(), loadFonts()]);
    await loadFonts();
    expect(shell.commands('get_available_fonts')).toHaveLength(2);
    expect(styleState.getState()).toMatchObject({ fonts: [LORA, EB], fontsLoaded: true });
  });

  it('keep the custom list when it cannot be read again', async () => {
    await loadCustomFonts();
    failing.add('get_custom_fonts');
    await loadCustomFonts();
    expect(styleState.getState().customFonts).toEqual([HOSTILE]);
    expect(console.error).toHaveBeenCalledWith('loadCustomFonts:', 'no font cache');
  });
});

describe('font faces', () => {
  it('answer the fallback list for what is not known', () => {
    expect(FALLBACK_FONT_LIST).toBe("Georgia, 'Times New Roman', Arial, serif");
    expect(ensureFontFaceLoaded('custom:missing')).toBe(FALLBACK_FONT_LIST);
    expect(ensureFontFaceLoaded('Comic Sans')).toBe(FALLBACK_FONT_LIST);
  });

  it('add a built-in face once, by id or display name, from its file', async () => {
    await loadFonts();
    const before = faceRules().length;
    expect(ensureFontFaceLoaded('lora')).toBe("'Lora', serif");
    expect(ensureFontFaceLoaded('Lora')).toBe("'Lora', serif");
    expect(ensureFontFaceLoaded('EB Garamond')).toBe("'EB Garamond', serif");
    const added = faceRules().slice(before);
    expect(added).toEqual([
      `@font-face { font-family: "Lora"; src: url("tavlen-asset://localhost/lora-regular.ttf") format('truetype'); font-display: block; }`,
    ]);
  });

  it("add a custom face once from the custom-font folder, its name quoted so it stays one name", async () => {
    await loadCustomFonts();
    const before = faceRules().length;
    const answer = ensureFontFaceLoaded('custom:odd');
    expect(answer).toBe(`"Odd'); } body { color: red } /*\\"", ${FALLBACK_FONT_LIST}`);
    expect(ensureFontFaceLoaded('custom:odd')).toBe(answer);
    await vi.waitFor(() => expect(faceRules().length).toBe(before + 1));
    const rule = faceRules()[before];
    expect(shell.commands('get_custom_fonts_dir')).toHaveLength(1);
    // The file is the first variant the font has, in the order regular, bold, italic, bold-italic.
    expect(rule).toContain(`url("tavlen-asset://localhost/${encodeURIComponent('/data/custom_fonts/odd-bold.ttf')}")`);
    // The name stays one CSS string: its quote is escaped, so the rule goes on after it.
    expect(rule.startsWith('@font-face { font-family: "Odd\'); } body { color: red } /*\\""; src:')).toBe(true);
  });

  it('log a custom face that cannot be added, and answer its list all the same', async () => {
    failing.add('get_custom_fonts_dir');
    styleState.setState({ customFonts: [{ stem: 'plain', display: 'Plain', variants: [] }] });
    expect(ensureFontFaceLoaded('custom:plain')).toBe(`"Plain", ${FALLBACK_FONT_LIST}`);
    await vi.waitFor(() =>
      expect(console.error).toHaveBeenCalledWith('[fonts] Could not inject preview font face for custom font:', 'plain', 'no font cache'),
    );
  });
});
