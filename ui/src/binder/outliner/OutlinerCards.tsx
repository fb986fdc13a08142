// The outliner's cards: the groups under a part or folder, each card with its synopsis, chips and
// what is inside, the chapter's lead card, and how a dragged card finds its place.
import { closestCenter, pointerWithin, useDroppable, type CollisionDetection } from '@dnd-kit/core';
import { SortableContext, rectSortingStrategy, useSortable } from '@dnd-kit/sortable';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { appState } from '../../app/appState';
import { binderUi, findDoc, saveMetaText } from '../binderActions';
import { itemCount, type CardGroup, wordCount } from '../outlinerLogic';
import { childrenOf, type Doc } from '../tree';
import { statsStore } from '../../stats/statsStore';
import { Chips, InlineRename, type Named } from './outlinerParts';

// The pointer's card wins; between cards, the group under the pointer; otherwise the nearest card.
export const cardCollision: CollisionDetection = (args) => {
  const within = pointerWithin(args);
  const onCards = within.filter((c) => !String(c.id).startsWith('group:'));
  if (onCards.length > 0) return onCards;
  if (within.length > 0) return within;
  return closestCenter({ ...args, droppableContainers: args.droppableContainers.filter((c) => !String(c.id).startsWith('group:')) });
};

export interface GroupViewProps {
  id: string;
  group: CardGroup;
  columns: string;
  meta: string;
  hidden: boolean;
  onToggle: (id: string) => void;
  children: ReactNode;
}

// A group of cards: for a part or folder a heading (show or hide, the name, its synopsis, what is
// inside) over its children's cards; a run of other children has no heading.
export function GroupView(props: GroupViewProps) {
  const { group } = props;
  const heading = group.heading;
  const { setNodeRef, isOver } = useDroppable({ id: `group:${props.id}`, data: { parentId: group.parentId, headingId: heading?.id } });
  return (
    <section ref={setNodeRef} className={`outliner-group${isOver ? ' drop-target' : ''}`} data-group-id={heading?.id}>
      {heading && (
        <header className="outliner-group-heading">
          <button title={props.hidden ? 'Show' : 'Hide'} aria-expanded={!props.hidden} onClick={() => props.onToggle(heading.id)}>
            {props.hidden ? '▸' : '▾'}
          </button>
          {heading.doc_type === 'folder' && <span className="outliner-folder-mark">📁</span>}
          <strong>{heading.name}</strong>
          <GroupSynopsis doc={heading} />
          <span className="outliner-meta">{props.meta.split(' · ').slice(1).join(' · ')}</span>
        </header>
      )}
      {!props.hidden && (
        <SortableContext items={group.items.map((d) => d.id)} strategy={rectSortingStrategy}>
          <div className="outliner-grid" style={{ gridTemplateColumns: props.columns }}>
            {props.children}
          </div>
        </SortableContext>
      )}
    </section>
  );
}

// A group heading's synopsis: "+ Add synopsis" or the text; Enter without Shift commits.
export function GroupSynopsis({ doc }: { doc: Doc }) {
  const stored = String(doc.synopsis ?? '');
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(stored);
  const commit = () => {
    setEditing(false);
    const trimmed = text.trim();
    if (trimmed !== stored) void saveMetaText(doc.id, { synopsis: trimmed });
  };
  if (!editing) {
    return (
      <button className="outliner-chip" onClick={() => (setText(stored), setEditing(true))}>
        {stored || '+ Add synopsis'}
      </button>
    );
  }
  return (
    <textarea
      className="outliner-synopsis"
      aria-label="Synopsis"
      autoFocus
      value={text}
      onChange={(e) => setText(e.target.value)}
      onKeyDown={(e) => {
        if (e.key === 'Enter' && !e.shiftKey) (e.preventDefault(), commit());
        if (e.key === 'Escape') setEditing(false);
      }}
      onBlur={commit}
    />
  );
}

export function Card(props: CardProps) {
  const { doc } = props;
  const { attributes, listeners, setNodeRef, transform, transition } = useSortable({ id: doc.id, transition: { duration: 150, easing: 'ease' } });
  const titleTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const style = {
    transform: transform ? `translate3d(${transform.x}px, ${transform.y}px, 0)` : undefined,
    transition,
  };
  return (
    <div
      ref={setNodeRef}
      style={style}
      className={`outliner-card${props.dropTarget ? ' drop-target' : ''}`}
      data-card-id={doc.id}
      tabIndex={0}
      onClick={props.onActivate}
      onKeyDown={(e) => e.key === 'Enter' && e.target === e.currentTarget && props.onActivate()}
      onMouseEnter={() => binderUi.setState({ hoveredDocId: doc.id })}
      onMouseLeave={() => binderUi.setState({ hoveredDocId: null })}
    >
      <span className="outliner-grip" title="Drag to reorder" {...attributes} {...listeners} onClick={(e) => e.stopPropagation()}>
        ⠿
      </span>
      <div className="outliner-meta">{props.meta}</div>
      {props.renaming ? (
        <InlineRename doc={doc} onDone={props.onRenamed} />
      ) : (
        <div
          className="outliner-title"
          onClick={(e) => {
            e.stopPropagation();
            clearTimeout(titleTimer.current);
            titleTimer.current = setTimeout(props.onActivate, 280);
          }}
          onDoubleClick={(e) => {
            e.stopPropagation();
            clearTimeout(titleTimer.current);
            props.onRename();
          }}
        >
          {doc.name}
        </div>
      )}
      <SynopsisField doc={doc} />
      {props.peek}
      {props.onStepIn && <InsideButton doc={doc} onStepIn={props.onStepIn} />}
      <div onClick={(e) => e.stopPropagation()} onPointerDown={(e) => e.stopPropagation()}>
        <Chips doc={doc} labels={props.labels} statuses={props.statuses} />
      </div>
    </div>
  );
}

