// The page of the open entry: its bar of actions, the header (name, choice, template badge,
// summary, aliases), the portrait, and the tab "Details".
import { useEffect, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { showToast } from '../app/appState';
import { openFileDialog } from '../app/bridge';
import { editorCommands } from '../editor/commands';
import { ChoicePicker } from './ChoicePicker';
import { openBesideChapter, openEntry } from './codexActions';
import { codexStore } from './codexStore';
import { codexView } from './codexViewState';
import { CodexIcon } from './CodexIcon';
import { DeleteEntryDialog } from './CodexSidebar';
import { EntryAvatar, pictureAddress, markPictureBroken } from './EntryAvatar';
import { EntryDetails } from './EntryDetails';
import { editDraft, entryDraft, type EntryTab, savePortrait, setDraftValue, setDraftView } from './entryDraft';
import { MentionStrip, MentionsTab, TrackingTab } from './EntryMentions';
import { kindLabel } from './entryLists';
import { ExportMenu, ExportStatus } from './ExportMenu';
import { SaveAsTemplateDialog } from './SaveAsTemplateDialog';
import type { CodexEntry } from './records';
import { choiceKind } from './typeOptions';

export const PORTRAIT_FILTER = { name: 'Images', extensions: ['jpg', 'jpeg', 'png', 'webp', 'avif', 'heic', 'heif'] };

const TABS: readonly (readonly [EntryTab, string])[] = [
  ['details', 'Details'],
  ['mentions', 'Mentions'],
  ['tracking', 'Tracking'],
];

const NAME_PLACEHOLDERS: Readonly<Record<string, string>> = {
  character: 'Character name',
  location: 'Location name',
  item: 'Item name',
};

// Asks for a picture, stores it in the book and answers its stored name; a failure is told with
// the toast that starts with `failure`.
export async function pickPicture(extensions: string[], failure: string): Promise<string | null> {
  try {
    const path = await openFileDialog({ chooser: 'picture', filters: [{ name: 'Images', extensions }] });
    if (!path) return null;
    return await editorCommands.uploadImage(path);
  } catch (error) {
    showToast(`${failure}${error}`);
    return null;
  }
}

function Portrait({ entry }: { entry: CodexEntry }) {
  const broken = useStore(codexView, (s) => s.brokenPictures);
  const add = async () => {
    const name = await pickPicture(PORTRAIT_FILTER.extensions, "Couldn't add the portrait: ");
    if (name) await savePortrait(entry.id, name);
  };
  const src = entry.portrait_path && !broken.has(entry.portrait_path) ? pictureAddress(entry.portrait_path) : null;
  return (
    <div className="codex-portrait">
      {entry.portrait_path ? (
        <>
          {src ? (
            <img src={src} alt={`Portrait of ${entry.name}`} onError={() => markPictureBroken(entry.portrait_path!)} />
          ) : (
            <span className="codex-image-missing" title={entry.portrait_path}>
              Image missing
            </span>
          )}
          <button type="button" onClick={() => void savePortrait(entry.id, null)}>
            Remove portrait
          </button>
        </>
      ) : (
        <>
          <EntryAvatar entry={entry} size={96} />
          <button type="button" onClick={() => void add()}>
            Add portrait
          </button>
        </>
      )}
    </div>
  );
}

function Aliases({ aliases }: { aliases: string[] }) {
  const [text, setText] = useState('');
  const commit = (typed: string) => {
    const alias = typed.trim();
    setText('');
    if (!alias || aliases.includes(alias)) return;
    editDraft((d) => ({ ...d, aliases: [...d.aliases, alias] }));
  };
  return (
    <div className="codex-aliases">
      <span className="codex-field-label">Also called</span>
      {aliases.map((alias) => (
        <span key={alias} className="codex-alias-chip">
          {alias}
          <button type="button" aria-label={`Remove ${alias}`} onClick={() => editDraft((d) => ({ ...d, aliases: d.aliases.filter((a) => a !== alias) }))}>
            ×
          </button>
        </span>
      ))}
      <input
        className="codex-alias-input"
        value={text}
        placeholder="Add a nickname or title…"
        aria-label="Add a nickname or title…"
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' || e.key === ',') {
            e.preventDefault();
            commit(text);
          }
        }}
        onBlur={() => commit(text)}
      />
    </div>
  );
}

