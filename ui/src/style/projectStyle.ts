// Loading the open book's design and saving it shortly after every change. A design that could not
// be loaded is never saved over: the styler then shows the interface default, and the author is
// told that changes are not kept.
import { saveFailing, trackWrite, type SaveRoad } from '../app/failingSaves';
import type { ProjectPart } from '../app/projectPart';
import { styleCommands } from './commands';
import { defaultStyleConfig } from './defaults';
import { flushPresetRenames } from './savedPresets';
import { initialStyleState, styleState, type StyleStateFields } from './styleStore';

export const STYLE_SAVE_DELAY_MS = 400;

// The style text last seen by the watch; null until the first one after a load.
let baseline: string | null = null;
let timer: ReturnType<typeof setTimeout> | null = null;
// A change waits to be saved: scheduled, or its save failed.
let unsaved = false;
// Raised when the project changes, so that an answer for the project before is dropped.
let generation = 0;

function cancelTimer(): void {
  if (timer) clearTimeout(timer);
  timer = null;
}

export async function loadProjectStyle(): Promise<void> {
  const noted = generation;
  let fields: Partial<StyleStateFields>;
  try {
    fields = { config: await styleCommands.getProjectStyle(), loadFailed: false };
  } catch (error) {
    console.error('loadProjectStyle:', error);
    fields = { config: defaultStyleConfig(), loadFailed: true };
  }
  if (noted !== generation) return;
  // What a load brings in is never saved back by itself.
  baseline = null;
  unsaved = false;
  cancelTimer();
  styleState.setState({ ...fields, loaded: true });
}

export async function saveProjectStyle(): Promise<void> {
  const { loadFailed, config } = styleState.getState();
  if (loadFailed) {
    console.warn('saveProjectStyle: refusing to overwrite styling this build could not read');
    return;
  }
  unsaved = false;
  styleState.setState({ saving: true });
  try {
    await trackWrite('style', STYLE_ROAD, () => styleCommands.saveProjectStyle(config));
  } finally {
    styleState.setState({ saving: false });
  }
}

// A failing save of the design joins the window's failing saves: shown as not saved, and sent
// again with the design the window holds then until it goes through.
const STYLE_ROAD: SaveRoad<unknown> = {
  what: () => "the book's design",
  read: () => {
    const { loaded, loadFailed, config } = styleState.getState();
    return loaded && !loadFailed ? config : null;
  },
  write: (config) => styleCommands.saveProjectStyle(config as StyleStateFields['config']),
};

export function scheduleProjectStyleSave(): void {
  cancelTimer();
  unsaved = true;
  timer = setTimeout(() => {
    timer = null;
    void saveProjectStyle();
  }, STYLE_SAVE_DELAY_MS);
}

function styleSeen(state: StyleStateFields): void {
  if (!state.loaded || state.loadFailed) return;
  const text = JSON.stringify(state.config);
  if (baseline === null) {
    baseline = text;
  } else if (text !== baseline) {
    baseline = text;
    scheduleProjectStyleSave();
  }
}

let stopWatch: (() => void) | null = null;

// Saves the style 400 ms after the last change; answers the function that stops watching.
export function watchProjectStyle(): () => void {
  if (!stopWatch) {
    styleSeen(styleState.getState());
    const unsubscribe = styleState.subscribe((now, before) => {
      if (now.config !== before.config || now.loaded !== before.loaded || now.loadFailed !== before.loadFailed) styleSeen(now);
    });
    stopWatch = () => {
      unsubscribe();
      stopWatch = null;
    };
  }
  return stopWatch;
}

// Sends what waits at once: pending preset renames, then a change not yet saved. The workspace
// calls it before it leaves the book (another book, closing it, closing the window).
export async function flushProjectStyleSave(): Promise<void> {
  cancelTimer();
  await flushPresetRenames();
  const { loaded, loadFailed } = styleState.getState();
  if (loaded && !loadFailed && (unsaved || saveFailing('style'))) await saveProjectStyle();
}

// The style's share of a project's opening and closing: the design is read after the documents.
export const styleProject: ProjectPart = {
  name: 'style',
  reset() {
    generation += 1;
    cancelTimer();
    baseline = null;
    unsaved = false;
    const { config, loaded, saving, loadFailed, activeCustomPresetId, openAt, proofDismissed, expandedPages } = initialStyleState();
    styleState.setState({ config, loaded, saving, loadFailed, activeCustomPresetId, openAt, proofDismissed, expandedPages });
  },
  load: loadProjectStyle,
};
