// Fuzzing target: arbitrary bytes stored as an imported picture must answer a picture or none,
// never crash, and leave at most the one file the call reports.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "import/imported_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path folder = [] {
    fs::path made = fs::temp_directory_path() / "tavlen-fuzz-pictures";
    fs::create_directories(made);
    return made;
  }();
  std::vector<fs::path> created;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)tavlen::import::header_size(bytes);
  (void)tavlen::import::save_image_bytes(bytes, folder, created);
  for (const auto& file : created) fs::remove(file);
  return 0;
}
