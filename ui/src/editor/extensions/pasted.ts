// Pasted text: the "pasted" mark, the paste and drop handlers with their clean-up and accounting,
// the copy record, and typing that never inherits the mark.
import { Mark, type Editor } from '@tiptap/core';
import { Fragment, Slice, type Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { editorCommands } from '../commands';
import {
  INSERTABLE_PICTURES,
  classifyIncoming,
  cleanHtml,
  cleanPlainText,
  droppedPictureExtension,
  hasSliceMarker,
  isPictureFile,
  recordCopy,
  splitLines,
  stripHtml,
  type IncomingClass,
} from '../pasteRules';
import { convertQuotes } from '../typingAids';

// What the editor's host does for pastes and drops.
export interface PasteHost {
  // Inserts a stored picture at the selection under a display name.
  insertPicture: (name: string, displayName: string) => Promise<void>;
  // Adds words and characters pasted from outside to the shown document's tallies.
  addPastedWords: (words: number, chars: number) => void;
  // Asks the next editor update to copy foreign pictures into the project.
  armPictureCheck: () => void;
  // Shows a short notice to the author.
  notify: (message: string) => void;
}

export interface PastedStorage {
  fromOutside: boolean;
  lastClass: IncomingClass;
}

declare module '@tiptap/core' {
  interface Storage {
    pasted: PastedStorage;
  }
}

// Text typed (or entered in one piece) at a position whose marks include "pasted" is inserted
// without that mark; the caret goes after it. Adds to `tr` when given one.
export function typedText(state: EditorState, from: number, to: number, text: string, tr = state.tr): Transaction {
  const marks = (state.storedMarks ?? state.doc.resolve(from).marks()).filter((mark) => mark.type.name !== 'pasted');
  const start = tr.mapping.map(from);
  tr.replaceWith(start, tr.mapping.map(to), state.schema.text(text, marks));
  return tr.setSelection(TextSelection.create(tr.doc, start + text.length)).scrollIntoView();
}

export function insertTyped(view: EditorView, from: number, to: number, text: string): void {
  view.dispatch(typedText(view.state, from, to, text));
}

export function inVerse(state: EditorState): boolean {
  const { $from } = state.selection;
  for (let depth = $from.depth; depth > 0; depth--) if ($from.node(depth).type.name === 'verseBlock') return true;
  return false;
}

function charBefore(state: EditorState): string | null {
  const { $from } = state.selection;
  if ($from.parentOffset === 0) return null;
  const text = $from.parent.textBetween(0, $from.parentOffset, undefined, '\ufffc');
  return text ? Array.from(text).pop() ?? null : null;
}

// The text of a selection, and whether every run of visible text in it is pasted text.
export function selectionCopy(state: EditorState): { text: string; pasted: boolean } | null {
  const { from, to, empty } = state.selection;
  if (empty) return null;
  const text = state.doc.textBetween(from, to, '\n', ' ');
  let visible = false;
  let allPasted = true;
  state.doc.nodesBetween(from, to, (node, pos) => {
    if (!node.isText) return true;
    const part = node.text!.slice(Math.max(0, from - pos), Math.max(0, to - pos));
    if (/\S/u.test(part)) {
      visible = true;
      if (!node.marks.some((mark) => mark.type.name === 'pasted')) allPasted = false;
    }
    return false;
  });
  return { text, pasted: visible && allPasted };
}

// Decides whether incoming text is pasted from outside, sets the flag the marking reads, and
// counts its words into the host's tallies.
export async function accountIncoming(editor: Editor, host: PasteHost, rawText: string, html: string): Promise<void> {
  const storage = editor.storage.pasted;
  const text = rawText.trim();
  const cls: IncomingClass = text ? classifyIncoming(text, html) : 'typed';
  storage.lastClass = cls;
  if (cls === 'pasted') {
    storage.fromOutside = true;
    return;
  }
  storage.fromOutside = !!text && cls !== 'typed';
  if (!storage.fromOutside) return;
  try {
    const count = await editorCommands.countWords(text);
    if (count.words > 0) host.addPastedWords(count.words, Math.max(0, count.chars));
  } catch {
    // counting is only statistics
  }
}

function hasPictureFile(data: DataTransfer): boolean {
  for (const file of Array.from(data.files ?? [])) if (file.type.startsWith('image/')) return true;
  for (const item of Array.from(data.items ?? [])) if (item.kind === 'file' && item.type.startsWith('image/')) return true;
  return false;
}

// Inserts text pasted from the system clipboard's plain text, one paragraph per line.
function insertLines(view: EditorView, text: string): void {
  const { state } = view;
  const verse = inVerse(state);
  const before = charBefore(state);
  const paragraph = state.schema.nodes.paragraph;
  const nodes: PmNode[] = splitLines(text).map((line) => {
    const cleaned = verse ? line : convertQuotes(cleanPlainText(line), before);
    return paragraph.create(null, cleaned ? state.schema.text(cleaned) : undefined);
  });
  const tr = state.tr.replaceSelection(new Slice(Fragment.from(nodes), 1, 1));
  tr.setMeta('uiEvent', 'paste').setMeta('paste', true).scrollIntoView();
  view.dispatch(tr);
}

function delay(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function takeOverPaste(editor: Editor, host: PasteHost, text: string, html: string, hadImg: boolean) {
  const view = editor.view;
  try {
    if (!html && !text && !hadImg) {
      await delay(30);
      const again = await readClipboardAgain();
      if (again.html || again.text) {
        await accountIncoming(editor, host, again.text, again.html);
        insertPasted(view, again.text, again.html);
        return;
      }
    }
    try {
      const name = await editorCommands.pasteClipboardImage();
      if (typeof name === 'string' && name) {
        await host.insertPicture(name, 'pasted image');
        return;
      }
    } catch {
      // no picture on the clipboard: go on with the text
    }
    // A picture that the clipboard names only by its web address is fetched into the book; when
    // that fails the HTML goes in as it is, and the picture check tries once more and tells the
    // author that it still points at the web.
    const address = firstPictureAddress(html);
    if (address?.startsWith('http')) {
      try {
        const name = await editorCommands.fetchAndUploadImage(address);
        if (typeof name === 'string' && name) {
          await host.insertPicture(name, 'pasted image');
          return;
        }
      } catch {
        // not fetched: the address goes in with the HTML
      }
    }
    if (html || text) {
      await accountIncoming(editor, host, text || stripHtml(html), html);
      insertPasted(view, text, html);
      return;
    }
    let clip = '';
    try {
      clip = await editorCommands.pasteClipboardText();
    } catch {
      return;
    }
    if (typeof clip !== 'string' || !clip) return;
    await accountIncoming(editor, host, clip, '');
    insertLines(view, clip);
  } finally {
    host.armPictureCheck();
  }
}

// The src of the HTML's first img tag, or null.
function firstPictureAddress(html: string): string | null {
  if (!/<img/i.test(html)) return null;
  return new DOMParser().parseFromString(html, 'text/html').querySelector('img')?.getAttribute('src') ?? null;
}

async function readClipboardAgain(): Promise<{ text: string; html: string }> {
  try {
    const items = await navigator.clipboard.read();
    let text = '';
    let html = '';
    for (const item of items) {
      if (item.types.includes('text/html')) html = (await (await item.getType('text/html')).text()).trim();
      if (item.types.includes('text/plain')) text = (await (await item.getType('text/plain')).text()).trim();
    }
    return { text, html };
  } catch {
    return { text: '', html: '' };
  }
}

function insertPasted(view: EditorView, text: string, html: string): void {
  if (html) view.pasteHTML(html);
  else if (text) view.pasteText(text);
}

async function dropPictures(editor: Editor, host: PasteHost, files: File[], pos: number | null): Promise<void> {
  const view = editor.view;
  if (pos != null) {
    view.dispatch(view.state.tr.setSelection(TextSelection.near(view.state.doc.resolve(pos))));
  }
  for (const file of files) {
    const extension = droppedPictureExtension(file);
    if (!INSERTABLE_PICTURES.includes(extension)) {
      host.notify(`${file.name} can't be added: use PNG, JPEG, GIF, WebP, SVG or AVIF.`);
      continue;
    }
    try {
      const bytes = Array.from(new Uint8Array(await file.arrayBuffer()));
      const name = await editorCommands.uploadImageBytes(bytes, extension);
      await host.insertPicture(name, '');
      const { selection } = view.state;
      if (!selection.empty) view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, selection.to)));
    } catch (error) {
      console.error('Dropped image could not be added:', error);
    }
  }
}

