// The guided tours' steps, as data: the part of the window each points at (a marker the views
// carry), what the step says, and what must be shown for the part to be there.
import type { ViewMode } from '../app/appState';

export type StatsTab = 'today' | 'manuscript' | 'history';

export interface TourStep {
  // The CSS selector of the part pointed at: a data-tour or data-testid marker.
  marker: string;
  title: string;
  text: string;
  // The workspace view the part lives in; the editor when absent.
  view?: ViewMode;
  // The inspector is shown for this step (in its Properties mode).
  inspector?: boolean;
  // Which part of the writing statistics is meant.
  statsTab?: StatsTab;
  // The export dialog is open for this step.
  exportDialog?: boolean;
}

export type TourName = 'guided' | 'inspector' | 'codex';

const tour = (name: string) => `[data-tour="${name}"]`;

// The whole window, from the start screen's row, the Help menu and the settings.
const GUIDED: readonly TourStep[] = [
  {
    marker: '[data-testid="binder"]',
    title: 'The Binder',
    text: 'Every part of your book lives here: chapters and scenes in the Draft, your research and the trash. Click a row to open it; drag rows to reorder them.',
  },
  {
    marker: tour('editor'),
    title: 'The page',
    text: 'Write here. Your words are saved as you type, and every chapter keeps its own undo history.',
  },
  {
    marker: tour('editor-toolbar'),
    title: 'The toolbar',
    text: 'Headings, emphasis, lists, footnotes, comments and pictures. Hover a button to see what it does.',
  },
  {
    marker: tour('inspector'),
    title: 'The Inspector',
    text: "The open document's details: its words and target, label and status, synopsis, notes, comments and saved versions.",
    inspector: true,
  },
  {
    marker: tour('codex-view'),
    title: 'The Codex',
    text: 'Your story bible: characters, places, items and lore, each with a page of its own. Their names are marked where they appear in your text.',
    view: 'codex',
  },
  {
    marker: tour('timeline-view'),
    title: 'The Timeline',
    text: "Lay your story's events out along plotlines and dates, and see when each chapter happens.",
    view: 'timeline',
  },
  {
    marker: tour('stats-goals'),
    title: "Today's writing",
    text: 'Set a daily or weekly goal and start a writing sprint; the progress shows here as you write.',
    view: 'stats',
    statsTab: 'today',
  },
  {
    marker: tour('stats-habit'),
    title: 'Your writing habit',
    text: 'Every square is a day. The darker it is, the more you wrote; click a day to see its sessions.',
    view: 'stats',
    statsTab: 'history',
  },
  {
    marker: tour('stats-chapters'),
    title: "Your book's shape",
    text: "Each chapter's length at a glance, below your book's target, deadline and the pace it needs.",
    view: 'stats',
    statsTab: 'manuscript',
  },
  {
    marker: tour('styler'),
    title: 'The Styler',
    text: 'Design the printed book and the e-book: fonts, chapter openings, page size and more, with a preview of the pages.',
    view: 'styler',
  },
  {
    marker: tour('export-dialog'),
    title: 'Export',
    text: 'When the book is ready, make the print PDF, the EPUB for each store, a Word file or Markdown here.',
    exportDialog: true,
  },
];

// The inspector, from its help button.
const INSPECTOR: readonly TourStep[] = [
  {
    marker: tour('inspector-modes'),
    title: 'Properties, Preview and Codex',
    text: "Switch between the document's properties, a preview of how it reads on a device, and the codex entries it mentions.",
    inspector: true,
  },
  {
    marker: tour('inspector-counts'),
    title: 'Words and target',
    text: 'How long this document is, and a word target for it if you set one.',
    inspector: true,
  },
  {
    marker: tour('inspector-choosers'),
    title: 'Label and status',
    text: 'Mark documents with a label (a point of view, a plotline) and a status (to do, first draft, done).',
    inspector: true,
  },
  {
    marker: tour('inspector-tabs'),
    title: 'Synopsis, notes, comments and versions',
    text: "A short synopsis, your notes, the document's comments and the snapshots you saved of it.",
    inspector: true,
  },
];

// The codex view, from its offer.
const CODEX: readonly TourStep[] = [
  {
    marker: tour('codex-sidebar'),
    title: 'Sections and entries',
    text: 'Characters, locations, items and lore, each section with its entries. Add an entry with the + of its section.',
    view: 'codex',
  },
  {
    marker: tour('codex-main'),
    title: 'The entry page',
    text: "An entry's picture, names, fields and notes. Open an entry from the list to read or edit it.",
    view: 'codex',
  },
];

export const TOURS: Record<TourName, readonly TourStep[]> = { guided: GUIDED, inspector: INSPECTOR, codex: CODEX };

export function isTourName(name: string): name is TourName {
  return Object.prototype.hasOwnProperty.call(TOURS, name);
}
