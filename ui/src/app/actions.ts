// The application's actions that the menu and the keyboard reach: one typed table of each action's
// menu event (the shell sends it when the item or its accelerator is chosen) and, for the actions
// the views name with their key, the key's label on each platform.

export const isMac = typeof navigator !== 'undefined' && navigator.userAgent.includes('Mac');

export interface ActionSpec {
  menu: `menu:${string}`;
  keys?: { mac: string; other: string };
}

export const ACTIONS = {
  settings: { menu: 'menu:settings' },
  newProject: { menu: 'menu:new-project' },
  newWindow: { menu: 'menu:new-window' },
  open: { menu: 'menu:open' },
  save: { menu: 'menu:save' },
  saveAs: { menu: 'menu:save-as' },
  backupNow: { menu: 'menu:backup-now' },
  closeProject: { menu: 'menu:close-project' },
  exportTemplate: { menu: 'menu:export-template' },
  undo: { menu: 'menu:undo', keys: { mac: '⌘Z', other: 'Ctrl+Z' } },
  redo: { menu: 'menu:redo', keys: { mac: '⇧⌘Z', other: 'Ctrl+Y' } },
  find: { menu: 'menu:find', keys: { mac: '⌘F', other: 'Ctrl+F' } },
  findInProject: { menu: 'menu:find-in-project' },
  toggleStyles: { menu: 'menu:toggle-styles' },
  toggleOutliner: { menu: 'menu:toggle-outliner' },
  toggleCodex: { menu: 'menu:toggle-codex' },
  codexQuickOpen: { menu: 'menu:codex-quick-open', keys: { mac: '⌘K', other: 'Ctrl+K' } },
  toggleContinuous: { menu: 'menu:toggle-continuous' },
  toggleTimeline: { menu: 'menu:toggle-timeline' },
  writingStats: { menu: 'menu:writing-stats' },
  toggleBinder: { menu: 'menu:toggle-binder' },
  toggleInspector: { menu: 'menu:toggle-inspector' },
  showInvisibles: { menu: 'menu:show-invisibles', keys: { mac: '⌘⇧8', other: 'Ctrl+Shift+8' } },
  focusMode: { menu: 'menu:focus-mode' },
  compile: { menu: 'menu:compile', keys: { mac: '⌘E', other: 'Ctrl+E' } },
  openWiki: { menu: 'menu:open-wiki' },
  reportBug: { menu: 'menu:report-bug' },
  resumeTour: { menu: 'menu:resume-tour' },
} as const satisfies Record<string, ActionSpec>;

export type ActionId = keyof typeof ACTIONS;

type KeyedAction = { [K in ActionId]: (typeof ACTIONS)[K] extends { keys: object } ? K : never }[ActionId];

// The label of an action's key on this platform, as the views show it ("Ctrl+F").
export function keyLabel(id: KeyedAction): string {
  const { keys } = ACTIONS[id];
  return isMac ? keys.mac : keys.other;
}
