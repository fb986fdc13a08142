// Fuzzing target: arbitrary bytes opened as a ZIP archive and every entry read, which must give
// entries or a sentence in bounded time and memory, whatever its directory claims.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto zip = tavlen::ZipReader::open_memory(std::string(reinterpret_cast<const char*>(data), size), {64, 1 << 20});
  if (!zip) return 0;
  for (std::size_t i = 0; i < zip->entries().size(); ++i) {
    (void)zip->read(i);
    (void)zip->index_of(zip->entries()[i].name);
  }
  return 0;
}
