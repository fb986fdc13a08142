// The marks over a snapshot's text: what a restore brings back (underlined in green), the current
// text it takes away (struck through in red, shown where the snapshot continues), and pictures
// whose files were deleted from the project.
import { Extension } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type EditorState } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import type { Change } from './snapshotDiff';

export const MISSING_PICTURE_NOTE = 'This picture was deleted from the project after the snapshot was taken.';

// What the view hands over each time the marks are renewed.
export interface SnapshotMarksInput {
  changes: Change[] | null; // the comparison while "Show changes" is on, else null
  missingPictures: Set<string>; // file names of pictures no longer in the project
  activeChange: number;
}

export const snapshotMarksKey = new PluginKey<DecorationSet>('snapshot-marks');

// The file name of a picture source: its last part after "/" or "\", without a query.
export function pictureFileName(src: string): string {
  const last = src.split(/[\\/]/).pop() ?? src;
  return last.split('?')[0];
}

function decorations(doc: PmNode, input: SnapshotMarksInput): DecorationSet {
  const found: Decoration[] = [];
  if (input.missingPictures.size > 0) {
    doc.descendants((node, pos) => {
      if (node.type.name === 'image' && input.missingPictures.has(pictureFileName(String(node.attrs.src ?? '')))) {
        found.push(Decoration.node(pos, pos + node.nodeSize, { class: 'snap-img-missing', title: MISSING_PICTURE_NOTE }));
      }
    });
  }
  (input.changes ?? []).forEach((change, index) => {
    const active = index === input.activeChange ? ' snap-change-active' : '';
    for (const [from, to] of change.back) {
      if (from < to && to <= doc.content.size) {
        found.push(Decoration.inline(from, to, { class: `snap-back${active}`, 'data-change': String(index) }));
      }
    }
    if (change.removed) {
      const at = Math.min(Math.max(change.at, 0), doc.content.size);
      found.push(
        Decoration.widget(
          at,
          () => {
            const span = document.createElement('span');
            span.className = `snap-removed${active}`;
            span.dataset.change = String(index);
            span.textContent = change.removed;
            return span;
          },
          { side: -1, key: `removed-${index}-${active}-${change.removed}` },
        ),
      );
    }
  });
  return DecorationSet.create(doc, found);
}

// Renews the marks of the view's editor state; answers the transaction to dispatch.
export function setSnapshotMarks(state: EditorState, input: SnapshotMarksInput) {
  return state.tr.setMeta(snapshotMarksKey, input);
}

export const SnapshotMarks = Extension.create({
  name: 'snapshotMarks',
  addProseMirrorPlugins() {
    return [
      new Plugin<DecorationSet>({
        key: snapshotMarksKey,
        state: {
          init: () => DecorationSet.empty,
          apply(tr, set) {
            const input = tr.getMeta(snapshotMarksKey) as SnapshotMarksInput | undefined;
            return input ? decorations(tr.doc, input) : set.map(tr.mapping, tr.doc);
          },
        },
        props: {
          decorations: (state) => snapshotMarksKey.getState(state),
        },
      }),
    ];
  },
});
