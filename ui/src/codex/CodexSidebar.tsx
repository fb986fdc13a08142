// The codex sidebar: the sections with their entries, the uncategorized entries, the search, the
// section and entry menus, dragging entries between sections, and the buttons under the sections.
import { useRef, useState, type MouseEvent as ReactMouseEvent, type ReactNode } from 'react';
import { useStore } from 'zustand';
import { ConfirmDialog } from '../annotations/ConfirmDialog';
import { isMac } from '../app/actions';
import { codexStore } from './codexStore';
import { codexView, toggleCollapsed } from './codexViewState';
import {
  createBlankEntry,
  createEntryFromTemplate,
  deleteEntry,
  deleteSection,
  moveSection,
  openBesideChapter,
  openEntry,
  openSaveAsTemplate,
  renameSection,
} from './codexActions';
import { CodexIcon } from './CodexIcon';
import { CodexMenu, type MenuLine } from './CodexMenu';
import { EntryAvatar } from './EntryAvatar';
import { fieldText, kindLabel, sectionEntries, sortedSections, uncategorizedEntries } from './entryLists';
import { entryMatches, entrySnippet, markedName, searchQuery } from './entrySearch';
import { NewCategoryDialog } from './NewCategoryDialog';
import type { CodexEntry, CodexSection } from './records';
import { entryChoice } from './typeOptions';
import { useEntryDrag } from './useEntryDrag';

type Menu =
  | { kind: 'new-entry'; sectionId: string; x: number; y: number }
  | { kind: 'section'; sectionId: string; x: number; y: number }
  | { kind: 'entry'; entryId: string; x: number; y: number };

type Confirm = { kind: 'section'; section: CodexSection; count: number } | { kind: 'entry'; entry: CodexEntry };

const BUILTIN_TEMPLATES: Readonly<Record<string, string>> = {
  character: 'builtin_character_template',
  location: 'builtin_location_template',
  item: 'builtin_item_template',
};

const below = (e: ReactMouseEvent) => {
  const rect = (e.currentTarget as HTMLElement).getBoundingClientRect();
  return { x: rect.left, y: rect.bottom + 2 };
};

// The menu of a section's "+" button: its own built-in template, "Blank", then the other templates.
function newEntryLines(sectionId: string): MenuLine[] {
  const { codexTemplates } = codexStore.getState();
  const own = codexTemplates.find((t) => t.id === BUILTIN_TEMPLATES[sectionId]);
  const others = codexTemplates.filter((t) => t !== own);
  const lines: MenuLine[] = [];
  if (own) lines.push({ label: own.name, run: () => void createEntryFromTemplate(sectionId, own.id) });
  lines.push({ label: 'Blank', run: () => void createBlankEntry(sectionId) });
  if (others.length > 0) {
    lines.push({ heading: own ? 'Other templates' : 'Templates' });
    for (const t of others) lines.push({ label: t.name, run: () => void createEntryFromTemplate(sectionId, t.id) });
  }
  if (codexTemplates.length === 0) lines.push({ text: 'No templates yet. Build one from an entry\'s "Save as Template" button.' });
  return lines;
}

function EntryRow({
  entry,
  second,
  q,
  open,
  dropMark,
  dragging,
  droppable,
  onPress,
  onClick,
  onMenu,
}: {
  entry: CodexEntry;
  second: ReactNode;
  q: string;
  open: boolean;
  dropMark: 'before' | 'after' | null;
  dragging: boolean;
  droppable: boolean;
  onPress: (e: React.PointerEvent) => void;
  onClick: () => void;
  onMenu: (e: ReactMouseEvent) => void;
}) {
  const marked = markedName(entry.name, q);
  return (
    <li
      className={`codex-entry-row${open ? ' open' : ''}${dragging ? ' dragged' : ''}${dropMark ? ` drop-${dropMark}` : ''}`}
      data-entry-id={entry.id}
      data-drop-entry={droppable ? entry.id : undefined}
      aria-current={open ? 'true' : undefined}
      onPointerDown={onPress}
      onClick={onClick}
      onContextMenu={onMenu}
    >
      <EntryAvatar entry={entry} />
      <span className="codex-entry-text">
        <span className="codex-entry-name">
          {marked ? (
            <>
              {marked[0]}
              <mark>{marked[1]}</mark>
              {marked[2]}
            </>
          ) : (
            entry.name
          )}
        </span>
        {second && <span className="codex-entry-second">{second}</span>}
      </span>
    </li>
  );
}

