// The built-in presets: complete styles the back end can read, the small-capitals rule, their
// black-and-white form and what applying one keeps of the author's own book.
import { describe, expect, it } from 'vitest';
import { deepMerge } from './deepMerge';
import { defaultStyleConfig } from './defaults';
import { PRESETS, presetInBlackAndWhite, styleWithPreset } from './presets';

const FAMILIES = [
  'atkinsonhyperlegible', 'bebasneue', 'biorhyme', 'bodonimoda', 'cardo', 'chivo', 'cinzel', 'cormorantgaramond',
  'crimsonpro', 'amiri', 'ebgaramond', 'gentiumbookplus', 'ibarrarealnova', 'inter', 'jetbrainsmono', 'leaguespartan',
  'librebaskerville', 'lora', 'marcellus', 'montserrat', 'opendyslexic', 'oswald', 'playfairdisplay', 'sourceserif4',
  'spectral', 'tinos', 'unna', 'worksans', 'zillaslab',
];

// The shape of a record: every key path in order, with the JSON type of its value; a value that
// may be null (null in the default) is told only as present.
function shape(value: unknown, nullable: (path: string) => boolean, path = ''): string[] {
  if (value && typeof value === 'object' && !Array.isArray(value)) {
    return Object.entries(value).flatMap(([key, v]) => shape(v, nullable, path ? `${path}.${key}` : key));
  }
  return [nullable(path) ? path : `${path}: ${typeof value}`];
}

// Fields the back end reads as whole numbers only.
const WHOLE_NUMBERS = ['drop_cap.lines', 'small_caps.word_count', 'chapter_header.sink_pct', 'chapter_header.bg_cover_image_opacity',
  'print_specs.widow_orphan_lines', 'doc_image_size', 'image.chapter_sink_min_em', 'special_pages.epigraph.quote_width_pct',
  'special_pages.about_author.photo_size_pct', 'special_pages.part.image_opacity', 'page_background.presence'];

const at = (record: unknown, path: string) => path.split('.').reduce<any>((r, k) => r?.[k], record);

describe('deep merge', () => {
  it.each([
    ['merges objects key by key', { a: { x: 1, y: 2 } }, { a: { y: 3 } }, { a: { x: 1, y: 3 } }],
    ['replaces arrays whole', { a: [1, 2, 3] }, { a: [4] }, { a: [4] }],
    ['takes null as a value', { a: { x: 1 } }, { a: null }, { a: null }],
    ['skips undefined', { a: 1 }, { a: undefined }, { a: 1 }],
    ['puts an object over null', { a: null }, { a: { x: 1 } }, { a: { x: 1 } }],
    ['adds keys the base lacks', { a: 1 }, { b: { c: 2 } }, { a: 1, b: { c: 2 } }],
  ])('%s', (_name, base, over, merged) => {
    const before = JSON.stringify(base);
    expect(deepMerge(base, over)).toEqual(merged);
    expect(JSON.stringify(base)).toBe(before);
  });
});

