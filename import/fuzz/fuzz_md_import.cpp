// Fuzzing target: arbitrary bytes as the one Markdown file of a folder, read as a manuscript or
// as notes into an import plan. Only the file is written (once per input, never synced); the plan
// stays in memory and must hold together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "common/ids.h"
#include "import/fuzz/plan_check.h"
#include "import/md_reader.h"

namespace fs = std::filesystem;

namespace {

// A folder in memory where the system has one: each input is written once, and a disk's journal
// would cost more than the reading. Removed when the process ends, so that a run of many
// processes (libFuzzer's fork mode) leaves none behind.
struct InputFolder {
  fs::path root;
  fs::path in;
  InputFolder() {
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    root = base / ("tavlen-fuzz-md-" + tavlen::new_uuid());
    in = root / "in";
    fs::create_directories(in);
  }
  ~InputFolder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavlen::import;
  static const InputFolder input;
  const fs::path& folder = input.in;
  std::ofstream(folder / "chapter.md", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // The two readers take turns, by the input's length, so each input walks the folder once.
  ImportPlan plan;
  if (size % 2 == 0) {
    if (!plan_md_manuscript(folder, "Book", folder, "draft", {}, plan)) std::abort();
    fuzz::check_plan(plan, {"draft"});
  } else {
    if (!plan_md_notes(folder, "Book", folder, "research", {}, plan)) std::abort();
    fuzz::check_plan(plan, {"research"});
  }
  return 0;
}
