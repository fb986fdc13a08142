// Registration of the citation commands with their argument keys.
#include "citations/citations_commands.h"

#include <chrono>
#include <mutex>

#include "citations/citation_import.h"
#include "citations/citation_usage.h"
#include "citations/csl_style.h"
#include "citations/import_merge.h"
#include "citations/source_store.h"
#include "project/app_state.h"
#include "registry/task_runtime.h"

namespace tavlen::citations {

void register_commands(registry::Registry& r, engine::Hosts hosts) {
  r.add("get_citation_sources", registry::Runs::main,
        [](project::AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return sources_to_json(get_citation_sources(state.db));
        },
        registry::app_state());
  r.add("save_citation_sources", registry::Runs::main,
        [](const std::vector<CitationSource>& sources, project::AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return save_citation_sources(state.db, sources, std::chrono::system_clock::now());
        },
        registry::arg<std::vector<CitationSource>>("sources", &read_sources), registry::app_state());
  r.add("citation_usage", registry::Runs::main,
        [](project::AppState& state) -> Result<Json> {
          std::lock_guard lock(state.db_mutex);
          auto counts = citation_usage(state.db);
          if (!counts) return counts.take_error();
          return usage_to_json(*counts);
        },
        registry::app_state());
  // A large library takes the reader seconds: it is read on the blocking pool, as the manuscript
  // imports are, and answers when done. The lock is held only to read the stored list, and the
  // merged list is answered, not stored.
  r.add("import_citation_file", registry::Runs::task,
        [host = hosts.exports](registry::AppHandle& app, const std::string& path,
                               project::AppState& state) -> Result<Json> {
          if (!host) return err(std::string(engine::kNoHost));
          if (!app.runtime) return err(std::string("The citation file cannot be read: the worker pool is not running."));
          return app.runtime->run_blocking([&]() -> Result<Json> {
            auto imported = read_citation_file(path, *host);
            if (!imported) return imported.take_error();
            std::vector<CitationSource> stored;
            {
              std::lock_guard lock(state.db_mutex);
              stored = get_citation_sources(state.db);
            }
            return sources_to_json(merge_import(stored, *imported));
          });
        },
        registry::app(), registry::arg<std::string>("path"), registry::app_state());
  // Building the processor for a large style takes seconds: off the main thread.
  r.add("validate_csl_file", registry::Runs::task, [host = hosts.exports](const std::string& path) -> Result<std::string> {
          if (!host) return err(std::string(engine::kNoHost));
          return validate_csl_file(path, *host);
        },
        registry::arg<std::string>("path"));
}

}  // namespace tavlen::citations
