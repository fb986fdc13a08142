// The work every import command shares: finding the open project, its picture folder and root
// folders, then running the importer on the blocking pool over a database connection of its own
// while the command's task waits.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "binder/root_folders.h"
#include "common/result.h"
#include "project/app_state.h"
#include "project/database.h"
#include "registry/app_handle.h"

namespace tavlen::import {

// What the importer of one command is handed on the blocking worker.
struct ImportJob {
  std::filesystem::path project_file;                // the open project's file
  std::filesystem::path source;                      // the file or folder to import
  binder::SystemFolderIds roots;                     // the four root folders' ids
  std::optional<std::filesystem::path> images_dir;   // none when it could not be resolved
  std::optional<std::string> images_dir_fault;       // then why, in a sentence naming it
  const project::Services* services = nullptr;       // the application's services record
};

// An importer, run with the job's own connection; answers its text or its error sentence.
using Importer = std::function<Result<std::string>(project::Database& db, const ImportJob& job)>;

// Prepares the job (no project file open: "No project file open. In-memory projects cannot
// import"; a picture folder that cannot be made refuses an import that brings pictures; the root
// folders are ensured under the database lock alone), then runs `importer` on the blocking pool over a second
// connection to the project file, dropped on every path, and waits for it. An exception inside
// it answers "The import stopped unexpectedly: " and its text.
Result<std::string> run_import_job(registry::AppHandle& app, project::AppState& state,
                                   const std::string& source, const Importer& importer);

}  // namespace tavlen::import
