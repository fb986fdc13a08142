// Book locks: the key, the lock files, the one book this process holds (`HELD`), and the check
// that reserves a book before it is opened.
#include "app/lifecycle/book_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include "common/app_paths.h"
#include "common/applog.h"
#include "common/digest.h"
#include "common/text.h"

namespace tavlen::app::book_lock {

namespace fs = std::filesystem;
using tavlen::err;
using tavlen::Result;

namespace {

// The one book this process holds: its key and the lock file that carries the lock.
struct Held {
  std::mutex mutex;
  std::optional<std::string> key;
  FileHandle file;
};

Held& held() {
  static Held record;
  return record;
}

std::string book_name(const fs::path& project_file) {
  std::string stem = tavlen::utf8_lossy(project_file.stem().native());
  return stem.empty() ? "This book" : "“" + stem + "”";
}

enum class Attempt { locked, held_elsewhere, failed };

// One try of the exclusive lock without waiting; `error` gets the reason of a failure.
Attempt try_lock(const FileHandle& file, int& error) {
  while (true) {
    if (::flock(file.fd(), LOCK_EX | LOCK_NB) == 0) return Attempt::locked;
    if (errno == EINTR) continue;
    error = errno;
    return errno == EWOULDBLOCK ? Attempt::held_elsewhere : Attempt::failed;
  }
}

std::string machinery_failure(const fs::path& project_file, const std::string& reason) {
  return "Tavlen couldn't lock " + book_name(project_file) + " for this window: " + reason +
         ". Another Tavlen window could open it too, so keep it open in one window only.";
}

}  // namespace

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

std::string key(const fs::path& project_file) {
  std::error_code ec;
  fs::path canonical = fs::canonical(project_file, ec);
  const fs::path& chosen = ec ? project_file : canonical;
    // Not lower-cased: Linux tells "Book/Book.tavlen" from "book/book.tavlen", and two such books
  // sharing one lock kept the second from opening while the first was open.
  return tavlen::sha256_hex(tavlen::utf8_lossy(chosen.native()));
}

Result<FileHandle> open_lock_file(const fs::path& app_data_dir, const std::string& key) {
  fs::path folder = app_data_dir / "open-books";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    return err("the folder " + tavlen::path_text(folder) + " could not be made (" + ec.message() +
               ")");
  }
  fs::path file = folder / (key + ".lock");
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    return err("the lock file " + tavlen::path_text(file) + " could not be opened (" +
               std::strerror(errno) + ")");
  }
  return FileHandle(fd);
}

bool held_here(const std::string& key) {
  Held& record = held();
  std::lock_guard lock(record.mutex);
  return record.key && *record.key == key;
}

void release() {
  Held& record = held();
  std::lock_guard lock(record.mutex);
  record.key.reset();
  record.file = FileHandle();
}

std::string open_elsewhere_message(const fs::path& project_file) {
  return book_name(project_file) +
         " is already open in another Tavlen window. Switch to that window to keep writing in it.";
}

Result<BookClaim> ensure_book_free(const fs::path& project_file) {
  BookClaim claim;
  claim.key = key(project_file);
  if (held_here(claim.key)) return claim;
  auto unlocked = [&](const std::string& reason) -> Result<BookClaim> {
    claim.unlocked = machinery_failure(project_file, reason);
    applog::log("lock", claim.unlocked);
    return std::move(claim);
  };
  auto data_dir = app_paths::app_data_dir();
  if (!data_dir) return unlocked(data_dir.error());
  auto file = open_lock_file(*data_dir, claim.key);
  if (!file) return unlocked(file.error());
  int error = 0;
  switch (try_lock(*file, error)) {
    case Attempt::locked:
      claim.file = std::move(*file);
      return claim;
    case Attempt::held_elsewhere:
      return err(open_elsewhere_message(project_file));
    case Attempt::failed:
      break;
  }
  return unlocked(std::string("the lock call failed (") + std::strerror(error) + ")");
}

void claim_book(BookClaim claim) {
  Held& record = held();
  std::lock_guard lock(record.mutex);
  if (record.key && *record.key == claim.key) return;
  // A reservation made while this process held the book carries no lock of its own; the book was
  // given up since, so its lock is taken again now when it can be.
  if (!claim.file.is_open()) {
    if (auto data_dir = app_paths::app_data_dir()) {
      if (auto file = open_lock_file(*data_dir, claim.key)) {
        int error = 0;
        if (try_lock(*file, error) == Attempt::locked) claim.file = std::move(*file);
      }
    }
  }
  record.file = std::move(claim.file);
  if (record.file.is_open()) {
    record.key = std::move(claim.key);
  } else {
    record.key.reset();
  }
}

}  // namespace tavlen::app::book_lock
