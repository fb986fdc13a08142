// The first-run set-up wizard over the whole window: progress dots, the steps Welcome, Look,
// Writing, Interface, Spelling, Backups and Your book, the actions row and a live preview. Every
// choice goes into the settings store at once, so the window follows it.
import { useEffect, useState, type ReactNode } from 'react';
import { setupFlags } from '../app/appState';
import { openFolderDialog } from '../app/bridge';
import { DropDown } from '../app/DropDown';
import type { Config } from '../settings/config';
import { settingsCommands } from '../settings/commands';
import { dictionariesInUse, SPELLCHECK_DICTIONARIES } from '../settings/spellcheckLocales';
import { settingsStore, updateSettings, useSettings } from '../settings/settingsStore';
import { BUILT_IN_THEMES, THEME_SWATCHES } from '../settings/themes';
import { groupDigits } from '../app/numbers';
import { ensureFontFaceLoaded, FALLBACK_FONT_LIST, loadFonts } from '../style/fontFaces';
import { styleState } from '../style/styleStore';
import { importCommands } from './commands';
import {
  APP_SIZES,
  appSizeSelected,
  BACKUP_COUNTS,
  BACKUP_THRESHOLDS,
  backupDescription,
  chooseSpellingLanguage,
  chooseWritingFont,
  currentTextSize,
  DENSITIES,
  FONT_GROUPS,
  followDesktopLanguage,
  LAST_STEP,
  LINE_SPACINGS,
  openingState,
  PAGE_WIDTHS,
  PREVIEW_PAGE_WIDTHS,
  setBook,
  setMenuFont,
  setTextSize,
  SETUP_STEPS,
  setupWizard,
  stepBack,
  stepForward,
  toggleSpelling,
  writingFontOf,
} from './setupWizard';
import { type CreateBook, YourBookFinishButton, YourBookStep } from './YourBookStep';
import './setupWizard.css';
import { useDialogFocus } from '../app/dialogFocus';

// The CSS font list of a font, its face added once the font list is in.
function useFontList(): (font: string) => string {
  const loaded = styleState((s) => s.fontsLoaded);
  styleState((s) => s.fonts);
  return (font) => (loaded ? ensureFontFaceLoaded(font) : FALLBACK_FONT_LIST);
}

function Chips<T>(props: { label: string; options: readonly (readonly [string, T])[]; selected: (value: T) => boolean; onChoose: (value: T) => void }) {
  return (
    <div className="setup-chips" role="group" aria-label={props.label}>
      {props.options.map(([label, value]) => (
        <button key={label} type="button" className="setup-chip" aria-pressed={props.selected(value)} onClick={() => props.onChoose(value)}>
          {label}
        </button>
      ))}
    </div>
  );
}

function Field({ title, aside, children }: { title: string; aside?: ReactNode; children: ReactNode }) {
  return (
    <section className="setup-field">
      <h3>
        {title}
        {aside !== undefined && <span className="setup-field-aside">{aside}</span>}
      </h3>
      {children}
    </section>
  );
}

function Switch({ label, checked, onChange }: { label: string; checked: boolean; onChange: () => void }) {
  return (
    <label className="setup-switch">
      <input type="checkbox" role="switch" checked={checked} onChange={onChange} />
      <span>{label}</span>
    </label>
  );
}

function WelcomeStep() {
  return (
    <div className="setup-step">
      <h2>Welcome to Tavlen</h2>
      <p>Before you start, let's make Tavlen look and feel the way you like to write. It takes about a minute.</p>
      <p className="setup-quiet">Everything you pick here can be changed later in Settings.</p>
    </div>
  );
}

function LookStep() {
  const theme = useSettings((s) => s.theme);
  return (
    <div className="setup-step">
      <h2>Choose a look</h2>
      <p>Light, dark, or a dark frame around a white page. The whole app changes as you pick.</p>
      <div className="setup-themes">
        {BUILT_IN_THEMES.map(({ id, label }) => {
          const swatch = THEME_SWATCHES[id];
          return (
            <button key={id} type="button" className="setup-theme" aria-pressed={theme === id} onClick={() => updateSettings({ theme: id })}>
              <span className="setup-swatch" style={{ background: swatch.page }}>
                <span className="setup-swatch-band" style={{ background: swatch.panel }} />
                <span className="setup-swatch-dot" style={{ background: swatch.accent }} />
                {theme === id && (
                  <span className="setup-swatch-check" style={{ background: swatch.accent, color: swatch.page }} aria-hidden="true">
                    ✓
                  </span>
                )}
              </span>
              <span className="setup-theme-label">{label}</span>
            </button>
          );
        })}
      </div>
      <p className="setup-hint">
        Want it exactly your way? In <strong>Settings ▸ Appearance</strong> you can build a theme of your own and set every colour in the app.
      </p>
    </div>
  );
}

