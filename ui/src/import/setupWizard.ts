// The first-run set-up wizard's data and rules: its steps and choices, what each control shows
// selected, the menu-font switch, the backup folder's description, and the wizard's own state.
import { create } from 'zustand';
import { emit } from '../app/events';
import { editorTextSizePx, type Config } from '../settings/config';
import { saveSettings, settingsStore, updateSettings } from '../settings/settingsStore';
import { dictionariesInUse, SPELLCHECK_DICTIONARIES } from '../settings/spellcheckLocales';
import type { ProjectStyleConfig } from '../style/styleConfig';

export const SETUP_STEPS = ['Welcome', 'Look', 'Writing', 'Interface', 'Spelling', 'Backups', 'Your book'] as const;
export const LAST_STEP = SETUP_STEPS.length - 1;

export const FONT_GROUPS: readonly { title: string; fonts: readonly string[] }[] = [
  { title: 'Book type', fonts: ['Crimson Pro', 'EB Garamond', 'Lora', 'Libre Baskerville', 'Source Serif 4', 'Spectral'] },
  { title: 'Clean', fonts: ['Inter', 'Work Sans'] },
  { title: 'Easier on the eyes', fonts: ['Atkinson Hyperlegible', 'OpenDyslexic'] },
  { title: 'Typewriter', fonts: ['JetBrains Mono'] },
];

export const LINE_SPACINGS: readonly [string, number][] = [
  ['Tight', 1.4],
  ['Compact', 1.6],
  ['Normal', 1.85],
  ['Relaxed', 2.1],
  ['Double', 2.5],
];

export const PAGE_WIDTHS: readonly [string, string][] = [
  ['Narrow', 'S'],
  ['Normal', 'N'],
  ['Wide', 'W'],
  ['Full', 'F'],
];

// The page's share of the preview's editor column, by page width.
export const PREVIEW_PAGE_WIDTHS: Readonly<Record<string, string>> = { S: '62%', N: '80%', W: '94%', F: '100%' };

export const APP_SIZES: readonly [string, number][] = [
  ['Small', 0.875],
  ['Normal', 1],
  ['Large', 1.125],
  ['Larger', 1.25],
  ['Largest', 1.5],
];

export const DENSITIES: readonly [string, string][] = [
  ['Roomy', 'comfortable'],
  ['Compact', 'compact'],
];

export const BACKUP_THRESHOLDS = [250, 500, 1000] as const;
export const BACKUP_COUNTS = [10, 20, 50] as const;

// The font the book's words are written in: the writing font, or the interface font while the
// writing font is empty.
export function writingFontOf(settings: Pick<Config, 'writing_font' | 'editor_font'>): string {
  return settings.writing_font || settings.editor_font;
}

// An "App size" choice shows selected when it lies within 0.001 of the zoom (1 when unset).
export function appSizeSelected(choice: number, zoom: number | null | undefined): boolean {
  return Math.abs(choice - (typeof zoom === 'number' && Number.isFinite(zoom) ? zoom : 1)) < 0.001;
}

// The stored form of a text size: a whole number of pixels from 12 to 32, as text.
export function textSizeSetting(px: number): string {
  return String(Math.min(32, Math.max(12, Math.round(px))));
}

// The last folder name of a path: trailing separators dropped, then what follows the last one
// (the whole text when nothing does).
export function lastFolderName(path: string): string {
  const trimmed = path.replace(/[/\\]+$/, '');
  const last = trimmed.split(/[/\\]/).pop() ?? '';
  return last || trimmed || path;
}

// The parent of a folder's path, or null when it has none.
function parentFolder(path: string): string | null {
  const trimmed = path.replace(/[/\\]+$/, '');
  const cut = Math.max(trimmed.lastIndexOf('/'), trimmed.lastIndexOf('\\'));
  return cut > 0 ? trimmed.slice(0, cut) : null;
}

// What the Backups step says of where backups go: the chosen folder's name, else the effective
// folder's parent with ", a Backups folder for each book" ("Downloads" while it is unknown).
export function backupDescription(backupDir: string | null | undefined, effective: string): string {
  if (backupDir) return lastFolderName(backupDir);
  const parent = effective ? parentFolder(effective) : null;
  return `${parent ? lastFolderName(parent) : 'Downloads'}, a Backups folder for each book`;
}

export type BookChoice = 'import' | 'new' | null;

export interface SetupWizardState {
  step: number;
  finished: boolean;
  // Whether the interface font follows the writing font, and the interface font to go back to.
  menuFontOn: boolean;
  rememberedMenuFont: string;
  effectiveBackupDir: string;
  // The "Your book" step.
  book: { choice: BookChoice; file: string | null; title: string; folder: string | null; busy: boolean; error: string | null };
}

// The wizard's state as it opens over the given settings.
export function openingState(settings: Pick<Config, 'writing_font' | 'editor_font'>): SetupWizardState {
  return {
    step: 0,
    finished: false,
    menuFontOn: settings.writing_font !== '' && settings.writing_font === settings.editor_font,
    rememberedMenuFont: settings.editor_font,
    effectiveBackupDir: '',
    book: { choice: null, file: null, title: '', folder: null, busy: false, error: null },
  };
}

