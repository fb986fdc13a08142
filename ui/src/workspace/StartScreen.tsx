// The start screen of the editor pane with no project open: a line of encouragement, the shelf of
// recent books with their covers, opening a book and the form for a new one.
import { useEffect, useState } from 'react';
import { type OpenResult, workspaceCommands } from './commands';
import { deliverEvent, openFolderDialog } from '../app/bridge';
import { createProjectFromManuscriptSafely, loadProject, openProjectDialogSafely, openProjectSafely, saveBeforeSwitch, STAYED_FOR_UNSAVED } from './projectActions';
import { newProjectRequest } from './newProject';
import { importCommands } from '../import/commands';
import { suggestBookTitle } from '../import/newBook';
import { lastComponent, shelfPaths } from '../editor/pageLogic';
import '../editor/startScreen.css';
import { loadStartScreenFace } from '../fonts/startScreenFace';
import { ACTIONS } from '../app/actions';
import { showToast } from '../app/appState';
import { FOLLOW_LINKS } from '../app/makerPages';
import { editorCommands } from '../editor/commands';
import { WorldBoard } from '../export/WorldBoard';
import { tourState } from '../tour/tourState';
import { pausedTourText, startGuidedTour } from './guidedTour';

const TAGLINES: { line: string; author?: string }[] = [
  { line: 'A page a day is a book a year.' },
  { line: 'Write the sentence in front of you. Then the next one.' },
  { line: 'The first draft only has to exist.' },
  { line: 'Messy words on the page beat perfect ones in your head.' },
  { line: 'Every finished book was once a blank page, too.' },
  { line: 'Small sessions add up to whole chapters.' },
];

// Chosen once per page load.
const tagline = TAGLINES[Math.floor(Math.random() * TAGLINES.length)];

// A recent book's card as "get_recent_books" answers it.
export interface RecentBook {
  path: string;
  title: string;
  author: string;
  cover: string | null;
  source: string;
}

function BookCard(props: { path: string; book: RecentBook | undefined; onRemove: () => void }) {
  const { path, book } = props;
  const title = book?.title || lastComponent(path);
  return (
    <div className="shelf-book" data-path={path}>
      <button type="button" className="shelf-cover" onClick={() => void openProjectSafely(path)}>
        {book?.cover ? (
          <img src={book.cover} alt={`Cover of ${title}`} data-source={book.source} />
        ) : (
          <span className="shelf-placeholder">
            <span className="shelf-placeholder-title">{title}</span>
            {book?.author && <span className="shelf-placeholder-author">{book.author}</span>}
            {book && <span className="shelf-placeholder-hint">Add a cover in Export ▸ Metadata to show it here</span>}
          </span>
        )}
      </button>
      <span className="shelf-title">{title}</span>
      <button
        type="button"
        className="shelf-remove"
        title="Remove from recents"
        aria-label={`Remove ${title} from recents`}
        onClick={props.onRemove}
      >
        ×
      </button>
    </div>
  );
}

function EmptyShelf(props: { onNew: () => void; onImport: () => void }) {
  return (
    <>
      <div className="shelf-books">
        <button type="button" className="shelf-book shelf-empty" onClick={props.onNew}>
          <span className="shelf-plus">+</span>
          <span>Your first book</span>
        </button>
        <div className="shelf-book shelf-empty">
          <span>The next one</span>
          <span className="shelf-title">Book two</span>
        </div>
        <div className="shelf-book shelf-empty">
          <span>And the one after</span>
          <span className="shelf-title">Book three</span>
        </div>
      </div>
      <p className="shelf-note">
        Every book you write lands here. Bringing one in from Scrivener or Word?{' '}
        <button type="button" className="shelf-note-link" onClick={props.onImport}>
          Import it
        </button>
      </p>
    </>
  );
}

// The row that starts the guided tour, emphasised until the author has taken it once; a paused
// tour goes on at its step, as Help ▸ "Take the Tour…" does, and the row says where.
function TourRow() {
  const starting = tourState((s) => s.starting);
  const taken = tourState((s) => s.taken);
  const paused = tourState((s) => s.pausedStep);
  return (
    <>
      <button
        type="button"
        className={`start-tour${taken ? '' : ' emphasised'}`}
        disabled={starting}
        aria-describedby={paused === null ? undefined : 'start-tour-paused'}
        onClick={() => void startGuidedTour({ resume: true })}
      >
        {starting ? 'Setting up tour…' : 'Walk me through Tavlen'}
      </button>
      {paused !== null && (
        <p id="start-tour-paused" className="start-tour-paused">
          {pausedTourText(paused)}
        </p>
      )}
    </>
  );
}

