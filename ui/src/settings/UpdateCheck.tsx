// The Account tab's update check: the button, its last result and, for a newer release, the
// install prompt, which offers the release's download page in the system's browser (on Linux
// the author installs through the package manager or the downloaded package; Tavlen itself
// downloads and runs nothing).
import { useEffect, useState } from 'react';
import { settingsCommands, type UpdateAnswer } from './commands';

export const UP_TO_DATE = "You're up to date.";
export const CHECK_FAILED = "Couldn't check for updates. Check your connection and try again.";
export const availableText = (version: string) => `Version ${version} is available. Follow the install prompt.`;

type Result = { kind: 'answer'; answer: UpdateAnswer } | { kind: 'failed' };

export function UpdateCheck() {
  const [enabled, setEnabled] = useState<boolean | null>(null);
  const [checking, setChecking] = useState(false);
  const [result, setResult] = useState<Result | null>(null);

  useEffect(() => {
    let live = true;
    settingsCommands.getUpdateService().then(
      (service) => live && setEnabled(service.enabled),
      () => live && setEnabled(false),
    );
    return () => {
      live = false;
    };
  }, []);

  const check = async () => {
    setChecking(true);
    try {
      setResult({ kind: 'answer', answer: await settingsCommands.checkForUpdates() });
    } catch (error) {
      console.error('[update] The check failed:', error);
      setResult({ kind: 'failed' });
    } finally {
      setChecking(false);
    }
  };

  const answer = result?.kind === 'answer' ? result.answer : null;
  return (
    <div className="settings-update">
      <button type="button" className="settings-button" disabled={!enabled || checking} onClick={() => void check()}>
        {checking ? 'Checking…' : 'Check for Updates'}
      </button>
      {enabled === false && <p className="settings-hint">This build of Tavlen doesn't check for updates.</p>}
      <p className="settings-update-result" role="status">
        {result?.kind === 'failed' ? CHECK_FAILED : answer?.status === 'up_to_date' ? UP_TO_DATE : answer ? availableText(answer.version) : ''}
      </p>
      {answer?.status === 'available' && (
        <div className="settings-update-prompt">
          <span className="settings-hint">Download the new version and install it with your system's package manager.</span>
          <button
            type="button"
            className="settings-button"
            onClick={() => settingsCommands.openUpdatePage(answer.page).catch((error) => console.error('[update] Opening the page failed:', error))}
          >
            Open Download Page
          </button>
        </div>
      )}
    </div>
  );
}
