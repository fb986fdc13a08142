// The toolbar above the editor: block styles, marks, colour, alignment and direction, lists, links,
// the comment, footnote, index and citation dialogs, scene breaks, pictures, find, formatting marks
// and history; buttons that do not fit move into an overflow menu.
import type { Editor } from '@tiptap/core';
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { keyLabel } from '../app/actions';
import { sendFromEditor, type DialogEvent } from './schema/inlineAtoms';
import { BLOCK_STYLES, CELLS, type Cell, type ToolbarState, applyBlockStyle, blockLabel, fitCells, readToolbarState } from './toolbar/toolbarState';
import { Button, ColourPopover, LinkPopover, ListButtons, keepSelection, lastColour, pressHandlers, useStickyColor } from './toolbar/ToolbarPopovers';
import { ToolbarMenu } from './toolbar/ToolbarMenu';
import { takeKeyboard } from './takeKeyboard';

// One dialog the toolbar opens: whether it is open, and how to open it.
export interface DialogHook {
  open: boolean;
  // Told the toolbar's editor.
  onOpen: (editor: Editor | null) => void;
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

type Popover = 'block' | 'colour' | 'align' | 'lists' | 'link' | 'overflow' | null;

export function EditorToolbar(props: EditorToolbarProps) {
  const { editor } = props;
  const off = props.disabled || !editor;
  const [state, setState] = useState<ToolbarState | null>(null);
  const [popover, setPopover] = useState<Popover>(null);
  const [moved, setMoved] = useState<Cell[]>([]);
  const [tight, setTight] = useState(false);
  const stickyColor = useStickyColor();
  // The triggers the menus open from.
  const blockMenu = useRef<HTMLDivElement>(null);
  const colourMenu = useRef<HTMLDivElement>(null);
  const alignMenu = useRef<HTMLDivElement>(null);
  const listsMenu = useRef<HTMLDivElement>(null);
  const linkMenu = useRef<HTMLDivElement>(null);
  const overflowMenu = useRef<HTMLDivElement>(null);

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
    setTimeout(() => editor && takeKeyboard(editor), 10);
  }, [editor]);
  const closePopover = useCallback(() => setPopover(null), []);
  // Where the keys go once a menu or popover has closed: the text it acted on.
  const backToText = useCallback(() => {
    if (editor) takeKeyboard(editor);
  }, [editor]);

  const dialog = (name: keyof ToolbarDialogs, eventName: DialogEvent) => () => {
    const hook = props.dialogs?.[name];
    if (hook) hook.onOpen(editor);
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
      <div ref={listsMenu} className="tb-menu" data-editor-popover>
        <Button
          title={`List (${state?.orderedList ? 'Numbered' : 'Bullet'})`}
          label={'\u2022\u2261'}
          active={!!state && (state.bulletList || state.orderedList)}
          disabled={off}
          onPress={() => setPopover(popover === 'lists' ? null : 'lists')}
        />
        {popover === 'lists' && (
          <ToolbarMenu anchor={listsMenu} className="tb-popover" role="menu" label="Lists" onClose={closePopover} onFocusBack={backToText}>
            <ListButtons editor={editor} state={state} off={off} close={() => setPopover(null)} />
          </ToolbarMenu>
        )}
      </div>
    ),
    link: (
      <div ref={linkMenu} className="tb-menu" data-editor-popover>
        <Button
          title="Insert Link"
          label={'\u{1F517}\uFE0E'}
          active={state?.link}
          disabled={off}
          onPress={() => setPopover(popover === 'link' ? null : 'link')}
        />
        {popover === 'link' && editor && <LinkPopover anchor={linkMenu} editor={editor} close={closePopover} onFocusBack={backToText} />}
      </div>
    ),
    comment: <Button dialog="comment" title="Add Comment" label={'\u{1F4AC}\uFE0E'} active={props.dialogs?.comment?.open} disabled={off} onPress={dialog('comment', 'insert-comment-shortcut')} />,
    footnote: (
      <span className="tb-group">
        <Button dialog="footnote" title="Insert Footnote / Endnote" label={'\u2020'} active={props.dialogs?.footnote?.open} disabled={off} onPress={dialog('footnote', 'insert-footnote-shortcut')} />
        {showIndex && (
          <Button dialog="index" title="Add to Index (Alt+Shift+X)" label="Ix" active={props.dialogs?.index?.open} disabled={off} onPress={dialog('index', 'insert-index-shortcut')} />
        )}
      </span>
    ),
    citation: <Button dialog="citation" title="Insert Citation" label={'[\u2009]'} active={props.dialogs?.citation?.open} disabled={off} onPress={dialog('citation', 'insert-citation-shortcut')} />,
    sceneBreak: <Button title="Scene Break" label={'\u2042'} disabled={off} onPress={run((e) => e.chain().focus().setHorizontalRule().run())} />,
    picture: <Button title="Insert Image" label={'\u{1F5BC}\uFE0E'} disabled={off} onPress={props.onInsertImage} />,
    find: (
      <Button
        title={`Find in this document (${keyLabel('find')})`}
        label={'\u{1F50D}\uFE0E'}
        active={props.dialogs?.find?.open}
        disabled={off}
        onPress={() => props.dialogs?.find?.onOpen(editor)}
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
    <div ref={rowRef} className={`editor-toolbar${tight ? ' tight' : ''}${props.home ? ' home' : ''}`} role="toolbar" data-tour="editor-toolbar">
      <div ref={headRef} className="tb-head">
        <div ref={blockMenu} className="tb-menu" data-editor-popover>
          <button
            type="button"
            className="tb-block-style"
            disabled={off}
            aria-haspopup="menu"
            aria-expanded={popover === 'block'}
            {...pressHandlers(() => {
              if (!off) setPopover(popover === 'block' ? null : 'block');
            })}
          >
            {label}
          </button>
          {popover === 'block' && (
            <ToolbarMenu anchor={blockMenu} className="tb-popover" role="menu" label="Block style" onClose={closePopover} onFocusBack={backToText}>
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
            </ToolbarMenu>
          )}
        </div>
        <Button title="Bold" label={<b>B</b>} active={state?.bold} disabled={off} onPress={run((e) => e.chain().focus().toggleBold().run())} />
        <Button title="Italic" label={<i>I</i>} active={state?.italic} disabled={off} onPress={run((e) => e.chain().focus().toggleItalic().run())} />
        <Button title="Underline" label={<u>U</u>} active={state?.underline} disabled={off} onPress={run((e) => e.chain().focus().toggleUnderline().run())} />
        <Button title="Strikethrough" label={<s>S</s>} active={state?.strike} disabled={off} onPress={run((e) => e.chain().focus().toggleStrike().run())} />
        <div ref={colourMenu} className="tb-menu" data-editor-popover>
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
          {popover === 'colour' && editor && <ColourPopover anchor={colourMenu} editor={editor} current={state?.color ?? null} close={closePopover} onFocusBack={backToText} />}
        </div>
        <div ref={alignMenu} className="tb-menu" data-editor-popover>
          <Button
            title={`Align (${{ left: 'Left', center: 'Center', right: 'Right' }[state?.textAlign ?? 'left'] ?? 'Left'})`}
            label={'\u2261'}
            disabled={off}
            onPress={() => setPopover(popover === 'align' ? null : 'align')}
          />
          {popover === 'align' && editor && (
            <ToolbarMenu anchor={alignMenu} className="tb-popover" role="menu" label="Alignment" onClose={closePopover} onFocusBack={backToText}>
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
                    closePopover();
                  }}
                >
                  {text}
                </button>
              ))}
            </ToolbarMenu>
          )}
        </div>
      </div>
      {CELLS.filter((cell) => present.includes(cell) && !moved.includes(cell)).map((cell) => (
        <div key={cell} className="tb-cell" ref={(element) => void (cellRefs.current[cell] = element)}>
          {cells[cell]}
        </div>
      ))}
      {moved.length > 0 && (
        <div ref={overflowMenu} className="tb-menu" data-editor-popover>
          <button
            ref={overflowRef}
            type="button"
            className="tb-btn"
            title="More formatting options"
            aria-label="More formatting options"
            disabled={off}
            {...pressHandlers(() => {
              if (!off) setPopover(popover === 'overflow' ? null : 'overflow');
            })}
          >
            {'\u22ef'}
          </button>
          {popover === 'overflow' && (
            <ToolbarMenu anchor={overflowMenu} className="tb-popover tb-overflow" label="More formatting options" onClose={closePopover} onFocusBack={backToText}>
              {CELLS.filter((cell) => moved.includes(cell)).map((cell) => (
                <div key={cell} className="tb-overflow-cell">
                  {cell === 'lists' ? <ListButtons editor={editor} state={state} off={off} close={() => setPopover(null)} /> : cells[cell]}
                </div>
              ))}
            </ToolbarMenu>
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