function WritingStep() {
  const settings = useSettings((s) => s);
  const fontList = useFontList();
  const writing = writingFontOf(settings);
  const size = currentTextSize(settings);
  return (
    <div className="setup-step">
      <h2>Make the page easy to read</h2>
      <p>How your words look while you write. Your finished book is styled separately, later.</p>
      <Field title="Font">
        {FONT_GROUPS.map((group) => (
          <div key={group.title} className="setup-font-group">
            <h4>{group.title}</h4>
            <div className="setup-chips" role="group" aria-label={group.title}>
              {group.fonts.map((font) => (
                <button
                  key={font}
                  type="button"
                  className="setup-chip"
                  aria-pressed={writing === font}
                  style={{ fontFamily: fontList(font) }}
                  onClick={() => chooseWritingFont(font)}
                >
                  {font}
                </button>
              ))}
            </div>
          </div>
        ))}
      </Field>
      <Field title="Text size" aside={<span className="setup-size">{size}px</span>}>
        <div className="setup-size-row">
          <button type="button" className="setup-size-small" aria-label="Smaller" onClick={() => setTextSize(size - 1)}>
            A
          </button>
          <input type="range" min={12} max={32} step={1} aria-label="Text size" value={size} onChange={(e) => setTextSize(Number(e.target.value))} />
          <button type="button" className="setup-size-large" aria-label="Larger" onClick={() => setTextSize(size + 1)}>
            A
          </button>
        </div>
      </Field>
      <Field title="Line spacing">
        <Chips
          label="Line spacing"
          options={LINE_SPACINGS}
          selected={(v) => v === settings.editor_line_height}
          onChoose={(v) => updateSettings({ editor_line_height: v })}
        />
      </Field>
      <Field title="Page width">
        <Chips
          label="Page width"
          options={PAGE_WIDTHS}
          selected={(v) => v === (settings.editor_content_width || 'N')}
          onChoose={(v) => updateSettings({ editor_content_width: v })}
        />
      </Field>
    </div>
  );
}

function InterfaceStep() {
  const settings = useSettings((s) => s);
  const menuFontOn = setupWizard((s) => s.menuFontOn);
  return (
    <div className="setup-step">
      <h2>Size of everything else</h2>
      <p>Menus, panels and buttons. Pick what's comfortable for your screen.</p>
      <Field title="App size">
        <Chips label="App size" options={APP_SIZES} selected={(v) => appSizeSelected(v, settings.ui_zoom)} onChoose={(v) => updateSettings({ ui_zoom: v })} />
      </Field>
      <Field title="Lists">
        <Chips
          label="Lists"
          options={DENSITIES}
          selected={(v) => v === (settings.ui_density || 'comfortable')}
          onChoose={(v) => updateSettings({ ui_density: v })}
        />
      </Field>
      <Field title="Menu font">
        <Switch label={`Use my writing font (${writingFontOf(settings)}) for menus too`} checked={menuFontOn} onChange={() => setMenuFont(!menuFontOn)} />
      </Field>
    </div>
  );
}

function SpellingStep() {
  const settings = useSettings((s) => s);
  const on = settings.spellcheck_enabled !== false;
  return (
    <div className="setup-step">
      <h2>Spelling</h2>
      <p>Tavlen checks your spelling as you write, on your computer, never online.</p>
      <Switch label="Check my spelling" checked={on} onChange={toggleSpelling} />
      {on && (
        <Field title="Language">
          <DropDown
            label="Language"
            value={dictionariesInUse(settings)[0]}
            placeholder={dictionariesInUse(settings)[0]}
            choices={SPELLCHECK_DICTIONARIES.map(([id, label]) => ({ id, label }))}
            onPick={chooseSpellingLanguage}
          />
        </Field>
      )}
    </div>
  );
}

