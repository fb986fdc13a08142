// The Account tab: running the first-run set-up again, the guided tour, the version, the update
// check and the open-source notices.
import { useState } from 'react';
import { Section } from './controls';
import { LegalNotices } from './LegalNotices';
import { UpdateCheck } from './UpdateCheck';

export function AccountTab({
  version,
  onRunSetupAgain,
  tourPaused,
  onTour,
}: {
  version: string | null;
  onRunSetupAgain: () => void;
  // A guided tour is paused: the tour button resumes it.
  tourPaused: boolean;
  onTour: () => void;
}) {
  const [showNotices, setShowNotices] = useState(false);
  return (
    <>
      <Section title="Getting started">
        <p className="settings-hint">The first-run setup (look, writing, spelling, backups and your book), and the tour of Tavlen.</p>
        <div className="settings-buttons">
          <button type="button" className="settings-button" onClick={onRunSetupAgain}>
            Run setup again…
          </button>
          <button type="button" className="settings-button" onClick={onTour}>
            {tourPaused ? 'Resume Tour…' : 'Replay Tour…'}
          </button>
        </div>
      </Section>
      <Section title="About">
        <p className="settings-version">Tavlen {version ? `v${version}` : '…'}</p>
        <UpdateCheck />
        <button type="button" className="settings-button" onClick={() => setShowNotices(!showNotices)}>
          {showNotices ? 'Hide Legal Notices' : 'Legal Notices'}
        </button>
        {showNotices && <LegalNotices />}
      </Section>
    </>
  );
}
