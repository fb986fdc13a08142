// The interface's style module: the open book's design, its presets, trims and fonts, as one set
// of named members for the views that edit and show it.
export { PAGE_SIZES, PARA_SPECS, TRIM_SPECS, isManuscriptSize, kdpFloorFor, kdpGutterWarning } from './trims';
export { PRESETS, presetInBlackAndWhite } from './presets';
export { defaultAdvancedElements, defaultPartPage, defaultSpecialPages, defaultStyleConfig } from './defaults';
export {
  applyCustomPreset,
  applyPreset,
  deleteCustomPreset,
  exportCustomPreset,
  flushPresetRenames,
  importCustomPresetFromFile,
  loadCustomPresets,
  renameCustomPreset,
  saveAsNewPreset,
  setPresetColour,
  updateActiveCustomPreset,
} from './savedPresets';
export { flushProjectStyleSave, loadProjectStyle, saveProjectStyle, scheduleProjectStyleSave, watchProjectStyle } from './projectStyle';
export { ensureFontFaceLoaded, loadCustomFonts, loadFonts } from './fontFaces';
export { buildPreviewCssVars, sceneBreakGlyph } from './preview';
export { editStyle, openStyler, styleState } from './styleStore';
