// The toolbar's buttons and its popovers: the list buttons, the text colour with its sticky
// colour, and the link's address with its removal.
import type { Editor } from '@tiptap/core';
import { useEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import { appState } from '../../app/appState';
import { editorStore } from '../editorStore';
import { PRESET_COLOURS, type ToolbarState, normaliseLinkAddress } from './toolbarState';
import { ToolbarMenu } from './ToolbarMenu';

export const keepSelection = (event: React.MouseEvent) => event.preventDefault();

// A press of the mouse acts on mouse down, so that the text keeps its selection and the focus; a
// button the keyboard has reached acts on Enter or Space, whose click comes with no mouse press
// (detail 0). Both do the same.
export function pressHandlers(act: () => void) {
  return {
    onMouseDown: (event: React.MouseEvent) => {
      event.preventDefault();
      act();
    },
    onClick: (event: React.MouseEvent) => {
      if (event.detail === 0) act();
    },
  };
}

export function Button(props: {
  title: string;
  label: ReactNode;
  active?: boolean;
  disabled?: boolean;
  onPress: () => void;
  onContextMenu?: (event: React.MouseEvent) => void;
  // The dialog the button opens, so that a press on it is not taken as a press outside that dialog.
  dialog?: string;
  role?: 'menuitem';
}) {
  return (
    <button
      type="button"
      role={props.role}
      data-dialog={props.dialog}
      className={`tb-btn${props.active ? ' active' : ''}`}
      title={props.title}
      aria-label={props.title}
      aria-pressed={props.active}
      disabled={props.disabled}
      {...pressHandlers(() => {
        if (!props.disabled) props.onPress();
      })}
      onContextMenu={props.onContextMenu}
    >
      {props.label}
    </button>
  );
}

export function ListButtons(props: { editor: Editor | null; state: ToolbarState | null; off: boolean; close: () => void }) {
  const { editor, state, off, close } = props;
  return (
    <>
      <Button
        title="Bullet List"
        label="Bullet List"
        role="menuitem"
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
        role="menuitem"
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

export function useStickyColor(): string | null {
  const [color, setColor] = useState(editorStore.getState().stickyColor);
  useEffect(() => editorStore.subscribe((state) => setColor(state.stickyColor)), []);
  return color;
}

// The last colour chosen, for right-click and the sticky row (initially the first preset).
export const lastColour = { value: '#e03131' };

export function ColourPopover(props: { anchor: RefObject<HTMLElement | null>; editor: Editor; current: string | null; close: () => void; onFocusBack: () => void }) {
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
    <ToolbarMenu anchor={props.anchor} className="tb-popover tb-colours" label="Text color" onClose={close} onFocusBack={props.onFocusBack}>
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
    </ToolbarMenu>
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

export function LinkPopover(props: { anchor: RefObject<HTMLElement | null>; editor: Editor; close: () => void; onFocusBack: () => void }) {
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
    <ToolbarMenu anchor={props.anchor} className="tb-popover tb-link" label={existing ? 'Edit Link' : 'Insert Link'} onClose={close} onFocusBack={props.onFocusBack}>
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
    </ToolbarMenu>
  );
}