async function changeBackupFolder(): Promise<void> {
  try {
    const chosen = await openFolderDialog({ chooser: 'backup-folder', title: 'Where should Tavlen keep your backups?' });
    if (chosen) updateSettings({ backup_dir: chosen });
  } catch (error) {
    console.error('The folder picker failed:', error);
  }
}

function BackupsStep() {
  const settings = useSettings((s) => s);
  const effective = setupWizard((s) => s.effectiveBackupDir);
  const threshold = settings.backup_word_threshold ?? 500;
  const count = settings.backup_max_count ?? 20;
  return (
    <div className="setup-step">
      <h2>Your work is safe</h2>
      <p>
        Tavlen saves every word as you type, so there's no Save button to remember. <strong>Save As</strong> in the File menu makes a copy of a book.
      </p>
      <p>On top of that, Tavlen keeps backups of your whole book: every time you close it, and as you write.</p>
      <Field title="Where backups go">
        <div className="setup-backup-box">
          <span className="setup-backup-folder" title={settings.backup_dir || effective}>
            {backupDescription(settings.backup_dir, effective)}
          </span>
          <button type="button" className="setup-link" aria-label="Change…" onClick={() => void changeBackupFolder()}>
            <span aria-hidden="true">📁 </span>Change…
          </button>
        </div>
        <p className="setup-hint">A cloud-synced folder (Dropbox, OneDrive, Google Drive) keeps a copy off this computer too.</p>
      </Field>
      <Field title="How often">
        <Chips
          label="How often"
          options={BACKUP_THRESHOLDS.map((n) => [`Every ${groupDigits(n)} words`, n] as const)}
          selected={(v) => v === threshold}
          onChoose={(v) => updateSettings({ backup_word_threshold: v })}
        />
      </Field>
      <Field title="How many to keep">
        <Chips
          label="How many to keep"
          options={BACKUP_COUNTS.map((n) => [String(n), n] as const)}
          selected={(v) => v === count}
          onChoose={(v) => updateSettings({ backup_max_count: v })}
        />
        <p className="setup-hint">The oldest is deleted once there are more, for each book.</p>
      </Field>
    </div>
  );
}

const PREVIEW_ROWS = ['Chapter 1', 'The Lighthouse', 'Low Tide', 'A Letter', 'The Storm'];

// A drawing of the workspace in the chosen settings; not an editor.
function Preview() {
  const settings = useSettings((s) => s);
  const fontList = useFontList();
  const size = currentTextSize(settings);
  const spelling = settings.spellcheck_enabled !== false;
  const page = {
    fontFamily: fontList(writingFontOf(settings)),
    fontSize: `${size}px`,
    lineHeight: String(settings.editor_line_height || 1.85),
    textAlign: (settings.editor_text_align || 'left') as 'left',
    width: PREVIEW_PAGE_WIDTHS[settings.editor_content_width || 'N'] ?? '80%',
  };
  const ui = { fontFamily: fontList(settings.editor_font) };
  return (
    <div className="setup-preview" aria-hidden="true">
      <div className="setup-preview-window">
        <div className="setup-preview-bar">
          <i />
          <i />
          <i />
        </div>
        <div className="setup-preview-body">
          <div className="setup-preview-binder" style={ui} data-density={settings.ui_density || 'comfortable'}>
            <b>Draft</b>
            {PREVIEW_ROWS.map((row) => (
              <span key={row} className={row === 'The Lighthouse' ? 'active' : undefined}>
                {row}
              </span>
            ))}
          </div>
          <div className="setup-preview-editor">
            <div className="setup-preview-page" style={page}>
              <h4 style={{ fontSize: `${size * 1.6}px` }}>The Lighthouse</h4>
              <p>The letter came on the Thursday boat, the only boat, addressed to a woman who had been dead for nine years.</p>
              <p className="indented">
                Alder read it standing in the doorway, and then he read it <span className={spelling ? 'setup-misspelt' : undefined}>agian</span> sitting
                down. Outside, the tide was turning, and the gulls had gone quiet the way they did before weather.
              </p>
            </div>
          </div>
          <div className="setup-preview-inspector" style={ui}>
            <strong>1,204</strong>
            <span>words</span>
            <i />
            <i />
          </div>
        </div>
      </div>
    </div>
  );
}