describe('the built-in presets', () => {
  const names = Object.keys(PRESETS);

  it('are the 26, in their order', () => {
    expect(names).toEqual([
      'Meridian', 'Scribe', 'Oxford', 'Kindred', 'Trace', 'Decal', 'Artisan', 'Artistic', 'Classic', 'Contemporary', 'Crimson',
      'Element', 'Heritage', 'Metro', 'Modern', 'Muse', 'Noir', 'Paradigm', 'Spectrum', 'Tradition', 'Vanguard', 'Chroma',
      'Legible', 'Dyslexic', 'Academic', 'Epic',
    ]);
  });

  it.each(names)('%s is a whole style the back end reads: every key, whole numbers, built-in families', (name) => {
    const preset = PRESETS[name];
    const base = defaultStyleConfig();
    const nullable = (path: string) => at(base, path) === null;
    expect(shape(preset, nullable)).toEqual(shape(base, nullable));
    for (const path of WHOLE_NUMBERS) expect(Number.isInteger(at(preset, path)), path).toBe(true);
    expect(FAMILIES).toContain(preset.body_font);
    expect([...FAMILIES, 'none']).toContain(preset.header_font);
    expect(FAMILIES).toContain(preset.print_specs.running_header_font);
    expect(preset.first_para).not.toBe('small_caps');
    expect(preset.custom_body_font).toBeNull();
  });

  it('turns a first paragraph in small capitals into a plain one with the lead on', () => {
    expect(PRESETS.Meridian.first_para).toBe('plain');
    expect(PRESETS.Meridian.small_caps.enabled).toBe(true);
    expect(PRESETS.Scribe.first_para).toBe('drop_cap');
    expect(PRESETS.Scribe.small_caps.enabled).toBe(false);
  });

  it('carry their identifying values', () => {
    const { Legible, Oxford, Tradition } = PRESETS;
    expect([Oxford.body_font, Oxford.header_font, Oxford.header_font_size]).toEqual(['ibarrarealnova', 'none', 20]);
    expect([Oxford.chapter_header.number_format, Oxford.chapter_header.above, Oxford.scene_break.style]).toEqual(['roman', 'decorative_numeral', 'asterisks']);
    expect(Oxford.colors).toEqual({ text: '#1c1007', bg: '#fdf9f2', heading: '#2b1800', accent: '#2b2b2b' });
    expect(Legible.body_size_pt).toBe(12);
    expect(Tradition.chapter_header.above).toBe('chapter_label');
  });

  it('in black and white change the four colours and the drop cap only', () => {
    const noir = PRESETS.Noir;
    const plain = presetInBlackAndWhite(noir);
    expect(plain.colors).toEqual({ text: '#000000', bg: '#ffffff', heading: '#000000', accent: '#000000' });
    expect(plain.drop_cap.color).toBe('#000000');
    expect({ ...plain, colors: noir.colors, drop_cap: noir.drop_cap }).toEqual(noir);
    expect(noir.colors.bg).toBe('#1a1a1a');
  });
});

describe('applying a preset', () => {
  // The author's book: its metadata, its own pictures and cover colours, a custom body font.
  function authorsBook() {
    const style = defaultStyleConfig();
    style.book_metadata.title = 'The Salt Road';
    style.book_metadata.author = 'A. Writer';
    style.chapter_header.bg_cover_text_color = '#123456';
    style.chapter_header.bg_cover_image_opacity = 40;
    style.chapter_header.ornament_image = 'ornament.png';
    style.scene_break.custom_path = 'break.png';
    style.page_background.image = 'paper.jpg';
    style.forced_edge.image = 'edge.png';
    style.custom_body_font = { stem: 'myserif', display: 'My Serif' };
    style.body_size_pt = 13;
    return style;
  }

  it('"Oxford" keeps the book, its pictures and cover colours, and drops the custom body font', () => {
    const current = authorsBook();
    const next = styleWithPreset(current, PRESETS.Oxford);
    expect(next.book_metadata).toEqual(current.book_metadata);
    expect(next.chapter_header.bg_cover_text_color).toBe('#123456');
    expect(next.chapter_header.bg_cover_image_opacity).toBe(40);
    expect(next.chapter_header.ornament_image).toBe('ornament.png');
    expect(next.scene_break.custom_path).toBe('break.png');
    expect(next.page_background.image).toBe('paper.jpg');
    expect(next.forced_edge.image).toBe('edge.png');
    expect(next.custom_body_font).toBeNull();
    expect(next.body_font).toBe('ibarrarealnova');
    expect(next.body_size_pt).toBe(PRESETS.Oxford.body_size_pt);
    // Neither the current style nor the preset is changed.
    expect(current.custom_body_font).not.toBeNull();
    expect(PRESETS.Oxford.scene_break.custom_path).toBe('');
    next.colors.text = '#ff0000';
    expect(PRESETS.Oxford.colors.text).toBe('#1c1007');
  });

  it('takes a saved preset lacking a record whole, keeping the values into the current record', () => {
    const current = authorsBook();
    const saved = defaultStyleConfig() as Partial<ReturnType<typeof defaultStyleConfig>>;
    delete saved.forced_edge;
    saved.page_background = { ...saved.page_background!, image: 'their-paper.jpg', presence: 50 };
    const next = styleWithPreset(current, saved as ReturnType<typeof defaultStyleConfig>);
    expect(next.forced_edge).toEqual(current.forced_edge);
    expect(next.page_background).toEqual({ ...saved.page_background, image: 'paper.jpg' });
  });
});