export function CodexSidebar() {
  const entries = useStore(codexStore, (s) => s.codexEntries);
  const sections = useStore(codexStore, (s) => s.codexSections);
  const options = useStore(codexStore, (s) => s.codexTypeOptions);
  const entryFieldList = useStore(codexStore, (s) => s.codexEntryFields);
  const { openEntryId, collapsed, search } = useStore(codexView);
  const [menu, setMenu] = useState<Menu | null>(null);
  const [confirm, setConfirm] = useState<Confirm | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [creatingCategory, setCreatingCategory] = useState(false);
  const listRef = useRef<HTMLDivElement>(null);
  const { drag, pressRow, justDropped } = useEntryDrag(listRef);
  const q = searchQuery(search ?? '');
  const ordered = sortedSections(sections);
  const uncategorized = uncategorizedEntries(entries, sections).filter((e) => entryMatches(e, q));
  const anyMatch = !q || entries.some((e) => entryMatches(e, q));

  const clickEntry = (id: string) => {
    if (justDropped()) return;
    void openEntry(openEntryId === id ? null : id);
  };

  // The second line: a snippet while searching and the name lacks the text, else the chip and the
  // summary (or, for an uncategorized entry, its kind).
  const secondLine = (entry: CodexEntry, uncategorizedRow: boolean): ReactNode => {
    const snippet = q ? entrySnippet(entry, q, entryFieldList) : null;
    if (snippet) {
      return (
        <span className="codex-snippet">
          <span className="codex-snippet-label">{snippet.label}:</span> {snippet.text}
        </span>
      );
    }
    if (uncategorizedRow) return kindLabel(entry.entry_type, sections);
    const chip = entryChoice(entry, options);
    const summary = fieldText(entry, 'summary');
    if (!chip && !summary) return null;
    return (
      <>
        {chip && (
          <span className="codex-chip" style={chip.color ? { color: chip.color, background: chip.background ?? undefined } : undefined}>
            {chip.text}
          </span>
        )}
        {chip && summary && ' · '}
        {summary}
      </>
    );
  };

  const row = (entry: CodexEntry, uncategorizedRow: boolean) => (
    <EntryRow
      key={entry.id}
      entry={entry}
      q={q}
      second={secondLine(entry, uncategorizedRow)}
      open={entry.id === openEntryId}
      dragging={drag?.id === entry.id}
      droppable={!uncategorizedRow}
      dropMark={drag?.target?.kind === 'entry' && drag.target.id === entry.id ? (drag.target.after ? 'after' : 'before') : null}
      onPress={(e) => pressRow(entry.id, e)}
      onClick={() => clickEntry(entry.id)}
      onMenu={(e) => {
        e.preventDefault();
        setMenu({ kind: 'entry', entryId: entry.id, x: e.clientX, y: e.clientY });
      }}
    />
  );

  const menuLines = (m: Menu): MenuLine[] => {
    if (m.kind === 'new-entry') return newEntryLines(m.sectionId);
    if (m.kind === 'section') {
      const index = ordered.findIndex((s) => s.id === m.sectionId);
      const section = ordered[index];
      return [
        { label: 'Rename', run: () => setRenaming(m.sectionId) },
        { label: 'Move up', disabled: index <= 0, run: () => void moveSection(m.sectionId, -1) },
        { label: 'Move down', disabled: index >= ordered.length - 1, run: () => void moveSection(m.sectionId, 1) },
        { label: 'Delete', run: () => section && setConfirm({ kind: 'section', section, count: sectionEntries(entries, section.id).length }) },
      ];
    }
    const entry = entries.find((e) => e.id === m.entryId);
    if (!entry) return [];
    const hasSections = codexStore.getState().codexEntrySections.some((s) => s.entry_id === entry.id);
    return [
      { label: 'Open beside the chapter', run: () => void openBesideChapter(entry.id) },
      ...(hasSections ? [{ label: 'Save as Template', run: () => void openSaveAsTemplate(entry.id) }] : []),
      { label: 'Delete', run: () => setConfirm({ kind: 'entry', entry }) },
    ];
  };

  return (
    <div className="codex-sidebar-inner">
      <div className="codex-search">
        {search === null ? (
          <button type="button" className="codex-search-button" aria-label="Search" title="Find any entry from anywhere in Tavlen" onClick={() => codexView.setState({ search: '' })}>
            <span>Search</span>
            <kbd>{isMac ? '⌘' : 'Ctrl'} K</kbd>
          </button>
        ) : (
          <div className="codex-search-field">
            <input
              autoFocus
              value={search}
              placeholder="Search entries and their content…"
              aria-label="Search entries and their content…"
              onChange={(e) => codexView.setState({ search: e.target.value })}
              onKeyDown={(e) => {
                if (e.key === 'Escape') codexView.setState({ search: null });
              }}
            />
            <button type="button" aria-label="Close search" title="Close search" onClick={() => codexView.setState({ search: null })}>
              ×
            </button>
          </div>
        )}
      </div>
      <div className="codex-section-list" ref={listRef}>
        {!anyMatch && <p className="codex-no-match">No entries match "{search?.trim()}"</p>}
        {ordered.map((section) => {
          const all = sectionEntries(entries, section.id);
          const shown = all.filter((e) => entryMatches(e, q));
          if (q && shown.length === 0) return null;
          const isCollapsed = collapsed.has(section.id) && !q;
          const dropHere = drag?.target?.kind === 'section' && drag.target.id === section.id;
          return (
            <section key={section.id} className={`codex-section${dropHere ? ' drop-end' : ''}`} data-section-id={section.id} data-drop-section={section.id}>
              <header className="codex-section-header">
                <button
                  type="button"
                  className="codex-collapse"
                  title={collapsed.has(section.id) ? 'Expand' : 'Collapse'}
                  aria-label={collapsed.has(section.id) ? 'Expand category' : 'Collapse category'}
                  aria-expanded={!collapsed.has(section.id)}
                  onClick={() => toggleCollapsed(section.id)}
                >
                  {collapsed.has(section.id) ? '▸' : '▾'}
                </button>
                <CodexIcon name={section.icon} />
                {renaming === section.id ? (
                  <input
                    className="codex-section-rename"
                    autoFocus
                    defaultValue={section.name}
                    aria-label="Category name"
                    onFocus={(e) => e.target.select()}
                    onKeyDown={(e) => {
                      if (e.key === 'Enter') e.currentTarget.blur();
                      if (e.key === 'Escape') {
                        e.currentTarget.value = section.name;
                        setRenaming(null);
                      }
                    }}
                    onBlur={(e) => {
                      setRenaming(null);
                      void renameSection(section.id, e.target.value);
                    }}
                  />
                ) : (
                  <span className="codex-section-name" title={section.name} onDoubleClick={() => setRenaming(section.id)}>
                    {section.name}
                  </span>
                )}
                {collapsed.has(section.id) && all.length > 0 && <span className="codex-count">{all.length}</span>}
                <button
                  type="button"
                  className="codex-icon-button"
                  title="New entry"
                  aria-label={`New entry in ${section.name}`}
                  onClick={(e) => setMenu({ kind: 'new-entry', sectionId: section.id, ...below(e) })}
                >
                  +
                </button>
                <button
                  type="button"
                  className="codex-icon-button"
                  title="Category options"
                  aria-label="Category options"
                  onClick={(e) => setMenu({ kind: 'section', sectionId: section.id, ...below(e) })}
                >
                  ⋯
                </button>
              </header>
              {!isCollapsed &&
                (shown.length === 0 ? (
                  <p className="codex-empty-section">Nothing here yet</p>
                ) : (
                  <ul className="codex-entry-list">{shown.map((e) => row(e, false))}</ul>
                ))}
            </section>
          );
        })}
        {uncategorized.length > 0 && (
          <section className="codex-section codex-uncategorized">
            <header className="codex-section-header" title="From a category that no longer exists. Drag an entry onto a category to file it there.">
              <span className="codex-section-name">Uncategorized</span>
            </header>
            <ul className="codex-entry-list">{uncategorized.map((e) => row(e, true))}</ul>
          </section>
        )}
      </div>
      <footer className="codex-sidebar-footer">
        <button type="button" onClick={() => setCreatingCategory(true)}>
          New category
        </button>
        <button type="button" onClick={() => codexView.setState({ managingTemplates: true })}>
          Manage Templates
        </button>
      </footer>
      {drag && (
        <div className="codex-drag-ghost" style={{ left: drag.x + 12, top: drag.y }}>
          {entries.find((e) => e.id === drag.id)?.name}
        </div>
      )}
      {menu && (
        <CodexMenu
          x={menu.x}
          y={menu.y}
          label={menu.kind === 'new-entry' ? 'New entry' : menu.kind === 'section' ? 'Category options' : 'Entry'}
          lines={menuLines(menu)}
          onClose={() => setMenu(null)}
        />
      )}
      {creatingCategory && <NewCategoryDialog onClose={() => setCreatingCategory(false)} />}
      {confirm?.kind === 'section' && (
        <ConfirmDialog
          title={`Delete '${confirm.section.name}'?`}
          confirmLabel="Delete"
          onCancel={() => setConfirm(null)}
          onConfirm={() => {
            setConfirm(null);
            void deleteSection(confirm.section.id);
          }}
        >
          <p>
            {confirm.count === 0
              ? 'This section is empty. This cannot be undone.'
              : `${confirm.count} ${confirm.count === 1 ? 'entry' : 'entries'} in this section will be permanently deleted along with it. This cannot be undone.`}
          </p>
        </ConfirmDialog>
      )}
      {confirm?.kind === 'entry' && <DeleteEntryDialog entry={confirm.entry} onClose={() => setConfirm(null)} />}
    </div>
  );
}

// The confirmation before an entry is deleted, from the sidebar's menu or the entry page's bar.
export function DeleteEntryDialog({ entry, onClose }: { entry: CodexEntry; onClose: () => void }) {
  return (
    <ConfirmDialog
      title={`Delete '${entry.name}'?`}
      confirmLabel="Delete"
      onCancel={onClose}
      onConfirm={() => {
        onClose();
        void deleteEntry(entry.id);
      }}
    >
      <p>This entry will be permanently deleted. This cannot be undone.</p>
    </ConfirmDialog>
  );
}
