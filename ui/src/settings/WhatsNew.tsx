// What's new in each version of Tavlen, newest first.

export const WHATS_NEW: readonly { version: string; items: readonly string[] }[] = [
  {
    version: '0.1.0',
    items: [
      'Nine built-in themes, and a theme builder that makes your own from three colours, each text colour checked for legibility.',
      'Themes travel as .tavlentheme files: share one, or import one a friend made.',
      'Send a bug report or a feature request from Settings.',
    ],
  },
];

export function WhatsNewPanel() {
  return (
    <div className="settings-whatsnew">
      {WHATS_NEW.map((entry) => (
        <section key={entry.version}>
          <h4>Version {entry.version}</h4>
          <ul>
            {entry.items.map((item) => (
              <li key={item}>{item}</li>
            ))}
          </ul>
        </section>
      ))}
    </div>
  );
}
