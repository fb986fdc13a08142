// The styler's opening and closing: what it loads when it opens, the copy of the style that
// Cancel puts back, saving at once when it closes, and resetting every style to the interface's
// default.
import { exitStylerView } from '../../app/appState';
import { defaultStyleConfig } from '../defaults';
import { loadCustomFonts, loadFonts } from '../fontFaces';
import { flushProjectStyleSave, loadProjectStyle } from '../projectStyle';
import { loadCustomPresets } from '../savedPresets';
import { styleState } from '../styleStore';
import type { ProjectStyleConfig } from '../styleConfig';

// The style as it was when the styler opened; null while it is closed.
let openingCopy: ProjectStyleConfig | null = null;

// Loads what the styler shows and keeps the style as it is now for Cancel.
export async function openStylerSession(): Promise<void> {
  void loadFonts();
  void loadCustomFonts();
  if (!styleState.getState().loaded) await loadProjectStyle();
  openingCopy = structuredClone(styleState.getState().config);
  void loadCustomPresets();
}

// Sends what waits at once; the view calls it whenever it goes, however it is left.
export async function endStylerSession(): Promise<void> {
  openingCopy = null;
  await flushProjectStyleSave();
}

// Leaves the styler keeping every change.
export function closeStyler(): void {
  exitStylerView();
}

// Leaves the styler with the style put back as it was when it opened; the put-back style is saved
// like any change.
export function cancelStyler(): void {
  if (openingCopy) styleState.setState({ config: structuredClone(openingCopy) });
  exitStylerView();
}

// The interface's own default, not the back end's new style: what the author gets from the
// styler's reset is what a new book gets from it.
export function resetAllStyles(): void {
  styleState.setState({ config: defaultStyleConfig(), activeCustomPresetId: null, activeBuiltInPreset: null });
}
