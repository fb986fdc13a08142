// The guided tour's book, written from the sample book's content.
#include "app/lifecycle/tour_book.h"

#include <mutex>
#include <system_error>

#include "common/ids.h"
#include "project/prepared_folder.h"
#include "tools/seed_demo.h"

namespace tavlen::app::lifecycle {

namespace fs = std::filesystem;

tavlen::Result<std::string> prepare_tour_project(const fs::path& data_dir, const project::Services& services) {
  // Two tours asked for at once write the book once.
  static std::mutex writing;
  std::lock_guard lock(writing);
  const std::string file_name = std::string(kTourTitle) + ".tavlen";
  const fs::path folder = data_dir / kTourTitle;
  std::error_code ec;
  if (fs::exists(folder / file_name, ec)) return (folder / file_name).string();

  const fs::path staging = data_dir / ("." + std::string(kTourTitle) + "-" + new_uuid());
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
  fs::rename(staging, folder, ec);
  if (ec) return fail(ec.message());
  return (folder / file_name).string();
}

}  // namespace tavlen::app::lifecycle