export interface CardProps {
  doc: Doc;
  // What a container card lists of its children.
  peek?: ReactNode;
  onStepIn?: () => void;
  meta: string;
  labels: Named[];
  statuses: Named[];
  dropTarget: boolean;
  renaming: boolean;
  onRename: () => void;
  onRenamed: () => void;
  onActivate: () => void;
}

const PEEK_COUNT = 5;
const KIND_MARK: Record<string, string> = { part: '§', folder: '▤', chapter: '☰', scene: '≡', note: '✎' };

// A container card's first five children (mark, name, what a nested container holds, words),
// then "+N more inside ›" stepping into the container.
export function ContainerPeek(props: { items: Doc[]; inside: (doc: Doc) => Doc[]; words: (doc: Doc) => number; onStepIn: () => void }) {
  const shown = props.items.slice(0, PEEK_COUNT);
  const more = props.items.length - shown.length;
  return (
    <div className="outliner-peek">
      <ul>
        {shown.map((child) => {
          const nested = props.inside(child);
          return (
            <li key={child.id}>
              <span className="outliner-peek-mark" aria-hidden="true">
                {KIND_MARK[child.doc_type ?? ''] ?? '▪'}
              </span>
              <span className="outliner-peek-name">{child.name}</span>
              {nested.length > 0 && <span className="outliner-peek-inside">{itemCount(nested)}</span>}
              <span className="outliner-peek-words">{wordCount(props.words(child))}</span>
            </li>
          );
        })}
      </ul>
      {more > 0 && (
        <button
          type="button"
          className="outliner-chip"
          onPointerDown={(e) => e.stopPropagation()}
          onClick={(e) => {
            e.stopPropagation();
            props.onStepIn();
          }}
        >
          +{more} more inside ›
        </button>
      )}
    </div>
  );
}

// A chapter card's way in: "3 scenes inside ›".
export function InsideButton({ doc, onStepIn }: { doc: Doc; onStepIn: () => void }) {
  const documents = appState((s) => s.documents) as Doc[];
  return (
    <button
      className="outliner-chip"
      onPointerDown={(e) => e.stopPropagation()}
      onClick={(e) => {
        e.stopPropagation();
        onStepIn();
      }}
    >
      {itemCount(childrenOf(documents, doc.id))} inside ›
    </button>
  );
}

// The lead card of a chapter shown with its scenes: what it holds in all, its own words before the
// first scene, and a way to open it.
export function LeadCard(props: { chapter: Doc; meta: string; labels: Named[]; statuses: Named[]; onOpen: () => void }) {
  const { chapter } = props;
  const own = statsStore((s) => s.docCounts[chapter.id]?.[0] ?? 0);
  return (
    <div className="outliner-card outliner-lead" data-lead-id={chapter.id}>
      <div className="outliner-meta">{props.meta}</div>
      <div className="outliner-title">{chapter.name}</div>
      <SynopsisField doc={chapter} />
      <Chips doc={chapter} labels={props.labels} statuses={props.statuses} />
      <p className="outliner-own">
        {own > 0
          ? `The chapter's own text: ${wordCount(own)}, before its first scene.`
          : "The chapter's own text: none yet. It opens straight into its first scene."}
      </p>
      <button onClick={props.onOpen}>Open chapter</button>
    </div>
  );
}

// A synopsis edited in place: saved 400 ms after the last key, at once on leaving when changed;
// Escape puts back the text it had when focused.
export function SynopsisField({ doc }: { doc: Doc }) {
  const stored = String(doc.synopsis ?? '');
  const [text, setText] = useState(stored);
  const [editing, setEditing] = useState(false);
  const atFocus = useRef(stored);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => {
    if (!editing) setText(stored);
  }, [stored, editing]);
  const save = (value: string) => {
    clearTimeout(timer.current);
    if (value !== String(findDoc(doc.id)?.synopsis ?? '')) void saveMetaText(doc.id, { synopsis: value });
  };
  if (!editing && !stored) {
    return (
      <button className="outliner-chip" onPointerDown={(e) => e.stopPropagation()} onClick={(e) => (e.stopPropagation(), setEditing(true))}>
        + Add synopsis
      </button>
    );
  }
  return (
    <textarea
      className="outliner-synopsis"
      aria-label="Synopsis"
      value={text}
      autoFocus={editing}
      onPointerDown={(e) => e.stopPropagation()}
      onClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Escape') {
          setText(atFocus.current);
          save(atFocus.current);
          (e.target as HTMLTextAreaElement).blur();
        }
      }}
      onFocus={() => {
        atFocus.current = String(findDoc(doc.id)?.synopsis ?? '');
        setEditing(true);
      }}
      onChange={(e) => {
        const value = e.target.value;
        setText(value);
        clearTimeout(timer.current);
        timer.current = setTimeout(() => save(value), 400);
      }}
      onBlur={(e) => {
        setEditing(false);
        const trimmed = e.target.value.trim();
        setText(trimmed);
        save(trimmed);
      }}
    />
  );
}
