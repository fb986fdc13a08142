// The host of the editor popovers of a window: opens them on the editors' events (clicks on
// footnotes, captions and index marks, the comment, footnote and index keys and buttons), shows
// the one that is open under its text position, and closes it on a press outside every popover.
import type { Editor } from '@tiptap/core';
import { useCallback, useEffect } from 'react';
import { useDialogFocus } from '../app/dialogFocus';
import { on } from '../app/events';
import { editorOfEvent, useFittedPlace } from '../editor/popoverPlace';
import { CommentPopover } from './CommentPopover';
import { IndexPopover } from './IndexPopover';
import { NotePopover } from './NotePopover';
import { closeEditorPopover, openCaption, openFootnote, openIndex, popoverStore, toggleComment, type PopoverKind, type PopoverPlace } from './popoverStore';
import './popovers.css';

// Listens for the editors' requests; answers the function that stops.
export function listenForPopovers(): () => void {
  const withEditor =
    <T,>(open: (editor: Editor, detail: T) => void) =>
    (detail: T, event: Event) => {
      const editor = editorOfEvent(event);
      if (editor) open(editor, detail);
    };
  const stops = [
    on('footnote-clicked', withEditor((editor, detail) => openFootnote(editor, detail))),
    on('caption-clicked', withEditor((editor, detail) => openCaption(editor, detail))),
    on('index-clicked', withEditor((editor, detail) => openIndex(editor, detail))),
    on('insert-footnote-shortcut', withEditor((editor) => openFootnote(editor))),
    on('insert-comment-shortcut', withEditor((editor) => toggleComment(editor))),
    on('insert-index-shortcut', withEditor((editor) => openIndex(editor))),
  ];
  const onPress = (event: PointerEvent) => {
    const target = event.target as HTMLElement | null;
    if (target?.closest?.('[data-editor-popover]')) return;
    // The button of the open popover's own kind decides itself (the comment button toggles).
    if (target?.closest?.('[data-dialog]')?.getAttribute('data-dialog') === popoverStore.getState().open?.kind) return;
    closeEditorPopover();
  };
  document.addEventListener('pointerdown', onPress, true);
  return () => {
    stops.forEach((stop) => stop());
    document.removeEventListener('pointerdown', onPress, true);
  };
}

// The toolbar's hooks for the comment, footnote and index buttons.
export function useAnnotationDialogs() {
  const kind = popoverStore((s) => s.open?.kind ?? null);
  const hook = (name: PopoverKind, open: (editor: Editor) => void) => ({
    open: kind === name,
    onOpen: (editor?: Editor | null) => {
      if (editor && !editor.isDestroyed) open(editor);
    },
  });
  return {
    comment: hook('comment', toggleComment),
    footnote: hook('footnote', (editor) => openFootnote(editor)),
    index: hook('index', (editor) => openIndex(editor)),
  };
}

export function EditorPopovers() {
  const open = popoverStore((s) => s.open);
  useEffect(() => listenForPopovers(), []);
  useEffect(() => {
    if (open && open.editor.isDestroyed) closeEditorPopover();
  }, [open]);
  if (!open) return null;
  return <PopoverFrame key={open.serial} place={open.place} kind={open.kind} />;
}

const POPOVER_NAMES: Record<PopoverKind, string> = { footnote: 'Footnote', caption: 'Caption', comment: 'Comment', index: 'Index entry' };

// The popover holds the keys as a dialog does while it shows (Tab among its controls, Escape
// closes it), and gives them back to the text it was opened on.
function PopoverFrame({ place, kind }: { place: PopoverPlace; kind: PopoverKind }) {
  const open = popoverStore((s) => s.open);
  const { ref, at } = useFittedPlace(place);
  const editor = open?.editor;
  const keys = useDialogFocus(
    () => closeEditorPopover(true),
    () => editor && !editor.isDestroyed && editor.view.focus(),
  );
  const both = useCallback(
    (element: HTMLDivElement | null) => {
      keys.current = element;
      (ref as { current: HTMLDivElement | null }).current = element;
    },
    [keys, ref],
  );
  if (!open) return null;
  return (
    <div ref={both} aria-label={POPOVER_NAMES[kind]} className={`editor-annotation-popover ${kind}`} data-editor-popover style={{ left: at.left, top: at.top }} role="dialog">
      {open.kind === 'comment' ? (
        <CommentPopover draft={open} />
      ) : open.kind === 'index' ? (
        <IndexPopover popover={open} />
      ) : (
        <NotePopover draft={open} />
      )}
    </div>
  );
}
