// A book's folder made by a tool: research folders first, then the project file.
#include "project/prepared_folder.h"

#include <system_error>

#include "common/text.h"

namespace tavlen::project {

namespace fs = std::filesystem;

Result<Database> prepare_project(const fs::path& folder, const fs::path& project_file, const Services& services) {
  const fs::path research = folder / "research";
  for (const fs::path& sub : {research / "images", research / "files", research / "pages"}) {
    std::error_code ec;
    fs::create_directories(sub, ec);
    if (ec) return err("Failed to create " + path_text(sub) + ": " + ec.message());
  }
  auto db = Database::open(project_file, services);
  if (!db) return err("Failed to create project database at " + path_text(project_file) + ": " + db.error());
  return std::move(*db);
}

}  // namespace tavlen::project
