// The import subsystem's commands: the manuscript import prepares its job and hands its importer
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

Result<std::string> import_manuscript(project::Database& db, const ImportJob& job) {
  std::optional<std::filesystem::path> folder;
  if (job.project_file.has_parent_path()) folder = job.project_file.parent_path();
  IngestTarget target{db, *job.services, job.roots.draft_id, job.roots.research_id, job.images_dir, folder};
  return ingest_file(job.source, target);
}

}  // namespace

void register_commands(registry::Registry& registry) {
  registry.add("import_manuscript", registry::Runs::task,
               [](registry::AppHandle& app, project::AppState& state, const std::string& path) {
                 return run_import_job(app, state, path, import_manuscript);
               },
               registry::app(), registry::app_state(), registry::arg<std::string>("path"));
  registry.add("import_saved_webpage", registry::Runs::main, import_saved_webpage, registry::app_state(),
               registry::arg<std::string>("sourcePath"), registry::arg<std::string>("parentId"));
  registry.add("fetch_web_snapshot", registry::Runs::task,
               [](project::AppState& state, const std::string& url, const std::string& parent_id) {
                 return fetch_web_snapshot(state, url, parent_id, page_http_options());
               },
               registry::app_state(), registry::arg<std::string>("url"), registry::arg<std::string>("parentId"));
  registry.add("reload_web_snapshot", registry::Runs::task,
               [](project::AppState& state, const std::string& id) {
                 return reload_web_snapshot(state, id, page_http_options());
               },
               registry::app_state(), registry::arg<std::string>("id"));
  register_research_commands(registry);
}

}  // namespace tavlen::import