export const setupWizard = create<SetupWizardState>()(() => openingState(settingsStore.getState()));

export function setBook(change: Partial<SetupWizardState['book']>): void {
  setupWizard.setState((s) => ({ book: { ...s.book, ...change } }));
}

// A font chip: the writing font, and the interface font too while the switch is on.
export function chooseWritingFont(font: string): void {
  updateSettings(setupWizard.getState().menuFontOn ? { writing_font: font, editor_font: font } : { writing_font: font });
}

// The menu-font switch. On: the interface font is remembered and follows the writing font. Off:
// the remembered font comes back, or "Crimson Pro" when that is the writing font itself.
export function setMenuFont(on: boolean): void {
  const settings = settingsStore.getState();
  if (on) {
    const font = writingFontOf(settings);
    setupWizard.setState({ menuFontOn: true, rememberedMenuFont: settings.editor_font });
    updateSettings({ writing_font: font, editor_font: font });
  } else {
    const { rememberedMenuFont } = setupWizard.getState();
    setupWizard.setState({ menuFontOn: false });
    updateSettings({ editor_font: rememberedMenuFont === settings.writing_font ? 'Crimson Pro' : rememberedMenuFont });
  }
}

export function setTextSize(px: number): void {
  updateSettings({ editor_font_scale: textSizeSetting(px) });
}

export function currentTextSize(settings: Pick<Config, 'editor_font_scale'>): number {
  return editorTextSizePx(settings.editor_font_scale);
}

// Spell checking on or off (unset counts as on), or one language in place of those chosen before;
// every editor then reloads its checker.
export function toggleSpelling(): void {
  updateSettings({ spellcheck_enabled: settingsStore.getState().spellcheck_enabled === false });
  emit('spellcheck-settings-changed', undefined, window);
}

export function chooseSpellingLanguage(locale: string): void {
  updateSettings({ spellcheck_locales: [locale], spellcheck_locale: locale });
  emit('spellcheck-settings-changed', undefined, window);
}

// The dictionary of the desktop's language (a tag such as "de-DE"), when there is one and the
// language is not English: English desktops keep the "en-us" a first run has.
export function desktopDictionary(language: string): string | null {
  const tag = language.toLowerCase().replace('_', '-');
  if (!tag || tag.startsWith('en')) return null;
  const found = SPELLCHECK_DICTIONARIES.find(([locale]) => locale === tag) ?? SPELLCHECK_DICTIONARIES.find(([locale]) => locale.split('-')[0] === tag.split('-')[0]);
  return found?.[0] ?? null;
}

// On a first run the spelling follows the desktop's language where there is a dictionary for it.
export function followDesktopLanguage(language: string): void {
  const dictionary = desktopDictionary(language);
  if (dictionary && dictionariesInUse(settingsStore.getState()).join() === 'en-us') chooseSpellingLanguage(dictionary);
}

// The language the wizard's book is written in: that of the dictionary chosen ("de" for "de-de").
export function bookLanguage(settings: Pick<Config, 'spellcheck_locales' | 'spellcheck_locale'>): string {
  return dictionariesInUse(settings)[0].split('-')[0];
}

// The contents page's title in each language the spelling offers, other than English.
const CONTENTS_TITLES: Readonly<Record<string, string>> = {
  es: 'Índice',
  de: 'Inhalt',
  fr: 'Table des matières',
  it: 'Indice',
  nl: 'Inhoud',
  pt: 'Índice',
  sv: 'Innehåll',
  tr: 'İçindekiler',
  nb: 'Innhold',
  pl: 'Spis treści',
};

// A new book in `language` ("de"): its language, and the words a new design prints in English
// put in that language's terms: the contents page's title, and chapter numbers spelled out in
// English words set as figures instead. What the author has changed already is kept.
export function writeBookLanguageInto(config: ProjectStyleConfig, language: string): void {
  config.book_metadata.language = language;
  if (language === 'en') return;
  const contents = CONTENTS_TITLES[language];
  if (contents && config.special_pages.toc.title_text === 'Contents') config.special_pages.toc.title_text = contents;
  const numbers = config.chapter_header.number_format;
  if (numbers === 'spelled_out' || numbers === 'uppercase') config.chapter_header.number_format = 'arabic';
}

// "Set up Tavlen" and "Next": the settings are saved without waiting (a failure is ignored).
export function stepForward(): void {
  saveSettings().catch((error) => console.error('Saving the settings failed:', error));
  setupWizard.setState((s) => ({ step: Math.min(LAST_STEP, s.step + 1) }));
}

// "Back" saves nothing.
export function stepBack(): void {
  setupWizard.setState((s) => ({ step: Math.max(0, s.step - 1) }));
}

// The end of the wizard: set-up is done, saved before the wizard closes (a failure is ignored).
export async function finishSetup(): Promise<void> {
  updateSettings({ setup_done: true });
  await saveSettings().catch((error) => console.error('Saving the settings failed:', error));
  setupWizard.setState({ finished: true });
}
