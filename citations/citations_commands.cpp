// Registration of the citation commands with their argument keys.
#include "citations/citations_commands.h"

#include <chrono>
#include <mutex>

#include "app_state.h"
#include "citations/csl_style.h"
#include "citations/source_store.h"

namespace tavlen::citations {

void register_commands(registry::Registry& r) {
  r.add("get_citation_sources", registry::Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return sources_to_json(get_citation_sources(state.db));
        },
        registry::app_state());
  r.add("save_citation_sources", registry::Runs::main,
        [](const std::vector<CitationSource>& sources, AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return save_citation_sources(state.db, sources, std::chrono::system_clock::now());
        },
        registry::arg<std::vector<CitationSource>>("sources", &read_sources), registry::app_state());
  // Building the processor for a large style takes seconds: off the main thread.
  r.add("validate_csl_file", registry::Runs::task, [](const std::string& path) { return validate_csl_file(path); },
        registry::arg<std::string>("path"));
}

}  // namespace tavlen::citations
