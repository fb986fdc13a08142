// The codex's entry menu on the at sign ("codexAtLink"): an "@" typed at the start of a block or
// after white space, an opening bracket, a quote or a dash, followed by up to 40 characters without
// "@", a line break or a space, opens the menu the codex views registered; choosing puts the
// entry's name in place of the at sign and the query. A dismissed at sign stays closed.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, TextSelection, type EditorState } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { settingsStore } from '../../settings/settingsStore';
import { codexAtPicker } from '../codexAids';
import { blockText } from './displayAids';

const atKey = new PluginKey<AtState>('codexAtLink');

interface AtState {
  // The position of the at sign where the menu was dismissed.
  dismissed: number | null;
}

// The at sign and its query at the end of the text before the caret.
const AT_QUERY = /(?:^|[\s([{"'\u201c\u201d\u2018\u2019\u2014\u2013])@([^@\n\s]{0,40})$/u;
const LOOK_BACK = 60;

export interface AtMatch {
  from: number;
  to: number;
  query: string;
}

// The at sign before the caret with its query, or null.
export function atBeforeCaret(state: EditorState): AtMatch | null {
  const { selection } = state;
  if (!selection.empty || !(selection instanceof TextSelection)) return null;
  const $caret = selection.$from;
  if (!$caret.parent.isTextblock) return null;
  const before = blockText($caret.parent).slice(0, $caret.parentOffset);
  // Only the last 60 characters are looked at; a block start further back is no start.
  const tail = before.slice(-LOOK_BACK);
  const found = AT_QUERY.exec(tail);
  if (!found || (found.index === 0 && tail.length < before.length && found[0].startsWith('@'))) return null;
  const query = found[1];
  return { from: selection.from - query.length - 1, to: selection.from, query };
}

export const CodexAtLink = Extension.create({
  name: 'codexAtLink',
  addProseMirrorPlugins() {
    let open = false;
    const close = () => {
      if (!open) return;
      open = false;
      codexAtPicker()?.close();
    };
    return [
      new Plugin<AtState>({
        key: atKey,
        state: {
          init: () => ({ dismissed: null }),
          apply(tr, old) {
            const meta = tr.getMeta(atKey) as AtState | undefined;
            if (meta) return meta;
            if (old.dismissed === null || !tr.docChanged) return old;
            const mapped = tr.mapping.mapResult(old.dismissed);
            return { dismissed: mapped.deleted ? null : mapped.pos };
          },
        },
        props: {
          handleKeyDown(_view, event) {
            return open && (codexAtPicker()?.key(event) ?? false);
          },
          handleDOMEvents: {
            blur: () => {
              close();
              return false;
            },
          },
        },
        view() {
          const update = (view: EditorView) => {
            const picker = codexAtPicker();
            const match = settingsStore.getState().codex_at_link !== false && view.hasFocus() && !view.composing ? atBeforeCaret(view.state) : null;
            if (!picker || !match || atKey.getState(view.state)?.dismissed === match.from) {
              close();
              return;
            }
            const box = view.coordsAtPos(match.from);
            const docId = (view.dom as HTMLElement).closest<HTMLElement>('[data-doc-id]')?.dataset.docId ?? null;
            open = true;
            picker.show({
              query: match.query,
              rect: { left: box.left, top: box.top, bottom: box.bottom },
              docId,
              choose: (name) => {
                close();
                const next = view.state.doc.textBetween(match.to, Math.min(match.to + 1, view.state.selection.$from.end()), '\n', '\uFFFC');
                const text = /^[\p{L}\p{N}]/u.test(next) ? `${name} ` : name;
                view.dispatch(view.state.tr.insertText(text, match.from, match.to).scrollIntoView());
                view.focus();
              },
              dismiss: () => {
                close();
                view.dispatch(view.state.tr.setMeta(atKey, { dismissed: match.from }));
              },
            });
          };
          return {
            update,
            destroy: close,
          };
        },
      }),
    ];
  },
});
