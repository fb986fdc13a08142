// Fuzzing target: arbitrary bytes read as a Word package, and as its styles and numbering parts,
// must end in a sentence or a partial read, within bounded time and memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "import/docx_package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  (void)tavlen::import::read_docx(bytes);
  auto outline = tavlen::import::read_docx_outline(bytes, bytes);
  tavlen::import::HeadingNumbers numbers;
  for (const auto& [num, abstract] : outline.num_abstract) {
    (void)numbers.next(outline, tavlen::import::DocxNumRef{num, abstract % 12});
    (void)outline.list_format(tavlen::import::DocxNumRef{num, 0});
  }
  return 0;
}
