// Putting pictures into the text: inserting a stored picture by name, and copying pictures that a
// paste or drop brought in (blob, data and web addresses) into the project's picture store.
import type { Editor } from '@tiptap/core';
import { NodeSelection, TextSelection, type Transaction } from '@tiptap/pm/state';
import { editorCommands } from './commands';
import { editorGone } from './historyCache';
import { displayAddress, extensionFromMime } from './pictureAddress';

const SIZE_WAIT_MS = 4000;

// The picture's natural size, or null when it does not load within four seconds.
export function naturalSize(address: string): Promise<{ width: number; height: number } | null> {
  return new Promise((resolve) => {
    const img = new Image();
    const timer = setTimeout(() => finish(null), SIZE_WAIT_MS);
    function finish(size: { width: number; height: number } | null) {
      clearTimeout(timer);
      img.onload = null;
      img.onerror = null;
      resolve(size);
    }
    img.onload = () => finish(img.naturalWidth && img.naturalHeight ? { width: img.naturalWidth, height: img.naturalHeight } : null);
    img.onerror = () => finish(null);
    img.src = address;
  });
}

export interface InsertPictureOptions {
  // The continuous view leaves the caption empty; the editor pane captions it with the name.
  captionFromName: boolean;
}

// Puts the caret at the start of the text after the picture that ends at `end`, adding an empty
// paragraph when none follows: a picture left selected is replaced by the next key typed.
function caretAfterPicture(tr: Transaction, end: number): void {
  const after = tr.doc.resolve(end).nodeAfter;
  if (!after?.isTextblock) tr.insert(end, tr.doc.type.schema.nodes.paragraph.create());
  tr.setSelection(TextSelection.create(tr.doc, end + 1));
}

// Inserts a stored picture at the selection, full width, with its natural size when it loads; the
// caret then stands after it.
export async function insertPictureByName(
  editor: Editor,
  name: string,
  displayName: string,
  options: InsertPictureOptions = { captionFromName: true },
): Promise<void> {
  const size = await naturalSize(displayAddress(name));
  if (editorGone(editor)) return;
  editor
    .chain()
    .insertContent({
      type: 'image',
      attrs: {
        src: name,
        alt: displayName,
        sizeVariant: 'xl',
        nativeWidth: size?.width ?? null,
        nativeHeight: size?.height ?? null,
        caption: options.captionFromName ? displayName : '',
      },
    })
    .command(({ tr }) => {
      const { selection } = tr;
      const picture = selection instanceof NodeSelection && selection.node.type.name === 'image';
      if (picture) caretAfterPicture(tr, selection.to);
      return true;
    })
    .scrollIntoView()
    .run();
}

const NOT_STORED_LOCAL = "Couldn't save a pasted image into this project. It may disappear when you reopen it.";
const NOT_STORED_WEB = "Couldn't save a pasted image into this project. It still points at the web and won't appear in an export.";

const inFlight = new WeakMap<Editor, Set<string>>();

// How many pictures of one paste are fetched from the web at once.
export const WEB_FETCHES_AT_ONCE = 3;

function foreignSources(editor: Editor): { local: string[]; web: string[] } {
  const local = new Set<string>();
  const web = new Set<string>();
  editor.state.doc.descendants((node) => {
    if (node.type.name !== 'image') return true;
    const src = node.attrs.src;
    if (typeof src !== 'string') return false;
    if (src.startsWith('blob:') || src.startsWith('data:image/')) local.add(src);
    else if (src.startsWith('http://') || src.startsWith('https://')) web.add(src);
    return false;
  });
  return { local: [...local], web: [...web] };
}

async function storeLocalPicture(src: string): Promise<string> {
  const response = await fetch(src);
  const blob = await response.blob();
  const bytes = Array.from(new Uint8Array(await blob.arrayBuffer()));
  return editorCommands.uploadImageBytes(bytes, extensionFromMime(blob.type));
}

function replaceSource(editor: Editor, from: string, to: string): void {
  if (editorGone(editor)) return;
  const { state } = editor;
  const tr = state.tr;
  state.doc.descendants((node, pos) => {
    if (node.type.name === 'image' && node.attrs.src === from) tr.setNodeAttribute(pos, 'src', to);
    return node.type.name !== 'image';
  });
  if (tr.docChanged) editor.view.dispatch(tr);
}

// Copies the pictures that point at blobs, data or the web into the project, each once, and gives
// every picture that still points there the stored name. One that cannot be stored keeps its
// address and the author is told.
export async function uploadForeignPictures(editor: Editor, notify: (message: string) => void): Promise<void> {
  let handling = inFlight.get(editor);
  if (!handling) inFlight.set(editor, (handling = new Set()));
  const { local, web } = foreignSources(editor);
  const store = async (src: string, fromWeb: boolean) => {
    handling.add(src);
    try {
      const name = fromWeb ? await editorCommands.fetchAndUploadImage(src) : await storeLocalPicture(src);
      replaceSource(editor, src, name);
    } catch (error) {
      console.error('uploadBlobImages failed:', error);
      notify(fromWeb ? NOT_STORED_WEB : NOT_STORED_LOCAL);
    } finally {
      handling.delete(src);
    }
  };
  // The web pictures go a few at a time, each put in as it arrives: a page of many pictures on a
  // slow server must not take every thread the back end fetches with.
  const fresh = (sources: string[]) => sources.filter((src) => !handling.has(src));
  const webQueue = fresh(web);
  for (const src of webQueue) handling.add(src);
  const fetchNext = async (): Promise<void> => {
    for (let src = webQueue.shift(); src !== undefined; src = webQueue.shift()) await store(src, true);
  };
  await Promise.all([
    ...fresh(local).map((src) => store(src, false)),
    ...Array.from({ length: Math.min(WEB_FETCHES_AT_ONCE, webQueue.length) }, fetchNext),
  ]);
}
