// The built-in themes, each with whether it is dark, and a theme shown as the settings apply one,
// for the tests that read every view or popover in every theme.

export const THEMES = [
  ['tavlen-dark', true],
  ['tavlen-light', false],
  ['ink-quill', false],
  ['midnight', true],
  ['library', false],
  ['sanctuary', true],
  ['studio', true],
  ['atelier', true],
  ['slate', true],
];

// Shows a built-in theme as the settings apply one: its name on the root element and its scheme.
export async function showTheme(app, id, dark) {
  await app.session.execute(
    `const root = document.documentElement;
     root.setAttribute('data-theme', arguments[0]);
     root.style.setProperty('color-scheme', arguments[1] ? 'dark' : 'light');`,
    [id, dark],
  );
}
