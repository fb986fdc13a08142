// The one atomic file write (a temporary file beside the target, then a rename over it), scratch
// files for one exchange, and whole-file reads.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tavlen {

// Writes `bytes` to `target` so that readers see either the old file or the whole new one, and
// so that a power cut after the answer finds the new one: the temporary file's data is synced to
// the disk before the rename, the folder after it.
// The folder is created first; the temporary file is "{name}.tmp.{pid}" beside the target (plus a
// counter so two threads of one process never share one). On any failure the target is untouched,
// the temporary file is removed, and the answer is a sentence naming the target.
Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// The same with the file's bytes given in pieces, written one after the other (so a large text
// need not be copied to add a few bytes at its end).
Status write_file_atomic(const std::filesystem::path& target, std::initializer_list<std::string_view> pieces);

// Files written together and made durable at once: `add` writes each to its temporary beside its
// target, unsynced; `commit` syncs every temporary, renames each over its target and then syncs
// each folder once, so that a hundred files cost a hundred and one syncs rather than two hundred,
// with each rename still after its file's sync and before its folder's. Until the commit no
// target has its new bytes; a failed add or commit, or a batch dropped uncommitted, removes every
// temporary left. Errors are sentences naming the target, as `write_file_atomic`'s.
class AtomicBatch {
 public:
  AtomicBatch() = default;
  AtomicBatch(const AtomicBatch&) = delete;
  AtomicBatch& operator=(const AtomicBatch&) = delete;
  ~AtomicBatch();

  Status add(const std::filesystem::path& target, std::string_view bytes);
  // The targets renamed before a failure keep their whole new bytes.
  Status commit();

 private:
  void discard();
  struct Pending {
    std::filesystem::path temporary, target;
  };
  std::vector<Pending> pending_;
};

// Writes `bytes` to `target` (created or emptied, readable by its owner only) without syncing it
// to the disk: for scratch files that live for one exchange with another process and are removed
// after it. On failure, a sentence naming the target.
Status write_scratch_file(const std::filesystem::path& target, std::string_view bytes);

// A name beside `target` for a writer that makes a whole file or folder before it takes the
// target's name: "{name}.tmp.{pid}", plus a counter as above. Nothing is created.
std::filesystem::path temporary_beside(const std::filesystem::path& target);

// Gives a whole temporary file or folder the target's name in one step, never over anything that
// is there already. Everything in the temporary is synced to the disk before the rename and the
// target's folder after it, so what answered ok survives a power cut. The error is the system's
// reason alone ("File exists"), for callers that word the sentence themselves; the temporary then
// stays where it is.
Status move_into_place(const std::filesystem::path& temporary, const std::filesystem::path& target);

// Syncs to the disk one file's data or one folder's entries (a link is not followed). The error
// is the system's reason alone.
Status sync_to_disk(const std::filesystem::path& path);

// The same for a file, or a folder with every file and folder below it.
Status sync_tree(const std::filesystem::path& path);

// Copies the file `from` to `to` with its data and its name in the folder synced to the disk
// before the answer, so that a row naming the copy may be committed after it. Without
// `overwrite`, never over an existing file ("File exists"); a copy cut short (a full disk) leaves
// nothing at `to`. The error is the system's reason alone.
Status copy_file_synced(const std::filesystem::path& from, const std::filesystem::path& to, bool overwrite = false);

// Removes what a process that did not end cleanly (a crash, a kill, a power cut) left in `folder`
// under the temporary names above: "{name}.tmp.{pid}", with a counter or SQLite's "-journal" after
// it, files and folders alike, for a process that no longer runs. With `start`, only temporaries
// of names that begin with it go (in folders the author chose, where a file of the author's may
// look like one); without it, every temporary of the folder (for the program's own folders).
// Failures are ignored: what stays is swept another time.
void sweep_left_temporaries(const std::filesystem::path& folder, std::string_view start = {});

// Reads a whole file; the error is the system's reason alone ("No such file or directory", "Is a
// directory"), for callers that word the sentence themselves.
Result<std::string> read_whole_file(const std::filesystem::path& path);

// Reads a whole file; "Could not read {path}." when it cannot be read.
Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace tavlen