// The maker's pages, each opened in the system's browser; a failure is only logged.
function FollowRow() {
  return (
    <nav className="start-follow" aria-label="Follow Tavlen">
      {FOLLOW_LINKS.map((link) => (
        <button
          key={link.url}
          type="button"
          className="start-follow-link"
          title={link.url}
          onClick={() => editorCommands.openExternalUrl(link.url).catch((error) => console.error('open_external_url:', error))}
        >
          {link.label}
        </button>
      ))}
    </nav>
  );
}

// The notice after a book was made from a template: its name and, when known, its maker.
export function templateNotice(answer: OpenResult): string {
  const name = typeof answer.templateName === 'string' ? answer.templateName : '';
  const creator = typeof answer.templateCreator === 'string' ? answer.templateCreator : '';
  if (!name) return 'Project created from template.';
  return `Created from template "${name}"${creator ? ` by ${creator}` : ''}.`;
}

export type FormMode = 'blank' | 'template' | 'import';

// The form for a new book; `onCreated` runs once the new book is open.
export function NewProjectForm(props: { initialMode: FormMode; onCancel: () => void; onCreated?: () => void }) {
  const [mode, setMode] = useState<FormMode>(props.initialMode);
  const [name, setName] = useState('');
  const [folder, setFolder] = useState<string | null>(null);
  const [template, setTemplate] = useState<string | null>(null);
  const [manuscript, setManuscript] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const ready = name.trim() !== '' && !!folder && !busy && (mode === 'blank' || (mode === 'template' ? !!template : !!manuscript));

  const browse = async () => {
    try {
      const chosen = await openFolderDialog({ chooser: 'book-folder', title: 'Choose where to save this project' });
      if (chosen) setFolder(chosen);
    } catch (failure) {
      setError(String(failure));
    }
  };
  const browseTemplate = async () => {
    try {
      const chosen = await workspaceCommands.pickProjectTemplateFile();
      if (chosen) setTemplate(chosen);
    } catch (failure) {
      setError(String(failure));
    }
  };
  // A chosen manuscript names the book, unless the author typed a name of their own.
  const browseManuscript = async () => {
    try {
      const chosen = await importCommands.pickManuscriptFile();
      if (!chosen) return;
      if (name.trim() === '' || (manuscript && name === suggestBookTitle(manuscript))) setName(suggestBookTitle(chosen));
      setManuscript(chosen);
    } catch (failure) {
      setError(String(failure));
    }
  };
  const create = async () => {
    if (!ready || !folder) return;
    setBusy(true);
    setError(null);
    if (mode === 'import' && manuscript) {
      const failure = await createProjectFromManuscriptSafely(name.trim(), folder, manuscript);
      setBusy(false);
      if (failure) setError(failure);
      else {
        showToast('Your book is in. It sits in an "Imported" folder in the Draft.', 'success');
        props.onCreated?.();
      }
      return;
    }
    // A book open in the window keeps what was typed and designed in it.
    if (!(await saveBeforeSwitch())) {
      setBusy(false);
      setError(STAYED_FOR_UNSAVED);
      return;
    }
    let answer: OpenResult;
    try {
      answer =
        mode === 'template' && template
          ? await workspaceCommands.createProjectFromTemplate(template, name.trim(), folder.trim())
          : await workspaceCommands.createProject(name.trim(), folder);
    } catch (failure) {
      setError(mode === 'template' ? `Couldn't create project from template: ${String(failure)}` : String(failure));
      setBusy(false);
      return;
    }
    await loadProject(answer).catch((failure) => console.error('Loading the new project failed:', failure));
    if (mode === 'template') showToast(templateNotice(answer), 'success');
    props.onCreated?.();
  };
  const cancel = () => {
    setName('');
    setFolder(null);
    setTemplate(null);
    setManuscript(null);
    setError(null);
    props.onCancel();
  };

  return (
    <form
      className="start-form"
      onSubmit={(event) => {
        event.preventDefault();
        void create();
      }}
    >
      <div className="start-form-modes" role="group" aria-label="Kind of project">
        {(
          [
            ['blank', 'Blank Project'],
            ['template', 'From Template File…'],
            ['import', 'Import a Book…'],
          ] as const
        ).map(([value, label]) => (
          <button key={value} type="button" aria-pressed={mode === value} onClick={() => setMode(value)}>
            {label}
          </button>
        ))}
      </div>
      {mode === 'template' && (
        <div className="start-form-row">
          <span className="start-form-path">{template ?? 'Click Browse to choose a .tavlentemplate file'}</span>
          <button type="button" aria-label="Browse for a template" onClick={() => void browseTemplate()}>
            Browse…
          </button>
        </div>
      )}
      {mode === 'import' && (
        <div className="start-form-row">
          <span className="start-form-path" title={manuscript ?? undefined}>
            {manuscript ?? 'Choose a Scrivener ZIP backup, a Word file or an EPUB'}
          </span>
          <button type="button" aria-label="Browse for a manuscript" onClick={() => void browseManuscript()}>
            Browse…
          </button>
        </div>
      )}
      <input
        className="start-form-name"
        placeholder="Project name"
        aria-label="Project name"
        value={name}
        autoFocus
        onChange={(event) => setName(event.target.value)}
      />
      <div className="start-form-row">
        <span className="start-form-path">{folder ?? 'Click Browse to choose where to save this project'}</span>
        <button type="button" onClick={() => void browse()}>
          Browse…
        </button>
      </div>
      {error && <p className="start-form-error">{error}</p>}
      <div className="start-form-actions">
        <button type="button" onClick={cancel}>
          Cancel
        </button>
        <button type="submit" disabled={!ready}>
          {mode === 'import' ? (busy ? 'Bringing it in…' : 'Import') : busy ? 'Creating…' : 'Create'}
        </button>
      </div>
    </form>
  );
}

