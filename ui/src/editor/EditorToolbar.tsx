// The toolbar above the editor: block styles, marks, colour, alignment and direction, lists, links,
// the comment, footnote, index and citation dialogs, scene breaks, pictures, find, formatting marks
// and history; buttons that do not fit move into an overflow menu.
import type { Editor } from '@tiptap/core';
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { appState } from '../app/appState';
import { keyLabel } from '../app/actions';
import { sendFromEditor, type DialogEvent } from './schema/inlineAtoms';
import { editorStore } from './editorStore';

// One dialog the toolbar opens: whether it is open, and how to open it.
export interface DialogHook {
  open: boolean;
  onOpen: () => void;
}

export interface ToolbarDialogs {
  find?: DialogHook;
  comment?: DialogHook;
  footnote?: DialogHook;
  citation?: DialogHook;
  index?: DialogHook;
}

export interface EditorToolbarProps {
  editor: Editor | null;
  disabled: boolean;
  home?: boolean;
  dialogs?: ToolbarDialogs;
  citationsEnabled: boolean;
  hasIndexPage: boolean;
  showInvisibles: boolean;
  onToggleInvisibles: () => void;
  onInsertImage: () => void;
}

export interface ToolbarState {
  bold: boolean;
  italic: boolean;
  underline: boolean;
  strike: boolean;
  subheading: boolean;
  subheadingLevel: number;
  blockquote: boolean;
  attributionBlock: boolean;
  verseBlock: boolean;
  bulletList: boolean;
  orderedList: boolean;
  writtenNote: boolean;
  conversation: boolean;
  insetBlock: boolean;
  link: boolean;
  color: string | null;
  textAlign: string;
  dir: string | null;
  pictureSelected: boolean;
  sizeVariant: string;
}

export function readToolbarState(editor: Editor): ToolbarState {
  const is = (name: string) => editor.isActive(name);
  const { selection } = editor.state;
  const node = (selection as { node?: { type: { name: string }; attrs: Record<string, unknown> } }).node;
  const pictureSelected = !!node && node.type.name === 'image' && editor.isFocused;
  const block = selection.$from.parent;
  return {
    bold: is('bold'),
    italic: is('italic'),
    underline: is('underline'),
    strike: is('strike'),
    subheading: is('subheading'),
    subheadingLevel: Number(editor.getAttributes('subheading').level ?? 2),
    blockquote: is('blockquote'),
    attributionBlock: is('attributionBlock'),
    verseBlock: is('verseBlock'),
    bulletList: is('bulletList'),
    orderedList: is('orderedList'),
    writtenNote: is('writtenNote'),
    conversation: is('conversation'),
    insetBlock: is('insetBlock'),
    link: is('link'),
    color: is('color') ? (editor.getAttributes('color').color ?? null) : null,
    textAlign: (block.type.name === 'paragraph' && (block.attrs.textAlign as string)) || 'left',
    dir: (block.attrs.dir as string | null) ?? null,
    pictureSelected,
    sizeVariant: pictureSelected ? String(node!.attrs.sizeVariant ?? 'xl') : 'xl',
  };
}

export const BLOCK_STYLES = [
  'Normal text', 'Subheading', 'Sub-subheading', 'Blockquote', 'Attribution', 'Verse', 'Written Note',
  'Conversation', 'Inset Block',
] as const;
export type BlockStyle = (typeof BLOCK_STYLES)[number];

export function blockLabel(state: ToolbarState): BlockStyle {
  if (state.subheading && state.subheadingLevel === 3) return 'Sub-subheading';
  if (state.subheading) return 'Subheading';
  if (state.blockquote) return 'Blockquote';
  if (state.attributionBlock) return 'Attribution';
  if (state.verseBlock) return 'Verse';
  if (state.writtenNote) return 'Written Note';
  if (state.conversation) return 'Conversation';
  if (state.insetBlock) return 'Inset Block';
  return 'Normal text';
}

