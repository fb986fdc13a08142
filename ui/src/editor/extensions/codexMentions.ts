// The codex's names underlined in the text ("codexMentions"): each text block scanned with the
// page-wide matcher, every match an inline decoration carrying its entry's id; rebuilt when the
// matcher changes, and after each edit the text blocks it touched are scanned again (the rest
// mapped), so a name shows marked in the frame that shows it typed. Also selecting an entry's
// first mention in a document.
import { Extension } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, TextSelection, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import { on } from '../../app/events';
import { changedBlockRanges } from '../changedBlocks';
import { codexMatcher, type CodexTextMatcher } from '../codexAids';
import { blockText } from './displayAids';
import { nearView } from '../../app/nearView';
import { afterPaint } from '../../app/afterPaint';
import { STEPPED_BLOCKS } from './layoutInSteps';

// A rebuild asked for during an input method's composition waits until it has ended.
const REBUILD_DELAY_MS = 450;

// The marks, with the matcher they were made with: an editor kept while another document showed
// may come back after the entries changed, and then scans its text again. A long document is
// scanned once the page has painted it (`later`): scanning a novel takes some 25 ms, which its
// opening need not wait for.
interface Mentions {
  marks: DecorationSet;
  matcher: CodexTextMatcher | null;
  later?: boolean;
}
const mentionsKey = new PluginKey<Mentions>('codexMentions');

interface BlockMatch {
  entryId: string;
  from: number;
  to: number;
}

// Every match of the matcher in the document's text blocks (those between `from` and `to`), as
// document positions.
export function blockMatches(doc: PmNode, matcher: CodexTextMatcher, from = 0, to = doc.content.size): BlockMatch[] {
  const out: BlockMatch[] = [];
  doc.nodesBetween(from, to, (node, pos) => {
    if (!node.isTextblock) return true;
    // Each child of a text block is one character of its text or one placeholder, so a place in
    // the text is the block's start plus one plus that place.
    for (const m of matcher.scan(blockText(node))) out.push({ entryId: m.entryId, from: pos + 1 + m.start, to: pos + 1 + m.end });
    return false;
  });
  return out;
}

const markOf = (m: BlockMatch) => Decoration.inline(m.from, m.to, { class: 'codex-mention', 'data-codex-id': m.entryId });

function mentions(doc: PmNode): Mentions {
  const matcher = codexMatcher();
  if (!matcher) return { marks: DecorationSet.empty, matcher };
  return { marks: DecorationSet.create(doc, blockMatches(doc, matcher).map(markOf)), matcher };
}

// Past this many changed places (a Replace All), scanning the whole text at once is cheaper.
const MOST_PLACES = 64;

// After an edit: the marks mapped, and those of the text blocks it touched found again.
function remapped(tr: Transaction, old: Mentions): Mentions {
  if (!old.matcher) return { marks: old.marks.map(tr.mapping, tr.doc), matcher: old.matcher };
  const places = changedBlockRanges(tr);
  if (places.length > MOST_PLACES) {
    return { marks: DecorationSet.create(tr.doc, blockMatches(tr.doc, old.matcher).map(markOf)), matcher: old.matcher };
  }
  let marks = old.marks.map(tr.mapping, tr.doc);
  for (const { from, to } of places) {
    marks = marks.remove(marks.find(from, to));
    marks = marks.add(tr.doc, blockMatches(tr.doc, old.matcher, from, to).map(markOf));
  }
  return { marks, matcher: old.matcher };
}

export const CodexMentions = Extension.create({
  name: 'codexMentions',
  addProseMirrorPlugins() {
    return [
      new Plugin<Mentions>({
        key: mentionsKey,
        state: {
          init: (_config, state) =>
            state.doc.childCount > STEPPED_BLOCKS ? { marks: DecorationSet.empty, matcher: null, later: true } : mentions(state.doc),
          apply(tr, old, _before, state) {
            if (tr.getMeta(mentionsKey) === 'rebuild') return mentions(state.doc);
            return tr.docChanged ? remapped(tr, old) : old;
          },
        },
        props: {
          decorations: (state) => {
            const marks = mentionsKey.getState(state)?.marks;
            return marks && nearView(marks, state);
          },
        },
        view(view) {
          let timer: ReturnType<typeof setTimeout> | null = null;
          let cancelPaint: (() => void) | null = null;
          const rebuild = () => {
            timer = null;
            cancelPaint = null;
            if (view.isDestroyed) return;
            if (view.composing) {
              timer = setTimeout(rebuild, REBUILD_DELAY_MS);
              return;
            }
            view.dispatch(view.state.tr.setMeta(mentionsKey, 'rebuild').setMeta('addToHistory', false));
          };
          const stop = on('codex-mentions-changed', () => rebuild(), { target: window });
          // Shown again after the matcher was replaced while it was away: scanned at once.
          const now = mentionsKey.getState(view.state);
          if (now?.later) cancelPaint = afterPaint(rebuild);
          else if (now?.matcher !== codexMatcher()) timer = setTimeout(rebuild, 0);
          return {
            destroy() {
              if (timer !== null) clearTimeout(timer);
              cancelPaint?.();
              stop();
            },
          };
        },
      }),
    ];
  },
});

// Selects the first mention of an entry, focuses the editor and, at the next frame, scrolls the
// mention to a third of the scroll container's height. False when the text does not name it.
export function revealFirstMention(view: EditorView, matcher: CodexTextMatcher, entryId: string): boolean {
  const first = blockMatches(view.state.doc, matcher).find((m) => m.entryId === entryId);
  if (!first) return false;
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, first.from, first.to)));
  view.focus();
  requestAnimationFrame(() => {
    if (view.isDestroyed) return;
    const box = view.coordsAtPos(first.from);
    const scroller = (view.dom as HTMLElement).closest<HTMLElement>('.editor-scroll, .editor-mount') ?? null;
    const container = scroller && scroller.scrollHeight > scroller.clientHeight ? scroller : null;
    if (container) {
      const rect = container.getBoundingClientRect();
      container.scrollTop += box.top - rect.top - container.clientHeight / 3;
    } else {
      window.scrollBy(0, box.top - window.innerHeight / 3);
    }
  });
  return true;
}
