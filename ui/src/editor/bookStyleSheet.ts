// The editor's book-styled style sheet, generated from the project style: indents or block
// spacing, drop capitals, scene breaks, the special blocks, conversations, lists and pictures look
// as the book will print them.
import { cssString } from '../app/cssText';

// The style fields read here; every one is optional, a missing value takes its default.
type Style = Record<string, any>;

const BUILT_IN_STACKS: Record<string, string> = {
  atkinsonhyperlegible: "'Atkinson Hyperlegible', sans-serif",
  bebasneue: "'Bebas Neue', Impact, sans-serif",
  biorhyme: "'BioRhyme', serif",
  bodonimoda: "'Bodoni Moda', serif",
  cardo: "'Cardo', serif",
  chivo: "'Chivo', sans-serif",
  cinzel: "'Cinzel', serif",
  cormorantgaramond: "'Cormorant Garamond', serif",
  crimsonpro: "'Crimson Pro', serif",
  amiri: "'Amiri', serif",
  ebgaramond: "'EB Garamond', serif",
  gentiumbookplus: "'Gentium Book Plus', serif",
  ibarrarealnova: "'Ibarra Real Nova', serif",
  inter: "'Inter', sans-serif",
  jetbrainsmono: "'JetBrains Mono', monospace",
  leaguespartan: "'League Spartan', sans-serif",
  librebaskerville: "'Libre Baskerville', serif",
  lora: "'Lora', serif",
  marcellus: "'Marcellus', serif",
  montserrat: "'Montserrat', sans-serif",
  opendyslexic: "'OpenDyslexic', sans-serif",
  oswald: "'Oswald', sans-serif",
  playfairdisplay: "'Playfair Display', serif",
  sourceserif4: "'Source Serif 4', serif",
  spectral: "'Spectral', serif",
  tinos: "'Tinos', serif",
  unna: "'Unna', serif",
  worksans: "'Work Sans', sans-serif",
  zillaslab: "'Zilla Slab', serif",
};

export const EDITOR_STYLE_ID = 'book-ext-css';
export const CONTINUOUS_STYLE_ID = 'book-ext-css-scriv';
export const BLOCK_FONT_FACE_ID = 'block-elem-font-face';

// The body font stack: the font list's CSS stack for the body font, then fallbacks.
export function bodyFontStack(cssStackOfBodyFont: string | null | undefined): string {
  return cssStackOfBodyFont
    ? `${cssStackOfBodyFont}, Arial, 'Helvetica Neue', sans-serif`
    : "Georgia, 'Times New Roman', Arial, serif";
}

// The heading font stack: a built-in heading font's own stack, else the body stack.
export function headingFontStack(style: Style, bodyStack: string): string {
  return BUILT_IN_STACKS[String(style.header_font ?? '')] ?? bodyStack;
}

