// Fuzzing target: arbitrary bytes planned as an imported picture, in memory, must answer a picture
// or none, never crash, and name a planned picture by its content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/digest.h"
#include "import/imported_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)tavlen::import::header_size(bytes);
  tavlen::import::PictureBag bag;
  auto saved = bag.add(bytes);
  if (saved && (bag.pictures().size() != 1 || bag.pictures()[0].name != saved->name ||
                saved->name.rfind(tavlen::sha256_hex(bag.pictures()[0].bytes), 0) != 0))
    std::abort();
  return 0;
}
