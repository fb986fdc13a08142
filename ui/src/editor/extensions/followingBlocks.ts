// Classes on the blocks whose look depends on the block before them: the paragraph after a scene
// break ("se-after-break", set flush as the book prints it) and a verse line after another
// ("se-verse-follows", spaced as the verse style asks). The page could say this with sibling
// selectors, but any such selector makes the web view recheck the neighbours of every paragraph
// on every typed character, which in a long chapter costs more than the edit itself.
// The classes are kept as node decorations and recomputed only around the blocks an edit touched.
import { Extension } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { changedBlockRanges } from '../changedBlocks';

const AFTER_BREAK_CLASS = 'se-after-break';
const VERSE_FOLLOWS_CLASS = 'se-verse-follows';

// The blocks that a following paragraph starts flush after.
const BREAKS = new Set(['horizontalRule']);
// The verse lines spaced from the line before: paragraphs after paragraphs, items after items.
const VERSE_PAIRS: Record<string, string> = { paragraph: 'paragraph', listItem: 'listItem' };

// The class of `child` by the sibling before it, and those of its own children.
function decorate(child: PmNode, previous: PmNode | null, from: number, inVerse: boolean, out: Decoration[]): void {
  if (child.type.name === 'paragraph' && previous && BREAKS.has(previous.type.name)) {
    out.push(Decoration.node(from, from + child.nodeSize, { class: AFTER_BREAK_CLASS }));
  } else if (inVerse && previous && VERSE_PAIRS[child.type.name] === previous.type.name) {
    out.push(Decoration.node(from, from + child.nodeSize, { class: VERSE_FOLLOWS_CLASS }));
  }
  if (child.isTextblock || child.isLeaf) return;
  const within = inVerse || child.type.name === 'verseBlock';
  let before: PmNode | null = null;
  child.forEach((grandchild, offset) => {
    decorate(grandchild, before, from + 1 + offset, within, out);
    before = grandchild;
  });
}

// The decorations of the top-level blocks `first` to `last` (inclusive) and the range they span.
function forBlocks(doc: PmNode, first: number, last: number, from: number): { from: number; to: number; decorations: Decoration[] } {
  let to = from;
  const decorations: Decoration[] = [];
  for (let i = first; i <= last; i++) {
    const child = doc.child(i);
    decorate(child, i > 0 ? doc.child(i - 1) : null, to, false, decorations);
    to += child.nodeSize;
  }
  return { from, to, decorations };
}

export function followingDecorations(doc: PmNode): DecorationSet {
  if (doc.childCount === 0) return DecorationSet.empty;
  return DecorationSet.create(doc, forBlocks(doc, 0, doc.childCount - 1, 0).decorations);
}

// Each changed range widened to its top-level blocks and one block on either side (the one after
// reads the last of them); the classes there are computed again, all others only mapped.
function update(set: DecorationSet, tr: Transaction): DecorationSet {
  const doc = tr.doc;
  let next = set.map(tr.mapping, doc);
  if (doc.childCount === 0) return DecorationSet.empty;
  for (const range of changedBlockRanges(tr)) {
    const $from = doc.resolve(range.from);
    const first = Math.max(0, Math.min($from.index(0), doc.childCount - 1) - 1);
    const last = Math.min(doc.resolve(range.to).index(0) + 1, doc.childCount - 1);
    const blocks = forBlocks(doc, first, last, $from.posAtIndex(first, 0));
    next = next.remove(next.find(blocks.from, blocks.to).filter((d) => d.from >= blocks.from && d.to <= blocks.to));
    next = next.add(doc, blocks.decorations);
  }
  return next;
}

const followingKey = new PluginKey<DecorationSet>('followingBlocks');

export const FollowingBlocks = Extension.create({
  name: 'followingBlocks',
  addProseMirrorPlugins() {
    return [
      new Plugin<DecorationSet>({
        key: followingKey,
        state: {
          init: (_config, state) => followingDecorations(state.doc),
          apply: (tr, set) => (tr.docChanged ? update(set, tr) : set),
        },
        props: {
          decorations: (state) => followingKey.getState(state),
        },
      }),
    ];
  },
});
