// The set-up wizard's last step, "Your book": bring a manuscript in as a new book, or start an
// empty one, named and placed by the author; and the finish button that does it.
import { openFolderDialog } from '../app/bridge';
import { importCommands } from './commands';
import { suggestBookTitle } from './newBook';
import { bookLanguage, chooseSpellingLanguage, finishSetup, setBook, setupWizard, writeBookLanguageInto } from './setupWizard';
import { dictionariesInUse, SPELLCHECK_DICTIONARIES } from '../settings/spellcheckLocales';
import { settingsStore, useSettings } from '../settings/settingsStore';
import { saveProjectStyle } from '../style/projectStyle';
import { editStyle, styleState } from '../style/styleStore';
import { keysHomeSoon } from '../app/dialogFocus';

// Makes the new book (from the manuscript at `path` when one is given) and opens it: null once it
// is open, else the sentence to show.
export type CreateBook = (name: string, parentDir: string, path: string | null) => Promise<string | null>;

const lastPart = (path: string) => path.replace(/[/\\]+$/, '').split(/[/\\]/).pop() || path;

// The manuscript: the title follows the file unless the author typed one of their own.
async function chooseFile(): Promise<void> {
  let chosen: string | null;
  try {
    chosen = await importCommands.pickManuscriptFile();
  } catch (error) {
    setBook({ error: String(error) });
    return;
  }
  if (!chosen) return;
  const { title, file } = setupWizard.getState().book;
  const suggested = title.trim() === '' || (file !== null && title === suggestBookTitle(file));
  setBook({ file: chosen, ...(suggested ? { title: suggestBookTitle(chosen) } : {}) });
}

async function chooseFolder(): Promise<string | null> {
  try {
    const chosen = await openFolderDialog({ chooser: 'book-folder', title: 'Where should Tavlen keep your book?' });
    if (chosen) setBook({ folder: chosen });
    return chosen;
  } catch (error) {
    setBook({ error: String(error) });
    return null;
  }
}

// The finish button's action: the file picker while no file is chosen, else the book made (and the
// manuscript brought in), which ends the wizard.
async function finish(createBook: CreateBook): Promise<void> {
  const { choice, file, title, busy } = setupWizard.getState().book;
  if (busy || choice === null) return;
  if (choice === 'import' && !file) {
    await chooseFile();
    return;
  }
  setBook({ error: null });
  const name = title.trim();
  if (name === '') {
    setBook({ error: 'Give your book a name first.' });
    return;
  }
  const folder = setupWizard.getState().book.folder ?? (await chooseFolder());
  if (!folder) return;
  setBook({ busy: true });
  try {
    const failure = await createBook(name, folder, choice === 'import' ? file : null);
    if (failure) setBook({ error: failure });
    else {
      await writeBookLanguage(bookLanguage(settingsStore.getState()));
      await finishSetup();
      // The wizard's button goes with it: the keys go to the new book once it shows.
      keysHomeSoon();
    }
  } finally {
    setBook({ busy: false });
  }
}

// The new book is written in the language chosen for its spelling (a new book's design says "en").
async function writeBookLanguage(language: string): Promise<void> {
  if (styleState.getState().config.book_metadata.language === language) return;
  editStyle((config) => writeBookLanguageInto(config, language));
  await saveProjectStyle();
}

function finishLabel(book: ReturnType<typeof setupWizard.getState>['book']): string {
  if (book.busy) return 'Working…';
  if (book.choice === 'new') return 'Create my book';
  return book.file ? 'Bring it in' : 'Choose my file…';
}

export function YourBookFinishButton({ createBook }: { createBook: CreateBook }) {
  const book = setupWizard((s) => s.book);
  return (
    <button type="button" className="setup-forward" disabled={book.busy || book.choice === null} onClick={() => void finish(createBook)}>
      {finishLabel(book)}
    </button>
  );
}

export function YourBookStep({ createBook }: { createBook: CreateBook }) {
  const book = setupWizard((s) => s.book);
  const cards = [
    { choice: 'import' as const, title: 'I have a book to bring in', text: 'Word, EPUB, or a Scrivener project saved as a .zip' },
    { choice: 'new' as const, title: 'Start a new book', text: 'An empty Draft, ready for chapter one' },
  ];
  const showTitle = book.choice === 'new' || (book.choice === 'import' && book.file !== null);
  return (
    <div className="setup-step setup-book">
      <h2>Your book</h2>
      <p>Already writing it somewhere else? Bring it in and Tavlen splits it into chapters.</p>
      <div className="setup-book-cards">
        {cards.map((card) => (
          <button
            key={card.choice}
            type="button"
            className="setup-book-card"
            aria-pressed={book.choice === card.choice}
            disabled={book.busy}
            onClick={() => setBook({ choice: card.choice, error: null })}
          >
            <strong>{card.title}</strong>
            <span>{card.text}</span>
          </button>
        ))}
      </div>
      {book.choice !== null && (
        <div className="setup-book-fields">
          {book.choice === 'import' && book.file && (
            <div className="setup-book-line">
              <span className="setup-book-key">From</span>
              <span className="setup-book-value" title={book.file}>
                {lastPart(book.file)}
              </span>
              <button type="button" className="setup-link" disabled={book.busy} onClick={() => void chooseFile()}>
                Another file…
              </button>
            </div>
          )}
          {showTitle && (
            <input
              type="text"
              className="setup-book-title"
              placeholder="Your book's title"
              aria-label="Your book's title"
              value={book.title}
              disabled={book.busy}
              onChange={(e) => setBook({ title: e.target.value })}
              onKeyDown={(e) => {
                if (e.key === 'Enter') (e.preventDefault(), void finish(createBook));
              }}
            />
          )}
          <BookLanguage disabled={book.busy} />
          <div className="setup-book-line">
            <span className="setup-book-key">Saved in</span>
            <span className="setup-book-value" title={book.folder ?? undefined}>
              {book.folder ? lastPart(book.folder) : 'a folder you choose'}
            </span>
            <button type="button" className="setup-link" disabled={book.busy} onClick={() => void chooseFolder()}>
              Change…
            </button>
          </div>
        </div>
      )}
      <button type="button" className="setup-link setup-skip" disabled={book.busy} onClick={() => void finishSetup()}>
        Skip for now
      </button>
      {book.error && (
        <p className="setup-error" role="alert">
          {book.error}
        </p>
      )}
    </div>
  );
}

// The book's language, which its spelling dictionary follows: the desktop's where Tavlen has it.
function BookLanguage({ disabled }: { disabled: boolean }) {
  const settings = useSettings((s) => s);
  return (
    <label className="setup-book-line">
      <span className="setup-book-key">Written in</span>
      <select aria-label="The book's language" value={dictionariesInUse(settings)[0]} disabled={disabled} onChange={(e) => chooseSpellingLanguage(e.target.value)}>
        {SPELLCHECK_DICTIONARIES.map(([locale, label]) => (
          <option key={locale} value={locale}>
            {label}
          </option>
        ))}
      </select>
    </label>
  );
}
