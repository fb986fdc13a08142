// The snapshot pane: one snapshot of a document, read only, beside the chapter, with its chapter
// picture, the marks of what a restore would change, and the restore itself. Shown in the
// workspace pane named by `snapshotView`.
import './annotations.css';
import { Editor, getSchema, type Extensions } from '@tiptap/core';
import { useEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from 'react';
import { editorCommands } from '../editor/commands';
import { appState, showToast } from '../app/appState';
import { convertFileSrc } from '../app/bridge';
import { vocabularyExtensions } from '../editor/editorExtensions';
import { loadContent } from '../editor/loadContent';
import { FindBar } from '../editor/search/FindBar';
import { SearchHighlight } from '../editor/search/searchHighlight';
import { imagesDirPath } from '../editor/pictureAddress';
import { ConfirmDialog } from './ConfirmDialog';
import type { Snapshot } from './records';
import { compareDocuments, type Change } from './snapshotDiff';
import { MISSING_PICTURE_NOTE, SnapshotMarks, pictureFileName, setSnapshotMarks } from './snapshotMarks';
import { closeSnapshotView, confirmSnapshotRestore, restoredMessage, shortTime, snapshotTitle } from './snapshotState';
import { annotationsStore } from './annotationStore';
import { on, type PageEvents } from '../app/events';

const COMPARE_DELAY_MS = 300;
const TRASH_WALK_LIMIT = 64;

// The writing editor's document extensions without undo history, the snapshot's marks and the
// find bar's highlights.
export function snapshotExtensions(): Extensions {
  const kit = vocabularyExtensions().map((ext) => (ext.name === 'starterKit' ? ext.configure({ ...ext.options, undoRedo: false }) : ext));
  return [...kit, SnapshotMarks, SearchHighlight];
}

// The find bar over a snapshot: while the pane has the focus (a focus or mouse press inside it,
// until the focus goes outside), the page's find request is the pane's, read only. The request is
// taken in the capture phase so that it never reaches the writing editor beside it.
function useSnapshotFind(pane: RefObject<HTMLDivElement | null>, editor: Editor | null) {
  const [request, setRequest] = useState<number | null>(null);
  useEffect(() => {
    let focused = false;
    const inside = (target: EventTarget | null) => target instanceof Node && !!pane.current?.contains(target);
    const onPress = (event: Event) => {
      focused = inside(event.target);
    };
    const onOpenFind = (detail: PageEvents['open-find'], event: Event) => {
      if (!detail || detail.handled || !focused || !editor || editor.isDestroyed) return;
      detail.handled = true;
      event.stopImmediatePropagation();
      setRequest((n) => (n ?? 0) + 1);
    };
    document.addEventListener('mousedown', onPress, true);
    document.addEventListener('focusin', onPress, true);
    const stopFind = on('open-find', onOpenFind, { capture: true });
    return () => {
      document.removeEventListener('mousedown', onPress, true);
      document.removeEventListener('focusin', onPress, true);
      stopFind();
    };
  }, [pane, editor]);
  return { request, close: () => setRequest(null) };
}

// Whether the document lies inside the Trash (its chain of parents, at most 64 steps).
export function isInTrash(docId: string, documents: Record<string, unknown>[], trashId: string | null): boolean {
  if (!trashId) return false;
  let id: unknown = docId;
  for (let step = 0; step < TRASH_WALK_LIMIT && typeof id === 'string'; step++) {
    const doc = documents.find((d) => d.id === id);
    if (!doc) return false;
    id = doc.parent_id;
    if (id === trashId) return true;
  }
  return false;
}

// Whether a restore would leave the chapter picture as it is.
export function samePicture(snap: Snapshot, documentPicture: unknown): boolean {
  if (snap.title_image === null) return true;
  return (snap.title_image || null) === ((documentPicture as string | null | undefined) || null);
}

export function SnapshotPane({ snap }: { snap: Snapshot }) {
  const doc = appState((s) => s.documents.find((d) => d.id === snap.document_id));
  const showChanges = annotationsStore((s) => s.snapshotShowChanges);
  const changeIndex = annotationsStore((s) => s.snapshotChangeIndex);
  const compare = annotationsStore((s) => s.snapshotCompare) as { same: boolean } | null;
  const host = useRef<HTMLDivElement>(null);
  const editorRef = useRef<Editor | null>(null);
  const changesRef = useRef<Change[] | null>(null);
  const missingRef = useRef<Set<string>>(new Set());
  const [pictureExists, setPictureExists] = useState(true);
  const [imagesDir, setImagesDir] = useState(imagesDirPath());
  const [confirming, setConfirming] = useState(false);
  const [restoring, setRestoring] = useState(false);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const [empty, setEmpty] = useState(false);
  const paneRef = useRef<HTMLDivElement>(null);
  const [findEditor, setFindEditor] = useState<Editor | null>(null);
  const findEditors = useMemo(() => (findEditor ? [findEditor] : []), [findEditor]);
  const find = useSnapshotFind(paneRef, findEditor);

  const renewMarks = () => {
    const editor = editorRef.current;
    if (!editor || editor.isDestroyed) return;
    const { snapshotShowChanges, snapshotChangeIndex } = annotationsStore.getState();
    editor.view.dispatch(
      setSnapshotMarks(editor.state, {
        changes: snapshotShowChanges ? changesRef.current : null,
        missingPictures: missingRef.current,
        activeChange: snapshotChangeIndex,
      }),
    );
    if (snapshotShowChanges) {
      editor.view.dom.querySelector('.snap-change-active')?.scrollIntoView?.({ block: 'center' });
    }
  };

  const compareNow = () => {
    const editor = editorRef.current;
    if (!editor || editor.isDestroyed) return;
    const current = appState.getState().documents.find((d) => d.id === snap.document_id);
    let changes: Change[] | null = null;
    const loaded = loadContent(String(current?.content ?? ''), editor.schema, editor.extensionManager.extensions);
    if (!loaded.unreadable) {
      try {
        changes = compareDocuments(editor.state.doc, editor.schema.nodeFromJSON(loaded.content));
      } catch {
        changes = null;
      }
    }
    changesRef.current = changes;
    const same = changes !== null && changes.length === 0 && samePicture(snap, current?.title_image_path);
    annotationsStore.setState({ snapshotCompare: { same } });
    renewMarks();
  };

  // The read-only editor, built again for every other snapshot.
  useEffect(() => {
    if (!host.current) return;
    const extensions = snapshotExtensions();
    const loaded = loadContent(snap.content, getSchema(extensions), extensions);
    const name = appState.getState().documents.find((d) => d.id === snap.document_id)?.name;
    const editor = new Editor({
      element: host.current,
      extensions,
      content: loaded.content,
      editable: false,
      editorProps: {
        attributes: {
          class: 'tiptap-editor snapshot-text',
          spellcheck: 'false',
          role: 'document',
          'aria-label': `Snapshot of ${name ?? 'the document'}, read only`,
        },
        handleDrop: () => true,
        handlePaste: () => true,
      },
    });
    editorRef.current = editor;
    setFindEditor(editor);
    setEmpty(snap.content !== '' && !/\S/.test(editor.state.doc.textContent));

    const names: string[] = [];
    editor.state.doc.descendants((node) => {
      if (node.type.name === 'image') names.push(pictureFileName(String(node.attrs.src ?? '')));
    });
    missingRef.current = new Set();
    if (names.length > 0) {
      editorCommands.projectImagesExist(names).then(
        (exists) => {
          missingRef.current = new Set(names.filter((_, i) => exists[i] === false));
          renewMarks();
        },
        () => undefined,
      );
    }
    const first = setTimeout(compareNow, 0);

    // Compared again 300 ms after the last change of the document's text or picture.
    let timer: ReturnType<typeof setTimeout> | undefined;
    let seen = appState.getState().documents.find((d) => d.id === snap.document_id);
    const unsubscribe = appState.subscribe((state) => {
      const now = state.documents.find((d) => d.id === snap.document_id);
      if (now?.content === seen?.content && now?.title_image_path === seen?.title_image_path) return;
      seen = now;
      clearTimeout(timer);
      timer = setTimeout(compareNow, COMPARE_DELAY_MS);
    });
    return () => {
      clearTimeout(first);
      clearTimeout(timer);
      unsubscribe();
      editor.destroy();
      editorRef.current = null;
      setFindEditor(null);
      find.close();
      annotationsStore.setState({ snapshotCompare: null });
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [snap.id]);

  useEffect(renewMarks, [showChanges, changeIndex]);

  // The view closes when its document goes away or into the Trash.
  useEffect(
    () =>
      appState.subscribe((state) => {
        if (!state.documents.some((d) => d.id === snap.document_id) || isInTrash(snap.document_id, state.documents, state.trashId)) {
          closeSnapshotView();
        }
      }),
    [snap.document_id],
  );

  // The chapter picture of the snapshot, when it had one.
  useEffect(() => {
    return on('images-dir-changed', () => setImagesDir(imagesDirPath()));
  }, []);
  useEffect(() => {
    setPictureExists(true);
    if (!snap.title_image) return;
    editorCommands.projectImagesExist([snap.title_image]).then(
      (exists) => setPictureExists(exists[0] !== false),
      () => setPictureExists(true),
    );
  }, [snap.title_image]);

  useEffect(() => {
    if (!menu) return;
    const close = () => setMenu(null);
    window.addEventListener('mousedown', close);
    return () => window.removeEventListener('mousedown', close);
  }, [menu]);

  const restore = async () => {
    if (restoring) return;
    setRestoring(true);
    const title = snapshotTitle(snap);
    const missingPictures = missingRef.current.size;
    try {
      const outcome = await confirmSnapshotRestore();
      setConfirming(false);
      if (outcome) showToast(restoredMessage(title, outcome.imageMissing, missingPictures), 'success');
    } catch (error) {
      setConfirming(false);
      showToast(`The snapshot could not be restored: ${String(error)}`);
    } finally {
      setRestoring(false);
    }
  };

  const copy = () => {
    if (!document.execCommand?.('copy')) {
      void navigator.clipboard?.writeText(window.getSelection()?.toString() ?? '');
    }
    setMenu(null);
  };

  const same = compare?.same === true;
  const picture = snap.title_image;
  return (
    <div className="snapshot-pane" ref={paneRef}>
      <header className="snapshot-head">
        <span>
          <b>Snapshot</b>
          {` \u00B7 ${shortTime(snap.created_at)}`}
        </span>
        <button
          type="button"
          className="primary"
          disabled={restoring || same}
          title={same ? 'Same as your current text' : 'Put this snapshot back, keeping your current text as a snapshot first'}
          onClick={() => setConfirming(true)}
        >
          Confirm restore
        </button>
        <button type="button" onClick={closeSnapshotView}>
          Cancel
        </button>
      </header>
      {picture ? (
        pictureExists && imagesDir ? (
          <img className="snapshot-picture" alt="The chapter image in this snapshot" src={convertFileSrc(`${imagesDir}/${picture}`)} />
        ) : (
          <div className="snapshot-picture-missing">{MISSING_PICTURE_NOTE}</div>
        )
      ) : null}
      <div className="snapshot-title">
        <small>{String(doc?.doc_type ?? '')}</small>
        <h1>{doc?.name}</h1>
      </div>
      {snap.title_image === null && !!doc?.title_image_path && (
        <p className="snapshot-note">
          This snapshot was taken before Tavlen saved chapter images, so restoring leaves the current image as it is.
        </p>
      )}
      {empty && <p className="snapshot-note">This snapshot is empty.</p>}
      {find.request !== null && findEditor && (
        <FindBar
          editors={findEditors}
          activeEditor={findEditor}
          readOnly
          focusRequest={find.request}
          onClose={find.close}
        />
      )}
      <div
        ref={host}
        className="snapshot-text-host"
        onContextMenu={(e) => {
          e.preventDefault();
          setMenu({ x: e.clientX, y: e.clientY });
        }}
      />
      {menu && (
        <ul className="snapshot-menu" role="menu" style={{ left: menu.x, top: menu.y }} onMouseDown={(e) => e.stopPropagation()}>
          <li role="menuitem" onClick={copy}>
            Copy
          </li>
          <li
            role="menuitem"
            onClick={() => {
              editorRef.current?.commands.selectAll();
              setMenu(null);
            }}
          >
            Select All
          </li>
        </ul>
      )}
      {confirming && (
        <ConfirmDialog
          title="Restore this snapshot?"
          confirmLabel="Restore"
          busy={restoring}
          onConfirm={() => void restore()}
          onCancel={() => setConfirming(false)}
        >
          {`\u201C${doc?.name || 'This document'}\u201D goes back to the snapshot from ${shortTime(snap.created_at)}. Your current text is saved as a snapshot first, so you can always come back to it.`}
        </ConfirmDialog>
      )}
    </div>
  );
}

// The workspace's editor area with the snapshot view beside it: the focused pane (`children`)
// and the pane that shows the open snapshot, in the order of the panes. A focused pane that is
// the view's pane shows the snapshot alone.
export function WithSnapshotPane({ children }: { children: ReactNode }) {
  const view = annotationsStore((s) => s.snapshotView) as { snap: Snapshot; paneId: string } | null;
  const panes = appState((s) => s.panes);
  const focused = appState((s) => s.focusedPaneIndex);
  const at = view ? panes.findIndex((p) => p.id === view.paneId && !!p.snapshotId) : -1;
  if (!view || at < 0) return <>{children}</>;
  const snapshot = (
    <div className="workspace-pane snapshot-pane-host" key={view.paneId}>
      <SnapshotPane snap={view.snap} />
    </div>
  );
  if (at === focused) return <div className="workspace-panes">{snapshot}</div>;
  const editor = (
    <div className="workspace-pane" key="editor">
      {children}
    </div>
  );
  return <div className="workspace-panes">{at < focused ? [snapshot, editor] : [editor, snapshot]}</div>;
}
