// One setting of a panel drawn from its description: the label and hint on the left, its input on
// the right, a warning under both. Every change goes to the style through `editStyle`.
import { useId, type ReactNode } from 'react';
import { ensureFontFaceLoaded } from '../../fontFaces';
import { UploadFontButton } from '../CustomFontList';
import { editStyle, styleState } from '../../styleStore';
import type { CustomFontSpec, ProjectStyleConfig } from '../../styleConfig';
import type { Choice, ElementFontField, FieldSpec, FontField, StyleText } from './fieldSpec';
import { ChoiceInput, ColourInput, FontInput, NumberInput, PictureInput, SwitchInput, TextInput } from './inputs';
import { readAt, writeAt } from './keyPath';

const CUSTOM = 'custom:';

// The book's body font, as a font field reads it.
export const BODY_FONT: FontField = { kind: 'font', label: 'Body font', key: 'body_font', customKey: 'custom_body_font' };
const HEADING_FONT: FontField = { kind: 'font', label: 'Heading font', key: 'header_font', customKey: 'custom_header_font', none: { value: 'none', label: '' } };

export function textOf(text: StyleText | undefined, config: ProjectStyleConfig): string | null {
  if (text === undefined) return null;
  return typeof text === 'function' ? text(config) : text;
}

// The value a font field shows: "custom:" and the stem of the author's font, the built-in family,
// or "" for the entry that names neither.
export function fontValue(field: FontField, config: ProjectStyleConfig): string {
  const custom = readAt(config, field.customKey) as CustomFontSpec | null | undefined;
  if (custom) return CUSTOM + custom.stem;
  const builtIn = readAt(config, field.key) as string | null;
  if (field.none && builtIn === field.none.value) return '';
  return builtIn ?? '';
}

export function writeFont(field: FontField, config: ProjectStyleConfig, value: string): void {
  if (value.startsWith(CUSTOM)) {
    const stem = value.slice(CUSTOM.length);
    const font = styleState.getState().customFonts.find((f) => f.stem === stem);
    writeAt(config, field.customKey, { stem, display: font?.display ?? stem });
    return;
  }
  writeAt(config, field.customKey, null);
  writeAt(config, field.key, value === '' && field.none ? field.none.value : value);
}

function useFontChoices(field: FontField, current: string): Choice[] {
  const fonts = styleState((s) => s.fonts);
  const customFonts = styleState((s) => s.customFonts);
  const choices: Choice[] = [];
  if (field.none) choices.push({ value: '', label: field.none.label });
  for (const font of fonts) choices.push({ value: font.id, label: font.display });
  for (const font of customFonts) choices.push({ value: CUSTOM + font.stem, label: `${font.display} (your font)` });
  // Before the lists arrive, or a font no longer installed: the stored name stands for itself.
  if (!choices.some((c) => c.value === current)) choices.push({ value: current, label: current.replace(CUSTOM, '') });
  return choices;
}

// The fonts an element style names besides the families: the book's own two and a plain sans.
export const ELEMENT_FONT_ROLES: readonly Choice[] = [
  { value: 'body', label: 'Body font' },
  { value: 'display', label: 'Heading font' },
  { value: 'sans', label: 'Sans-serif' },
];

export function writeElementFont(field: ElementFontField, config: ProjectStyleConfig, value: string): void {
  writeAt(config, field.key, value);
  if (!value.startsWith(CUSTOM)) {
    writeAt(config, field.customKey, null);
    return;
  }
  const stem = value.slice(CUSTOM.length);
  const font = styleState.getState().customFonts.find((f) => f.stem === stem);
  writeAt(config, field.customKey, { stem, display: font?.display ?? stem });
}

// The face an element's font shows in the sample: the book's body or heading font for those two.
function elementSample(value: string, config: ProjectStyleConfig): string {
  if (value === 'body') return fontValue(BODY_FONT, config);
  if (value === 'display') return fontValue(HEADING_FONT, config) || fontValue(BODY_FONT, config);
  return value;
}

