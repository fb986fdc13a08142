// The description of one setting of the styler: where it lives in the style, how it is edited and
// what the author reads beside it. Panels are lists of these, drawn by the shared controls.
import type { ReactNode } from 'react';
import type { ProjectStyleConfig } from '../../styleConfig';

// A dotted path into the style ("print_specs.margin_inner_in").
export type KeyPath = string;

export interface Choice {
  value: string;
  label: string;
}

// A text, or one worked out from the style (a hint naming the trim's pixel size).
export type StyleText = string | ((config: ProjectStyleConfig) => string | null);

interface FieldBase {
  label: string;
  key: KeyPath;
  // A line under the label; a function answering null shows none.
  hint?: StyleText;
  // A warning under the row, shown while it answers a text.
  warning?: (config: ProjectStyleConfig) => string | null;
  // The row shows only while this answers true.
  when?: (config: ProjectStyleConfig) => boolean;
  // The value shown, where it is not simply the stored one.
  read?: (config: ProjectStyleConfig) => unknown;
  // Applies a change to the copy of the style being edited, where it is more than storing it.
  write?: (config: ProjectStyleConfig, value: never) => void;
}

export interface NumberField extends FieldBase {
  kind: 'number';
  min: number;
  max: number;
  step: number;
  // Whole numbers only (bytes of the style).
  whole?: boolean;
}

export interface ChoiceField extends FieldBase {
  kind: 'choice';
  choices: readonly Choice[];
}

export interface SwitchField extends FieldBase {
  kind: 'switch';
  // Shown on and fixed while this answers true.
  forcedOn?: (config: ProjectStyleConfig) => boolean;
}

export interface TextField extends FieldBase {
  kind: 'text';
  placeholder?: string;
}

export interface ColourField extends FieldBase {
  kind: 'colour';
}

// A font: a built-in family under `key`, the author's own font under `customKey`; `none` is the
// entry that stores neither (its stored value under `key`, and its label).
export interface FontField extends FieldBase {
  kind: 'font';
  customKey: KeyPath;
  none?: { value: string | null; label: string };
}

// The font of an element style: "body", "display", "sans", a built-in family or "custom:" and the
// stem of one of the author's fonts under `key`; `customKey` holds that font's stem and display
// name, or null for any other choice.
export interface ElementFontField extends FieldBase {
  kind: 'element-font';
  customKey: KeyPath;
}

// The files a picture row offers: ornaments and scene breaks may be drawn (SVG) or photographed;
// the page background and the fore edge are print art, PNG or JPG at print size.
export const ORNAMENT_PICTURES = ['png', 'jpg', 'jpeg', 'svg', 'heic', 'heif'] as const;
export const PRINT_ART_PICTURES = ['png', 'jpg', 'jpeg'] as const;

// A stored picture name, chosen in the system's file dialog among files of `extensions`.
export interface PictureField extends FieldBase {
  kind: 'picture';
  extensions: readonly string[];
}

// A row of its own drawing (a button that opens a dialog).
export interface CustomField extends FieldBase {
  kind: 'custom';
  // Drawn across the whole row, without the label beside it (the label names it to assistive
  // technology only).
  bare?: boolean;
  render: (config: ProjectStyleConfig) => ReactNode;
}

export type FieldSpec = NumberField | ChoiceField | SwitchField | TextField | ColourField | FontField | ElementFontField | PictureField | CustomField;

export interface GroupSpec {
  title?: string;
  // Drawn closed until the author opens it (the long element-style groups).
  folded?: boolean;
  fields: readonly FieldSpec[];
  when?: (config: ProjectStyleConfig) => boolean;
}

export interface PanelSpec {
  id: string;
  title: string;
  // One sentence under the title saying what the panel shapes.
  summary: string;
  groups: readonly GroupSpec[];
}
