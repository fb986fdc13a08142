// The document page above the editor: the type badge, the picture column, the title that renames
// on a click, the panels of special page types and the recovery note; with no document, the empty state.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { editorCommands } from './commands';
import { appState, showToast, type Document } from '../app/appState';
import { titleScale, typeBadge } from './floating/floatingDoc';
import {
  bestPictureSize,
  citationsOffNote,
  countCitations,
  readPageLayout,
  titlePageLines,
  tooSmallToPrint,
  withPageLayout,
  type PageLayout,
} from './pageLogic';
import { displayAddress } from './pictureAddress';
import { TitlePictureColumn } from './TitlePictureColumn';
import './startScreen.css';
import { styleState, openStyler } from '../style/styleStore';
import { PAGE_SIZES } from '../style/trims';
import { emit } from '../app/events';

function patchDoc(id: string, patch: Partial<Document>): void {
  appState.setState((s) => ({ documents: s.documents.map((d) => (d.id === id ? { ...d, ...patch } : d)) }));
}

// Whether the window's selection lies in the title and holds the whole name.
function nameSelected(title: HTMLElement): boolean {
  const selection = window.getSelection();
  const name = title.firstChild?.textContent;
  if (!selection || selection.isCollapsed || !name) return false;
  return title.contains(selection.anchorNode) && title.contains(selection.focusNode) && String(selection).includes(name);
}

function PageTitle({ doc }: { doc: Document }) {
  const [editing, setEditing] = useState(false);
  const fieldRef = useRef<HTMLInputElement>(null);
  const titleRef = useRef<HTMLHeadingElement>(null);
  const cancelled = useRef(false);
  // What the author typed on the focused title, the field's first value: after the name, or in
  // its place when the name was selected. The caret goes to its end before any later key arrives;
  // a rename opened without typing starts with the whole name selected.
  const typed = useRef('');
  useLayoutEffect(() => {
    const field = fieldRef.current;
    if (!editing || !field) return;
    field.focus();
    if (typed.current) field.setSelectionRange(field.value.length, field.value.length);
    else field.select();
    typed.current = '';
  }, [editing]);
  // Select All (the window's own command, which selects the page from wherever it starts) takes
  // the title's text alone while the title has the focus.
  useEffect(() => {
    const title = titleRef.current;
    if (!title) return;
    const onSelectStart = (event: Event) => {
      if (document.activeElement !== title || title.contains(event.target as Node)) return;
      event.preventDefault();
      const name = title.firstChild;
      if (name) window.getSelection()?.setBaseAndExtent(name, 0, name, name.textContent?.length ?? 0);
    };
    document.addEventListener('selectstart', onSelectStart, true);
    return () => document.removeEventListener('selectstart', onSelectStart, true);
  }, [editing]);

  const rename = (value: string) => {
    const name = value.trim();
    if (!name || name === doc.name) return;
    patchDoc(doc.id, { name });
    editorCommands.updateDocumentName(doc.id, name).catch((error) => console.error('Rename failed:', error));
  };

  if (editing) {
    return (
      <input
        ref={fieldRef}
        autoFocus
        className="page-title-field"
        aria-label="Document title"
        defaultValue={typed.current || doc.name}
        style={{ fontSize: `calc(var(--editor-size, 1.1rem) * ${titleScale(doc.name)})` }}
        onKeyDown={(event) => {
          if (event.key === 'Enter') event.currentTarget.blur();
          if (event.key === 'Escape') {
            cancelled.current = true;
            setEditing(false);
          }
        }}
        onBlur={(event) => {
          if (!cancelled.current) rename(event.currentTarget.value);
          cancelled.current = false;
          setEditing(false);
        }}
      />
    );
  }
  return (
    <h1
      ref={titleRef}
      className="page-title"
      title="Click to rename"
      tabIndex={0}
      style={{ fontSize: `calc(var(--editor-size, 1.1rem) * ${titleScale(doc.name)})` }}
      onClick={() => setEditing(true)}
      onKeyDown={(event) => {
        const letter = event.key.length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey;
        if (event.key === 'Enter' || letter) {
          event.preventDefault();
          if (letter && !typed.current) typed.current = nameSelected(event.currentTarget) ? '' : doc.name;
          typed.current += letter ? event.key : '';
          setEditing(true);
        }
      }}
    >
      {doc.name}
      <span className="page-title-hint" aria-hidden="true">
        ✎
      </span>
    </h1>
  );
}