function ElementFontInput({ field, config, id }: { field: ElementFontField; config: ProjectStyleConfig; id: string }) {
  const value = String(readAt(config, field.key) ?? 'body');
  const fonts = styleState((s) => s.fonts);
  const customFonts = styleState((s) => s.customFonts);
  const fontsLoaded = styleState((s) => s.fontsLoaded);
  const choices: Choice[] = [...ELEMENT_FONT_ROLES];
  for (const font of fonts) choices.push({ value: font.id, label: font.display });
  for (const font of customFonts) choices.push({ value: CUSTOM + font.stem, label: `${font.display} (your font)` });
  if (!choices.some((c) => c.value === value)) choices.push({ value, label: value.replace(CUSTOM, '') });
  const sample = elementSample(value, config);
  const sampleFont = value === 'sans' ? 'sans-serif' : fontsLoaded ? ensureFontFaceLoaded(sample) : undefined;
  return (
    <FontInput id={id} label={field.label} value={value} choices={choices} sampleFont={sampleFont} onChange={(next) => editStyle((c) => writeElementFont(field, c, next))} />
  );
}

function FontRowInput({ field, config, id }: { field: FontField; config: ProjectStyleConfig; id: string }) {
  const value = fontValue(field, config);
  const choices = useFontChoices(field, value);
  // The entry that names no font of its own is shown in the body font.
  const sample = value === '' ? fontValue(BODY_FONT, config) : value;
  const fontsLoaded = styleState((s) => s.fontsLoaded);
  const sampleFont = fontsLoaded ? ensureFontFaceLoaded(sample) : undefined;
  return (
    <FontInput
      id={id}
      label={field.label}
      value={value}
      choices={choices}
      sampleFont={sampleFont}
      onChange={(next) => editStyle((c) => writeFont(field, c, next))}
    />
  );
}

function change(field: FieldSpec, value: unknown): void {
  editStyle((config) => {
    if (field.write) (field.write as (c: ProjectStyleConfig, v: unknown) => void)(config, value);
    else writeAt(config, field.key, value);
  });
}

function FieldInput({ field, config, id }: { field: FieldSpec; config: ProjectStyleConfig; id: string }): ReactNode {
  const value = field.read ? field.read(config) : readAt(config, field.key);
  const onChange = (next: unknown) => change(field, next);
  const common = { id, label: field.label, onChange };
  switch (field.kind) {
    case 'number':
      return <NumberInput {...common} value={Number(value)} min={field.min} max={field.max} step={field.step} whole={field.whole} />;
    case 'choice':
      return <ChoiceInput {...common} value={String(value ?? '')} choices={field.choices} />;
    case 'switch': {
      const locked = field.forcedOn?.(config) ?? false;
      return <SwitchInput {...common} value={locked || value === true} locked={locked} />;
    }
    case 'text':
      return <TextInput {...common} value={String(value ?? '')} placeholder={field.placeholder} />;
    case 'colour':
      return <ColourInput {...common} value={String(value ?? '')} />;
    case 'font':
      return <FontRowInput field={field} config={config} id={id} />;
    case 'element-font':
      return <ElementFontInput field={field} config={config} id={id} />;
    case 'picture':
      return <PictureInput {...common} value={String(value ?? '')} extensions={field.extensions} />;
    case 'custom':
      return field.render(config);
  }
}

export function FieldRow({ field, config }: { field: FieldSpec; config: ProjectStyleConfig }) {
  const id = useId();
  if (field.when && !field.when(config)) return null;
  const hint = textOf(field.hint, config);
  const warning = field.warning?.(config) ?? null;
  const wide = field.kind === 'picture' || field.kind === 'custom';
  if (field.kind === 'custom' && field.bare) {
    return (
      <div className="styler-row styler-row-bare" data-key={field.key} role="group" aria-label={field.label}>
        {field.render(config)}
      </div>
    );
  }
  return (
    <div className={`styler-row styler-row-${field.kind}${wide ? ' styler-row-wide' : ''}`} data-key={field.key}>
      <div className="styler-row-text">
        <label htmlFor={id}>{field.label}</label>
        {hint && <p className="styler-hint">{hint}</p>}
        {field.kind === 'font' && <UploadFontButton />}
      </div>
      <div className="styler-row-control">
        <FieldInput field={field} config={config} id={id} />
      </div>
      {warning && (
        <p className="styler-warning" role="status">
          {warning}
        </p>
      )}
    </div>
  );
}
