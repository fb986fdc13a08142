// Book locks: one exclusive advisory lock per book, held by the one window process that has the
// book open, on an empty lock file "{key}.lock" in "open-books" of the application data folder.
#pragma once

#include <filesystem>
#include <string>

#include "common/result.h"

namespace tavlen::app::book_lock {

// An open file descriptor, closed when dropped (which also drops any lock taken on it).
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The book's key: the SHA-256, as 64 lower-case hexadecimal digits, of the project file's
// canonical path (the path as given when it cannot be canonicalised), as lossy UTF-8, in its own
// letter case. One file reached through links or a relative path gives one key.
std::string key(const std::filesystem::path& project_file);

// Opens "{key}.lock" in "open-books" of `app_data_dir` for reading and writing, making the
// folder and the file when missing (never truncating). The error says what could not be made.
tavlen::Result<FileHandle> open_lock_file(const std::filesystem::path& app_data_dir,
                                          const std::string& key);

// True when this process holds exactly this book.
bool held_here(const std::string& key);

// Gives up the book this process holds, if any; its lock file stays on disk.
void release();

// A book reserved for this process by `ensure_book_free`: its lock is taken at the check and kept
// until `claim_book` makes it the process's held book, so no other process can open the book in
// between. Dropping an unclaimed reservation gives the lock up again.
struct BookClaim {
  std::string key;
  // The locked lock file; not open when this process already held the book at the check, or
  // when it could not be locked.
  FileHandle file;
  // Why the book could not be locked (no application data folder, a lock file that cannot be
  // made, a failing lock call), as the sentence the window shows; empty when it was. The book
  // still opens: the lock keeps two windows from one book, and never keeps the author from it.
  std::string unlocked;
};

// Checks that no other window process has the book and reserves it for this one, in one step.
// A book held elsewhere answers "“{stem}” is already open in another Tavlen window. Switch to that
// window to keep writing in it." ("This book" without a stem); a lock that cannot be tried at all
// reserves the book unlocked, with the sentence saying so in `unlocked`.
tavlen::Result<BookClaim> ensure_book_free(const std::filesystem::path& project_file);

// Makes the reserved book the one this process holds, giving up the book held before. Never fails.
void claim_book(BookClaim claim);

// The sentence for a book that another window process holds.
std::string open_elsewhere_message(const std::filesystem::path& project_file);

}  // namespace tavlen::app::book_lock