export function EntryPage({ entry }: { entry: CodexEntry }) {
  const draft = useStore(entryDraft, (s) => (s.draft?.entryId === entry.id ? s.draft : null));
  const sections = useStore(codexStore, (s) => s.codexSections);
  const templates = useStore(codexStore, (s) => s.codexTemplates);
  const hasSections = useStore(codexStore, (s) => s.codexEntrySections.some((x) => x.entry_id === entry.id));
  const focusNameOf = useStore(codexView, (s) => s.focusNameOf);
  const takeKeysOf = useStore(codexView, (s) => s.takeKeysOf);
  const savingAsTemplate = useStore(codexView, (s) => s.savingAsTemplate);
  const [deleting, setDeleting] = useState(false);
  const nameRef = useRef<HTMLInputElement>(null);
  const section = sections.find((s) => s.id === entry.entry_type);
  const kind = choiceKind(entry.entry_type);
  const template = templates.find((t) => t.id === entry.template_id);

  // A new entry's name is selected for typing over.
  useEffect(() => {
    if (focusNameOf !== entry.id || !draft) return;
    nameRef.current?.focus();
    nameRef.current?.select();
    codexView.setState({ focusNameOf: null });
  }, [focusNameOf, entry.id, draft]);
  // An entry opened from another view takes the keys on its name, left as it is.
  useEffect(() => {
    if (takeKeysOf !== entry.id || !draft) return;
    nameRef.current?.focus();
    codexView.setState({ takeKeysOf: null });
  }, [takeKeysOf, entry.id, draft]);

  if (!draft) return null;
  const name = draft.name || entry.name || 'Untitled';
  return (
    <div className="codex-entry-page" data-entry-page={entry.id}>
      <div className="codex-entry-bar">
        <button type="button" className="codex-back" title="Back to all entries" aria-label="Codex: all entries" onClick={() => void openEntry(null)}>
          ←
        </button>
        <CodexIcon name={section?.icon ?? 'sparkles'} />
        <span className="codex-entry-bar-name">{name}</span>
        <span className="codex-bar-gap" />
        <button type="button" title="Back to the manuscript, with this entry in the Inspector" onClick={() => void openBesideChapter(entry.id)}>
          Open beside the chapter
        </button>
        {hasSections && (
          <button type="button" title="Save this entry's fields as a reusable template" disabled={savingAsTemplate} onClick={() => codexView.setState({ savingAsTemplate: true })}>
            Save as Template
          </button>
        )}
        <ExportMenu kind="sheet" />
        <button type="button" className="danger" onClick={() => setDeleting(true)}>
          Delete entry
        </button>
      </div>
      <ExportStatus />
      <header className="codex-entry-header">
        <Portrait entry={entry} />
        <div className="codex-entry-identity">
          <span className="codex-kind">
            <CodexIcon name={section?.icon ?? 'sparkles'} /> {kindLabel(entry.entry_type, sections)}
          </span>
          <input
            ref={nameRef}
            className="codex-name-input"
            value={draft.name}
            placeholder={NAME_PLACEHOLDERS[entry.entry_type] ?? 'Entry name'}
            aria-label="Name"
            onChange={(e) => editDraft((d) => ({ ...d, name: e.target.value }))}
          />
          <div className="codex-entry-tags">
            <ChoicePicker sectionId={entry.entry_type} value={draft.values[kind.valueKey] ?? ''} onChoose={(v) => setDraftValue(kind.valueKey, v)} />
            {template && (
              <span
                className="codex-template-badge"
                title={`Created from the "${template.name}" template. Editing that template in Manage Templates updates this entry too`}
              >
                {template.name}
              </span>
            )}
          </div>
          <input
            className="codex-summary-input"
            value={draft.values.summary ?? ''}
            maxLength={200}
            placeholder="One line: who or what this is"
            aria-label="Summary"
            onChange={(e) => setDraftValue('summary', e.target.value)}
          />
          <Aliases aliases={draft.aliases} />
        </div>
      </header>
      <MentionStrip entryId={entry.id} />
      <div className="codex-tabs codex-entry-tabs" role="tablist">
        {TABS.map(([tab, label]) => (
          <button key={tab} type="button" role="tab" aria-selected={draft.tab === tab} onClick={() => setDraftView({ tab })}>
            {label}
          </button>
        ))}
      </div>
      {draft.tab === 'details' && <EntryDetails entry={entry} draft={draft} />}
      {draft.tab === 'mentions' && <MentionsTab draft={draft} />}
      {draft.tab === 'tracking' && <TrackingTab draft={draft} />}
      {deleting && <DeleteEntryDialog entry={entry} onClose={() => setDeleting(false)} />}
      {savingAsTemplate && <SaveAsTemplateDialog entryId={entry.id} onClose={() => codexView.setState({ savingAsTemplate: false })} />}
    </div>
  );
}
