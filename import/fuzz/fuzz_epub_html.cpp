// Fuzzing target: arbitrary bytes as an EPUB content document, an NCX and a navigation document,
// which must give blocks or titles in bounded time and never fail.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/epub_html.h"
#include "import/epub_import.h"
#include "import/epub_nav.h"
#include "import/internal/html_title.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tavlen::import::EpubPictureMap pictures;
  (void)tavlen::import::epub_html_to_tiptap(text, "OEBPS/Text/page.xhtml", pictures);
  (void)tavlen::import::epub_body_type(text);
  (void)tavlen::import::epub_parse_ncx_titles(text, "OEBPS");
  (void)tavlen::import::epub_parse_nav_doc_titles(text, "OEBPS");
  (void)tavlen::import::epub_parse_opf(text);
  (void)tavlen::import::epub_extract_html_title(text);
  return 0;
}
