// Fuzzing target: arbitrary bytes made into a book as a project template: names checked, the
// manifest read, the database opened and only the files the book uses unpacked, which must give a
// book or a sentence in bounded time, memory and disk; a refused template leaves no folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "export/template_export.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One scratch folder for the whole run, removed when the process ends.
  static const struct Scratch {
    fs::path path = fs::temp_directory_path() / ("tavlen-fuzz-template-" + std::to_string(::getpid()));
    ~Scratch() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } scratch;
  const fs::path& folder = scratch.path;
  fs::create_directories(folder);
  const fs::path archive = folder / "in.tavlentemplate";
  std::ofstream(archive, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
  const fs::path book = folder / "Book";
  tavlen::project::Services services;
  auto made = tavlen::exports::create_project_from_template(archive, book, "Book", services, nullptr);
  if (!made && fs::exists(book)) std::abort();
  std::error_code ignored;
  fs::remove_all(book, ignored);
  return 0;
}
