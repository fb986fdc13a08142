// The export dialog: the format and its options, the Draft documents to include, the book's
// particulars; then the system's save dialog, the export, and its warnings or success line.
import { useEffect, useMemo, useState, type ReactElement } from 'react';
import { useDialogFocus } from '../app/dialogFocus';
import { appState, showToast } from '../app/appState';
import { openFolderDialog, saveFileDialog } from '../app/bridge';
import { childrenOf, type Doc } from '../app/documents';
import { openDocument } from '../binder/binderActions';
import { isInside } from '../binder/tree';
import { editorCommands } from '../editor/commands';
import { displayAddress } from '../editor/pictureAddress';
import { settingsCommands } from '../settings/commands';
import { editStyle, styleState } from '../style/styleStore';
import type { BookMetadata } from '../style/styleConfig';
import { world } from '../app/world';
import { chapterCount, readersDocuments, readersFileName, readersRefusal, readersRequest } from './betaReaders';
import { compileCommands, type ExportWarning, type PreflightIssue } from './commands';
import { noteLines } from './exportNotes';
import {
  DOCX_VARIANTS,
  EPUB_TARGETS,
  FORMATS,
  buildCompileRequest,
  exportButtonLabel,
  exportFileName,
  exportFilter,
  exportSummaryText,
  folderOf,
  afterTick,
  draftHasStruckText,
  tickedIds,
  isTextFormat,
  lastPart,
  type ExportSettings,
  type PaperSize,
} from './compileRequest';
import { changeExportSettings, closeExportDialog, exportDialog } from './exportStore';
import './compile.css';

type Tab = 'Format' | 'Contents' | 'Metadata' | 'Beta readers';
// The beta readers' tab only where the sharing service is switched on and built in.
const tabs = (): Tab[] => (world.on ? ['Format', 'Contents', 'Metadata', 'Beta readers'] : ['Format', 'Contents', 'Metadata']);

const NOTHING_TICKED = 'Tick at least one document to export.';

// A finished export (with its own success line where it has one), a failed export, or a message
// shown as it is (the hand-off's).
type Outcome =
  | { kind: 'done'; path: string; warnings: ExportWarning[]; line?: string }
  | { kind: 'failed'; message: string }
  | { kind: 'said'; text: string; error: boolean };

export function ExportDialog() {
  const open = exportDialog((s) => s.open);
  const projectOpen = appState((s) => s.projectOpen);
  return open && projectOpen ? <ExportDialogCard /> : null;
}

// The preflight names a document by its title: the one in the Draft, where the export looks,
// before a namesake in Trash or among the notes.
function openByTitle(title: string): void {
  const { documents, draftId } = appState.getState();
  const docs = documents as Doc[];
  const named = docs.filter((d) => d.name === title);
  const doc = named.find((d) => draftId !== null && isInside(docs, d.id, draftId)) ?? named[0];
  if (doc && openDocument(doc.id)) closeExportDialog();
}

