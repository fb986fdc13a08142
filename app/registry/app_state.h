// `AppState`: the window process's record of its open project, registered by the set-up step and
// handed to the commands that work on the project.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace tavlen {

// Each field has its own mutex, held only for the length of one operation on that field; no
// command holds two of them at once except in the documented order (backup, then database).
struct AppState {
  // The open project file; empty while no project is open.
  std::mutex project_path_mutex;
  std::filesystem::path project_path;

  // The path asked to be opened (command line or the system's open request), taken once by
  // "get_pending_file_to_open".
  std::mutex pending_mutex;
  std::optional<std::string> pending_file;

  // Held by a backup for its whole run, so that one process writes one backup at a time.
  std::mutex backup_mutex;

  // The open project file, or nothing while no project is open.
  std::optional<std::filesystem::path> current_project_path() {
    std::lock_guard lock(project_path_mutex);
    if (project_path.empty()) return std::nullopt;
    return project_path;
  }
};

}  // namespace tavlen
