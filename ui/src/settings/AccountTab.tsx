// The Account tab: running the first-run set-up again, the version and the open-source notices.
import { useState } from 'react';
import { Section } from './controls';

// The open-source works carried in the interface, with their licences.
const NOTICES: readonly { group: string; entries: readonly { name: string; licence: string; notice: string }[] }[] = [
  {
    group: 'Interface libraries',
    entries: [
      { name: 'React and React DOM', licence: 'MIT', notice: 'Copyright (c) Meta Platforms, Inc. and affiliates.' },
      { name: 'Zustand', licence: 'MIT', notice: 'Copyright (c) 2019 Paul Henschel.' },
      { name: 'Material Color Utilities', licence: 'Apache-2.0', notice: 'Copyright 2021 Google LLC.' },
    ],
  },
  {
    group: 'Citation styles',
    entries: [
      {
        name: 'Citation Style Language styles (APA, MLA, Chicago, Cite Them Right, IEEE, NLM/Vancouver, AMA) and the en-US locale',
        licence: 'CC BY-SA 3.0',
        notice:
          'From the Citation Style Language project, under the Creative Commons Attribution-ShareAlike 3.0 Unported licence. The NLM/Vancouver style carries one change: an empty name element for its authors.',
      },
    ],
  },
  {
    group: 'Fonts',
    entries: [
      { name: 'Crimson Pro', licence: 'SIL Open Font License 1.1', notice: 'Copyright 2018 The Crimson Pro Project Authors.' },
    ],
  },
];

export function AccountTab({ version, onRunSetupAgain }: { version: string | null; onRunSetupAgain: () => void }) {
  const [showNotices, setShowNotices] = useState(false);
  const [openGroup, setOpenGroup] = useState<string | null>(null);
  return (
    <>
      <Section title="Getting started">
        <button type="button" className="settings-button" onClick={onRunSetupAgain}>
          Run setup again…
        </button>
      </Section>
      <Section title="About">
        <p>Tavlen {version ? `v${version}` : '…'}</p>
        <button type="button" className="settings-button" onClick={() => setShowNotices(!showNotices)}>
          {showNotices ? 'Hide Legal Notices' : 'Legal Notices'}
        </button>
        {showNotices && (
          <div className="settings-notices">
            {NOTICES.map(({ group, entries }) => (
              <details key={group} open={openGroup === group}>
                <summary
                  onClick={(e) => {
                    e.preventDefault();
                    setOpenGroup(openGroup === group ? null : group);
                  }}
                >
                  {group}
                </summary>
                <ul>
                  {entries.map((entry) => (
                    <li key={entry.name}>
                      <strong>{entry.name}</strong> · {entry.licence}
                      <br />
                      <span className="settings-hint">{entry.notice}</span>
                    </li>
                  ))}
                </ul>
              </details>
            ))}
          </div>
        )}
      </Section>
    </>
  );
}
