// The lifecycle commands' entries in the command registry.
#include "app/lifecycle/project_lifecycle.h"
#include "app/lifecycle/tour_book.h"
#include "common/app_paths.h"

namespace tavlen::app::lifecycle {

// After the handler, each entry lists where its parameters come from, in the handler's own order:
// shared objects first, then the caller's named arguments. Changing a handler's signature means
// changing its entry here in step. The argument names, such as "parentDir", are what callers use
// and need not match the C++ parameter names.
void register_commands(registry::Registry& registry) {
  using registry::app;
  using registry::app_state;
  using registry::arg;
  using registry::config_state;
  using registry::Runs;

  registry.add("create_project", Runs::main, &create_project, app(), app_state(), config_state(),
               arg<std::string>("name"), arg<std::string>("parentDir"));
  registry.add("open_project", Runs::main, &open_project, app(), app_state(), config_state(),
               arg<std::string>("path"));
  registry.add("new_project", Runs::main, &new_project, app_state());
  // The one entry run as a task. The lambda looks up the data folder, since the function takes
  // that and the state's services rather than the whole state; a failed lookup becomes the
  // command's error.
  registry.add("prepare_tour_project", Runs::task, [](project::AppState& state) -> tavlen::Result<std::string> {
    auto data_dir = app_paths::app_data_dir();
    if (!data_dir) return data_dir.take_error();
    return prepare_tour_project(*data_dir, state.services);
  }, app_state());
  registry.add("close_project", Runs::main, &close_project, app_state());
  // Needs neither the app handle nor the settings: it writes the new book and returns its paths,
  // while the open project and the recent lists stay as they are.
  registry.add("save_project_as", Runs::main, &save_project_as, app_state(),
               arg<std::string>("name"), arg<std::string>("parentDir"));
  registry.add("get_pending_file_to_open", Runs::main, &get_pending_file_to_open, app_state());
  registry.add("allow_project_scope", Runs::main, &allow_project_scope, app(), app_state(),
               arg<std::string>("path"));
  registry.add("mark_project_closed_cleanly", Runs::main, &mark_project_closed_cleanly,
               app_state());
  registry.add("repair_and_open_project", Runs::main, &repair_and_open_project, app(),
               app_state(), config_state(), arg<std::string>("path"));
  registry.add("discard_new_project", Runs::main, &discard_new_project, app_state(),
               config_state(), arg<std::string>("dbPath"));
  registry.add("create_project_from_template", Runs::main, &create_project_from_template, app(), app_state(),
               config_state(), arg<std::string>("zipPath"), arg<std::string>("name"), arg<std::string>("parentDir"));
  registry.add("save_project_copy", Runs::main, &save_project_copy, app_state(),
               arg<std::string>("path"));
}

}  // namespace tavlen::app::lifecycle
