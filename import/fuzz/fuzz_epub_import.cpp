// Fuzzing target: arbitrary bytes read as an EPUB book into an import plan, in memory, which must
// end in a plan that holds together or a sentence.
#include <cstddef>
#include <cstdint>
#include <string>

#include "import/epub_import.h"
#include "import/fuzz/plan_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavlen::ZipReadOptions options;
  options.max_entry_size = tavlen::import::kMaxEpubEntrySize;
  auto zip = tavlen::ZipReader::open_memory(std::string(reinterpret_cast<const char*>(data), size), options);
  if (!zip) return 0;
  tavlen::import::ImportPlan plan;
  if (tavlen::import::plan_epub(*zip, "draft", {}, plan)) tavlen::import::fuzz::check_plan(plan, {"draft"});
  return 0;
}
