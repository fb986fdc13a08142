// @vitest-environment happy-dom
// The popover's answer in the text: a new citation at the remembered cursor, a clicked one changed
// or removed, and nothing done where the clicked position no longer holds a citation.
import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { doc, makeEditor, p } from '../editor/tests/editorHarness';
import { applyCitation, citationPopover, type CitationPopoverState } from './popoverStore';
import { listenForCitations } from './CitationPopover';
import { emit } from '../app/events';
import { openFootnote, popoverStore } from '../annotations/popoverStore';

let editor: Editor;
afterEach(() => editor?.destroy());

const popover = (fields: Partial<CitationPopoverState>): CitationPopoverState => ({
  serial: 1,
  editor,
  insertAt: 1,
  clicked: null,
  place: { left: 0, top: 0 },
  ...fields,
});

const citations = () => {
  const found: { pos: number; attrs: Record<string, unknown> }[] = [];
  editor.state.doc.descendants((node, pos) => {
    if (node.type.name === 'citationRef') found.push({ pos, attrs: node.attrs });
  });
  return found;
};

describe('applying a citation', () => {
  it('inserts at the remembered cursor, then changes and removes the clicked node', () => {
    editor = makeEditor(doc(p('Wool was scarce.')));
    // The cursor moved after the popover opened; the citation still goes where it was.
    editor.commands.setTextSelection(1);
    applyCitation(popover({ insertAt: 5 }), { sourceId: 'smith2020', locator: '42', label: 'Smith 2020' });
    expect(editor.getText()).toBe('Wool[Smith 2020, 42] was scarce.');
    const [{ pos }] = citations();
    expect(pos).toBe(5);

    applyCitation(popover({ clicked: { pos, sourceId: 'smith2020', locator: '42' } }), { sourceId: 'jones1999', locator: '', label: 'Jones 1999' });
    expect(citations()).toEqual([{ pos, attrs: { sourceId: 'jones1999', locator: '', label: 'Jones 1999' } }]);

    applyCitation(popover({ clicked: { pos, sourceId: 'jones1999', locator: '' } }), null);
    expect(citations()).toEqual([]);
    expect(editor.getText()).toBe('Wool was scarce.');
  });

  it('leaves the text alone when the clicked position holds no citation any more', () => {
    editor = makeEditor(doc(p('Wool was scarce.')));
    const before = editor.getJSON();
    applyCitation(popover({ clicked: { pos: 3, sourceId: 'x', locator: '' } }), null);
    applyCitation(popover({ clicked: { pos: 3, sourceId: 'x', locator: '' } }), { sourceId: 'y', locator: '', label: 'Y' });
    expect(editor.getJSON()).toEqual(before);
  });
});

describe('one editor popover at a time', () => {
  it('closes the annotation popover when the citation key opens this one, and the other way round', () => {
    editor = makeEditor(doc(p('Wool.')));
    const stop = listenForCitations();
    try {
      openFootnote(editor);
      expect(popoverStore.getState().open?.kind).toBe('footnote');
      emit('insert-citation-shortcut', {}, editor.view.dom);
      expect(popoverStore.getState().open).toBeNull();
      expect(citationPopover.getState().open?.editor).toBe(editor);
      openFootnote(editor);
      expect(citationPopover.getState().open).toBeNull();
    } finally {
      stop();
      popoverStore.setState({ open: null });
    }
  });
});