function Logo() {
  return (
    <svg className="setup-logo" viewBox="0 0 100 100" aria-hidden="true">
      <rect x="18" y="10" width="64" height="80" rx="6" fill="none" stroke="currentColor" strokeWidth="4" />
      <path d="M32 30h36M50 30v44" stroke="currentColor" strokeWidth="8" strokeLinecap="round" />
    </svg>
  );
}

function StepBody({ step, createBook }: { step: number; createBook: CreateBook }) {
  switch (step) {
    case 0:
      return <WelcomeStep />;
    case 1:
      return <LookStep />;
    case 2:
      return <WritingStep />;
    case 3:
      return <InterfaceStep />;
    case 4:
      return <SpellingStep />;
    case 5:
      return <BackupsStep />;
    default:
      return <YourBookStep createBook={createBook} />;
  }
}

function SetupWizard({ createBook, closing }: { createBook: CreateBook; closing: boolean }) {
  const dialogRef = useDialogFocus();
  const step = setupWizard((s) => s.step);
  const busy = setupWizard((s) => s.book.busy);
  return (
    <div className={`setup-wizard${closing ? ' closing' : ''}`} ref={dialogRef} role="dialog" aria-modal="true" aria-label="Set up Tavlen" data-step={step}>
      <div className="setup-panel">
        {step === 0 && <Logo />}
        <div className="setup-dots" role="group" aria-label={`Step ${step + 1} of ${SETUP_STEPS.length}`}>
          {SETUP_STEPS.map((name, i) => (
            <span key={name} title={name} className={`setup-dot${i < step ? ' done' : ''}${i === step ? ' current' : ''}`} />
          ))}
        </div>
        <div className="setup-body">
          <StepBody step={step} createBook={createBook} />
        </div>
        <div className="setup-actions">
          {step > 0 ? (
            <button type="button" className="setup-back" aria-label="Back" disabled={step === LAST_STEP && busy} onClick={stepBack}>
              <span aria-hidden="true">‹ </span>Back
            </button>
          ) : (
            <span />
          )}
          <span className="setup-count">
            {step + 1} of {SETUP_STEPS.length}
          </span>
          {step === LAST_STEP ? (
            <YourBookFinishButton createBook={createBook} />
          ) : (
            <button type="button" className="setup-forward" onClick={stepForward}>
              {step === 0 ? 'Set up Tavlen' : 'Next'}
            </button>
          )}
        </div>
      </div>
      <Preview />
    </div>
  );
}

// What the wizard needs when it opens: the font list, the effective backup folder and the user's
// documents folder as the new book's folder.
function prepare(): void {
  setupWizard.setState(openingState(settingsStore.getState()), true);
  if (typeof navigator !== 'undefined') followDesktopLanguage(navigator.language);
  void loadFonts();
  settingsCommands.getEffectiveBackupDir().then(
    (folder) => setupWizard.setState({ effectiveBackupDir: folder }),
    () => setupWizard.setState({ effectiveBackupDir: '' }),
  );
  importCommands.getDocumentsDir().then(
    (folder) => setupWizard.getState().book.folder ?? setBook({ folder }),
    (error) => console.error('The documents folder is unknown:', error),
  );
}

const FADE_MS = 400;

// Shows the wizard once the start-up has decided, while set-up is not done; it fades out when
// set-up is done. `createBook` comes from the workspace, which opens the new book.
export function SetupWizardHost({ createBook }: { createBook: CreateBook }) {
  const decided = setupFlags((s) => s.decided);
  const setupDone = useSettings((s: Config) => s.setup_done === true);
  const finished = setupWizard((s) => s.finished);
  const wanted = decided && !setupDone;
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (wanted) {
      prepare();
      setShown(true);
      setupFlags.setState({ open: true });
      return;
    }
    setupFlags.setState({ open: false });
    const timer = setTimeout(() => setShown(false), FADE_MS);
    return () => clearTimeout(timer);
  }, [wanted]);
  if (!shown) return null;
  return <SetupWizard createBook={createBook} closing={!wanted || finished} />;
}
