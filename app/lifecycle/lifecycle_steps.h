// Steps that several lifecycle commands share: exchanging the open project in `AppState`, the
// record of the book created in this window, the recent lists and the checks of path arguments.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"
#include "project/app_state.h"
#include "project/database.h"
#include "registry/app_handle.h"
#include "settings/config.h"

namespace tavlen::app::lifecycle {

namespace fs = std::filesystem;

// Puts `db` in place of the open database; the one held before is closed.
void swap_database(project::AppState& state, project::Database db);
// Sets the open project file, or clears it; without a file, `untitled` tells whether an untitled
// book is open in memory or none at all.
void set_project_path(project::AppState& state, const std::optional<fs::path>& project_file, bool untitled = false);

// The book this window created and still has open: only that one may be discarded. Creating a
// book sets it; every other change of the open project clears it.
void remember_created_here(const fs::path& project_file);
void forget_created_here();
bool created_here_and_open(project::AppState& state, const fs::path& project_file);

// The desktop's recent documents get the project file; `last_project_path` and the front of
// `recent_projects` get the book's folder (one entry per book, at most 10) and the settings are
// saved. A failed save is dropped: the record in memory keeps the change.
void record_recent_book(registry::AppHandle& app, settings::ConfigState& settings,
                        const fs::path& project_file, const fs::path& project_folder);

// Refuses a path argument holding a NUL byte, which the system would silently cut short.
tavlen::Status check_path_text(const std::string& path);

}  // namespace tavlen::app::lifecycle
