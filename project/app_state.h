// `AppState`: the window process's record of its open project, registered by the set-up step and
// handed to the commands that work on the project.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/result.h"
#include "project/database.h"
#include "project/services.h"

namespace tavlen::fonts {
class FontCache;
}

namespace tavlen::project {

// The folder that holds a project file, the sentence every command answers that needs the open
// book's folder: "No project open" for the empty path, "Cannot resolve project folder" for a path
// without a folder.
inline Result<std::filesystem::path> project_folder_of(const std::filesystem::path& project_file) {
  if (project_file.empty()) return err("No project open");
  std::filesystem::path folder = project_file.parent_path();
  if (folder.empty()) return err("Cannot resolve project folder");
  return folder;
}

// Each field has its own mutex, held only for the length of one operation on that field. Lock
// order where two are needed: the backup lock before the database lock.
struct AppState {
  AppState(Services services_in, Database standby) : services(std::move(services_in)), db(std::move(standby)) {}

  // Starts with the in-memory stand-by database: no project open. `services` is the record the
  // assembly built; every project opened later is opened with it.
  static Result<std::unique_ptr<AppState>> create(Services services) {
    auto standby = Database::open_memory(services);
    if (!standby) return standby.take_error();
    return std::make_unique<AppState>(std::move(services), std::move(*standby));
  }

  // What the subsystems above the project folder provide (counting, the style model); set once
  // when the state is created and only read afterwards, so it needs no lock.
  const Services services;

  // The open project's database, or the in-memory stand-by while no project is open. A command
  // holds the lock for the whole of one operation; replacing the handle closes the old one.
  std::mutex db_mutex;
  Database db;

  // The open project file; empty while no project is open. `untitled` (under the same mutex) is
  // set while a new untitled book, which has no file yet, is open in memory.
  std::mutex project_path_mutex;
  std::filesystem::path project_path;
  bool untitled = false;

  // The path asked to be opened (command line or the system's open request), taken once by
  // "get_pending_file_to_open".
  std::mutex pending_mutex;
  std::optional<std::string> pending_file;

  // The built-in fonts, set by the set-up step before any command runs and never replaced; the
  // engine's warm-up shares it. Its own caches lock inside.
  std::shared_ptr<const fonts::FontCache> font_cache;

  // Held by a backup for its whole run, so that one process writes one backup at a time.
  std::mutex backup_mutex;

  // The open project file, or nothing while no project is open.
  std::optional<std::filesystem::path> current_project_path() {
    std::lock_guard lock(project_path_mutex);
    if (project_path.empty()) return std::nullopt;
    return project_path;
  }

  // Whether a book is open: a project file, or an untitled book in memory.
  bool book_open() {
    std::lock_guard lock(project_path_mutex);
    return !project_path.empty() || untitled;
  }

  // The folder of the open project file (`project_folder_of`). Takes the path lock; a caller that
  // holds it already asks `project_folder_of(project_path)`.
  Result<std::filesystem::path> project_folder() {
    std::lock_guard lock(project_path_mutex);
    return project_folder_of(project_path);
  }
};

}  // namespace tavlen::project
