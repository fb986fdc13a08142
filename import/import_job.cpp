// The preparation and blocking job of the import commands.
#include "import/import_job.h"

#include <exception>
#include <mutex>
#include <system_error>

#include "common/text.h"
#include "pictures/picture_store.h"

namespace tavlen::import {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoProject = "No project file open. In-memory projects cannot import";

// Whether the shared connection is the project file the import was prepared for: a project
// closed or switched meanwhile must not get root folders seeded into the stand-by database.
bool is_open_project(project::Database& db, const fs::path& project_file) {
  std::error_code ec;
  fs::path open = db.file_path();
  return !open.empty() && fs::equivalent(open, project_file, ec) && !ec;
}

// The database's own words ("file is not a database") name no file: say which book it was. A book
// emptied while it was open reads as one without tables; that is said, and what mends it.
Result<std::string> book_not_opened(const fs::path& project_file, const std::string& error) {
  const std::string opening = "The import could not open the book " + tavlen::path_text(project_file) + ": ";
  if (project::is_emptied_book(project_file)) {
    return tavlen::err(opening + project::kEmptiedBook + ". Close the book and open it again to repair it from a backup.");
  }
  return tavlen::err(opening + error + ".");
}

Result<std::string> run_on_own_connection(const ImportJob& job, const Importer& importer) {
  auto db = project::Database::open(job.project_file, *job.services);
  if (!db) return book_not_opened(job.project_file, db.error());
  return importer(*db, job);
}

}  // namespace

Result<std::string> run_import_job(registry::AppHandle& app, project::AppState& state,
                                   const std::string& source, const Importer& importer) {
  auto project_file = state.current_project_path();
  if (!project_file) return tavlen::err(kNoProject);
  ImportJob job;
  job.project_file = *project_file;
  job.source = source;
  job.services = &state.services;
  std::error_code ec;
  bool had_images_dir = fs::exists(project_file->parent_path() / ".tavlen-assets", ec);
  auto images = pictures::get_images_dir(project_file);
  if (images) job.images_dir = *images;
  else job.images_dir_fault = images.error();
  // A refused import leaves the book's folder as it found it: a picture folder made for it and
  // still empty goes again (removing a folder that holds anything fails and keeps it).
  auto answer = [&](Result<std::string> result) {
    if (!result && !had_images_dir && job.images_dir) fs::remove(*job.images_dir, ec);
    return result;
  };
  {
    std::lock_guard lock(state.db_mutex);
    if (!is_open_project(state.db, job.project_file)) return answer(tavlen::err(kNoProject));
    auto roots = binder::seed_system_folders(state.db);
    if (!roots) return answer(book_not_opened(job.project_file, roots.error()));
    job.roots = std::move(*roots);
  }
  if (!app.runtime) return answer(tavlen::err("The import cannot run: the worker pool is not running."));

  return answer(app.runtime->run_blocking([&job, &importer]() -> Result<std::string> {
    try {
      return run_on_own_connection(job, importer);
    } catch (const std::exception& e) {
      return tavlen::err(std::string("The import stopped unexpectedly: ") + e.what());
    } catch (...) {
      return tavlen::err("The import stopped unexpectedly.");
    }
  }));
}

}  // namespace tavlen::import
