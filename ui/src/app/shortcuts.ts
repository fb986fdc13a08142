// Labels of keyboard shortcuts as the views show them, by platform.
export const isMac = typeof navigator !== 'undefined' && navigator.userAgent.includes('Mac');

export const modKeyLabel = isMac ? '⌘' : 'Ctrl+';

export const shortcutLabels = isMac
  ? { find: '⌘F', undo: '⌘Z', redo: '⇧⌘Z', marks: '⌘⇧8', codex: '⌘K' }
  : { find: 'Ctrl+F', undo: 'Ctrl+Z', redo: 'Ctrl+Y', marks: 'Ctrl+Shift+8', codex: 'Ctrl+K' };
