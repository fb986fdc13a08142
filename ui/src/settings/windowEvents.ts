// The window events the settings dialog sends to the page's other listeners (the editor and the
// spell checker), which read the changed settings again.
export type SettingsWindowEvent = 'se:spellcheck-settings-changed' | 'se:invisibles-changed';

export function sendWindowEvent(name: SettingsWindowEvent): void {
  window.dispatchEvent(new CustomEvent(name));
}
