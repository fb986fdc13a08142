// A book's folder made on disk by a tool rather than by the window: its research folders, then
// its project file; and the name of the sample book that the tools write.
#pragma once

#include <filesystem>

#include "common/result.h"
#include "project/database.h"
#include "project/services.h"

namespace tavlen::project {

// The sample book's title, which is also the name of its folder and of its project file. Its
// folder is never backed up.
inline constexpr const char* kSampleTitle = "Tavlen Demo - The Cartographer's Daughter";

// Makes "research" with "images", "files" and "pages" in `folder` (the folder itself and any
// missing parents too), then opens or creates `project_file` with the current schema. Nothing
// else is written: no root folders, no title. Errors: "Failed to create {folder}: {why}" and
// "Failed to create project database at {file}: {why}".
Result<Database> prepare_project(const std::filesystem::path& folder, const std::filesystem::path& project_file,
                                 const Services& services);

}  // namespace tavlen::project
