// The one atomic file write (a temporary file beside the target, then a rename over it), scratch
// files for one exchange, and whole-file reads.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tavlen {

// Writes `bytes` to `target` so that readers see either the old file or the whole new one.
// The folder is created first; the temporary file is "{name}.tmp.{pid}" beside the target (plus a
// counter so two threads of one process never share one). On any failure the target is untouched,
// the temporary file is removed, and the answer is a sentence naming the target.
Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// The same with the file's bytes given in pieces, written one after the other (so a large text
// need not be copied to add a few bytes at its end).
Status write_file_atomic(const std::filesystem::path& target, std::initializer_list<std::string_view> pieces);

// Writes `bytes` to `target` (created or emptied, readable by its owner only) without syncing it
// to the disk: for scratch files that live for one exchange with another process and are removed
// after it. On failure, a sentence naming the target.
Status write_scratch_file(const std::filesystem::path& target, std::string_view bytes);

// Reads a whole file; the error is the system's reason alone ("No such file or directory", "Is a
// directory"), for callers that word the sentence themselves.
Result<std::string> read_whole_file(const std::filesystem::path& path);

// Reads a whole file; "Could not read {path}." when it cannot be read.
Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace tavlen
