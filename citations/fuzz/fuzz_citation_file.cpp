// Fuzzing target: arbitrary text read as a reference manager's export: as RIS, and as the CSL-JSON
// items the BibTeX reader hands back (whose parsing runs in the engine, outside this process),
// each merged into a stored list; every step must end in bounded time with sources or a sentence.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "citations/citation_source.h"
#include "citations/import_merge.h"
#include "citations/ris_import.h"
#include "citations/source_entry.h"
#include "common/json.h"
#include "common/text.h"

using namespace tavlen::citations;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!tavlen::is_valid_utf8(text)) return 0;
  std::vector<CitationSource> stored;
  if (auto ris = import_ris(text)) {
    (void)check_source_sizes(*ris);
    stored = merge_import({}, *ris);
  }
  (void)tex_marks(text);
  (void)parse_year(text);
  tavlen::Json items = tavlen::Json::parse(text, nullptr, false);
  if (items.is_array()) {
    std::vector<CitationSource> bibtex;
    for (const tavlen::Json& item : items)
      if (item.is_object()) bibtex.push_back(entry_to_source(item));
    (void)merge_import(stored, bibtex);
    (void)write_sources_text(bibtex);
  }
  return 0;
}
