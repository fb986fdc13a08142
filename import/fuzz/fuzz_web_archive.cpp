// Fuzzing target: arbitrary bytes read as a web archive, which must give a page or nothing in
// bounded time and memory, whatever the nesting or the references of a property list.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/saved_pages.h"
#include "import/web_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)tavlen::import::read_web_archive(bytes);
  (void)tavlen::import::saved_page_address(bytes);
  return 0;
}
