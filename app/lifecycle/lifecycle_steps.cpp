// Shared lifecycle steps: the exchange of the open project, the book created in this window, the
// recent lists, path argument checks.
#include "app/lifecycle/lifecycle_steps.h"

#include <mutex>

#include "app/commands/recent_projects.h"
#include "common/text.h"

namespace tavlen::app::lifecycle {

namespace {

// One record for the whole process, with its own mutex because it lives outside AppState.
struct CreatedHere {
  std::mutex mutex;
  std::optional<fs::path> project_file;
};

CreatedHere& created_here() {
  static CreatedHere record;
  return record;
}

}  // namespace

// A copy in save_project_as or save_project_copy holds the same mutex during its backup, so an
// exchange waits until that backup has ended.
void swap_database(project::AppState& state, project::Database db) {
  std::lock_guard lock(state.db_mutex);
  state.db = std::move(db);
}

void set_project_path(project::AppState& state, const std::optional<fs::path>& project_file, bool untitled) {
  std::lock_guard lock(state.project_path_mutex);
  state.project_path = project_file.value_or(fs::path());
  // A file always wins over the flag: with a path given, `untitled` is stored as false whatever
  // was passed.
  state.untitled = !project_file && untitled;
}

void remember_created_here(const fs::path& project_file) {
  CreatedHere& record = created_here();
  std::lock_guard lock(record.mutex);
  record.project_file = project_file;
}

void forget_created_here() {
  CreatedHere& record = created_here();
  std::lock_guard lock(record.mutex);
  record.project_file.reset();
}

// Both the open project and the record must equal `project_file`. The paths are compared as
// written, without resolving links, so another spelling of the same file gives false.
bool created_here_and_open(project::AppState& state, const fs::path& project_file) {
  std::optional<fs::path> open = state.current_project_path();
  if (!open || *open != project_file) return false;
  CreatedHere& record = created_here();
  std::lock_guard lock(record.mutex);
  return record.project_file && *record.project_file == project_file;
}

void record_recent_book(registry::AppHandle& app, settings::ConfigState& settings,
                        const fs::path& project_file, const fs::path& project_folder) {
  // The callback is optional; without one only the settings are updated.
  if (app.note_recent_document) app.note_recent_document(project_file);
  const std::string folder = tavlen::path_text(project_folder);
  // Shared by the saved change and the fallback below, so both alter the configuration in the same
  // way.
  auto remember = [&](settings::Config& config) {
    app::recent_projects::remember(config, folder);
    return true;
  };
  if (settings::change_config(settings, remember)) return;
  // Settings that cannot be written keep the book at the front of this window's list at least.
  std::lock_guard lock(settings.mutex);
  // Changes the configuration in memory only, under the settings lock taken just above.
  remember(settings.config);
}

tavlen::Status check_path_text(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    return tavlen::err("The path contains a NUL character, which no file name can hold.");
  }
  return {};
}

}  // namespace tavlen::app::lifecycle
