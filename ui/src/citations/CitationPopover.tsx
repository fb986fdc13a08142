// The citation popover over the editor: pick a source from the library (search, add, edit, remove,
// import) with a locator, and hand back the citation; or edit one source in its form. The host
// opens it on the citation key, the toolbar's button and a click on a citation.
import type { Editor } from '@tiptap/core';
import { useEffect, useRef, useState } from 'react';
import { appState } from '../app/appState';
import { editorOfEvent, useFittedPlace } from '../editor/popoverPlace';
import { on } from '../app/events';
import { closeEditorPopover, popoverStore } from '../annotations/popoverStore';
import { citationCommands } from './commands';
import { importReferenceFile, libraryStore, loadLibraryOnce, removeSource, storeFormSource } from './libraryStore';
import { applyCitation, citationPopover, closeCitationPopover, openCitationPopover, type CitationPopoverState } from './popoverStore';
import { SourceForm, sourceFormKeys } from './SourceForm';
import { blankSource, citationLabel, displayLabel, filterSources, importNotice, type CitationSource } from './sources';
import './citations.css';

// The text shown when the library holds nothing.
export function EmptyLibraryText() {
  return (
    <p className="citation-empty">
      No sources yet. Add one, or import a <code>.bib</code>/<code>.ris</code> file exported from Zotero, Mendeley or EndNote.
    </p>
  );
}

type Mode = { kind: 'pick' } | { kind: 'edit'; form: CitationSource; isNew: boolean };

function PickList(props: {
  sources: CitationSource[];
  query: string;
  selected: string | null;
  onSelect: (id: string, save: boolean) => void;
  onEdit: (source: CitationSource) => void;
  onRemove: (id: string) => void;
}) {
  const { sources, query } = props;
  if (sources.length === 0) return <EmptyLibraryText />;
  const kept = filterSources(sources, query);
  if (kept.length === 0) return <p className="citation-empty">Nothing matches “{query}”.</p>;
  return (
    <ul className="citation-results" role="listbox">
      {kept.map((source) => (
        <li
          key={source.id}
          role="option"
          aria-selected={source.id === props.selected}
          className={source.id === props.selected ? 'selected' : undefined}
          data-source-id={source.id}
          onClick={() => props.onSelect(source.id, false)}
          onDoubleClick={() => props.onSelect(source.id, true)}
        >
          <span className="citation-row-label">{displayLabel(source)}</span>
          <button type="button" className="citation-small" title="Edit this source" onClick={(e) => (e.stopPropagation(), props.onEdit(source))}>
            ✎
          </button>
          <button type="button" className="citation-small" title="Remove from library" onClick={(e) => (e.stopPropagation(), props.onRemove(source.id))}>
            ✕
          </button>
        </li>
      ))}
    </ul>
  );
}