// The natural size of the document's picture once it has loaded, or null.
function usePictureSize(name: unknown): { width: number; height: number } | null {
  const [size, setSize] = useState<{ width: number; height: number } | null>(null);
  useEffect(() => {
    setSize(null);
    if (typeof name !== 'string' || !name) return;
    const picture = new Image();
    picture.onload = () => setSize({ width: picture.naturalWidth, height: picture.naturalHeight });
    picture.src = displayAddress(name);
    return () => {
      picture.onload = null;
    };
  }, [name]);
  return size;
}

function FullPagePanel({ doc }: { doc: Document }) {
  const content = typeof doc.content === 'string' ? doc.content : undefined;
  const layout = readPageLayout(content);
  const specs = styleState((st) => st.config?.print_specs);
  const trim = PAGE_SIZES[specs?.page_size ?? 'us6x9'] ?? PAGE_SIZES.us6x9;
  const best = bestPictureSize(layout.span, trim, specs?.bleed_size_in ?? 0.125);
  const picture = usePictureSize(doc.title_image_path);
  const bleedOff = specs?.has_bleed === false && (layout.span === 'spread' || layout.bleed);

  const change = (patch: Partial<PageLayout>) => {
    const json = withPageLayout(content, patch);
    patchDoc(doc.id, { content: json });
    editorCommands.updateDocumentContent(doc.id, json, 0).catch((error) => {
      console.error('Saving the page layout failed:', error);
      showToast('Could not save the page layout');
    });
  };

  return (
    <div className="page-notice page-layout">
      <label>
        Page span
        <select value={layout.span} onChange={(e) => change({ span: e.target.value as PageLayout['span'] })}>
          <option value="single">One page</option>
          <option value="spread">Two-page spread</option>
        </select>
      </label>
      {layout.span === 'single' && (
        <>
          <label>
            Starts on
            <select value={layout.beginOn} onChange={(e) => change({ beginOn: e.target.value as PageLayout['beginOn'] })}>
              <option value="right">Right page</option>
              <option value="left">Left page</option>
              <option value="next">Next page</option>
            </select>
          </label>
          <label>
            Fill
            <select value={layout.bleed ? 'bleed' : 'margins'} onChange={(e) => change({ bleed: e.target.value === 'bleed' })}>
              <option value="bleed">Edge to edge</option>
              <option value="margins">Inside the margins</option>
            </select>
          </label>
        </>
      )}
      {bleedOff && (
        <p className="page-notice page-warning" role="status">
          Bleed is off for this book, so in print this picture is fitted inside the margins{layout.span === 'spread' ? ' on one page' : ''}.{' '}
          <button type="button" className="page-notice-link" onClick={() => openStyler('print-layout')}>
            Turn Bleed on in Styles ▸ Print &amp; layout
          </button>{' '}
          to run it to the edge.
        </p>
      )}
      {picture && tooSmallToPrint(picture, best) && (
        <p className="page-notice page-warning">
          This picture is {picture.width} × {picture.height} pixels; a sharp print needs about {best.width} × {best.height}.
        </p>
      )}
      <p>
        {layout.span === 'spread'
          ? 'The picture runs across two facing pages.'
          : layout.bleed
            ? 'The picture fills one whole page, running to the trimmed edge.'
            : 'The picture is fitted inside the page margins.'}
      </p>
      <p>
        Best size: {best.width}× {best.height} pixels.
      </p>
    </div>
  );
}

