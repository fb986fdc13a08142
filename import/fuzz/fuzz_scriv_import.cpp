// Fuzzing target: arbitrary bytes read as a zipped Scrivener project into an import plan, in
// memory, which must end in a plan that holds together or a sentence. Bytes that do not begin as
// a ZIP does are also read as a binder file on its own, since mutated archives seldom get past
// their checksums.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/text.h"
#include "import/fuzz/plan_check.h"
#include "import/scriv_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavlen::import;
  std::string text(reinterpret_cast<const char*>(data), size);
  const ScrivRoots roots{"draft", "research"};
  ImportPlan plan;
  if (text.starts_with("PK")) {
    auto zip = tavlen::ZipReader::open_memory(std::move(text));
    if (!zip) return 0;
    auto project = read_scriv_archive(*zip);
    if (!project) return 0;
    auto shared = std::make_shared<const tavlen::ZipReader>(std::move(*zip));
    if (plan_scrivx(*project, [shared](std::size_t entry) { return shared->read(entry); }, roots, {}, plan))
      fuzz::check_plan(plan, {"draft", "research"});
    return 0;
  }
  // The archive reader hands over only binders that are UTF-8.
  if (!tavlen::is_valid_utf8(text)) return 0;
  ScrivProject project;
  project.binder = std::move(text);
  auto no_archive = [](std::size_t) -> tavlen::Result<std::string> { return tavlen::err("no archive"); };
  if (plan_scrivx(project, no_archive, roots, {}, plan)) fuzz::check_plan(plan, {"draft", "research"});
  return 0;
}
