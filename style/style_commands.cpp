// The style commands: one read or one store under the project database lock.
#include "style/style_commands.h"

#include <mutex>
#include <utility>

#include "project/app_state.h"
#include "project/stored_style.h"
#include "style/preset_commands.h"
#include "style/project_style.h"

namespace tavlen::style {

namespace {

// The open project's style (the stand-by database's while none is open), as the styler shows it:
// numbers with the text writers' digits (1.72, not the stored 1.7200000286102295).
Result<Json> get_project_style(project::AppState& state) {
  Result<Json> stored = [&] {
    std::lock_guard lock(state.db_mutex);
    return project::load_project_style(state.db, state.services);
  }();
  if (!stored) return stored.take_error();
  auto style = read_json_value<ProjectStyleConfig>(*stored);
  if (!style) return style.take_error();
  return write_reply_value(*style);
}

Status save_project_style(project::AppState& state, const ProjectStyleConfig& style, const AfterSave& after_save) {
  {
    std::lock_guard lock(state.db_mutex);
    if (Status saved = project::save_project_style_value(state.db, state.services, write_json_value(style)); !saved) return saved;
  }
  if (after_save) after_save(state, style);
  return {};
}


}  // namespace

void register_commands(registry::Registry& registry, AfterSave after_save, PresetFonts preset_fonts) {
  using registry::Runs;
  registry.add("get_project_style", Runs::main, get_project_style, registry::app_state());
  registry.add("save_project_style", Runs::main,
               [after_save = std::move(after_save)](ProjectStyleConfig style, project::AppState& state) {
                 return save_project_style(state, style, after_save);
               },
               registry::arg<ProjectStyleConfig>("config", read_style_config), registry::app_state());
  register_preset_commands(registry, std::move(preset_fonts));
}

}  // namespace tavlen::style