const WRAPPERS: Partial<Record<BlockStyle, string>> = {
  Blockquote: 'blockquote',
  Verse: 'verseBlock',
  'Written Note': 'writtenNote',
  'Inset Block': 'insetBlock',
  Conversation: 'conversation',
};

// Applies a block style as the block style menu does.
export function applyBlockStyle(editor: Editor, style: BlockStyle): void {
  const wrapper = ['blockquote', 'verseBlock', 'writtenNote', 'insetBlock', 'conversation'].find((name) => editor.isActive(name));
  const blockType = ['subheading', 'attributionBlock'].find((name) => editor.isActive(name));
  const level = Number(editor.getAttributes('subheading').level ?? 2);
  if (style === 'Normal text') {
    const chain = editor.chain();
    if (wrapper) chain.lift(wrapper);
    chain.setNode('paragraph').run();
    return;
  }
  const targetWrapper = WRAPPERS[style];
  const active =
    (style === 'Subheading' && blockType === 'subheading' && level === 2) ||
    (style === 'Sub-subheading' && blockType === 'subheading' && level === 3) ||
    (style === 'Attribution' && blockType === 'attributionBlock') ||
    (!!targetWrapper && wrapper === targetWrapper);
  if (active) {
    if (targetWrapper) editor.chain().lift(targetWrapper).run();
    else editor.chain().setNode('paragraph').run();
    return;
  }
  const chain = editor.chain();
  if (wrapper) chain.lift(wrapper);
  if (blockType && targetWrapper) chain.setNode('paragraph');
  switch (style) {
    case 'Subheading':
      chain.setNode('subheading', { level: 2 });
      break;
    case 'Sub-subheading':
      chain.setNode('subheading', { level: 3 });
      break;
    case 'Attribution':
      chain.setNode('attributionBlock');
      break;
    case 'Conversation':
      chain.setNode('conversationMessage', { msgType: 'received', speakerName: '' }).wrapIn('conversation');
      break;
    default:
      chain.wrapIn(targetWrapper!);
  }
  chain.run();
}

// "https://" in front of an address typed without a scheme.
export function normaliseLinkAddress(address: string): string {
  const trimmed = address.trim();
  return /^https?:\/\//i.test(trimmed) ? trimmed : `https://${trimmed}`;
}

export const PRESET_COLOURS = ['#e03131', '#e8590c', '#f08c00', '#2f9e44', '#1971c2', '#6741d9', '#c2255c', '#000000'];

// Movable cells in display order, and the order in which they move into the overflow menu.
const CELLS = ['lists', 'link', 'comment', 'footnote', 'citation', 'sceneBreak', 'picture', 'find', 'invisibles', 'history'] as const;
type Cell = (typeof CELLS)[number];
const MOVE_ORDER: Cell[] = ['history', 'find', 'invisibles', 'citation', 'footnote', 'comment', 'link', 'picture', 'sceneBreak', 'lists'];

export interface FitInput {
  available: number;
  head: number;
  gap: number;
  overflowButton: number;
  widths: Partial<Record<Cell, number>>;
  present: Cell[];
}

// Which cells move into the overflow menu so that the row fits; `tight` when even that fails.
export function fitCells(input: FitInput): { moved: Cell[]; tight: boolean } {
  const moved: Cell[] = [];
  const fits = () => {
    const inRow = input.present.filter((cell) => !moved.includes(cell));
    const items = 1 + inRow.length + (moved.length ? 1 : 0);
    const width =
      input.head +
      inRow.reduce((sum, cell) => sum + (input.widths[cell] ?? 0), 0) +
      (moved.length ? input.overflowButton : 0) +
      input.gap * Math.max(0, items - 1);
    return width <= input.available;
  };
  for (const cell of MOVE_ORDER) {
    if (fits()) return { moved, tight: false };
    if (input.present.includes(cell)) moved.push(cell);
  }
  return { moved, tight: !fits() };
}

const keepSelection = (event: React.MouseEvent) => event.preventDefault();