function ExportDialogCard() {
  const [tab, setTab] = useState<Tab>(() => exportDialog.getState().openOn ?? 'Format');
  const settings = exportDialog((s) => s.settings);
  const [paper, setPaper] = useState<PaperSize>('letter');
  const [issues, setIssues] = useState<PreflightIssue[] | null>(null);
  const [preflightError, setPreflightError] = useState<string | null>(null);
  // The dialog's own download of the book's web pictures, and what it could not fetch.
  const [repair, setRepair] = useState<'none' | 'running' | 'done'>('none');
  const [repairWarnings, setRepairWarnings] = useState<ExportWarning[]>([]);
  const [unticked, setUnticked] = useState<ReadonlySet<string>>(new Set());
  // "Export the whole Draft": on, the export takes the Draft as the book holds it then; off, the
  // documents ticked in the contents list.
  const [wholeDraft, setWholeDraft] = useState(true);
  const [busy, setBusy] = useState(false);
  const card = useDialogFocus(() => !busy && closeExportDialog());
  const [sharing, setSharing] = useState(false);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const documents = appState((s) => s.documents) as Doc[];
  const draftId = appState((s) => s.draftId);
  const includeIds = useMemo(
    () => (!draftId || wholeDraft ? null : tickedIds(documents, draftId, unticked)),
    [documents, draftId, unticked, wholeDraft],
  );
  // Every document unticked: there is nothing to send.
  const nothingTicked = includeIds !== null && includeIds.length === 0;
  // The last run's message speaks of the format it was made in.
  const format = settings?.format;
  useEffect(() => setOutcome(null), [format]);

  useEffect(() => {
    let live = true;
    // A picture from the web is fetched into the book while the dialog is open; the check then
    // runs again, so that what was fetched is no longer listed.
    const repairPictures = async () => {
      setRepair('running');
      try {
        const warnings = await compileCommands.repairExternalImages();
        if (live) setRepairWarnings(warnings);
      } catch (error) {
        console.error('repair_external_images_cmd:', error);
      }
      if (!live) return;
      setRepair('done');
      try {
        const again = await compileCommands.preflightCheck();
        if (live) setIssues(again);
      } catch (error) {
        console.error('preflight_check:', error);
      }
    };
    compileCommands
      .preflightCheck()
      .then((found) => {
        if (!live) return;
        setIssues(found);
        if (found.some((issue) => issue.kind === 'external_url')) void repairPictures();
      })
      .catch((error) => live && setPreflightError(String(error)));
    compileCommands
      .defaultPaperSize()
      .then((size) => live && (size === 'a4' || size === 'letter') && setPaper(size))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);

  // Markdown and plain text answer with a message of their own rather than warnings.
  const runTextExport = async (format: 'markdown' | 'txt') => {
    if (!settings) return;
    let work: () => Promise<string>;
    if (format === 'markdown' && settings.wholeProject) {
      const folder = await openFolderDialog({ chooser: 'export', title: 'Choose where to put the exported project' });
      if (!folder) return;
      work = async () => exportSummaryText(await compileCommands.exportProjectMarkdown(folder));
    } else {
      if (nothingTicked) return;
      const title = styleState.getState().config.book_metadata?.title ?? '';
      const path = await saveFileDialog({ chooser: 'export', title: 'Export', defaultName: exportFileName(title, format), filters: [exportFilter(format)] });
      if (!path) return;
      work = async () => {
        await compileCommands.exportPlain({ format, outputPath: path, includeIds, omitStruckText: settings.omitStruckText });
        return `Exported: ${lastPart(path)}`;
      };
    }
    setBusy(true);
    setOutcome(null);
    try {
      showToast(await work(), 'success');
    } catch (error) {
      showToast(String(error), 'error');
    } finally {
      setBusy(false);
    }
  };

  const readers = useMemo(() => (draftId ? readersDocuments(documents, draftId, includeIds) : []), [documents, draftId, includeIds]);
  const readersInput = (outputPath: string) => ({
    settings: settings!,
    book: styleState.getState().config.book_metadata,
    style: styleState.getState().loaded ? styleState.getState().config : null,
    projectMode: appState.getState().projectMode,
    documents: readers,
    outputPath,
    defaultPaperSize: paper,
  });

  const share = async () => {
    if (sharing || !world.on || !settings) return;
    setOutcome(null);
    const refusal = readersRefusal(readers);
    if (refusal) return setOutcome({ kind: 'said', text: refusal, error: true });
    setSharing(true);
    try {
      const url = await compileCommands.shareWithBetaReaders(readersRequest(readersInput('')));
      await editorCommands.openExternalUrl(url);
      setOutcome({ kind: 'said', text: 'Sent. Tavlen World is open in your browser: choose the circle to put it in.', error: false });
    } catch (error) {
      setOutcome({ kind: 'said', text: String(error), error: true });
    } finally {
      setSharing(false);
    }
  };

  const saveReadersCopy = async () => {
    if (!settings) return;
    setOutcome(null);
    const refusal = readersRefusal(readers);
    if (refusal) return setOutcome({ kind: 'said', text: refusal, error: true });
    const path = await saveFileDialog({
      chooser: 'export',
      title: 'Export',
      defaultName: readersFileName(styleState.getState().config.book_metadata?.title),
      filters: [{ name: 'DOCX', extensions: ['docx'] }],
    });
    if (!path) return;
    setBusy(true);
    try {
      const warnings = await compileCommands.compileDocument(readersRequest(readersInput(path)));
      setOutcome({ kind: 'done', path, warnings, line: `Exported: ${lastPart(path)}` });
    } catch (error) {
      setOutcome({ kind: 'said', text: String(error), error: true });
    } finally {
      setBusy(false);
    }
  };

  // Once the dialog's download has run (or when the author will not wait for it), the export
  // leaves the web pictures it could not fetch out instead of trying them again.
  const runExport = async (withoutWebPictures = repair === 'done') => {
    if (!settings) return;
    if (isTextFormat(settings.format)) return runTextExport(settings.format);
    if (nothingTicked) return;
    const book = styleState.getState().config.book_metadata;
    const path = await saveFileDialog({
      chooser: 'export',
      title: 'Export',
      defaultName: exportFileName(book?.title ?? '', settings.format),
      filters: [exportFilter(settings.format)],
    });
    if (!path) return;
    const built = buildCompileRequest({ settings, book, outputPath: path, includeIds, defaultPaperSize: paper });
    const request = withoutWebPictures
      ? { ...built, options: { ...built.options, skip_web_pictures: true, web_picture_failures: checkedFailures(repairWarnings) } }
      : built;
    setBusy(true);
    setOutcome(null);
    try {
      setOutcome({ kind: 'done', path, warnings: await compileCommands.compileDocument(request) });
    } catch (error) {
      setOutcome({ kind: 'failed', message: String(error) });
    } finally {
      setBusy(false);
    }
  };

  // Plain text and Markdown have no pictures to wait for.
  const waitingForPictures = repair === 'running' && !!settings && !isTextFormat(settings.format);

  return (
    <div className="modal-backdrop" onClick={() => !busy && closeExportDialog()}>
      <div
        ref={card}
        className="modal-card export-dialog"
        role="dialog"
        aria-label="Export"
        data-testid="export_dialog"
        data-tour="export-dialog"
        onClick={(e) => e.stopPropagation()}
      >
        <h2>Export</h2>
        <nav className="export-tabs" role="tablist">
          {tabs().map((name) => (
            <button key={name} type="button" role="tab" aria-selected={tab === name} onClick={() => setTab(name)}>
              {name}
            </button>
          ))}
        </nav>
        <div className="export-body">
          {tab === 'Format' && settings && <FormatTab settings={settings} paper={paper} change={changeExportSettings} />}
          {tab === 'Contents' && (
            <ContentsTab
              unticked={unticked}
              setUnticked={(ids) => (setUnticked(ids), setWholeDraft(false))}
              wholeDraft={wholeDraft}
              setWholeDraft={(on) => (on && setUnticked(new Set()), setWholeDraft(on))}
            />
          )}
          {tab === 'Metadata' && <MetadataTab />}
          {tab === 'Beta readers' && (
            <BetaReadersTab
              chapters={chapterCount(readers)}
              wholeDraft={includeIds === null}
              sharing={sharing}
              canShare={!busy && !sharing && (issues !== null || preflightError !== null)}
              canSave={!busy && !sharing}
              share={() => void share()}
              save={() => void saveReadersCopy()}
            />
          )}
        </div>
        <Preflight issues={issues} error={preflightError} />
        <NotFetched warnings={repairWarnings} />
        <Result outcome={outcome} />
        {nothingTicked && <p className="export-result export-failed">{NOTHING_TICKED}</p>}
        <div className="modal-actions">
          {busy && <span className="export-running">Exporting…</span>}
          {waitingForPictures && (
            <button type="button" className="link-button" disabled={busy} onClick={() => void runExport(true)}>
              Export without the web pictures
            </button>
          )}
          <button type="button" disabled={busy || sharing} onClick={closeExportDialog}>
            Close
          </button>
          <button
            type="button"
            className="primary"
            disabled={busy || waitingForPictures || !settings || (nothingTicked && !(settings.format === 'markdown' && settings.wholeProject))}
            onClick={() => void runExport()}
          >
            {waitingForPictures ? 'Fetching web pictures…' : settings ? exportButtonLabel(settings) : 'Export'}
          </button>
        </div>
      </div>
    </div>
  );
}

function BetaReadersTab(props: {
  chapters: number;
  wholeDraft: boolean;
  sharing: boolean;
  canShare: boolean;
  canSave: boolean;
  share: () => void;
  save: () => void;
}) {
  const { chapters, wholeDraft, sharing, canShare, canSave, share, save } = props;
  return (
    <div className="export-beta" role="tabpanel">
      <h3>Share with beta readers</h3>
      <p>Free for your readers. They read it in Tavlen World and leave comments, and you see them all in your circle.</p>
      <p className="export-beta-hint">
        They get just the story: your chapters as a Word file, without the title page, copyright, contents or other front and back matter.
        {!wholeDraft && ' Only what\'s ticked in Contents.'}
      </p>
      <button type="button" className="primary" disabled={!canShare} onClick={share}>
        {sharing ? (
          <>
            <span className="spinner" aria-hidden="true" /> Sending…
          </>
        ) : (
          'Share with beta readers in Tavlen World'
        )}
      </button>
      <p className="export-beta-note">
        {chapters} {chapters === 1 ? 'chapter' : 'chapters'}. Opens Tavlen World in your browser, where you choose the circle to put it in.
      </p>
      <button type="button" className="link-button" disabled={!canSave} onClick={save}>
        Or save the readers' copy as a Word file…
      </button>
    </div>
  );
}

function Check({ label, checked, onChange }: { label: string; checked: boolean; onChange: (on: boolean) => void }) {
  return (
    <label className="export-check">
      <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} /> {label}
    </label>
  );
}