const pastedKey = new PluginKey('pastedMark');
const compositionKey = new PluginKey<{ ranges: { from: number; to: number }[] }>('pastedComposition');

export interface PastedOptions {
  host: PasteHost | null;
}

export const Pasted = Mark.create<PastedOptions, PastedStorage>({
  name: 'pasted',
  inclusive: false,
  addOptions() {
    return { host: null };
  },
  addStorage() {
    return { fromOutside: false, lastClass: 'outside' };
  },
  parseHTML() {
    return [{ tag: 'span[data-pasted]' }];
  },
  renderHTML() {
    return ['span', { 'data-pasted': '' }, 0];
  },
  addProseMirrorPlugins() {
    const editor = this.editor;
    const storage = this.storage;
    const host = () => this.options.host;
    let stripTimer: ReturnType<typeof setTimeout> | null = null;

    const stripComposed = (view: EditorView) => {
      const state = compositionKey.getState(view.state);
      if (!state || !state.ranges.length || view.composing) return;
      const markType = view.state.schema.marks.pasted;
      const tr = view.state.tr;
      for (const { from, to } of state.ranges) if (to > from) tr.removeMark(from, to, markType);
      tr.setMeta(compositionKey, { clear: true }).setMeta('addToHistory', false);
      view.dispatch(tr);
    };

    const marking = new Plugin({
      key: pastedKey,
      appendTransaction(transactions, _old, state) {
        const index = transactions.findIndex((tr) => {
          const event = tr.getMeta('uiEvent');
          return event === 'paste' || event === 'drop';
        });
        if (index < 0) return null;
        const fromOutside = storage.fromOutside;
        storage.fromOutside = false;
        if (!fromOutside) return null;
        const ranges = insertedRanges(transactions[index]);
        const markType = state.schema.marks.pasted;
        const tr = state.tr;
        for (const range of ranges) {
          let { from, to } = range;
          for (const later of transactions.slice(index + 1)) {
            from = later.mapping.map(from, -1);
            to = later.mapping.map(to, 1);
          }
          if (to > from) tr.addMark(from, to, markType.create());
        }
        return tr.docChanged ? tr : null;
      },
    });

    const composition = new Plugin({
      key: compositionKey,
      state: {
        init: () => ({ ranges: [] as { from: number; to: number }[] }),
        apply(tr, value, _old, newState) {
          if (tr.getMeta(compositionKey)?.clear) return { ranges: [] };
          let ranges = value.ranges.map((r) => ({ from: tr.mapping.map(r.from, -1), to: tr.mapping.map(r.to, 1) }));
          if (tr.docChanged && newState.schema.marks.pasted.spec.inclusive) ranges = ranges.concat(insertedRanges(tr));
          return { ranges };
        },
      },
      view() {
        return {
          update(view) {
            if (!view.composing && !stripTimer) stripComposed(view);
          },
          destroy() {
            if (stripTimer) clearTimeout(stripTimer);
          },
        };
      },
      props: {
        handleDOMEvents: {
          compositionstart(view) {
            view.state.schema.marks.pasted.spec.inclusive = true;
            return false;
          },
          compositionend(view) {
            view.state.schema.marks.pasted.spec.inclusive = false;
            if (stripTimer) clearTimeout(stripTimer);
            stripTimer = setTimeout(() => {
              stripTimer = null;
              if (!view.isDestroyed) stripComposed(view);
            }, 60);
            return false;
          },
        },
      },
    });

    const handlers = new Plugin({
      key: new PluginKey('pasteAndDrop'),
      props: {
        handleTextInput(view, from, to, text) {
          if (view.composing) return false;
          const { state } = view;
          const marks = state.storedMarks ?? state.doc.resolve(from).marks();
          if (!marks.some((mark) => mark.type.name === 'pasted')) return false;
          insertTyped(view, from, to, text);
          return true;
        },
        transformPastedText(text, _plain, view) {
          if (inVerse(view.state) || storage.lastClass !== 'outside') return text;
          return convertQuotes(cleanPlainText(text), charBefore(view.state));
        },
        transformPastedHTML(html, view) {
          if (hasSliceMarker(html) || inVerse(view.state)) return html;
          return cleanHtml(html);
        },
        handleDOMEvents: {
          copy: (view) => rememberCopy(view.state),
          cut: (view) => rememberCopy(view.state),
          dragstart: (view) => rememberCopy(view.state),
          paste(_view, event) {
            const currentHost = host();
            storage.fromOutside = false;
            storage.lastClass = 'outside';
            if (!currentHost) return false;
            const data = event.clipboardData;
            if (!data) {
              currentHost.armPictureCheck();
              return false;
            }
            const html = (data.getData('text/html') ?? '').trim();
            const text = (data.getData('text/plain') ?? '').trim();
            const hasImg = /<img\b/i.test(html);
            const stripped = stripHtml(html);
            if (html && hasSliceMarker(html)) {
              void accountIncoming(editor, currentHost, text || stripped, html);
              currentHost.armPictureCheck();
              return false;
            }
            const pictureOnly = hasImg && !stripped;
            if (!hasPictureFile(data) && !pictureOnly && (text || html)) {
              void accountIncoming(editor, currentHost, text || stripped, html);
              currentHost.armPictureCheck();
              return false;
            }
            event.preventDefault();
            void takeOverPaste(editor, currentHost, text, html, hasImg);
            return true;
          },
        },
        handleDrop(view, event, _slice, moved) {
          const currentHost = host();
          if (!currentHost) return false;
          const files = moved ? [] : Array.from(event.dataTransfer?.files ?? []).filter(isPictureFile);
          if (files.length) {
            event.preventDefault();
            const at = view.posAtCoords({ left: event.clientX, top: event.clientY });
            void dropPictures(editor, currentHost, files, at ? at.pos : null);
            return true;
          }
          currentHost.armPictureCheck();
          storage.fromOutside = false;
          if (!moved && event.dataTransfer) {
            const html = event.dataTransfer.getData('text/html') ?? '';
            if (!/<img\b/i.test(html)) {
              const text = (event.dataTransfer.getData('text/plain') ?? '').trim();
              // The accounting sets the flag before the drop's own transaction is marked, since
              // the copy record is read synchronously; only the word count waits.
              void accountIncoming(editor, currentHost, text || stripHtml(html), html);
            }
          }
          return false;
        },
      },
    });

    return [handlers, marking, composition];
  },
});

function rememberCopy(state: EditorState): boolean {
  const copy = selectionCopy(state);
  if (copy) recordCopy(copy.text, copy.pasted);
  return false;
}

// The ranges that a transaction's steps inserted, mapped to the end of the transaction.
export function insertedRanges(tr: Transaction): { from: number; to: number }[] {
  const ranges: { from: number; to: number }[] = [];
  tr.steps.forEach((step, i) => {
    const map = step.getMap();
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      let from = newStart;
      let to = newEnd;
      for (let j = i + 1; j < tr.steps.length; j++) {
        const later = tr.steps[j].getMap();
        from = later.map(from, -1);
        to = later.map(to, 1);
      }
      if (to > from) ranges.push({ from, to });
    });
  });
  return ranges;
}
