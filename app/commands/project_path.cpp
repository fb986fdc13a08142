// Resolving a chosen path to its project file.
#include "app/commands/project_path.h"

#include <system_error>

namespace tavlen::app::commands {

namespace fs = std::filesystem;

tavlen::Result<fs::path> resolve_project_path(const fs::path& chosen) {
  std::error_code ec;
  if (!fs::is_directory(chosen, ec)) return chosen;
  const auto not_found = [] {
    return tavlen::err("Could not find a .tavlen or .db project file in that folder.");
  };
  // "Book/" names the folder Book: its last component is the name before the trailing slash.
  fs::path name = chosen.has_filename() ? chosen.filename() : chosen.parent_path().filename();
  if (!name.empty() && name != "." && name != ".." && name != "/") {
    for (const char* extension : {".tavlen", ".db"}) {
      fs::path candidate = chosen / (name.string() + extension);
      if (fs::exists(candidate, ec)) return candidate;
    }
  }
  fs::directory_iterator it(chosen, ec);
  if (ec) return not_found();
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return not_found();
    const fs::path& entry = it->path();
    std::error_code file_ec;
    if (!fs::is_regular_file(entry, file_ec)) continue;
    fs::path extension = entry.extension();
    if (extension == ".tavlen" || extension == ".db") return entry;
  }
  return not_found();
}

}  // namespace tavlen::app::commands
