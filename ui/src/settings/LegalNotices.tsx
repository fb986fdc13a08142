// The open-source notices of everything the program carries, as the build wrote them from the
// packages it built in ("legal-notices.json" beside the page): collapsible groups, one open at a
// time, each entry with its name, licence, notice and a link opened in the system's browser.
import { useEffect, useState } from 'react';
import { settingsCommands } from './commands';

export type NoticeEntry = { name: string; version: string; licence: string; notice: string; link: string };
export type NoticeGroup = { title: string; entries: NoticeEntry[] };

export async function loadNotices(): Promise<NoticeGroup[]> {
  const response = await fetch('legal-notices.json');
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  const { groups } = (await response.json()) as { groups: NoticeGroup[] };
  return groups;
}

// A notice's text is laid out only while it is open: the libraries' copyright files run to
// megabytes.
function NoticeText({ text }: { text: string }) {
  const [open, setOpen] = useState(false);
  return (
    <details className="settings-notice-text" onToggle={(e) => setOpen(e.currentTarget.open)}>
      <summary>Notice</summary>
      {open && <pre>{text}</pre>}
    </details>
  );
}

export function LegalNotices() {
  const [groups, setGroups] = useState<NoticeGroup[] | null>(null);
  const [failed, setFailed] = useState(false);
  const [openGroup, setOpenGroup] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    loadNotices().then(
      (loaded) => live && setGroups(loaded),
      (error) => {
        console.error('[settings] legal notices:', error);
        if (live) setFailed(true);
      },
    );
    return () => {
      live = false;
    };
  }, []);
  if (failed) return <p className="settings-hint">Couldn't read the notices.</p>;
  if (!groups) return <p className="settings-hint">…</p>;
  return (
    <div className="settings-notices">
      {groups.map(({ title, entries }) => (
        <details key={title} open={openGroup === title}>
          <summary
            onClick={(e) => {
              e.preventDefault();
              setOpenGroup(openGroup === title ? null : title);
            }}
          >
            {title} ({entries.length})
          </summary>
          {openGroup === title && (
            <ul>
              {entries.map((entry) => (
                <li key={entry.name} data-name={entry.name}>
                  <strong>{entry.name}</strong>
                  {entry.version && ` ${entry.version}`} · {entry.licence}
                  <br />
                  <a
                    href={entry.link}
                    onClick={(e) => {
                      e.preventDefault();
                      settingsCommands.openWebLink(entry.link).catch((error) => console.error('open_external_url:', error));
                    }}
                  >
                    {entry.link}
                  </a>
                  <NoticeText text={entry.notice} />
                </li>
              ))}
            </ul>
          )}
        </details>
      ))}
    </div>
  );
}
