// Where the system's file and folder choosers start: in the folder where the last choice of the
// same kind ended, else in the user's Documents folder, else at home; never in the chooser's
// "Recent" view, where a folder typed into the location field chooses nothing. The last folders
// are kept in the window state file under "choosers", one entry per kind of choice.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "platform/platform.h"

namespace tavlen::app::shell {

inline constexpr const char* kChoosersEntry = "choosers";

// The folders a chooser falls back on when no earlier choice of its kind is remembered.
using StartPlaces = platform::StartPlaces;

// A kind of choice as the page names it ("book-folder", "theme"): 1 to 40 of a-z, 0-9 and "-".
bool is_chooser_kind(std::string_view kind);

// The folder a chooser of `kind` starts in, given the window state: the folder remembered for
// the kind while it still is a folder; else the user's documents folder (platform::documents_folder).
std::filesystem::path chooser_start_folder(const tavlen::Json& state, std::string_view kind,
                                           const StartPlaces& places);

// Where a choice ended: a chosen folder itself, or the folder holding a chosen file.
std::filesystem::path folder_of_choice(const std::filesystem::path& chosen, bool chose_folder);

// Keeps `folder` as the last folder of `kind` in the state file (its other entries kept).
tavlen::Status remember_chooser_folder(const std::filesystem::path& state_file,
                                       std::string_view kind,
                                       const std::filesystem::path& folder);

}  // namespace tavlen::app::shell
