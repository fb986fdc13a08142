// The distance a press must travel before it starts a drag, from the global settings, for the
// binder's rows and the outliner's list rows.
import { useEffect, useState } from 'react';
import { settingsCommands } from '../settings/commands';

// The global drag threshold in pixels (6 until the settings have been read).
export function useDragThreshold(): number {
  const [threshold, setThreshold] = useState(6);
  useEffect(() => {
    settingsCommands.getGlobalConfig().then(
      (config) => {
        const value = Number((config as unknown as Record<string, unknown>)?.drag_threshold);
        if (Number.isFinite(value) && value >= 0) setThreshold(value);
      },
      () => {},
    );
  }, []);
  return threshold;
}