export function CitationPopover({ open }: { open: CitationPopoverState }) {
  const sources = libraryStore((s) => s.sources);
  const saving = libraryStore((s) => s.saving);
  const clicked = open.clicked;
  const [mode, setMode] = useState<Mode>({ kind: 'pick' });
  const [query, setQuery] = useState('');
  const [selected, setSelected] = useState<string | null>(clicked?.sourceId || null);
  const [locator, setLocator] = useState(clicked?.locator ?? '');
  const [notice, setNotice] = useState('');
  const [busy, setBusy] = useState(false);
  const searchRef = useRef<HTMLInputElement>(null);
  const locatorRef = useRef<HTMLInputElement>(null);

  // After the press that opened it: the editor takes the focus back when its click ends.
  useEffect(() => {
    if (mode.kind !== 'pick') return;
    const timer = setTimeout(() => (clicked ? locatorRef : searchRef).current?.focus(), 0);
    return () => clearTimeout(timer);
  }, [mode.kind, clicked]);

  const save = (id = selected) => {
    if (!id) return;
    const source = libraryStore.getState().sources.find((s) => s.id === id);
    closeCitationPopover();
    applyCitation(open, { sourceId: id, locator: locator.trim(), label: source ? citationLabel(source) : '' });
  };
  const cancel = () => closeCitationPopover(true);

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  };

  const remove = (id: string) =>
    run(async () => {
      if (selected === id) setSelected(null);
      await removeSource(id);
    });

  const importFile = async () => {
    setNotice('');
    const path = await citationCommands.pickReferenceFile();
    if (!path) return;
    await run(async () => {
      try {
        setNotice(importNotice(await importReferenceFile(path)));
      } catch (error) {
        setNotice(String(error));
      }
    });
  };

  const seeFullList = () => {
    closeCitationPopover();
    appState.setState({ activeViewMode: 'sources' });
  };

  if (mode.kind === 'edit') {
    const saveSource = () =>
      run(async () => {
        const answer = await storeFormSource(mode.form, mode.isNew);
        if ('refused' in answer) return setNotice(answer.refused);
        setSelected(answer.source.id);
        setQuery('');
        setNotice('');
        setMode({ kind: 'pick' });
      });
    const back = () => (setNotice(''), setMode({ kind: 'pick' }));
    return (
      <div className="citation-popover-body" onKeyDown={sourceFormKeys(() => !(busy || saving) && void saveSource(), back)}>
        <h3>{mode.isNew ? 'New Source' : 'Edit Source'}</h3>
        <SourceForm source={mode.form} onChange={(form) => setMode({ ...mode, form })} />
        {notice && <p className="citation-notice">{notice}</p>}
        <div className="citation-buttons">
          <button type="button" onClick={back}>
            Back
          </button>
          <button type="button" className="primary" disabled={busy || saving} onClick={saveSource}>
            {busy || saving ? 'Saving…' : 'Save source'}
          </button>
        </div>
      </div>
    );
  }

  return (
    <div className="citation-popover-body">
      <h3>{clicked ? 'Edit Citation' : 'Insert Citation'}</h3>
      <input
        ref={searchRef}
        type="search"
        className="citation-search"
        placeholder="Search your sources…"
        value={query}
        onChange={(e) => setQuery(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            const first = filterSources(sources, query)[0];
            if (first) setSelected(first.id);
          } else if (e.key === 'Escape') {
            e.preventDefault();
            cancel();
          }
        }}
      />
      <PickList
        sources={sources}
        query={query}
        selected={selected}
        onSelect={(id, now) => (setSelected(id), now && save(id))}
        onEdit={(source) => (setNotice(''), setMode({ kind: 'edit', form: structuredClone(source), isNew: false }))}
        onRemove={(id) => void remove(id)}
      />
      <label className="citation-locator">
        <span>Page</span>
        <input
          ref={locatorRef}
          type="text"
          placeholder="42, or ch. 3"
          value={locator}
          onChange={(e) => setLocator(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter' && selected) {
              e.preventDefault();
              save();
            } else if (e.key === 'Escape') {
              e.preventDefault();
              cancel();
            }
          }}
        />
      </label>
      <div className="citation-library-buttons">
        <button type="button" onClick={() => (setNotice(''), setMode({ kind: 'edit', form: blankSource(), isNew: true }))}>
          + Add new source
        </button>
        <button type="button" disabled={busy || saving} onClick={() => void importFile()}>
          Import .bib / .ris…
        </button>
        <button type="button" onClick={seeFullList}>
          See full list
        </button>
      </div>
      {notice && <p className="citation-notice">{notice}</p>}
      <div className="citation-buttons">
        {clicked && (
          <button type="button" className="danger" onClick={() => (closeCitationPopover(), applyCitation(open, null))}>
            Delete
          </button>
        )}
        <button type="button" onClick={cancel}>
          Cancel
        </button>
        <button type="button" className="primary" disabled={!selected} onClick={() => save()}>
          {clicked ? 'Save' : 'Insert'}
        </button>
      </div>
    </div>
  );
}

function PopoverFrame({ open }: { open: CitationPopoverState }) {
  const { ref, at } = useFittedPlace(open.place);
  return (
    <div ref={ref} className="citation-popover" data-editor-popover role="dialog" aria-label="Citation" style={{ left: at.left, top: at.top }}>
      <CitationPopover open={open} />
    </div>
  );
}

// Listens for the editors' citation requests while citations are on; answers the function that
// stops. A press outside every editor popover closes the popover.
export function listenForCitations(): () => void {
  // One editor popover at a time: opening this one closes the annotations' one, and theirs
  // opening closes this.
  const withEditor = (open: (editor: Editor) => void) => (_detail: unknown, event: Event) => {
    const editor = editorOfEvent(event);
    if (!editor) return;
    closeEditorPopover();
    open(editor);
  };
  const stops = [
    on('insert-citation-shortcut', withEditor((editor) => openCitationPopover(editor))),
    on('citation-clicked', (detail, event) => withEditor((editor) => openCitationPopover(editor, detail))(detail, event)),
    popoverStore.subscribe((state) => state.open && closeCitationPopover()),
  ];
  const onPress = (event: PointerEvent) => {
    const target = event.target as HTMLElement | null;
    if (target?.closest?.('[data-editor-popover]') || target?.closest?.('[data-dialog="citation"]')) return;
    closeCitationPopover();
  };
  document.addEventListener('pointerdown', onPress, true);
  return () => {
    stops.forEach((stop) => stop());
    document.removeEventListener('pointerdown', onPress, true);
    closeCitationPopover();
  };
}

// The window's citation popover; mounted only while the project's style has citations on, and
// loads the library the first time.
export function CitationPopoverHost() {
  const open = citationPopover((s) => s.open);
  useEffect(() => {
    void loadLibraryOnce();
    return listenForCitations();
  }, []);
  useEffect(() => {
    if (open?.editor.isDestroyed) closeCitationPopover();
  }, [open]);
  if (!open) return null;
  return <PopoverFrame key={open.serial} open={open} />;
}

// The toolbar's hook for the citation button, which hands over the toolbar's editor.
export function useCitationDialog() {
  const isOpen = citationPopover((s) => s.open !== null);
  return {
    open: isOpen,
    onOpen: (editor?: Editor | null) => {
      if (isOpen) return closeCitationPopover();
      if (!editor || editor.isDestroyed) return;
      closeEditorPopover();
      openCitationPopover(editor);
    },
  };
}
