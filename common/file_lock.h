// Exclusive advisory locks on lock files, for one read-change-write of a file that several
// processes of the user change (the settings, the style preset library).
#pragma once

#include <filesystem>

#include "common/result.h"

namespace tavlen {

// An exclusive flock on a lock file, held for as long as the object lives. The lock belongs to the
// open file, so two takes in one process exclude each other as two processes do. The lock file is
// created when missing and never removed: removing it would let a later taker lock a new file
// while an earlier one still holds the old.
class FileLock {
 public:
  // Waits until the lock is free. The error is the system's reason alone ("Permission denied"),
  // for callers that word the sentence themselves.
  static Result<FileLock> take(const std::filesystem::path& lock_file);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace tavlen