function num(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

function text(value: unknown, fallback: string): string {
  return typeof value === 'string' && value ? value : fallback;
}

// A number to a fixed count of decimals as the e-book sheet writes it: an exact half goes to the
// even neighbour (62.5 gives 62, 2.25 gives 2.2), where JavaScript's toFixed would go up.
function fixed(value: number, digits: number): string {
  const scale = 10 ** digits;
  const scaled = value * scale;
  const below = Math.floor(scaled);
  const whole = scaled - below === 0.5 ? (below % 2 === 0 ? below : below + 1) : Math.round(scaled);
  return (whole / scale).toFixed(digits);
}

const two = (value: number) => Number(fixed(value, 2)).toString();

// A colour of the style at an alpha, as rgba, read as the e-book sheet reads it: white space
// around it and any leading "#" dropped, three digits widened ("#abc" is "#aabbcc"), then the first
// three pairs; fewer than six digits give the accent brown, and a pair that is not hexadecimal
// takes that brown's component.
export function rgba(colour: string, alpha: number): string {
  let digits = colour.replace(/^[ \t\n\r\f\v]+|[ \t\n\r\f\v]+$/g, '').replace(/^#+/, '');
  if (digits.length === 3) digits = [...digits].map((c) => c + c).join('');
  const rgb = [120, 60, 0];
  if (digits.length >= 6) {
    for (const k of [0, 1, 2]) {
      const pair = digits.slice(2 * k, 2 * k + 2);
      if (/^[0-9a-f]{2}$/i.test(pair)) rgb[k] = parseInt(pair, 16);
    }
  }
  return `rgba(${rgb.join(',')},${alpha})`;
}

// The list style of ordered lists from the style's digits and the book language.
export function orderedListStyle(style: Style): string {
  let digits = text(style.number_digits, 'auto');
  if (digits === 'auto') {
    const primary = text(style.book_metadata?.language, '').toLowerCase().split(/[-_]/)[0];
    digits = ['ar', 'ps', 'sd', 'ku'].includes(primary) ? 'arabic' : ['fa', 'ur'].includes(primary) ? 'persian' : 'western';
  }
  return digits === 'arabic' ? 'arabic-indic' : digits === 'persian' ? 'persian' : 'decimal';
}

// Whether the book's language is written right to left.
export function isRtlLanguage(language: unknown): boolean {
  return /^(ar|he|iw|fa|ur|yi|ps|sd|ku|dv)([-_]|$)/i.test(typeof language === 'string' ? language : '');
}

function sceneBreakGlyph(sceneBreak: Style, hasPicture: boolean): string | null {
  if (hasPicture) return null;
  if (sceneBreak.break_glyph) return String(sceneBreak.break_glyph);
  switch (sceneBreak.style) {
    case 'whitespace':
      return '';
    case 'asterisks':
      return '* * *';
    case 'asterism':
      return '\u2042';
    case 'fleuron':
      return '\u2767';
    case 'em_dashes':
      return '\u2014 \u2014 \u2014';
    case 'custom':
      return text(sceneBreak.custom_glyph, '* * *');
    default:
      return '\u2767';
  }
}

function fontFor(family: unknown, bodyStack: string, headingStack: string, customDisplay?: string): string {
  const name = String(family ?? 'body');
  if (name === 'body') return bodyStack;
  if (name === 'display') return headingStack;
  if (name === 'sans') return 'Arial, Helvetica, sans-serif';
  if (BUILT_IN_STACKS[name]) return BUILT_IN_STACKS[name];
  const custom = name.startsWith('custom:') ? name.slice('custom:'.length) : name;
  return `${cssString(customDisplay || custom)}, ${bodyStack}`;
}

function headingRules(sub: Style, bodyStack: string, headingStack: string): string {
  const align = sub.alignment === 'center' ? 'center' : sub.alignment === 'right' ? 'end' : 'start';
  const ruleLine = `0.4pt ${sub.rule_style === 'dashed' ? 'dashed' : 'solid'} currentColor`;
  let css = `font-family: ${fontFor(sub.font_family ?? 'display', bodyStack, headingStack, sub.custom_font?.display)}; `;
  css += `font-style: ${sub.italic ? 'italic' : 'normal'}; font-weight: ${sub.bold === false ? 400 : 700}; `;
  if (sub.small_caps) css += 'font-variant: small-caps; ';
  css += `text-align: ${align}; text-indent: 0; `;
  css += `margin-top: ${two(num(sub.space_above_em, 1.4))}em; margin-bottom: ${two(num(sub.space_below_em, 0.4))}em; `;
  if (sub.rule_above) css += `border-top: ${ruleLine}; padding-top: 0.3em; `;
  if (sub.rule_below) css += `border-bottom: ${ruleLine}; padding-bottom: 0.3em; `;
  return css;
}

function elementRules(el: Style, accent: string, bodyStack: string, headingStack: string): string {
  let css = `font-family: ${fontFor(el.font_family, bodyStack, headingStack, el.custom_font?.display)}; `;
  if (el.italic) css += 'font-style: italic; ';
  if (el.bold) css += 'font-weight: 700; ';
  if (el.small_caps) css += 'font-variant: small-caps; ';
  const bgColour = text(el.background_color, accent);
  if (el.background_style === 'tinted') css += `background: ${rgba(bgColour, 0.06)}; `;
  else if (el.background_style === 'filled') css += `background: ${rgba(bgColour, 1)}; `;
  const border = `${fixed(num(el.border_width, 1), 1)}pt`;
  const borderColour = rgba(text(el.border_color, accent), 1);
  if (el.border_style === 'left') css += `border-inline-start: ${border} solid ${borderColour}; `;
  else if (['solid', 'dashed', 'dotted'].includes(el.border_style)) css += `border: ${border} ${el.border_style} ${borderColour}; `;
  if (num(el.border_radius, 0) > 0) css += `border-radius: ${fixed(el.border_radius, 0)}px; `;
  css += `margin-top: ${two(num(el.margin_top, 1.2))}em; margin-bottom: ${two(num(el.margin_bottom, 1.2))}em; `;
  if (num(el.margin_left_em, 0) > 0) css += `margin-inline-start: ${two(el.margin_left_em)}em; `;
  if (num(el.margin_right_em, 0) > 0) css += `margin-inline-end: ${two(el.margin_right_em)}em; `;
  if (num(el.padding_internal, 0.5) > 0) css += `padding: ${two(num(el.padding_internal, 0.5))}em; `;
  switch (el.alignment) {
    case 'center_block':
      css += `max-width: ${fixed(num(el.width_percent, 75), 0)}%; margin-left: auto; margin-right: auto; `;
      break;
    case 'center':
      css += 'text-align: center; ';
      break;
    case 'right':
      css += 'text-align: end; ';
      break;
    case 'justified':
      css += 'text-align: justify; ';
      break;
    default:
      css += 'text-align: start; ';
  }
  return css + 'text-indent: 0; ';
}

export interface StyleSheetInput {
  style: Style;
  bodyStack: string;
  headingStack: string;
  // The scope selector: ".tiptap-editor" for the editor pane, ".scriv-editor-content" for the
  // continuous view.
  scope: string;
  // The local-file address of a picture in the picture folder (for a custom scene-break picture).
  pictureAddress: (name: string) => string;
}

export function bookStyleSheet({ style, bodyStack, headingStack, scope, pictureAddress }: StyleSheetInput): string {
  const s = (selectors: string) =>
    selectors
      .split(',')
      .map((selector) => `${scope} ${selector.trim()}`)
      .join(', ');
  const body = style.body_text ?? {};
  const accent = text(style.colors?.accent, '#7a3d00');
  const textColour = text(style.colors?.text, '#1c1007');
  const lineHeight = num(body.line_height, 1.72);
  const indent = body.para_style === 'indented' ? num(body.indent_em, 0) : 0;
  const spacing = body.para_style === 'block' ? Math.max(num(body.spacing_em, 0), 0.6) : 0;
  const sceneBreak = style.scene_break ?? {};
  const breakPicture =
    sceneBreak.style === 'custom' && sceneBreak.custom_path ? pictureAddress(String(sceneBreak.custom_path)) : null;
  const glyph = sceneBreakGlyph(sceneBreak, !!breakPicture);
  const dropCap = style.drop_cap ?? {};
  const lines = Math.max(num(dropCap.lines, 2), 2);
  const dropSize = two(lines * 1.2);
  const dropLineHeight = two(Math.max(0.4, 0.85 - (lines - 2) * 0.13));
  const dropColour = text(dropCap.color, accent);
  const dropFont = dropCap.use_heading_font ? headingStack : bodyStack;
  const conversation = style.conversation ?? {};
  const sideMargin = Math.round(100 - num(conversation.width_pct, 80));
  const radius = Math.round(num(conversation.bubble_radius_pt, 9) * (4 / 3));
  const padY = num(conversation.bubble_padding_y_em, 0.45);
  const padX = num(conversation.bubble_padding_x_em, 1.1);
  const nameSize = num(conversation.name_font_size_em, 0.8);
  const elements = style.advanced_elements ?? {};
  const verseSpacing = num(style.verse_style?.block_spacing_em, 1);
  const verseCentred = elements.verse?.alignment === 'center_block';

  const rules: string[] = ['/* \u2550\u2550 Book Extension CSS \u2014 generated from ProjectStyleConfig \u2550\u2550 */'];
  const add = (selectors: string, body: string) => rules.push(`${s(selectors)} { ${body.trim()} }`);

  // 1. Empty paragraphs keep one line.
  add('p:empty, p:has(> br:only-child)', `min-height: ${lineHeight}em;`);
  add('p:empty::before', "content: '\\00a0';");
  // 2. Paragraphs: the first of the document stays flush, as in the book.
  add('p', `margin: 0; text-indent: 0; margin-top: ${spacing}em;`);
  add('p:not(:first-child)', `text-indent: ${indent}em;`);
  add(
    'p[style*="text-align: center"], p[style*="text-align:center"], p[style*="text-align: right"], p[style*="text-align:right"], p.se-first-paragraph',
    'text-indent: 0;',
  );
  // 3. Drop capital and small-capital lead.
  add(
    '.se-drop-cap::first-letter',
    `float: left; font-size: ${dropSize}em; line-height: ${dropLineHeight}; color: ${dropColour}; font-family: ${dropFont}; font-weight: bold; margin-right: 0.06em; margin-top: 0.02em;`,
  );
  add('.se-small-caps-lead .sc-lead', 'font-variant: small-caps; font-size: 0.9em; letter-spacing: 0.06em;');
  // 4. No indent after scene breaks. The editor sets the class: a sibling selector in the live
  // page would make every typed character recheck the neighbours of every paragraph.
  add('p.se-after-break', 'text-indent: 0;');
  // 5. The element rules.
  add('h2.se-subheading, .se-subheading', headingRules(elements.subheading ?? {}, bodyStack, headingStack));
  add(
    'h3.se-heading3, .se-heading3',
    headingRules(elements.heading3 ?? { font_family: 'body', italic: true, bold: false, space_above_em: 1, space_below_em: 0.3 }, bodyStack, headingStack),
  );
  add('blockquote', elementRules(elements.blockquote ?? { italic: true, border_style: 'left', border_width: 3 }, accent, bodyStack, headingStack));
  add('blockquote p, blockquote li', 'text-indent: 0; margin-bottom: 0.3em;');
  add('p.se-attribution', elementRules(elements.attribution ?? { alignment: 'right', margin_top: 0, padding_internal: 0 }, accent, bodyStack, headingStack));
  add('.se-verse', elementRules(elements.verse ?? { alignment: 'center_block' }, accent, bodyStack, headingStack) + 'white-space: pre-line;');
  add('.se-verse p, .se-verse li', `text-indent: 0; margin: 0; white-space: pre-wrap;${verseCentred ? ' text-align: start;' : ''}`);
  add('.se-verse p.se-verse-follows, .se-verse li.se-verse-follows', `margin-top: ${verseSpacing}em;`);
  add('.se-verse p:empty', 'min-height: calc(var(--editor-line-height, 1.85) * 0.8em);');
  add('.se-written-note', elementRules(elements.written_note ?? { font_family: 'display', italic: true, background_style: 'tinted', border_style: 'left', border_width: 3 }, accent, bodyStack, headingStack));
  add('.se-written-note p', 'margin-bottom: 0.3em;');
  add('.se-conversation', elementRules(elements.conversation ?? {}, accent, bodyStack, headingStack));
  add('.se-conversation p', 'margin-top: 0.25em; margin-bottom: 0.25em; text-indent: 0;');
  add(
    '.se-conv-msg-wrap--received .se-conv-received, p.se-conv-received',
    `margin-inline-end: ${sideMargin}%; text-align: start; background: var(--bg-chrome-hover); padding: ${padY}em ${padX}em; border-radius: 0 ${radius}px ${radius}px ${radius}px;`,
  );
  add(
    '.se-conv-msg-wrap--sent .se-conv-sent, p.se-conv-sent',
    `margin-inline-start: ${sideMargin}%; text-align: start; background: var(--bg-chrome); padding: ${padY}em ${padX}em; border-radius: ${radius}px 0 ${radius}px ${radius}px;`,
  );
  add('.se-conv-name', `font-variant: small-caps; font-size: ${nameSize}em; margin-top: 0.6em;`);
  // The editor's own name field above a bubble shows the name at the book's size.
  add('.se-conv-name-cap', `font-size: ${nameSize}em;`);
  add('.se-conv-name[data-name-align="right"]', 'text-align: end;');
  add('.se-inset', elementRules(elements.inset_block ?? { background_style: 'tinted', border_style: 'solid', border_radius: 4, padding_internal: 1 }, accent, bodyStack, headingStack));
  add('.se-inset p', 'margin-bottom: 0.4em;');
  for (const italicBlock of ['blockquote', 'p.se-attribution', '.se-verse', '.se-written-note', '.se-conversation', '.se-inset']) {
    const key = { blockquote: 'blockquote', 'p.se-attribution': 'attribution', '.se-verse': 'verse', '.se-written-note': 'written_note', '.se-conversation': 'conversation', '.se-inset': 'inset_block' }[italicBlock]!;
    const italic = elements[key]?.italic ?? ['blockquote', 'written_note'].includes(key);
    if (italic) {
      add(`${italicBlock} em`, 'font-style: normal;');
      add(`${italicBlock} em em`, 'font-style: italic;');
    }
  }
  // 6. Scene breaks.
  const breakBody =
    `border: none; text-align: center; margin: ${num(sceneBreak.spacing_em, 1.72)}em auto; height: 1.4em; ` +
    'color: var(--text-primary, currentColor); opacity: 0.7; overflow: visible;' +
    (breakPicture ? ` background: url(${cssString(breakPicture)}) center / contain no-repeat;` : '');
  add('hr.se-scene-break', breakBody);
  const glyphText = glyph === null ? (breakPicture ? '' : '* * *') : glyph;
  add(
    'hr.se-scene-break::after',
    `content: ${cssString(glyphText)}; letter-spacing: ${num(sceneBreak.tracking_em, 0.3)}em; font-size: ${num(sceneBreak.ornament_size_em, 1)}em;`,
  );
  rules.push(
    `.se-scene-break-rendered { text-align: center; margin: ${num(sceneBreak.spacing_em, 1.72)}em auto; color: ${textColour}; opacity: 0.65; letter-spacing: ${num(sceneBreak.tracking_em, 0.3)}em; font-size: ${num(sceneBreak.ornament_size_em, 1)}em; }`,
  );
  // 7. Lists.
  add('ul', 'list-style: disc; padding-inline-start: 1.5em; margin: 0.5em 0 1em;');
  add('ol', `list-style: ${orderedListStyle(style)}; padding-inline-start: 2.2em; margin: 0.5em 0 1em;`);
  add('li', 'margin: 0.2em 0;');
  add('li p', 'text-indent: 0;');
  // 8. Pictures.
  add('.chapter-image img, img.chapter-image', `width: ${num(style.doc_image_size, 100)}%;`);
  add('img', 'max-width: 100%; height: auto; display: block; margin: 1em auto; border-radius: 4px;');
  add('figure.book-figure', 'margin: 1em auto; text-align: center;');
  for (const [size, width] of [['s', 25], ['m', 50], ['l', 75], ['xl', 100]] as const) {
    add(`figure.book-figure.size-${size}`, `width: ${width}%;`);
  }
  add('figure.book-figure figcaption', 'font-size: 0.85em; font-style: italic; opacity: 0.7; margin-top: 0.4em;');
  // 9. Screen readers only.
  add('.sr-only', 'position: absolute; width: 1px; height: 1px; padding: 0; margin: -1px; overflow: hidden; clip: rect(0, 0, 0, 0); white-space: nowrap; border: 0;');
  // 10. Preview pages (unscoped).
  rules.push(
    '.preview-copyright { display: flex; flex-direction: column; justify-content: flex-end; min-height: 100%; font-size: 0.85em; line-height: 1.6; }',
    '.preview-dedication, .preview-epigraph { display: flex; flex-direction: column; align-items: center; justify-content: center; min-height: 100%; text-align: center; }',
    '.preview-dedication > *, .preview-epigraph > * { max-width: 80%; margin-left: auto; margin-right: auto; }',
    '.preview-dedication blockquote, .preview-epigraph blockquote { border: none; font-style: italic; font-size: 1.1em; }',
    '.preview-title-page { display: flex; flex-direction: column; align-items: center; justify-content: center; text-align: center; min-height: 100%; }',
    '.preview-title-page img { max-height: 35vh; max-width: 85%; }',
    '.preview-title-page .preview-book-title { font-size: 2em; font-weight: bold; }',
    '.preview-title-page .preview-book-author { font-size: 1.1em; opacity: 0.75; }',
    '.preview-toc .preview-toc-title { text-align: center; font-size: 1.5em; }',
    '.preview-toc .preview-toc-entry { display: flex; gap: 0.3em; }',
    '.preview-toc .preview-toc-entry::after { content: ""; flex: 1; order: 1; border-bottom: 1px dotted currentColor; margin-bottom: 0.3em; }',
  );
  return rules.join('\n');
}

// @font-face rules for the custom fonts of the special blocks.
export function blockFontFaces(style: Style, fontAddress: (stem: string) => string | null): string {
  const elements = style.advanced_elements ?? {};
  const seen = new Set<string>();
  const faces: string[] = [];
  for (const key of ['subheading', 'blockquote', 'attribution', 'verse', 'written_note', 'conversation', 'inset_block']) {
    const element = elements[key];
    const family = typeof element?.font_family === 'string' ? element.font_family : 'body';
    if (['body', 'display', 'sans'].includes(family) || BUILT_IN_STACKS[family] || seen.has(family)) continue;
    seen.add(family);
    const stem = family.startsWith('custom:') ? family.slice('custom:'.length) : family;
    const address = fontAddress(stem);
    if (!address) continue;
    const display = element.custom_font?.display ?? stem;
    faces.push(`@font-face { font-family: ${cssString(display)}; src: url(${cssString(address)}) format("truetype"); font-display: swap; }`);
  }
  return faces.join('\n');
}

// The editor pane's style sheet for a style: a built-in body font's own stack, else the fallbacks.
export function editorStyleSheet(style: Style, scope: string, pictureAddress: (name: string) => string): string {
  const bodyStack = bodyFontStack(BUILT_IN_STACKS[String(style.body_font ?? '')]);
  return bookStyleSheet({ style, bodyStack, headingStack: headingFontStack(style, bodyStack), scope, pictureAddress });
}

// Puts a generated style sheet into the page under an element id, replacing an older one.
export function injectStyleSheet(id: string, css: string): void {
  let element = document.getElementById(id) as HTMLStyleElement | null;
  if (!element) {
    element = document.createElement('style');
    element.id = id;
    document.head.appendChild(element);
  }
  if (element.textContent !== css) element.textContent = css;
}
