// Reading and saving the stored citation sources, with the copy that keeps unreadable text.
#include "citations/source_store.h"

#include "common/applog.h"
#include "project/project_settings.h"

namespace tavlen::citations {

namespace {

// This name is also the start of the key under which unreadable text is set aside. Renaming it
// would leave lists already stored under the old key unread.
constexpr const char* kKey = "citation_sources";

}  // namespace

std::vector<CitationSource> get_citation_sources(project::Database& db) {
  auto stored = project::read_project_setting(db, kKey);
  // The first test catches a failed query, the second a missing row.
  if (!stored || !*stored) return {};
  auto sources = read_sources_text(**stored);
  return sources ? std::move(*sources) : std::vector<CitationSource>{};
}

Status save_citation_sources(project::Database& db, const std::vector<CitationSource>& sources, SystemTime now) {
  // The size check comes before any write, so a refused list leaves both the stored text and the
  // set of kept copies untouched.
  if (Status sized = check_source_sizes(sources); !sized) return sized;
  if (auto stored = project::read_project_setting(db, kKey); stored && *stored) {
    if (auto read = read_sources_text(**stored); !read) {
      // The time in the key keeps this copy apart from one made at another time.
      const std::string keep = std::string(kKey) + "_unreadable_" + rfc3339_utc(now);
      if (auto copied = project::write_project_setting(db, keep, **stored); !copied) return copied;
      applog::log("citations", "the stored citation sources could not be read (" + read.error() +
                                   "); they were kept under \"" + keep + "\" before the new list replaced them");
    }
  }
  return project::write_project_setting(db, kKey, write_sources_text(sources));
}

}  // namespace tavlen::citations
