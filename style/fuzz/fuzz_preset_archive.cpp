// Fuzzing target: arbitrary bytes imported as a style preset file: unpacked into a scratch folder
// under the archive limits, its manifest read and the preset added to a library of its own, which
// must give a preset or a sentence in bounded time, memory and disk, and leave no scratch behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "style/preset_files.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One scratch folder for the whole run, removed when the process ends.
  static const struct Scratch {
    fs::path path = fs::temp_directory_path() / ("tavlen-fuzz-preset-" + std::to_string(::getpid()));
    ~Scratch() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } scratch;
  const fs::path& folder = scratch.path;
  fs::create_directories(folder);
  const fs::path archive = folder / "in.tavlenpreset";
  std::ofstream(archive, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
  // Fonts are left to the font store's own target; the small limits keep a run short.
  tavlen::style::PresetFonts fonts;
  (void)tavlen::style::import_preset_from_file(fonts, folder / "data", archive, {64, 1 << 20, 4 << 20});
  std::error_code ignored;
  fs::remove_all(folder / "data", ignored);
  return 0;
}
