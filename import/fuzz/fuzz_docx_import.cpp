// Fuzzing target: arbitrary bytes read as a Word manuscript into an import plan, in memory, which
// must end in a plan that holds together or a sentence.
#include <cstddef>
#include <cstdint>
#include <string>

#include "import/docx_import.h"
#include "import/fuzz/plan_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavlen::import::ImportPlan plan;
  auto folder = tavlen::import::plan_docx(std::string(reinterpret_cast<const char*>(data), size), "draft", {}, plan);
  if (folder) tavlen::import::fuzz::check_plan(plan, {"draft"});
  return 0;
}
