// The styler's preview: a chapter's opening page and the page after it, drawn to the trim's
// proportions in the book's fonts, colours, margins and text settings, from the preview
// variables of the style module and its scene-break glyph.
import type { CSSProperties, ReactNode } from 'react';
import { ensureFontFaceLoaded } from '../fontFaces';
import { buildPreviewCssVars, sceneBreakGlyph } from '../preview';
import { styleState } from '../styleStore';
import type { CustomFontSpec, ProjectStyleConfig } from '../styleConfig';
import { PAGE_SIZES } from '../trims';
import { chapterNumberText, FIRST_SCENE, OPENING, type PreviewBook, runningHeaderText, SAMPLE_CHAPTER, SECOND_SCENE } from './previewText';
import { leadInOn, shownInitial, shownLanguage } from './rules';

type Vars = CSSProperties & Record<`--${string}`, string | number>;

// The module's preview variables as a style object.
export function previewVars(text: string): Vars {
  const vars: Vars = {};
  for (const line of text.split('\n')) {
    const found = /^(--[\w-]+):\s*(.*);$/.exec(line.trim());
    if (found) vars[found[1] as `--${string}`] = found[2];
  }
  return vars;
}

const fontRef = (builtIn: string, custom: CustomFontSpec | null) => (custom ? `custom:${custom.stem}` : builtIn);

function trimOf(config: ProjectStyleConfig) {
  return PAGE_SIZES[config.print_specs.page_size] ?? PAGE_SIZES.us6x9;
}

// Lengths on the page: `in` inches and `pt` points, scaled with the page drawn.
const inches = (value: number) => `calc(var(--in) * ${value})`;
const points = (value: number) => inches(value / 72);

// The scene-break mark as the book sets it: the preset's glyph when one is stored, else the
// style's own.
function breakMark(config: ProjectStyleConfig): string {
  return config.scene_break.break_glyph !== '' ? config.scene_break.break_glyph : sceneBreakGlyph(config);
}

function SceneBreak({ config }: { config: ProjectStyleConfig }) {
  const { tracking_em, ornament_size_em } = config.scene_break;
  const picture = config.scene_break.style === 'custom' && config.scene_break.custom_path !== '';
  return (
    <div className="preview-scene-break" aria-label="Scene break" style={{ letterSpacing: `${tracking_em}em`, fontSize: `${ornament_size_em}em` }}>
      {picture ? '▣' : breakMark(config) || '\u00a0'}
    </div>
  );
}

// The opening paragraph: its initial and lead-in words as the style sets them.
function FirstParagraph({ config, headingFont }: { config: ProjectStyleConfig; headingFont: string | undefined }) {
  const initial = shownInitial(config);
  const letter = OPENING[0];
  const rest = initial === 'plain' ? OPENING : OPENING.slice(1);
  const words = rest.split(' ');
  const count = Math.max(1, config.small_caps.word_count);
  const lead = leadInOn(config) ? words.slice(0, count).join(' ') : '';
  const after = leadInOn(config) ? words.slice(count).join(' ') : rest;
  const capStyle: CSSProperties = {
    fontFamily: config.drop_cap.use_heading_font ? headingFont : undefined,
    fontWeight: config.drop_cap.bold ? 700 : 400,
  };
  return (
    <p className={`preview-first preview-initial-${initial}`}>
      {initial !== 'plain' && (
        <span className="preview-cap" style={capStyle}>
          {letter}
        </span>
      )}
      {lead && (
        <span
          className="preview-lead-in"
          style={{ fontSize: `${config.small_caps.font_size_em}em`, letterSpacing: `${config.small_caps.letter_spacing_em}em` }}
        >
          {lead}
        </span>
      )}
      {lead ? ` ${after}` : after}
    </p>
  );
}

function ChapterOpener({ config, headingFont }: { config: ProjectStyleConfig; headingFont: string | undefined }) {
  const header = config.chapter_header;
  const type = header.typography;
  const number = chapterNumberText(header.number_format, 1);
  const label = number ? header.chapter_label.trim() : '';
  const oneLine = header.label_number_one_line;
  const align = header.title_align === 'left' || header.title_align === 'right' ? header.title_align : 'center';
  const ornament =
    header.above === 'ornamental_rule' ? (
      header.ornament !== '' || header.ornament_image !== '' ? (
        <div className="preview-ornament" style={{ fontSize: `${type.ornament_size_em}em`, marginBottom: `${type.image_gap_em}em` }}>
          {header.ornament_image !== '' ? '▣' : header.ornament}
        </div>
      ) : (
        <div className="preview-rule" style={{ width: inches(type.ornament_rule_length_cm / 2.54), marginInline: align === 'center' ? 'auto' : undefined }} />
      )
    ) : null;
  const sink = Math.max(0, (header.sink_pct / 100) * trimOf(config).height - config.print_specs.margin_top_in);
  const labelStyle: CSSProperties = { fontSize: points(type.label_size_pt), letterSpacing: `${type.label_tracking_em}em` };
  return (
    <header className="preview-opener" style={{ paddingTop: inches(sink), textAlign: align, marginBottom: points(type.post_header_space_pt) }}>
      {ornament}
      {number && header.number_above_title && (
        <>
          {label && !oneLine && (
            <div className="preview-chapter-label" style={labelStyle}>
              {label.toUpperCase()}
            </div>
          )}
          <div className="preview-chapter-number" style={{ fontSize: points(type.number_size_pt), letterSpacing: `${type.number_tracking_em}em` }}>
            {label && oneLine ? `${label.toUpperCase()} ${number}` : number}
          </div>
        </>
      )}
      <h3 className="preview-chapter-title" style={{ fontFamily: headingFont, fontSize: points(config.header_font_size), fontWeight: header.title_bold ? 700 : 400 }}>
        {number && !header.number_above_title ? `${number} — ${SAMPLE_CHAPTER}` : SAMPLE_CHAPTER}
      </h3>
    </header>
  );
}

