// The Backup tab: when backups happen, where they go, how many are kept and how many words start one.
import { useEffect, useState } from 'react';
import { Section } from './controls';
import { errorText } from './errorText';
import { settingsCommands } from './commands';
import { updateSettings, useSettings } from './settingsStore';

// A number field's value brought into its range; empty or 0 gives the default.
export function boundedWhole(text: string, fallback: number, min: number, max: number): number {
  const value = Number(text);
  if (text.trim() === '' || !Number.isFinite(value) || value === 0) return fallback;
  return Math.min(max, Math.max(min, Math.round(value)));
}

export function BackupTab() {
  const backupDir = useSettings((s) => s.backup_dir);
  const maxCount = useSettings((s) => s.backup_max_count);
  const threshold = useSettings((s) => s.backup_word_threshold);
  const [effective, setEffective] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    settingsCommands.getEffectiveBackupDir().then(
      (dir) => live && setEffective(dir),
      (e) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, []);

  const folder = backupDir ?? (effective !== null ? `${effective} (default)` : 'Resolving default…');
  const browse = async () => {
    setError(null);
    try {
      const chosen = await settingsCommands.pickFolder();
      if (chosen) updateSettings({ backup_dir: chosen });
    } catch (e) {
      setError(errorText(e));
    }
  };
  const open = async () => {
    const path = backupDir ?? effective;
    if (!path) return;
    setError(null);
    try {
      await settingsCommands.openPathInSystem(path);
    } catch (e) {
      setError(errorText(e));
    }
  };

  return (
    <>
      <Section title="Backups">
        <p className="settings-hint">
          Tavlen backs up your project automatically: on close, every {threshold.toLocaleString()}+ words written, and on
          open if it didn't close properly last time.
        </p>
        <div className="settings-row">
          <span className="settings-row-label">Backup folder</span>
          <code className="settings-path">{folder}</code>
          <button type="button" className="settings-button" onClick={browse}>
            Browse…
          </button>
          <button type="button" className="settings-button" onClick={open}>
            Open
          </button>
        </div>
        {error && (
          <p className="settings-error" role="alert">
            {error}
          </p>
        )}
        <NumberField label="Backups to keep" value={maxCount} min={3} max={100} step={1} fallback={20} onChange={(v) => updateSettings({ backup_max_count: v })} />
        <NumberField
          label="Word-count threshold"
          value={threshold}
          min={100}
          max={5000}
          step={50}
          fallback={500}
          onChange={(v) => updateSettings({ backup_word_threshold: v })}
        />
      </Section>
    </>
  );
}

// A number field that stores its bounded value when it changes (on leaving the field or Enter).
function NumberField(props: {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  fallback: number;
  onChange: (value: number) => void;
}) {
  const [text, setText] = useState(String(props.value));
  useEffect(() => setText(String(props.value)), [props.value]);
  const commit = () => {
    const value = boundedWhole(text, props.fallback, props.min, props.max);
    setText(String(value));
    props.onChange(value);
  };
  return (
    <label className="settings-row">
      <span className="settings-row-label">{props.label}</span>
      <input
        type="number"
        min={props.min}
        max={props.max}
        step={props.step}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => e.key === 'Enter' && commit()}
      />
    </label>
  );
}
