// Backgrounds behind the workspace: the project background (the project setting "bg_image",
// a stored picture of the picture folder) and the window background kept in "backgrounds" of the
// application data folder, of which only the picture stored last remains.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"
#include "project/app_state.h"

namespace tavlen::pictures {

// Whether a background or a title picture may be made from a file of this extension: the stored
// types and the HEIC and HEIF photos that become JPEG.
bool is_accepted_source_extension(const std::string& extension);

// "set_project_bg_image": with a path, stores the picture (HEIC and HEIF become JPEG) and names it
// in "bg_image", answering the stored name; without one, removes the row and answers none (the
// picture file stays). The path lock is released before the database lock is taken.
tavlen::Result<std::optional<std::string>> set_project_bg_image(project::AppState& state,
                                                                 const std::optional<std::string>& source_path);

// "get_project_bg_image": the value of "bg_image" unchanged when it holds anything but white
// space; none otherwise and on every failure.
std::optional<std::string> get_project_bg_image(project::AppState& state);

// "set_bg_image": stores the picture in "backgrounds" under `app_data_dir`, removes every other
// file there (failures ignored) and answers the stored copy's full path. Needs no open project.
tavlen::Result<std::string> set_bg_image(const std::string& source_path,
                                         const tavlen::Result<std::filesystem::path>& app_data_dir);

}  // namespace tavlen::pictures
