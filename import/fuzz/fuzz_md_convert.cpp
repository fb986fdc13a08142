// Fuzzing target: arbitrary bytes converted from Markdown into a document, which must come back
// in bounded time and memory and write JSON that the document reader reads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "import/md_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tavlen::import::MdImportCtx ctx;
  ctx.line_breaks = size % 2 == 1;
  std::string json = tavlen::import::markdown_to_tiptap_doc(text, ctx).to_json();
  if (!tavlen::document::TiptapDoc::parse_strict(json)) std::abort();
  return 0;
}
