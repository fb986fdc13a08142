// The guarded copy of a book's own folders (pictures, research and the folders its documents
// name) into another folder, as a new copy of the book or a template needs them.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "common/result.h"

namespace tavlen::project {

namespace fs = std::filesystem;

// How deep and how long the copy of one owned folder may go.
inline constexpr int kMaxCopyDepth = 64;
inline constexpr std::chrono::seconds kCopyBudget{600};

// Copies the book's own folders that exist (pictures, research and the folders its documents
// name) from `old_folder` into the same places in `new_folder`; the first error's text. Only
// folders and regular files are copied: a link (which could lead out of the book) or a pipe,
// socket or device anywhere in them refuses the copy with a sentence naming it, before anything
// is made in `new_folder`. A copy that cannot be written there (a full disk) is told as
// "Could not write the copy into {destination}: {reason}.", naming `destination` (the place the
// author chose, where `new_folder` is only the temporary folder beside it), else `new_folder`.
Status copy_owned_content(const fs::path& old_project_file, const fs::path& old_folder,
                          const fs::path& new_folder, const fs::path& destination = {});

// The recursive copy of one folder: folders are made and entered, regular files copied with their
// permission bits over any file of the same name; a link, pipe, socket or device is refused with
// a sentence naming it. Stops with a sentence beyond
// `kMaxCopyDepth` levels or after the deadline, naming the folder to blame below `base`. A file
// that cannot be written is told naming `destination`, or the file's own target without it.
Status copy_dir_filtered_inner(const fs::path& source, const fs::path& target, int depth,
                               std::chrono::steady_clock::time_point deadline, const fs::path& base,
                               const fs::path& destination = {});

// The folder directly inside `base` that leads to `path`, or the whole path when it does not lie
// inside `base`.
std::string runaway_folder_name(const fs::path& base, const fs::path& path);

}  // namespace tavlen::project