function TypePanel({ doc }: { doc: Document }) {
  switch (doc.doc_type) {
    case 'title_page': {
      const lines = titlePageLines(typeof doc.content === 'string' ? doc.content : undefined);
      return (
        <>
          <p className="page-notice">
            A full-page picture is recommended here: when this page has one, it replaces the title page in exported
            books. Without one, the page shows the book's title and author in a fixed layout, from the{' '}
            <button type="button" className="page-notice-link" onClick={() => emit('open-export', { tab: 'Metadata' })}>
              Metadata tab of Export
            </button>
            .
          </p>
          {lines.length > 0 && (
            <div className="page-notice">
              Your title page text, kept from the import. It isn't printed: copy the title, subtitle and author into the
              Metadata tab above.
              <p className="page-kept-lines">{lines.join('\n')}</p>
            </div>
          )}
        </>
      );
    }
    case 'part':
      return (
        <p className="page-notice">
          The part's title prints on a divider page styled like a chapter title. A picture replaces that page with a
          full-page bleed, and the title then serves only the table of contents.
        </p>
      );
    case 'full_page_image':
      return <FullPagePanel doc={doc} />;
    case 'toc':
      return <p className="page-notice">The table of contents is generated when the book is exported.</p>;
    case 'index':
      return <p className="page-notice">The index is generated when the book is exported, from the index marks in the text.</p>;
    case 'references':
      return <ReferencesNotice />;
    default:
      return null;
  }
}

// The references page is made at export from the sources cited, or left out while citations are off.
function ReferencesNotice() {
  const citationsOn = styleState((st) => st.config?.citations?.enabled ?? false);
  if (!citationsOn) {
    return <p className="page-notice">Citations are turned off, so this page is left out of the exported book.</p>;
  }
  return (
    <p className="page-notice">
      The references page is generated when the book is exported, from the sources cited. Your sources are kept in{' '}
      <button type="button" className="page-notice-link" onClick={() => appState.setState({ activeViewMode: 'sources' })}>
        Sources
      </button>
      .
    </p>
  );
}

// The citations of a chapter that will not be printed while citations are off.
function CitationsNote({ doc }: { doc: Document }) {
  const citationsOn = styleState((st) => st.config?.citations?.enabled ?? false);
  const content = typeof doc.content === 'string' ? doc.content : undefined;
  const count = useMemo(() => (citationsOn ? 0 : countCitations(content)), [citationsOn, content]);
  if (count === 0) return null;
  return (
    <div className="page-notice page-warning" role="status">
      {citationsOffNote(count)}{' '}
      <button type="button" onClick={() => openStyler('citations')}>
        Turn citations on
      </button>
    </div>
  );
}

function RecoveryNote({ doc }: { doc: Document }) {
  const note = typeof doc.recovery_note === 'string' ? doc.recovery_note : '';
  if (!note) return null;
  return (
    <div className="page-notice page-warning" role="status">
      {note}{' '}
      <button
        type="button"
        onClick={() => {
          patchDoc(doc.id, { recovery_note: null });
          editorCommands.clearRecoveryNote(doc.id).catch((error) => console.error('Failed to clear recovery note:', error));
        }}
      >
        Got it
      </button>
    </div>
  );
}

// What the page shows above the editor for the document with this id.
export function DocumentPage({ docId }: { docId: string | null }) {
  const doc = appState((s) => (docId ? s.documents.find((d) => d.id === docId) ?? null : null));
  if (!doc) return docId ? null : <p className="page-empty">Select a document from the Binder</p>;
  const badge = doc.doc_type === 'folder' ? null : typeBadge(String(doc.doc_type ?? 'chapter'));
  return (
    <div className="page-header">
      {badge && <div className="page-badge">{badge}</div>}
      <TitlePictureColumn
        docId={doc.id}
        docType={doc.doc_type}
        titleImagePath={doc.title_image_path}
        onChanged={(path) => patchDoc(doc.id, { title_image_path: path })}
      />
      <PageTitle doc={doc} />
      <CitationsNote doc={doc} />
      <TypePanel doc={doc} />
      <RecoveryNote doc={doc} />
    </div>
  );
}