function Button(props: {
  title: string;
  label: ReactNode;
  active?: boolean;
  disabled?: boolean;
  onPress: () => void;
  onContextMenu?: (event: React.MouseEvent) => void;
}) {
  return (
    <button
      type="button"
      className={`tb-btn${props.active ? ' active' : ''}`}
      title={props.title}
      aria-label={props.title}
      aria-pressed={props.active}
      disabled={props.disabled}
      onMouseDown={(event) => {
        event.preventDefault();
        if (!props.disabled) props.onPress();
      }}
      onContextMenu={props.onContextMenu}
    >
      {props.label}
    </button>
  );
}

type Popover = 'block' | 'colour' | 'align' | 'lists' | 'link' | 'overflow' | null;

export function EditorToolbar(props: EditorToolbarProps) {
  const { editor } = props;
  const off = props.disabled || !editor;
  const [state, setState] = useState<ToolbarState | null>(null);
  const [popover, setPopover] = useState<Popover>(null);
  const [moved, setMoved] = useState<Cell[]>([]);
  const [tight, setTight] = useState(false);
  const stickyColor = useStickyColor();

  useEffect(() => {
    if (!editor) {
      setState(null);
      return;
    }
    let pending: number | null = null;
    const read = () => {
      if (pending !== null) return;
      pending = requestAnimationFrame(() => {
        pending = null;
        if (!editor.isDestroyed) setState(readToolbarState(editor));
      });
    };
    read();
    editor.on('transaction', read);
    editor.on('focus', read);
    editor.on('blur', read);
    return () => {
      if (pending !== null) cancelAnimationFrame(pending);
      editor.off('transaction', read);
      editor.off('focus', read);
      editor.off('blur', read);
    };
  }, [editor]);

  // One editor popover at a time; a press outside every popover closes them.
  useEffect(() => {
    if (!popover) return;
    const onPress = (event: PointerEvent) => {
      const target = event.target as HTMLElement | null;
      if (!target?.closest('[data-editor-popover]')) setPopover(null);
    };
    document.addEventListener('pointerdown', onPress, true);
    return () => document.removeEventListener('pointerdown', onPress, true);
  }, [popover]);

  const focusLater = useCallback(() => {
    setTimeout(() => editor && !editor.isDestroyed && editor.commands.focus(), 10);
  }, [editor]);

  const dialog = (name: keyof ToolbarDialogs, eventName: DialogEvent) => () => {
    const hook = props.dialogs?.[name];
    if (hook) hook.onOpen();
    else if (editor) sendFromEditor(editor.view, eventName, {});
  };

  // --- Overflow measurement.
  const rowRef = useRef<HTMLDivElement>(null);
  const headRef = useRef<HTMLDivElement>(null);
  const rightRef = useRef<HTMLDivElement>(null);
  const overflowRef = useRef<HTMLButtonElement>(null);
  const widths = useRef<Partial<Record<Cell, number>>>({});
  const cellRefs = useRef<Partial<Record<Cell, HTMLDivElement | null>>>({});
  const reserve = useRef(0);
  const present: Cell[] = CELLS.filter(
    (cell) => cell !== 'citation' || props.citationsEnabled,
  );
  const showIndex = props.hasIndexPage;
  const label = state ? blockLabel(state) : 'Normal text';

  const recompute = useCallback(() => {
    const row = rowRef.current;
    if (!row) return;
    for (const cell of CELLS) {
      const element = cellRefs.current[cell];
      if (element && element.offsetWidth) widths.current[cell] = element.offsetWidth;
    }
    const styles = getComputedStyle(row);
    const gap = parseFloat(styles.columnGap) || 0;
    const inner = row.clientWidth - (parseFloat(styles.paddingLeft) || 0) - (parseFloat(styles.paddingRight) || 0);
    const right = rightRef.current?.offsetWidth ?? 0;
    const base = { head: headRef.current?.offsetWidth ?? 0, gap, overflowButton: overflowRef.current?.offsetWidth || 28, widths: widths.current, present };
    let result = fitCells({ ...base, available: inner - 2 * gap - right - reserve.current });
    setMoved(result.moved);
    setTight(result.tight);
    requestAnimationFrame(() => {
      const overflow = row.scrollWidth - row.clientWidth;
      if (overflow > 1 && reserve.current < 96) {
        reserve.current = Math.min(96, reserve.current + overflow);
        result = fitCells({ ...base, available: inner - 2 * gap - right - reserve.current });
        setMoved(result.moved);
        setTight(result.tight);
      }
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.citationsEnabled]);

  useLayoutEffect(() => {
    recompute();
  }, [recompute, label, props.citationsEnabled, showIndex]);
  useEffect(() => {
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => recompute());
    if (rowRef.current) observer.observe(rowRef.current);
    if (rightRef.current) observer.observe(rightRef.current);
    document.fonts?.ready.then(() => recompute()).catch(() => undefined);
    return () => observer.disconnect();
  }, [recompute]);

  const run = (action: (e: Editor) => void) => () => {
    if (editor && !off) action(editor);
  };

  const cells: Record<Cell, ReactNode> = {
    lists: (
      <div className="tb-menu" data-editor-popover>
        <Button
          title={`List (${state?.orderedList ? 'Numbered' : 'Bullet'})`}
          label={'\u2022\u2261'}
          active={!!state && (state.bulletList || state.orderedList)}
          disabled={off}
          onPress={() => setPopover(popover === 'lists' ? null : 'lists')}
        />
        {popover === 'lists' && (
          <div className="tb-popover" role="menu">
            <ListButtons editor={editor} state={state} off={off} close={() => setPopover(null)} />
          </div>
        )}
      </div>
    ),
    link: (
      <div className="tb-menu" data-editor-popover>
        <Button
          title="Insert Link"
          label={'\u{1F517}\uFE0E'}
          active={state?.link}
          disabled={off}
          onPress={() => setPopover(popover === 'link' ? null : 'link')}
        />
        {popover === 'link' && editor && <LinkPopover editor={editor} close={() => setPopover(null)} />}
      </div>
    ),
    comment: <Button title="Add Comment" label={'\u{1F4AC}\uFE0E'} active={props.dialogs?.comment?.open} disabled={off} onPress={dialog('comment', 'insert-comment-shortcut')} />,
    footnote: (
      <span className="tb-group">
        <Button title="Insert Footnote / Endnote" label={'\u2020'} active={props.dialogs?.footnote?.open} disabled={off} onPress={dialog('footnote', 'insert-footnote-shortcut')} />
        {showIndex && (
          <Button title="Add to Index (Alt+Shift+X)" label="Ix" active={props.dialogs?.index?.open} disabled={off} onPress={dialog('index', 'insert-index-shortcut')} />
        )}
      </span>
    ),
    citation: <Button title="Insert Citation" label={'[\u2009]'} active={props.dialogs?.citation?.open} disabled={off} onPress={dialog('citation', 'insert-citation-shortcut')} />,
    sceneBreak: <Button title="Scene Break" label={'\u2042'} disabled={off} onPress={run((e) => e.chain().focus().setHorizontalRule().run())} />,
    picture: <Button title="Insert Image" label={'\u{1F5BC}\uFE0E'} disabled={off} onPress={props.onInsertImage} />,
    find: (
      <Button
        title={`Find in this document (${keyLabel('find')})`}
        label={'\u{1F50D}\uFE0E'}
        active={props.dialogs?.find?.open}
        disabled={off}
        onPress={() => props.dialogs?.find?.onOpen()}
      />
    ),
    invisibles: (
      <Button
        title={`Show formatting marks \u2014 spaces, paragraph ends (${keyLabel('showInvisibles')})`}
        label={'\u00b6'}
        active={props.showInvisibles}
        disabled={off}
        onPress={props.onToggleInvisibles}
      />
    ),
    history: (
      <span className="tb-group">
        <Button title={`Undo (${keyLabel('undo')})`} label={'\u21b6'} disabled={off} onPress={run((e) => e.commands.undo())} />
        <Button title={`Redo (${keyLabel('redo')})`} label={'\u21b7'} disabled={off} onPress={run((e) => e.commands.redo())} />
      </span>
    ),
  };

  return (
    <div ref={rowRef} className={`editor-toolbar${tight ? ' tight' : ''}${props.home ? ' home' : ''}`} role="toolbar">
      <div ref={headRef} className="tb-head">
        <div className="tb-menu" data-editor-popover>
          <button
            type="button"
            className="tb-block-style"
            disabled={off}
            onMouseDown={(event) => {
              event.preventDefault();
              if (!off) setPopover(popover === 'block' ? null : 'block');
            }}
          >
            {label}
          </button>
          {popover === 'block' && (
            <div className="tb-popover" role="menu">
              {BLOCK_STYLES.map((style) => (
                <button
                  key={style}
                  type="button"
                  role="menuitemradio"
                  aria-checked={style === label}
                  onMouseDown={keepSelection}
                  onClick={() => {
                    setPopover(null);
                    if (editor) applyBlockStyle(editor, style);
                    focusLater();
                  }}
                >
                  {style === label ? '\u2713 ' : ''}
                  {style}
                </button>
              ))}
            </div>
          )}
        </div>
        <Button title="Bold" label={<b>B</b>} active={state?.bold} disabled={off} onPress={run((e) => e.chain().focus().toggleBold().run())} />
        <Button title="Italic" label={<i>I</i>} active={state?.italic} disabled={off} onPress={run((e) => e.chain().focus().toggleItalic().run())} />
        <Button title="Underline" label={<u>U</u>} active={state?.underline} disabled={off} onPress={run((e) => e.chain().focus().toggleUnderline().run())} />
        <Button title="Strikethrough" label={<s>S</s>} active={state?.strike} disabled={off} onPress={run((e) => e.chain().focus().toggleStrike().run())} />
        <div className="tb-menu" data-editor-popover>
          <Button
            title={stickyColor ? `Text Color (revision color on: ${stickyColor})` : 'Text Color (right-click applies the last colour)'}
            label={<span style={{ color: state?.color ?? undefined }}>A</span>}
            active={!!stickyColor}
            disabled={off}
            onPress={() => setPopover(popover === 'colour' ? null : 'colour')}
            onContextMenu={(event) => {
              event.preventDefault();
              if (!editor || off || editor.state.selection.empty) return;
              editor.chain().setMark('color', { color: stickyColor ?? lastColour.value }).run();
              setPopover(null);
            }}
          />
          {popover === 'colour' && editor && <ColourPopover editor={editor} current={state?.color ?? null} close={() => setPopover(null)} />}
        </div>
        <div className="tb-menu" data-editor-popover>
          <Button
            title={`Align (${{ left: 'Left', center: 'Center', right: 'Right' }[state?.textAlign ?? 'left'] ?? 'Left'})`}
            label={'\u2261'}
            disabled={off}
            onPress={() => setPopover(popover === 'align' ? null : 'align')}
          />
          {popover === 'align' && editor && (
            <div className="tb-popover" role="menu">
              {(
                [
                  ['Align Left', () => editor.commands.setTextAlign('left')],
                  ['Align Center', () => editor.commands.setTextAlign('center')],
                  ['Align Right', () => editor.commands.setTextAlign('right')],
                  ['Left to Right', () => editor.commands.setBlockDirection(state?.dir === 'ltr' ? null : 'ltr')],
                  ['Right to Left', () => editor.commands.setBlockDirection(state?.dir === 'rtl' ? null : 'rtl')],
                ] as const
              ).map(([text, act]) => (
                <button
                  key={text}
                  type="button"
                  role="menuitem"
                  onMouseDown={keepSelection}
                  onClick={() => {
                    act();
                    setPopover(null);
                  }}
                >
                  {text}
                </button>
              ))}
            </div>
          )}
        </div>
      </div>
      {CELLS.filter((cell) => present.includes(cell) && !moved.includes(cell)).map((cell) => (
        <div key={cell} className="tb-cell" ref={(element) => void (cellRefs.current[cell] = element)}>
          {cells[cell]}
        </div>
      ))}
      {moved.length > 0 && (
        <div className="tb-menu" data-editor-popover>
          <button
            ref={overflowRef}
            type="button"
            className="tb-btn"
            title="More formatting options"
            aria-label="More formatting options"
            disabled={off}
            onMouseDown={(event) => {
              event.preventDefault();
              if (!off) setPopover(popover === 'overflow' ? null : 'overflow');
            }}
          >
            {'\u22ef'}
          </button>
          {popover === 'overflow' && (
            <div className="tb-popover tb-overflow" role="menu">
              {CELLS.filter((cell) => moved.includes(cell)).map((cell) => (
                <div key={cell} className="tb-overflow-cell">
                  {cell === 'lists' ? <ListButtons editor={editor} state={state} off={off} close={() => setPopover(null)} /> : cells[cell]}
                </div>
              ))}
            </div>
          )}
        </div>
      )}
      <div ref={rightRef} className="tb-right">
        {state?.pictureSelected &&
          (['s', 'm', 'l', 'xl', 'fpb'] as const).map((size) => (
            <Button
              key={size}
              title={size === 'fpb' ? 'Full Page Bleed: image fills entire page, content resumes after' : `Image size ${size.toUpperCase()}`}
              label={size.toUpperCase()}
              active={state.sizeVariant === size}
              disabled={off}
              onPress={run((e) => e.commands.updateAttributes('image', { sizeVariant: size }))}
            />
          ))}
      </div>
    </div>
  );
}

function ListButtons(props: { editor: Editor | null; state: ToolbarState | null; off: boolean; close: () => void }) {
  const { editor, state, off, close } = props;
  return (
    <>
      <Button
        title="Bullet List"
        label="Bullet List"
        active={state?.bulletList}
        disabled={off}
        onPress={() => {
          editor?.chain().focus().toggleBulletList().run();
          close();
        }}
      />
      <Button
        title="Numbered List"
        label="Numbered List"
        active={state?.orderedList}
        disabled={off}
        onPress={() => {
          editor?.chain().focus().toggleOrderedList().run();
          close();
        }}
      />
    </>
  );
}

function useStickyColor(): string | null {
  const [color, setColor] = useState(editorStore.getState().stickyColor);
  useEffect(() => editorStore.subscribe((state) => setColor(state.stickyColor)), []);
  return color;
}

// The last colour chosen, for right-click and the sticky row (initially the first preset).
const lastColour = { value: '#e03131' };

function ColourPopover(props: { editor: Editor; current: string | null; close: () => void }) {
  const { editor, close } = props;
  const range = useRef({ from: editor.state.selection.from, to: editor.state.selection.to });
  const sticky = useStickyColor();
  const [custom, setCustom] = useState(false);

  const choose = (color: string) => {
    const { from, to } = range.current;
    editor.chain().setTextSelection({ from, to }).setMark('color', { color }).run();
    lastColour.value = color;
    if (sticky) editor.commands.setStickyColor(color);
    close();
  };

  return (
    <div className="tb-popover tb-colours" aria-label="Text color" data-editor-popover>
      <button
        type="button"
        onMouseDown={keepSelection}
        onClick={() => {
          const { from, to } = range.current;
          editor.chain().setTextSelection({ from, to }).unsetMark('color').run();
          if (sticky) editor.commands.clearStickyColor();
          close();
        }}
      >
        Normal (no color)
      </button>
      <div className="tb-swatches">
        {PRESET_COLOURS.map((color) => (
          <button key={color} type="button" title={color} aria-label={color} style={{ background: color }} onMouseDown={keepSelection} onClick={() => choose(color)} />
        ))}
      </div>
      <button type="button" onMouseDown={keepSelection} onClick={() => setCustom(true)}>
        Custom color…
      </button>
      {custom && <input type="color" defaultValue={props.current ?? lastColour.value} onChange={(event) => choose(event.target.value)} />}
      <button
        type="button"
        onMouseDown={keepSelection}
        onClick={() => {
          if (sticky) editor.commands.clearStickyColor();
          else editor.commands.setStickyColor(props.current ?? lastColour.value);
          close();
        }}
      >
        {sticky ? 'Revision color on. Click to stop' : 'Keep this color as I keep typing'}
      </button>
    </div>
  );
}

// The link forms' Remove button (the toolbar's and the floating window's): the link goes from the
// range the form was opened on.
export function RemoveLinkButton(props: { editor: Editor; range: { readonly current: { from: number; to: number } }; close: () => void }) {
  const { editor, range, close } = props;
  return (
    <button
      type="button"
      onClick={() => {
        const { from, to } = range.current;
        editor.chain().setTextSelection({ from, to }).unsetMark('link').run();
        close();
      }}
    >
      Remove
    </button>
  );
}

function LinkPopover(props: { editor: Editor; close: () => void }) {
  const { editor, close } = props;
  const existing = editor.isActive('link') ? editor.getAttributes('link') : null;
  const range = useRef(
    existing
      ? (() => {
          editor.commands.extendMarkRange('link');
          return { from: editor.state.selection.from, to: editor.state.selection.to };
        })()
      : { from: editor.state.selection.from, to: editor.state.selection.to },
  );
  const [internal, setInternal] = useState(existing?.linkType === 'internal');
  const [address, setAddress] = useState<string>(existing?.href ?? '');
  const [docId, setDocId] = useState<string | null>(existing?.docId ?? null);
  const [query, setQuery] = useState('');
  const documents = appState((state) => state.documents);
  const addressRef = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (!internal) addressRef.current?.focus();
  }, [internal]);

  const matches = documents
    .filter((doc) => doc.name && doc.doc_type !== 'system_folder' && doc.name.toLowerCase().includes(query.toLowerCase()))
    .slice(0, 6);
  const ready = internal ? !!docId : !!address.trim();

  const apply = () => {
    if (!ready) return;
    const { from, to } = range.current;
    const attrs = internal
      ? { href: null, linkType: 'internal', docId }
      : { href: normaliseLinkAddress(address), linkType: 'external', docId: null };
    editor.chain().setTextSelection({ from, to }).setMark('link', attrs).run();
    close();
  };

  return (
    <div className="tb-popover tb-link" data-editor-popover>
      <div className="tb-link-title">{existing ? 'Edit Link' : 'Insert Link'}</div>
      <div className="tb-link-kind">
        <button type="button" className={internal ? '' : 'active'} onClick={() => setInternal(false)}>
          External URL
        </button>
        <button type="button" className={internal ? 'active' : ''} onClick={() => setInternal(true)}>
          Doc Link
        </button>
      </div>
      {internal ? (
        <div>
          <input placeholder="Search documents…" value={query} onChange={(event) => setQuery(event.target.value)} />
          <ul className="tb-link-docs">
            {matches.map((doc) => (
              <li key={doc.id}>
                <button type="button" className={doc.id === docId ? 'active' : ''} onClick={() => setDocId(doc.id)}>
                  <span className="tb-doc-type">{doc.doc_type}</span> {doc.name}
                </button>
              </li>
            ))}
          </ul>
        </div>
      ) : (
        <input
          ref={addressRef}
          placeholder="https://example.com"
          value={address}
          onChange={(event) => setAddress(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              apply();
            } else if (event.key === 'Escape') {
              event.preventDefault();
              close();
            }
          }}
        />
      )}
      <div className="tb-link-actions">
        <button type="button" onClick={close}>
          Cancel
        </button>
        {existing && <RemoveLinkButton editor={editor} range={range} close={close} />}
        <button type="button" disabled={!ready} onClick={apply}>
          {existing ? 'Update' : 'Insert'}
        </button>
      </div>
    </div>
  );
}
