// The research file viewer's rules: which research items open in the text editor, the picture
// height steps and PDF zooms, an item's extension, and a text file as editor content (one
// paragraph per line).
import type { JSONContent } from '@tiptap/core';
import { SPECIAL_PAGE_TYPES } from '../app/appState';

// The heights a picture can be shown at; a new viewer starts at "640px".
export const HEIGHT_STEPS = ['200px', '320px', '480px', '640px', '80vh', '100vh'] as const;
export const START_HEIGHT_STEP = 3;

// The zooms a PDF can be shown at, 1 being its printed size; a new viewer starts at 100 %.
export const ZOOM_STEPS = [0.5, 0.75, 1, 1.25, 1.5, 2, 3] as const;
export const START_ZOOM_STEP = 2;

const TEXT_KINDS = new Set<string>(['note', 'chapter', 'scene', 'part', ...SPECIAL_PAGE_TYPES]);

// Items written in the editor; every other research item (an imported file, a saved page) is
// shown in the file viewer.
export function isResearchTextItem(docType: unknown): boolean {
  return typeof docType === 'string' && TEXT_KINDS.has(docType);
}

// The text after the last "." of the stored path, in lower case; "" when there is none.
export function extensionOf(filePath: unknown): string {
  const path = typeof filePath === 'string' ? filePath : '';
  const name = path.slice(path.lastIndexOf('/') + 1);
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

// A text file as the viewer shows it: each line a paragraph of its exact characters, so markup
// and Markdown show as written and line breaks stay.
export function textDocument(text: string): JSONContent {
  const lines = text.replace(/\r\n?/g, '\n').replace(/\n$/, '').split('\n');
  return {
    type: 'doc',
    content: lines.map((line) => (line ? { type: 'paragraph', content: [{ type: 'text', text: line }] } : { type: 'paragraph' })),
  };
}
