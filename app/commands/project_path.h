// Turning what the user chose (a project file or the book's folder) into the project file.
#pragma once

#include <filesystem>

#include "common/result.h"

namespace tavlen::app::commands {

// A path that is not an existing folder comes back unchanged. For a folder named N: "N.tavlen"
// inside it when anything has that name, else "N.db", else the first regular file of the
// listing whose extension is exactly "tavlen" or "db"; otherwise "Could not find a .tavlen or
// .db project file in that folder."
tavlen::Result<std::filesystem::path> resolve_project_path(const std::filesystem::path& chosen);

}  // namespace tavlen::app::commands
