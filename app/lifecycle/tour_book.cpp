// The guided tour's book, written from the sample book's content.
#include "app/lifecycle/tour_book.h"

#include <mutex>
#include <string_view>
#include <system_error>

#include "common/atomic_file.h"
#include "common/ids.h"
#include "project/prepared_folder.h"
#include "tools/seed_demo.h"

namespace tavlen::app::lifecycle {

namespace fs = std::filesystem;

namespace {

// A UUID as `new_uuid` writes it: 36 characters, lower-case hexadecimal digits with hyphens after
// the 8th, 12th, 16th and 20th.
bool is_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = text[i];
    if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Staging folders that a tour's writing left when its process was killed or the power went: under
// the temporary names of this build, of a process that no longer runs, and under the names that
// earlier builds gave them (".Tavlen Tour-" and an id), which no process of this build makes.
void sweep_left_staging(const fs::path& data_dir) {
  tavlen::sweep_left_temporaries(data_dir, kTourTitle);
  const std::string earlier = "." + std::string(kTourTitle) + "-";
  std::error_code ec;
  for (fs::directory_iterator it(data_dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(earlier) && is_uuid(std::string_view(name).substr(earlier.size()))) {
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
  }
}

}  // namespace

tavlen::Result<std::string> prepare_tour_project(const fs::path& data_dir, const project::Services& services) {
  // Two tours asked for at once write the book once.
  static std::mutex writing;
  std::lock_guard lock(writing);
  const std::string file_name = std::string(kTourTitle) + ".tavlen";
  const fs::path folder = data_dir / kTourTitle;
  sweep_left_staging(data_dir);
  std::error_code ec;
  if (fs::exists(folder / file_name, ec)) return (folder / file_name).string();

  const fs::path staging = tavlen::temporary_beside(folder);
  auto fail = [&](const std::string& why) -> tavlen::Result<std::string> {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return err("Couldn't set up the tour: " + why);
  };
  {
    auto db = project::prepare_project(staging, staging / file_name, services);
    if (!db) return fail(db.error());
    // No engine: the sample's typeset research PDFs are left out of the tour's book.
    auto seeded = tools::seed_demo::seed_into(*db, staging, kTourTitle, false, nullptr, nullptr, nullptr);
    if (!seeded) return fail(seeded.error());
  }  // the database is closed before its folder moves
  if (fs::exists(folder, ec)) fs::remove_all(folder, ec);  // a folder without its project file
  if (ec) return fail(ec.message());
  // Synced whole, with the data folder's entry after the rename: the book that answered survives a
  // power cut.
  if (auto moved = tavlen::move_into_place(staging, folder); !moved) {
    // Another window's tour put its book there first.
    if (fs::exists(folder / file_name, ec)) {
      fail("");
      return (folder / file_name).string();
    }
    return fail(moved.error());
  }
  return (folder / file_name).string();
}

}  // namespace tavlen::app::lifecycle
