// Fuzzing target: arbitrary bytes read as a page a browser saved, as "import_saved_webpage" and
// the web snapshots read it: decoded by its marks and a declared charset, its title, its saved-from
// address and the length of its readable text, each in bounded time and memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "import/internal/html_title.h"
#include "import/saved_pages.h"
#include "import/web_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string html = tavlen::utf8_lossy(bytes);
  (void)tavlen::import::epub_extract_html_title(html);
  (void)tavlen::import::saved_page_address(html);
  (void)tavlen::import::readable_text_len(html);
  // The charset a page declares in its own head, as a server's Content-Type would.
  for (std::string_view type : {"text/html", "text/html; charset=windows-1252", "text/html; charset=shift_jis"})
    (void)tavlen::import::readable_text_len(tavlen::import::decode_page(bytes, type));
  return 0;
}
