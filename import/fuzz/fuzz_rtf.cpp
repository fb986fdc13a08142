// Fuzzing target: arbitrary bytes read as a Scrivener text item's RTF, into a document and into
// plain text, which must end in bounded time and memory, write JSON the document reader reads and
// say of every paragraph whether it is a list item.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "import/rtf_reader.h"
#include "import/scriv_paragraphs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rtf(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> types{"h1", "blockquote", "verseBlock", "paragraph"};
  const std::unordered_map<std::string, std::string> texts{{"1", "one"}, {"a", "a comment"}};
  tavlen::import::RtfCommentContext comments(texts);
  auto doc = tavlen::import::scriv_rtf_to_doc(rtf, types, {}, nullptr, &comments);
  if (!tavlen::document::TiptapDoc::parse_strict(doc.to_json())) std::abort();
  auto read = tavlen::import::rtf_to_inline_paragraphs(rtf, nullptr, nullptr);
  if (read.list_items.size() != read.paragraphs.size()) std::abort();
  (void)tavlen::import::rtf_to_plain_text(rtf);
  return 0;
}
