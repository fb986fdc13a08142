// The codex home page, shown while no entry is open: a welcome without entries; otherwise tabs by
// section, the gallery or the list of entries, "Recently edited", export and import.
import { useStore } from 'zustand';
import { codexStore } from './codexStore';
import { codexView, setHomeMode } from './codexViewState';
import { openEntry } from './codexActions';
import { startCodexImport } from './codexExchange';
import { CodexIcon } from './CodexIcon';
import { EntryAvatar } from './EntryAvatar';
import { ExportMenu, ExportStatus } from './ExportMenu';
import { homeLine, kindLabel, recentlyEdited, sectionColor, sectionEntries, sortedSections, uncategorizedEntries } from './entryLists';
import type { CodexEntry } from './records';
import { entryChoice } from './typeOptions';

function ImportButton() {
  return (
    <button type="button" onClick={() => void startCodexImport()}>
      Import from Another Book…
    </button>
  );
}

export function CodexHome() {
  const entries = useStore(codexStore, (s) => s.codexEntries);
  const sections = useStore(codexStore, (s) => s.codexSections);
  const options = useStore(codexStore, (s) => s.codexTypeOptions);
  const tab = useStore(codexView, (s) => s.homeTab);
  const mode = useStore(codexView, (s) => s.homeMode);

  if (entries.length === 0) {
    return (
      <div className="codex-home codex-welcome">
        <h1>
          <CodexIcon name="book-user" size={26} /> Codex
        </h1>
        <p>Your cast, places and things live here.</p>
        <p className="codex-muted">Add a character, location or item from the sidebar to begin.</p>
        <ImportButton />
      </div>
    );
  }

  const filled = sortedSections(sections)
    .map((section) => ({ section, entries: sectionEntries(entries, section.id) }))
    .filter((g) => g.entries.length > 0);
  // A tab whose section has emptied shows everything.
  const chosen = filled.some((g) => g.section.id === tab) ? tab : null;
  const uncategorized = uncategorizedEntries(entries, sections);

  const chip = (entry: CodexEntry) => {
    const choice = entryChoice(entry, options);
    return choice ? (
      <span className="codex-chip" style={choice.color ? { color: choice.color, background: choice.background ?? undefined } : undefined}>
        {choice.text}
      </span>
    ) : null;
  };

  const item = (entry: CodexEntry) => {
    if (mode === 'gallery') {
      const tint = entryChoice(entry, options)?.color ?? sectionColor(entry.entry_type, sections);
      return (
        <button key={entry.id} type="button" className="codex-tile" data-entry-id={entry.id} style={{ borderTopColor: tint, background: `${tint}14` }} onClick={() => void openEntry(entry.id)}>
          <EntryAvatar entry={entry} size={56} />
          <span className="codex-tile-name">{entry.name}</span>
          {chip(entry)}
        </button>
      );
    }
    return (
      <button key={entry.id} type="button" className="codex-list-row" data-entry-id={entry.id} onClick={() => void openEntry(entry.id)}>
        <EntryAvatar entry={entry} size={32} />
        <span className="codex-list-main">
          <span className="codex-list-name">
            {entry.name} {chip(entry)}
          </span>
          <span className="codex-list-line">{homeLine(entry)}</span>
        </span>
      </button>
    );
  };

  const group = (key: string, heading: React.ReactNode, list: CodexEntry[], note?: string) => (
    <section key={key} className="codex-home-section">
      <h2>
        {heading} <span className="codex-count">{list.length}</span>
      </h2>
      {note && <p className="codex-muted">{note}</p>}
      <div className={mode === 'gallery' ? 'codex-gallery' : 'codex-list'}>{list.map(item)}</div>
    </section>
  );

  return (
    <div className="codex-home">
      <div className="codex-home-bar">
        <div className="codex-tabs" role="tablist">
          <button type="button" role="tab" aria-selected={chosen === null} onClick={() => codexView.setState({ homeTab: null })}>
            All <span className="codex-count">{entries.length}</span>
          </button>
          {filled.map((g) => (
            <button
              key={g.section.id}
              type="button"
              role="tab"
              aria-selected={chosen === g.section.id}
              onClick={() => codexView.setState({ homeTab: g.section.id })}
            >
              {g.section.name} <span className="codex-count">{g.entries.length}</span>
            </button>
          ))}
        </div>
        <div className="codex-home-actions">
          <div className="codex-switch" role="group" aria-label="Display">
            <button type="button" aria-pressed={mode === 'gallery'} onClick={() => setHomeMode('gallery')}>
              Gallery
            </button>
            <button type="button" aria-pressed={mode === 'list'} onClick={() => setHomeMode('list')}>
              List
            </button>
          </div>
          <ExportMenu kind="bible" />
          <ImportButton />
        </div>
      </div>
      <ExportStatus />
      {mode === 'list' && chosen === null && recentlyEdited(entries).length > 0 && (
        <section className="codex-home-section codex-recent">
          <h2>Recently edited</h2>
          <div className="codex-recent-list">
            {recentlyEdited(entries).map((entry) => {
              const choice = entryChoice(entry, options);
              return (
                <button key={entry.id} type="button" className="codex-recent-item" onClick={() => void openEntry(entry.id)}>
                  <EntryAvatar entry={entry} size={24} />
                  <span>{entry.name}</span>
                  <small style={choice?.color ? { color: choice.color } : undefined}>{choice?.text ?? kindLabel(entry.entry_type, sections)}</small>
                </button>
              );
            })}
          </div>
        </section>
      )}
      {filled
        .filter((g) => chosen === null || g.section.id === chosen)
        .map((g) =>
          group(
            g.section.id,
            <>
              <CodexIcon name={g.section.icon} /> {g.section.name}
            </>,
            g.entries,
          ),
        )}
      {chosen === null &&
        uncategorized.length > 0 &&
        group('uncategorized', 'Uncategorized', uncategorized, 'From a category that no longer exists. Drag one onto a category in the sidebar to file it there.')}
    </div>
  );
}
