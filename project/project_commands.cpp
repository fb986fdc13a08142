// Registration of the project folder's commands: the project settings, each locking the open
// project's database for its one read or write (bodies in project_settings.h), and the backups
// (bodies in backup_triggers.h).
#include "project/project_commands.h"

#include <mutex>

#include "project/app_state.h"
#include "project/backup_triggers.h"
#include "project/project_settings.h"

namespace tavlen::project {

using registry::app;
using registry::app_state;
using registry::arg;
using registry::config_state;
using registry::Runs;

// Ties each command name to a handler and to the sources of that handler's arguments, listed in
// the order of its parameters: app_state() for the shared state, arg for a named value of the
// call. Each settings handler takes db_mutex and returns straight from a project_settings
// function, so the lock is held until the result exists and goes as the handler returns. The
// backup commands take no lock here and receive the whole state and the configuration instead of a
// database.
void register_project_commands(registry::Registry& r) {
  r.add("get_project_mode", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return get_project_mode(state.db);
        },
        app_state());
  r.add("set_project_mode", Runs::main,
        [](AppState& state, const std::string& mode) {
          std::lock_guard lock(state.db_mutex);
          return set_project_mode(state.db, mode);
        },
        app_state(), arg<std::string>("mode"));
  r.add("get_project_title", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return get_project_title(state.db);
        },
        app_state());
  r.add("set_project_title", Runs::main,
        [](AppState& state, const std::string& title) {
          std::lock_guard lock(state.db_mutex);
          return set_project_title(state.db, title);
        },
        app_state(), arg<std::string>("title"));
  r.add("get_binder_expansion", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return get_binder_expansion(state.db);
        },
        app_state());
  r.add("set_binder_expansion", Runs::main,
        [](AppState& state, const std::string& expansion) -> Status {
          // set_binder_expansion stores whatever it is given, so on this path only this check
          // keeps malformed text out of the row. Text such as [true] returns here, with the mutex
          // never taken and the stored value untouched.
          if (auto checked = check_binder_expansion(expansion); !checked) return checked;
          std::lock_guard lock(state.db_mutex);
          return set_binder_expansion(state.db, expansion);
        },
        app_state(), arg<std::string>("expansion"));
  r.add("get_last_open_doc_id", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return get_last_open_doc_id(state.db);
        },
        app_state());
  r.add("set_last_open_doc_id", Runs::main,
        [](AppState& state, const std::string& doc_id) {
          std::lock_guard lock(state.db_mutex);
          return set_last_open_doc_id(state.db, doc_id);
        },
        app_state(), arg<std::string>("docId"));

  // Backups. "backup_project_now" waits for its backup on the blocking pool, so it runs as a task.
  r.add("backup_project_now", Runs::task, &project::backup::backup_project_now, app(), app_state(),
        config_state());
  r.add("get_effective_backup_dir", Runs::main, &project::backup::get_effective_backup_dir, app_state(),
        config_state());
  // The lambda is there for the fourth argument, draft_words, which is taken from the state's own
  // services rather than from a source listed in the registration.
  r.add("check_wordcount_backup", Runs::main,
        [](registry::AppHandle& handle, AppState& state, settings::ConfigState& config) {
          return project::backup::check_wordcount_backup(handle, state, config, state.services.draft_words);
        },
        app(), app_state(), config_state());
}

}  // namespace tavlen::project
