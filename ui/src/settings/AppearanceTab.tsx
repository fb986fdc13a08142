// The Appearance tab: zoom and density, the theme, the open project's background picture, the
// interface font and the sharing service's suggestions switch.
import { useEffect, useState } from 'react';
import { ChoiceList, FontPicker, Section, Switch } from './controls';
import { errorText } from './errorText';
import { picturesCommands } from '../pictures/commands';
import { settingsCommands } from './commands';
import { updateSettings, useSettings } from './settingsStore';
import { ThemeSection } from './ThemeSection';
import { world as sharingService } from '../app/world';

export const ZOOM_OPTIONS = [
  { value: 0.75, label: '75%' },
  { value: 0.875, label: '88%' },
  { value: 1, label: '100%' },
  { value: 1.125, label: '113%' },
  { value: 1.25, label: '125%' },
  { value: 1.5, label: '150%' },
];

export const DENSITY_OPTIONS = [
  { value: 'comfortable', label: 'Comfortable' },
  { value: 'compact', label: 'Compact' },
];

// The open project as the background section needs it; absent without an open project.
export interface ProjectBackground {
  // The page-loadable address of the project's own background picture (appState's
  // projectBgImage), or null.
  imageUrl: string | null;
  // Reads the project's background again after it changed.
  reload: () => Promise<void>;
}


function BackgroundSection({ project }: { project?: ProjectBackground }) {
  const [error, setError] = useState<string | null>(null);
  const [broken, setBroken] = useState(false);
  const imageUrl = project?.imageUrl ?? null;
  // Another picture (or none) clears the notes about the one before.
  useEffect(() => {
    setError(null);
    setBroken(false);
  }, [imageUrl]);
  if (!project) {
    return <p className="settings-hint">Open a project to set its background. Each project keeps its own.</p>;
  }
  const change = async (pick: boolean) => {
    try {
      let path: string | null = null;
      if (pick) {
        path = await settingsCommands.pickImageFile();
        if (!path) return;
      }
      await picturesCommands.setProjectBgImage(path);
      setError(null);
      setBroken(false);
      await project.reload();
    } catch (e) {
      setError(errorText(e));
    }
  };
  return (
    <div className="settings-background">
      {project.imageUrl ? (
        <>
          <div className="settings-background-row">
            <button
              type="button"
              className="settings-background-preview"
              title="Click to replace this project's background"
              onClick={() => change(true)}
            >
              <img src={project.imageUrl} alt="Background preview" onError={() => setBroken(true)} onLoad={() => setBroken(false)} />
              <span className="settings-background-overlay">Replace</span>
            </button>
            <button
              type="button"
              className="settings-button"
              title="Remove this project's background"
              aria-label="Remove this project's background"
              onClick={() => change(false)}
            >
              ✕
            </button>
          </div>
          <p className="settings-hint">Stored inside the project, so it travels with it.</p>
          {broken && (
            <p className="settings-hint">
              This image can't be read any more — it was set from a file outside Tavlen that has since moved or become
              unavailable. Choose it again and Tavlen will keep its own copy.
            </p>
          )}
        </>
      ) : (
        <button
          type="button"
          className="settings-button"
          title="Set a background image for this project"
          onClick={() => change(true)}
        >
          Set a background image for this project
        </button>
      )}
      {error && (
        <p className="settings-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}

export function AppearanceTab({
  fontOptions,
  fontList,
  fontsError,
  project,
}: {
  fontOptions: readonly { value: string; label: string }[];
  fontList: (font: string) => string;
  fontsError: string | null;
  project?: ProjectBackground;
}) {
  const zoom = useSettings((s) => s.ui_zoom);
  const density = useSettings((s) => s.ui_density);
  const editorFont = useSettings((s) => s.editor_font);
  const world = useSettings((s) => s.world_suggestions);
  return (
    <>
      <Section title="Interface">
        <ChoiceList label="App zoom" value={zoom} options={ZOOM_OPTIONS} onChange={(v) => updateSettings({ ui_zoom: v })} />
        <ChoiceList label="Density" value={density} options={DENSITY_OPTIONS} onChange={(v) => updateSettings({ ui_density: v })} />
      </Section>
      <Section title="Theme">
        <ThemeSection />
      </Section>
      <Section title="App Background Image">
        <BackgroundSection project={project} />
      </Section>
      <Section title="App UI Font">
        {fontsError && <p className="settings-error">The font list could not be loaded: {fontsError}</p>}
        <FontPicker label="App UI font" options={fontOptions} value={editorFont} fontList={fontList} onSet={(v) => updateSettings({ editor_font: v })} />
      </Section>
      {sharingService.on && (
        <Section title="Tavlen World">
          <Switch
            label="Show Tavlen World suggestions"
            checked={world !== false}
            onChange={(on) => updateSettings({ world_suggestions: on })}
          />
          <p className="settings-hint">
            A writing buddy in the corner of your project, with a way into Tavlen World to write side by side with other authors.
          </p>
        </Section>
      )}
    </>
  );
}