function Choice<T extends string>({ label, value, options, onChange }: { label: string; value: T; options: [T, string][]; onChange: (value: T) => void }) {
  return (
    <label>
      {label}{' '}
      <select aria-label={label} value={value} onChange={(e) => onChange(e.target.value as T)}>
        {options.map(([id, text]) => (
          <option key={id} value={id}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );
}

function FormatTab({ settings, paper, change }: { settings: ExportSettings; paper: PaperSize; change: (part: Partial<ExportSettings>) => void }) {
  // The struck-text option shows only for a Draft that has some.
  const documents = appState((s) => s.documents) as Doc[];
  const draftId = appState((s) => s.draftId);
  const struckText = useMemo(() => !!draftId && draftHasStruckText(documents, draftId), [documents, draftId]);
  return (
    <div className="export-format" role="tabpanel">
      <Choice label="Format" value={settings.format} options={FORMATS.map((f) => [f.id, f.label])} onChange={(format) => change({ format })} />
      {settings.format === 'epub' && (
        <Choice label="Target" value={settings.epubTarget} options={EPUB_TARGETS.map((t) => [t.id, t.label])} onChange={(epubTarget) => change({ epubTarget })} />
      )}
      {settings.format === 'docx' && (
        <>
          <Choice label="Flavour" value={settings.docxVariant} options={DOCX_VARIANTS.map((v) => [v.id, v.label])} onChange={(docxVariant) => change({ docxVariant })} />
          <Check label="Standard manuscript format" checked={settings.manuscriptFormat} onChange={(on) => change({ manuscriptFormat: on })} />
          {settings.manuscriptFormat && (
            <Choice
              label="Paper"
              value={settings.paperSize ?? paper}
              options={[
                ['letter', 'Letter'],
                ['a4', 'A4'],
              ]}
              onChange={(paperSize) => change({ paperSize })}
            />
          )}
        </>
      )}
      {settings.format === 'markdown' && (
        <Check label="Export the whole project" checked={settings.wholeProject} onChange={(on) => change({ wholeProject: on })} />
      )}
      {!isTextFormat(settings.format) && (
        <>
          <Check label="Table of contents" checked={settings.includeToc} onChange={(on) => change({ includeToc: on })} />
          <Check label="Each scene on a new page" checked={settings.scenesOnNewPage} onChange={(on) => change({ scenesOnNewPage: on })} />
        </>
      )}
      {settings.format !== 'markdown' && struckText && (
        <Check label="Leave Out Struck Text" checked={settings.omitStruckText} onChange={(on) => change({ omitStruckText: on })} />
      )}
    </div>
  );
}

function ContentsTab(props: {
  unticked: ReadonlySet<string>;
  setUnticked: (ids: ReadonlySet<string>) => void;
  wholeDraft: boolean;
  setWholeDraft: (on: boolean) => void;
}) {
  const { unticked, setUnticked } = props;
  const documents = appState((s) => s.documents) as Doc[];
  const draftId = appState((s) => s.draftId);
  const toggle = (id: string, on: boolean) => setUnticked(afterTick(documents, unticked, id, on));
  const rows = (parent: string, depth: number): ReactElement[] =>
    childrenOf(documents, parent).flatMap((doc) => [
      <label key={doc.id} className="export-check" style={{ paddingLeft: `${depth * 1.2}em` }}>
        <input type="checkbox" checked={!unticked.has(doc.id)} onChange={(e) => toggle(doc.id, e.target.checked)} /> {doc.name || 'Untitled'}
      </label>,
      ...(unticked.has(doc.id) ? [] : rows(doc.id, depth + 1)),
    ]);
  return (
    <div className="export-contents" role="tabpanel">
      <Check label="Export the whole Draft" checked={props.wholeDraft} onChange={props.setWholeDraft} />
      <div className="export-contents-list">{draftId ? rows(draftId, 0) : <p>The book has no Draft.</p>}</div>
    </div>
  );
}

const META_FIELDS: [keyof BookMetadata, string][] = [
  ['title', 'Title'],
  ['subtitle', 'Subtitle'],
  ['author', 'Author'],
  ['publisher', 'Publisher'],
  ['language', 'Language'],
  ['year', 'Year'],
  ['isbn', 'ISBN'],
  ['contact_info', 'Contact'],
];

// The book's pictures, each kept as the stored name the picture upload answers.
const META_PICTURES: ['author_photo_path' | 'cover_image_path', string][] = [
  ['author_photo_path', 'Author photo'],
  ['cover_image_path', 'Cover picture'],
];

// Every change goes into the book's style, which saves itself shortly after the last one.
function MetadataTab() {
  const book = styleState((s) => s.config.book_metadata);
  const set = (part: Partial<BookMetadata>) => editStyle((config) => void Object.assign(config.book_metadata, part));
  return (
    <div className="export-metadata" role="tabpanel">
      {META_FIELDS.map(([key, label]) => (
        <label key={key}>
          {label} <input aria-label={label} value={String(book?.[key] ?? '')} onChange={(e) => set({ [key]: e.target.value })} />
        </label>
      ))}
      <Check label="Fiction" checked={book?.is_fiction !== false} onChange={(on) => set({ is_fiction: on })} />
      {META_PICTURES.map(([key, label]) => (
        <PictureChoice key={key} label={label} name={book?.[key] ?? ''} onChange={(name) => set({ [key]: name })} />
      ))}
    </div>
  );
}

// A picture of the book: chosen with the system's dialog and copied into the book's pictures.
function PictureChoice({ label, name, onChange }: { label: string; name: string; onChange: (name: string) => void }) {
  const [working, setWorking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const choose = async () => {
    setError(null);
    try {
      const source = await settingsCommands.pickImageFile();
      if (!source) return;
      setWorking(true);
      onChange(await editorCommands.uploadImage(source));
    } catch (failure) {
      setError(String(failure));
    } finally {
      setWorking(false);
    }
  };
  const address = displayAddress(name);
  return (
    <div className="export-picture" role="group" aria-label={label}>
      <span className="export-picture-label">{label}</span>
      {name && address !== name && <img className="export-picture-thumb" src={address} alt="" />}
      <span className="export-picture-name">{name || 'None'}</span>
      <button type="button" disabled={working} onClick={() => void choose()}>
        {working ? 'Copying…' : 'Choose…'}
      </button>
      {name && (
        <button type="button" disabled={working} onClick={() => onChange('')}>
          Remove
        </button>
      )}
      {error && <p className="export-failed">{error}</p>}
    </div>
  );
}

function Preflight({ issues, error }: { issues: PreflightIssue[] | null; error: string | null }) {
  if (error) return <p className="export-preflight">The check before export failed: {error}</p>;
  if (!issues) return <p className="export-preflight">Checking the pictures…</p>;
  if (issues.length === 0) return null;
  return (
    <ul className="export-preflight" aria-label="Problems found">
      {issues.map((issue, i) => (
        <li key={i}>
          {issueText(issue)}{' '}
          <button type="button" onClick={() => openByTitle(issue.document)}>
            Open
          </button>
        </li>
      ))}
    </ul>
  );
}

// The web pictures the dialog's download could not fetch, each with its document to open.
// The web pictures the dialog's check could not fetch, each address with its reason.
export function checkedFailures(warnings: ExportWarning[]): Record<string, string> {
  const failures: Record<string, string> = {};
  for (const warning of warnings) if (warning.url && warning.reason) failures[warning.url] = warning.reason;
  return failures;
}

function NotFetched({ warnings }: { warnings: ExportWarning[] }) {
  if (warnings.length === 0) return null;
  return (
    <ul className="export-preflight" aria-label="Pictures not fetched">
      {warnings.map((warning, i) => (
        <li key={i}>
          {warning.message}{' '}
          {warning.doc_id && (
            <button type="button" onClick={() => openDocument(warning.doc_id!) && closeExportDialog()}>
              Open
            </button>
          )}
        </li>
      ))}
    </ul>
  );
}

const ISSUE_TEXTS: Record<string, string> = {
  external_url: 'a picture from the web',
  missing_file: 'a picture that is missing',
  bad_hash: 'a picture whose file changed',
  undecodable: 'a file that is not a picture',
  long_paragraph: 'a paragraph too long for the PDF; break it into shorter ones',
  long_word: 'a word too long for the PDF; break it with spaces',
};

function issueText(issue: PreflightIssue): string {
  return `${issue.document || 'A document'}: ${ISSUE_TEXTS[issue.kind] ?? issue.kind} (${issue.src})`;
}

// Opens the export's folder; where the desktop cannot, the author is told where the file is.
function showFolder(folder: string): void {
  compileCommands.openPathInSystem(folder).catch((error) => {
    console.error('open_path_in_system:', error);
    showToast(`This desktop could not open the folder. The export is in ${folder}`);
  });
}

function Result({ outcome }: { outcome: Outcome | null }) {
  if (!outcome) return null;
  if (outcome.kind === 'failed') return <p className="export-result export-failed">The export failed: {outcome.message}</p>;
  if (outcome.kind === 'said') return <p className={`export-result ${outcome.error ? 'export-failed' : 'export-success'}`}>{outcome.text}</p>;
  // The file was written, notes or not: where it is comes first.
  return (
    <>
      <p className="export-result export-success">
        {outcome.line ?? `Exported to ${outcome.path}.`}{' '}
        <button type="button" onClick={() => showFolder(folderOf(outcome.path))}>
          Show in Folder
        </button>
      </p>
      {outcome.warnings.length > 0 && (
        <ul className="export-result export-warnings" aria-label="Warnings">
          {noteLines(outcome.warnings).map((note, i) => (
            <li key={i}>
              {note.text}{' '}
              {note.docIds.length > 0 && (
                <button type="button" onClick={() => openDocument(note.docIds[0]) && closeExportDialog()}>
                  Open
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
    </>
  );
}
