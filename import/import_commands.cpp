// The import subsystem's commands: the manuscript imports prepare their job and hand their importer
// to the blocking pool; the research commands register themselves.
#include "import/import_commands.h"

#include "import/import_job.h"
#include "import/ingest.h"
#include "import/research_commands.h"
#include "import/saved_pages.h"
#include "import/web_page.h"
#include "import/web_snapshots.h"

namespace tavlen::import {

namespace {

// Gathers what the three importers below pass to their ingest call, so a new field of the target
// is filled in one place. `job.services` is dereferenced here and must be set before an importer
// runs.
IngestTarget target_of(project::Database& db, const ImportJob& job) {
  std::optional<std::filesystem::path> folder;
  // A bare file name has no parent path and leaves `folder` empty; "books/novel.x" gives "books".
  if (job.project_file.has_parent_path()) folder = job.project_file.parent_path();
  return IngestTarget{db, *job.services, job.roots.draft_id, job.roots.research_id, job.images_dir, folder,
                      job.images_dir_fault};
}

// The importers share one signature, which lets the table in `register_commands` hold them as
// plain function pointers.
Result<std::string> import_manuscript(project::Database& db, const ImportJob& job) {
  return ingest_file(job.source, target_of(db, job));
}
Result<std::string> import_markdown_manuscript(project::Database& db, const ImportJob& job) {
  return ingest_markdown_manuscript_in(job.source, target_of(db, job));
}
Result<std::string> import_markdown_folder(project::Database& db, const ImportJob& job) {
  return ingest_markdown_folder(job.source, target_of(db, job));
}

}  // namespace

void register_commands(registry::Registry& registry) {
  // The braced list needs pairs of one type, so an importer with a different signature would not
  // compile here.
  for (auto [name, importer] : {std::pair{"import_manuscript", &import_manuscript},
                                std::pair{"import_markdown_manuscript", &import_markdown_manuscript},
                                std::pair{"import_markdown_folder", &import_markdown_folder}}) {
    // `importer` is captured by value because the loop variable is gone by the time the command
    // runs.
    registry.add(name, registry::Runs::task,
                 [importer](registry::AppHandle& app, project::AppState& state, const std::string& path) {
                   return run_import_job(app, state, path, importer);
                 },
                 registry::app(), registry::app_state(), registry::arg<std::string>("path"));
  }
  registry.add("import_saved_webpage", registry::Runs::task, import_saved_webpage, registry::app_state(),
               registry::arg<std::string>("sourcePath"), registry::arg<std::string>("parentId"));
  // `url` and `parent_id` are both strings, so swapping their entries in the argument list would
  // still compile.
  registry.add("fetch_web_snapshot", registry::Runs::network,
               [](project::AppState& state, const std::string& url, const std::string& parent_id) {
                 // The options are built on each call, not once at registration; reloading does
                 // the same.
                 return fetch_web_snapshot(state, url, parent_id, page_http_options());
               },
               registry::app_state(), registry::arg<std::string>("url"), registry::arg<std::string>("parentId"));
  registry.add("reload_web_snapshot", registry::Runs::network,
               [](project::AppState& state, const std::string& id) {
                 return reload_web_snapshot(state, id, page_http_options());
               },
               registry::app_state(), registry::arg<std::string>("id"));
  register_research_commands(registry);
}

}  // namespace tavlen::import
