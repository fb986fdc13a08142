// `SettingsDialog`: the modal in which the user edits the global settings. Every change shows at
// once; Save (or the close button) writes the whole record, Cancel brings back the saved one.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { useDialogFocus } from '../app/dialogFocus';
import { AccountTab } from './AccountTab';
import { AppearanceTab, type ProjectBackground } from './AppearanceTab';
import { BackupTab } from './BackupTab';
import { EditorTab } from './EditorTab';
import { errorText } from './errorText';
import { interfaceFontOptions, type FontCatalogue } from './interfaceFonts';
import { ReportForm } from './ReportForm';
import { fontCommands, type FontMeta } from '../fonts/commands';
import { revertSettings, saveSettings, updateSettings } from './settingsStore';
import { WHATS_NEW, WhatsNewPanel } from './WhatsNew';
import './settings.css';

export type SettingsTab = 'appearance' | 'editor' | 'backup' | 'account' | 'whatsnew' | 'report';

const TABS: readonly [SettingsTab, string][] = [
  ['appearance', 'Appearance'],
  ['editor', 'Editor'],
  ['backup', 'Backup'],
  ['account', 'Account'],
  ['whatsnew', "What's New"],
  ['report', 'Report'],
];

// The guided tour as the workspace offers it: whether one is paused, and starting or resuming it.
export interface TourControl {
  paused: boolean;
  start: () => void;
}

const VERSION: string | null = import.meta.env.VITE_TAVLEN_VERSION || null;
const FALLBACK_FONT_LIST = "Georgia, 'Times New Roman', Arial, serif";

export function SettingsDialog({
  tab: initialTab = 'appearance',
  onClose,
  catalogue,
  project,
  failedDictionaries,
  tour,
}: {
  tab?: SettingsTab;
  onClose: () => void;
  // The font catalogue when the page has loaded it; the dialog loads the built-in list otherwise.
  catalogue?: FontCatalogue;
  // The open project's background, absent without an open project.
  project?: ProjectBackground;
  // The locales the spell checker cannot serve, for the Spelling section's warning.
  failedDictionaries?: readonly string[];
  tour?: TourControl;
}) {
  const [tab, setTab] = useState<SettingsTab>(initialTab);
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [reportDraft, setReportDraft] = useState(false);
  const [loadedFonts, setLoadedFonts] = useState<readonly FontMeta[] | null>(null);
  const [fontsError, setFontsError] = useState<string | null>(null);

  useEffect(() => {
    if (catalogue?.fonts.length) return;
    let live = true;
    fontCommands.getAvailableFonts().then(
      (fonts) => live && setLoadedFonts(fonts),
      (error) => live && setFontsError(errorText(error)),
    );
    return () => {
      live = false;
    };
  }, [catalogue]);

  const fonts = catalogue?.fonts.length ? catalogue.fonts : (loadedFonts ?? []);
  const fontOptions = useMemo(() => interfaceFontOptions({ fonts }), [fonts]);
  const fontList = useCallback(
    (font: string) =>
      catalogue
        ? catalogue.ensureFontFaceLoaded(font)
        : (fonts.find((f) => f.display === font || f.id === font)?.css_stack ?? FALLBACK_FONT_LIST),
    [catalogue, fonts],
  );

  // Saves the whole record; a failure stays on screen with the dialog open, the changes kept.
  const save = async (): Promise<boolean> => {
    setSaving(true);
    setSaveError(null);
    try {
      await saveSettings();
      return true;
    } catch (error) {
      setSaveError(errorText(error));
      return false;
    } finally {
      setSaving(false);
    }
  };
  const saveAndClose = async () => {
    if (await save()) onClose();
  };
  const cancel = () => {
    revertSettings();
    onClose();
  };
  const closeButton = async () => {
    if (
      tab === 'report' &&
      reportDraft &&
      !window.confirm('You have an unsent bug/feature report. Close anyway and discard it?')
    ) {
      return;
    }
    await saveAndClose();
  };
  const onDraftChange = useCallback((draft: boolean) => setReportDraft(draft), []);

  // Escape is the close button's: it keeps the changes, as the button does.
  const modal = useDialogFocus(() => {
    if (!saving) void closeButton();
  });

  const withFooter = tab === 'appearance' || tab === 'editor' || tab === 'backup' || tab === 'account';

  return (
    <div className="settings-backdrop">
      <div ref={modal} className="settings-modal" role="dialog" aria-modal="true" aria-label="Settings" data-tour="settings-modal">
        <header className="settings-header">
          <h2>Settings</h2>
          <button
            type="button"
            className="settings-close"
            aria-label="Close settings"
            data-tour="settings-close-btn"
            disabled={saving}
            onClick={closeButton}
          >
            ✕
          </button>
        </header>
        <nav className="settings-tabs" role="tablist" data-tour="settings-tabs">
          {TABS.map(([id, label]) => (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={tab === id}
              data-tab={id}
              className={tab === id ? 'on' : ''}
              onClick={() => {
                setTab(id);
                setReportDraft(false);
              }}
            >
              {label}
            </button>
          ))}
        </nav>
        <div className="settings-panel">
          {tab === 'appearance' && (
            <AppearanceTab fontOptions={fontOptions} fontList={fontList} fontsError={fontsError} project={project} />
          )}
          {tab === 'editor' && <EditorTab fontOptions={fontOptions} fontList={fontList} failedDictionaries={failedDictionaries} />}
          {tab === 'backup' && <BackupTab />}
          {tab === 'account' && (
            <AccountTab
              version={VERSION}
              onRunSetupAgain={async () => {
                if (await save()) {
                  onClose();
                  updateSettings({ setup_done: false });
                }
              }}
              tourPaused={tour?.paused ?? false}
              onTour={async () => {
                if (await save()) {
                  onClose();
                  tour?.start();
                }
              }}
            />
          )}
          {tab === 'whatsnew' && (
            <>
              <h3 className="settings-section-title">Version {WHATS_NEW[0].version}</h3>
              <WhatsNewPanel />
            </>
          )}
          {tab === 'report' && <ReportForm onClose={onClose} onDraftChange={onDraftChange} />}
        </div>
        {saveError && (
          <p className="settings-error settings-save-error" role="alert">
            Your settings could not be saved: {saveError} Your changes are kept; try again or cancel them.
          </p>
        )}
        {withFooter && (
          <footer className="settings-footer">
            <button type="button" className="settings-button" disabled={saving} onClick={cancel}>
              Cancel
            </button>
            <button type="button" className="settings-button primary" disabled={saving} onClick={saveAndClose}>
              {saving ? 'Saving…' : 'Save'}
            </button>
          </footer>
        )}
      </div>
    </div>
  );
}
