// The two commands of the interface's styler: "get_project_style" answers the open project's book
// design and "save_project_style" stores a whole new one.
#pragma once

#include <functional>

#include "project/app_state.h"
#include "registry/command_registry.h"
#include "style/preset_files.h"
#include "style/project_style.h"

namespace tavlen::style {

// What follows a successful save, with the project lock released: the assembly hands in the font
// cache's preparation of the fonts the saved style names. It never fails or blocks the answer.
using AfterSave = std::function<void(project::AppState& state, const ProjectStyleConfig& saved)>;

// Also registers the preset commands, which reach the custom fonts through `preset_fonts`.
void register_commands(registry::Registry& registry, AfterSave after_save = {}, PresetFonts preset_fonts = {});

}  // namespace tavlen::style
