// Reading a file that someone outside names (a pick in a dialog, a path in a command): only a
// regular file is read, and only up to a limit given by the caller, so that a device, a pipe or
// a huge file is refused with a sentence instead of hanging the process or filling its memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tavlen {

// What a file is read as, the most bytes such a file may have, and how its refusals are worded.
struct FileLimit {
  std::string_view what;     // the kind in the sentence: "a font file", "a picture"
  std::uint64_t max_bytes;   // larger files are refused before any byte is read
  // The wording of the caller's family of sentences: false gives "Could not read {path}." when
  // the file cannot be opened and ends every sentence with a full stop; true gives the system's
  // reason, "Could not read {path}: {reason}", and no full stop.
  bool system_reason = false;
};

// The whole file. A device, pipe, socket or folder (also behind a link) is refused without
// blocking on it: "Could not read {path}: it is not a regular file" (a folder, with the system's
// reason: "Is a directory"); so is a file larger than the limit: "Could not read {path}: it is
// larger than {N} MB, the most {what} may have".
Result<std::string> read_chosen_file(const std::filesystem::path& path, const FileLimit& limit);

}  // namespace tavlen
