// "What goes in Draft": a guide to the kinds of document the Draft's add menu makes, each with
// what it is for, how it prints and an example from a novel and from non-fiction.
import { useEffect, useState, type SyntheticEvent } from 'react';
import './import.css';
import { useDialogFocus } from '../app/dialogFocus';

interface DocTypeEntry {
  id: string;
  icon: string;
  label: string;
  text: string;
  novel: string;
  nonFiction: string;
}

export const DOC_TYPE_ENTRIES: DocTypeEntry[] = [
  {
    id: 'chapter',
    icon: '📄',
    label: 'Chapter',
    text: 'A chapter of your book. It gets its own heading and number, styled the way you set chapter openings in the Styler.',
    novel: 'Chapter 7, the night of the storm.',
    nonFiction: 'Chapter 2: Literature Review.',
  },
  {
    id: 'scene',
    icon: '📝',
    label: 'Scene',
    text: 'A piece of a chapter. Put scenes inside a chapter and they print as that one chapter, with a scene break between them. A scene never gets a heading of its own, so you can move pieces around without renumbering anything.',
    novel: 'Chapter 7 in three scenes: the storm, the shipwreck, the morning after.',
    nonFiction: 'Each case study in a chapter, drafted separately and joined on export.',
  },
  {
    id: 'note',
    icon: '🗒',
    label: 'Note',
    text: 'For you, never the reader. A note is left out of every export, even sitting in Draft between two chapters.',
    novel: '"Check the tide times before chapter 9."',
    nonFiction: 'Sources still to read for the next chapter.',
  },
  {
    id: 'folder',
    icon: '📁',
    label: 'Folder',
    text: 'Groups documents. An empty folder only organises the Binder and prints nothing. A folder with its own text or scenes prints like a chapter.',
    novel: 'An "Act One" folder holding chapters 1 to 8, with no heading printed for it.',
    nonFiction: 'All the drafts of one chapter, kept together while you write.',
  },
  {
    id: 'part',
    icon: '📚',
    label: 'Part',
    text: 'A divider above your chapters, printed on a page of its own.',
    novel: 'Part One: The Island.',
    nonFiction: 'Part II: Methods.',
  },
  {
    id: 'image',
    icon: '🖼',
    label: 'Full Page Image',
    text: 'A page that is one image, edge to edge, or one image across two facing pages.',
    novel: 'A map of the island before chapter one.',
    nonFiction: 'A full-page diagram or chart.',
  },
  {
    id: 'matter',
    icon: '📑',
    label: 'Front & Back Matter',
    text: 'The pages around the main text: title page, copyright, dedication, contents, acknowledgements, about the author and more. Each has a layout made for it and no chapter number.',
    novel: 'A dedication up front, "Also by the Author" at the back.',
    nonFiction: 'A preface up front, a glossary at the back.',
  },
];

// Mounted afresh on each opening, so it always opens on the first entry.
export function DocTypesGuide({ onClose }: { onClose: () => void }) {
  const dialogRef = useDialogFocus();
  const [selected, setSelected] = useState(DOC_TYPE_ENTRIES[0].id);
  const entry = DOC_TYPE_ENTRIES.find((e) => e.id === selected) ?? DOC_TYPE_ENTRIES[0];
  // Escape is the guide's alone while it is open: caught before any other handler and stopped,
  // so a find bar or dialog behind it stays as it was.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopImmediatePropagation();
      onClose();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [onClose]);
  const stop = (e: SyntheticEvent) => e.stopPropagation();
  return (
    <div className="import-backdrop doc-guide-layer" onClick={(e) => { e.stopPropagation(); onClose(); }} onMouseDown={stop} onPointerDown={stop}>
      <div className="doc-guide" ref={dialogRef} role="dialog" aria-modal="true" aria-label="What goes in Draft" onClick={stop}>
        <header>
          <h2>What goes in Draft</h2>
          <button className="import-close" aria-label="Close" title="Close" onClick={onClose}>
            ×
          </button>
        </header>
        <div className="doc-guide-main">
          <div className="doc-guide-tabs" role="tablist">
            {DOC_TYPE_ENTRIES.map((e) => (
              <button key={e.id} role="tab" data-doc-type={e.id} aria-selected={e.id === entry.id} onClick={() => setSelected(e.id)}>
                <span className="import-format-icon">{e.icon}</span> {e.label}
              </button>
            ))}
          </div>
          <div className="doc-guide-page" role="tabpanel">
            <p className="doc-guide-intro">Everything in Draft becomes your book, except notes. The type tells Tavlen how each piece prints.</p>
            <h3>{entry.label}</h3>
            <p>{entry.text}</p>
            <h4>In a novel</h4>
            <p className="doc-guide-example">{entry.novel}</p>
            <h4>In non-fiction or a thesis</h4>
            <p className="doc-guide-example">{entry.nonFiction}</p>
          </div>
        </div>
      </div>
    </div>
  );
}