export function StartScreen() {
  const [paths, setPaths] = useState<string[] | null>(null);
  const [books, setBooks] = useState<Record<string, RecentBook>>({});
  // The new-project form, shown in the mode it opens with, or null while hidden.
  const [formMode, setFormMode] = useState<FormMode | null>(null);
  const showForm = formMode !== null;
  const setShowForm = (shown: boolean) => setFormMode(shown ? 'blank' : null);
  // The menu's "New Project…" opens the form; a request made before this screen showed does not.
  const formAsked = newProjectRequest((s) => s.startForm);
  const [formAskedAtStart] = useState(formAsked);
  useEffect(() => {
    if (formAsked !== formAskedAtStart) setFormMode('blank');
  }, [formAsked, formAskedAtStart]);

  useEffect(() => {
    void loadStartScreenFace();
  }, []);

  useEffect(() => {
    let live = true;
    void (async () => {
      const [recent, dataDir] = await Promise.all([
        workspaceCommands.getRecentProjects().catch(() => [] as string[]),
        workspaceCommands.getAppDataDir().catch(() => null),
      ]);
      const shown = shelfPaths(recent, dataDir);
      if (!live) return;
      setPaths(shown);
      if (shown.length === 0) return;
      const answer = (await workspaceCommands.getRecentBooks(shown).catch(() => [])) as RecentBook[];
      if (live) setBooks(Object.fromEntries(answer.map((book) => [book.path, book])));
    })();
    return () => {
      live = false;
    };
  }, []);

  const remove = (path: string) => {
    setPaths((shown) => (shown ?? []).filter((p) => p !== path));
    workspaceCommands.removeRecentProject(path).catch((error) => console.error('Removing the recent project failed:', error));
  };
  const hasRecent = (paths?.length ?? 0) > 0;

  return (
    <div className="start-screen">
      <blockquote className="start-tagline">
        <p>{tagline.line}</p>
        {tagline.author && <footer>{tagline.author}</footer>}
      </blockquote>
      <section className="start-shelf" aria-label={hasRecent ? 'Recent projects' : 'Your bookshelf'}>
        <header className="start-shelf-header">
          <h2>{hasRecent ? 'Recent Projects' : 'Your Bookshelf'}</h2>
          <div className="start-actions">
            <button type="button" onClick={() => void openProjectDialogSafely()}>
              Open…
            </button>
            {hasRecent && (
              <button type="button" aria-expanded={showForm} onClick={() => setShowForm(!showForm)}>
                New Project
              </button>
            )}
            <button type="button" className="start-settings" title="Settings" aria-label="Settings" onClick={() => deliverEvent(ACTIONS.settings.menu, null)}>
              ⚙
            </button>
          </div>
        </header>
        {formMode && <NewProjectForm key={formMode} initialMode={formMode} onCancel={() => setShowForm(false)} />}
        {paths === null ? null : hasRecent ? (
          <div className="shelf-books">
            {paths.map((path) => (
              <BookCard key={path} path={path} book={books[path]} onRemove={() => remove(path)} />
            ))}
          </div>
        ) : (
          <EmptyShelf onNew={() => setShowForm(true)} onImport={() => setFormMode('import')} />
        )}
      </section>
      <TourRow />
      <FollowRow />
      <WorldBoard />
    </div>
  );
}
