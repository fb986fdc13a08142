// The presets of the styler's header: one list of the built-in and the author's saved presets,
// applied when chosen, and whether built-in presets bring their colours. The list shows the preset
// whose values the design still holds, or "Custom" once it holds none.
import { useMemo } from 'react';
import { PRESETS } from '../presets';
import { applyCustomPreset, applyPreset, presetHeld, setPresetColour } from '../savedPresets';
import { styleState } from '../styleStore';

const BUILT_IN = 'builtin:';
const SAVED = 'saved:';

export function PresetPicker() {
  const customPresets = styleState((s) => s.customPresets);
  const activeCustomPresetId = styleState((s) => s.activeCustomPresetId);
  const presetColour = styleState((s) => s.presetColour);
  const config = styleState((s) => s.config);
  const held = useMemo(() => presetHeld(config, customPresets, activeCustomPresetId), [config, customPresets, activeCustomPresetId]);
  const builtIn = held && 'builtIn' in held ? held.builtIn : null;
  const value = held ? ('saved' in held ? SAVED + held.saved : BUILT_IN + held.builtIn) : '';
  const choose = (chosen: string) => {
    if (chosen.startsWith(BUILT_IN)) {
      const name = chosen.slice(BUILT_IN.length);
      applyPreset(name);
    } else if (chosen.startsWith(SAVED)) {
      const preset = styleState.getState().customPresets.find((p) => p.id === chosen.slice(SAVED.length));
      if (preset) applyCustomPreset(preset);
    }
  };
  return (
    <div className="styler-presets">
      <label>
        <span>Preset</span>
        <select className="styler-select" aria-label="Preset" value={value} onChange={(e) => choose(e.target.value)}>
          <option value="" disabled>
            Custom
          </option>
          <optgroup label="Built-in">
            {Object.keys(PRESETS).map((name) => (
              <option key={name} value={BUILT_IN + name}>
                {name}
              </option>
            ))}
          </optgroup>
          {customPresets.length > 0 && (
            <optgroup label="Saved">
              {customPresets.map((preset) => (
                <option key={preset.id} value={SAVED + preset.id}>
                  {preset.name}
                </option>
              ))}
            </optgroup>
          )}
        </select>
      </label>
      <label className="styler-presets-colour" title="Built-in presets bring their colours; off, they are applied in black and white.">
        <input type="checkbox" role="switch" className="styler-switch" checked={presetColour} onChange={(e) => setPresetColour(e.target.checked, builtIn ?? undefined)} />
        <span>In colour</span>
      </label>
    </div>
  );
}
