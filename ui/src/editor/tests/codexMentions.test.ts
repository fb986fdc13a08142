// @vitest-environment happy-dom
// The codex's names underlined in the editor: marked at once where the text is typed or changed,
// the same marks a full scan of the text gives, and the other blocks left as they were; in a long
// text only those near the caret (before the window has been measured) are drawn.
import type { Editor } from '@tiptap/core';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildNameMatcher } from '../../codex/nameMatcher';
import { setCodexMatcher } from '../codexAids';
import { blockMatches } from '../extensions/codexMentions';
import { doc, makeEditor, p, typeText } from './editorHarness';

let editor: Editor | null = null;
const matcher = buildNameMatcher([
  { id: 'mara', name: 'Mara', aliases: '', fields: '{}' },
  { id: 'tobias', name: 'Tobias Wren', aliases: '', fields: '{}' },
]);

beforeEach(() => setCodexMatcher(matcher));
afterEach(() => {
  editor?.destroy();
  editor = null;
  setCodexMatcher(null);
});

// The marks shown, as [entry, text]; and those a scan of the whole text finds.
function shown(): [string, string][] {
  return [...editor!.view.dom.querySelectorAll('.codex-mention')].map((el) => [el.getAttribute('data-codex-id') ?? '', el.textContent ?? '']);
}
function scanned(): [string, string][] {
  return blockMatches(editor!.state.doc, matcher).map((m) => [m.entryId, editor!.state.doc.textBetween(m.from, m.to)]);
}

describe('codex names in the text', () => {
  it('are marked as they are typed, and unmarked as they are broken, block by block', () => {
    editor = makeEditor(doc(p('Mara waited.'), p('Then '), p('Mara left.')));
    expect(shown()).toEqual([['mara', 'Mara'], ['mara', 'Mara']]);
    const second = editor.state.doc.child(0).nodeSize + 1 + 'Then '.length;
    editor.commands.setTextSelection(second);
    typeText(editor, 'Tobias Wren came');
    expect(shown()).toEqual([['mara', 'Mara'], ['tobias', 'Tobias Wren'], ['mara', 'Mara']]);
    expect(shown()).toEqual(scanned());
    // Breaking the name in the middle leaves no mark; mending it while joining two blocks, and
    // joining the rest, finds the names of all.
    editor.view.dispatch(editor.state.tr.insertText('x', second + 3));
    expect(shown()).toEqual([['mara', 'Mara'], ['mara', 'Mara']]);
    editor.view.dispatch(editor.state.tr.delete(second + 3, second + 4).join(editor.state.doc.child(0).nodeSize));
    expect(shown()).toEqual([['mara', 'Mara'], ['tobias', 'Tobias Wren'], ['mara', 'Mara']]);
    editor.view.dispatch(editor.state.tr.join(editor.state.doc.child(0).nodeSize));
    expect(shown()).toEqual(scanned());
    expect(editor.state.doc.childCount).toBe(1);
  });

  it('in a long text are found once it has painted, all kept, and drawn only near the caret until the window has been measured', async () => {
    const blocks = Array.from({ length: 600 }, (_, i) => p(`Mara came by on day ${i} of the long journey to the sea.`));
    editor = makeEditor(doc(...blocks));
    expect(shown()).toHaveLength(0);
    await vi.waitFor(() => expect(shown().length).toBeGreaterThan(0), { timeout: 10000 });
    expect(scanned()).toHaveLength(600);
    const drawn = shown().length;
    expect(drawn).toBeGreaterThan(100);
    expect(drawn).toBeLessThan(600);
    // Typing far down draws the marks there, the newly typed name's too.
    editor.commands.setTextSelection(editor.state.doc.content.size - 2);
    typeText(editor, ' Mara');
    expect(scanned()).toHaveLength(601);
    const last = editor.view.dom.lastElementChild!;
    expect([...last.querySelectorAll('.codex-mention')].map((el) => el.textContent)).toEqual(['Mara', 'Mara']);
  });

  it('after a change in many places at once are those a scan of the whole text finds', () => {
    editor = makeEditor(doc(...Array.from({ length: 100 }, (_, i) => p(`Mara came on day ${i}.`))));
    const tr = editor.state.tr;
    editor.state.doc.forEach((_block, offset) => {
      tr.insertText('Tobias Wren and ', tr.mapping.map(offset + 1));
    });
    editor.view.dispatch(tr);
    expect(scanned()).toHaveLength(200);
    expect(shown()).toEqual(scanned());
  });
});