// One page: the text block inside the margins, the running header above it and the page number
// below, inner margin towards the spine.
function Page({
  config,
  verso,
  folio,
  header,
  caption,
  children,
}: {
  config: ProjectStyleConfig;
  verso: boolean;
  folio: string | null;
  header: string | null;
  caption: string;
  children: ReactNode;
}) {
  const trim = trimOf(config);
  const specs = config.print_specs;
  const left = verso ? specs.margin_outer_in : specs.margin_inner_in;
  const right = verso ? specs.margin_inner_in : specs.margin_outer_in;
  const headerAlign = (() => {
    const align = specs.running_header_align;
    if (align === 'center') return 'center';
    if (align === 'outside') return verso ? 'left' : 'right';
    if (align === 'inside') return verso ? 'right' : 'left';
    return 'center';
  })();
  const folioAlign = specs.page_number_position === 'center' ? 'center' : (specs.page_number_position === 'outer') === verso ? 'left' : 'right';
  const small: CSSProperties = { fontSize: points(specs.header_font_size_pt) };
  return (
    <figure className="preview-page-figure">
      <div className="preview-page" style={{ aspectRatio: `${trim.width} / ${trim.height}` }}>
        <div className="preview-sheet" style={{ '--in': `calc(100cqw / ${trim.width})`, fontSize: points(config.body_size_pt) } as Vars}>
          {header !== null && (
            <div
              className={`preview-running-header${specs.header_separator ? ' with-rule' : ''}`}
              style={{
                ...small,
                left: inches(left),
                right: inches(right),
                bottom: `calc(100% - ${inches(specs.margin_top_in)} + ${points(config.body_size_pt)})`,
                textAlign: headerAlign,
                fontStyle: specs.header_italic ? 'italic' : 'normal',
                fontVariant: specs.header_small_caps ? 'small-caps' : 'normal',
                letterSpacing: specs.header_small_caps ? '0.08em' : undefined,
              }}
            >
              {header}
            </div>
          )}
          <div
            className="preview-text-block"
            style={{ top: inches(specs.margin_top_in), bottom: inches(specs.margin_bottom_in), left: inches(left), right: inches(right) }}
          >
            {children}
          </div>
          {folio !== null && (
            <div
              className="preview-folio"
              style={{
                ...small,
                left: inches(left),
                right: inches(right),
                top: `calc(100% - ${inches(specs.margin_bottom_in)} + ${points(config.body_size_pt)})`,
                textAlign: folioAlign,
              }}
            >
              {folio}
            </div>
          )}
        </div>
      </div>
      <figcaption>{caption}</figcaption>
    </figure>
  );
}

export function StylerPreview({ config, book }: { config: ProjectStyleConfig; book: PreviewBook }) {
  const fontsLoaded = styleState((s) => s.fontsLoaded);
  styleState((s) => s.customFonts);
  const body = fontRef(config.body_font, config.custom_body_font);
  const heading = config.custom_header_font || config.header_font !== 'none' ? fontRef(config.header_font, config.custom_header_font) : body;
  const bodyFont = fontsLoaded || config.custom_body_font ? ensureFontFaceLoaded(body) : undefined;
  const headingFont = fontsLoaded || config.custom_header_font ? ensureFontFaceLoaded(heading) : undefined;
  const specs = config.print_specs;
  const runningHeader = config.print_specs.running_headers ? runningHeaderText(config, book, true) : null;
  const pageNumbers = specs.page_numbers;
  const style: Vars = {
    ...previewVars(buildPreviewCssVars(config, bodyFont ? { css_stack: bodyFont } : null)),
    '--preview-text-color': config.colors.text,
    '--preview-page-color': config.colors.bg,
    '--preview-heading-font': headingFont ?? 'inherit',
    '--preview-text-align': config.body_text.text_align,
  };
  const block = config.body_text.para_style === 'block';
  const trim = trimOf(config);
  return (
    <div
      className={`styler-preview${block ? ' preview-block-paragraphs' : ''}${config.body_text.hyphenate ? ' preview-hyphenate' : ''}`}
      style={style}
      lang={shownLanguage(config)}
      aria-label="Preview"
    >
      <Page
        config={config}
        verso={false}
        header={null}
        folio={pageNumbers && specs.chapter_opener_page_numbers ? '1' : null}
        caption={`Chapter opening · ${trim.label}`}
      >
        <ChapterOpener config={config} headingFont={headingFont} />
        <FirstParagraph config={config} headingFont={headingFont} />
        {FIRST_SCENE.map((text) => (
          <p key={text} className="preview-follows">
            {text}
          </p>
        ))}
        <SceneBreak config={config} />
        {SECOND_SCENE.map((text, i) => (
          <p key={text} className={i > 0 ? 'preview-after-break preview-follows' : 'preview-after-break'}>
            {text}
          </p>
        ))}
      </Page>
      <Page config={config} verso header={runningHeader} folio={pageNumbers ? '2' : null} caption="Text page, left-hand">
        {SECOND_SCENE.map((text, i) => (
          <p key={text} className={i > 0 ? 'preview-follows' : undefined}>
            {text}
          </p>
        ))}
        <SceneBreak config={config} />
        {FIRST_SCENE.map((text, i) => (
          <p key={text} className={i > 0 ? 'preview-after-break preview-follows' : 'preview-after-break'}>
            {text}
          </p>
        ))}
      </Page>
    </div>
  );
}
