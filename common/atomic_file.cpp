// Atomic and scratch file writes, and whole-file reads.
#include "common/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/text.h"

namespace tavlen {

namespace fs = std::filesystem;

namespace {

std::atomic<unsigned> temp_counter{0};

Status fail(const fs::path& target, const std::string& why) {
  return err("Could not write " + path_text(target) + ": " + why + ".");
}

// Writes every piece to `fd`; 0, or the errno of the write that failed.
int write_all(int fd, std::initializer_list<std::string_view> pieces) {
  for (std::string_view bytes : pieces) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
      ssize_t written = ::write(fd, data, left);
      if (written < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      data += written;
      left -= static_cast<size_t>(written);
    }
  }
  return 0;
}

}  // namespace

Status write_scratch_file(const fs::path& target, std::string_view bytes) {
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail(target, std::strerror(errno));
  int failed = write_all(fd, {bytes});
  if (::close(fd) != 0 && failed == 0) failed = errno;
  if (failed) return fail(target, std::strerror(failed));
  return {};
}

fs::path temporary_beside(const fs::path& target) {
  std::string temp_name = target.filename().string() + ".tmp." + std::to_string(::getpid());
  unsigned n = temp_counter.fetch_add(1);
  if (n != 0) temp_name += "." + std::to_string(n);
  return target.parent_path() / temp_name;
}

namespace {

// fsync of one file or folder; 0, or the errno that failed.
int sync_one(const fs::path& path, bool folder) {
  int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno;
  int failed = ::fsync(fd) == 0 ? 0 : errno;
  // Some file systems (and some special files) cannot sync a folder; their entries are then as
  // safe as the system makes them.
  if (failed == EINVAL || failed == EROFS) failed = 0;
  ::close(fd);
  return failed;
}

// The folder that holds `path`'s entry ("." for a bare name).
fs::path folder_of(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

namespace {

Status sync_entry(const fs::path& path, bool below) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return err(std::strerror(errno));
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode) && below) {
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      if (Status synced = sync_entry(it->path(), true); !synced) return synced;
    }
    if (ec) return err(ec.message());
  }
  if (int failed = sync_one(path, S_ISDIR(st.st_mode))) return err(std::strerror(failed));
  return {};
}

}  // namespace

Status sync_to_disk(const fs::path& path) { return sync_entry(path, false); }

Status sync_tree(const fs::path& path) { return sync_entry(path, true); }

Status copy_file_synced(const fs::path& from, const fs::path& to, bool overwrite) {
  std::error_code ec;
  fs::copy_file(from, to, overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none, ec);
  int failed = 0;
  if (!ec) {
    failed = sync_one(to, false);
    if (!failed) failed = sync_one(folder_of(to), true);
  }
  if (!ec && !failed) return {};
  std::string why = ec ? ec.message() : std::strerror(failed);
  if (ec != std::errc::file_exists) fs::remove(to, ec);
  return err(why);
}

Status move_into_place(const fs::path& temporary, const fs::path& target) {
  if (Status synced = sync_tree(temporary); !synced) return synced;
  bool moved = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
  // A file system without the flag gets a check just before the rename.
  if (!moved && (errno == EINVAL || errno == ENOSYS)) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) return err(std::strerror(EEXIST));
    moved = ::rename(temporary.c_str(), target.c_str()) == 0;
  }
  if (!moved) return err(std::strerror(errno));
  if (int failed = sync_one(folder_of(target), true)) return err(std::strerror(failed));
  return {};
}

namespace {

// The process id of a temporary name of a name beginning with `start` ("{name}.tmp.{pid}", then
// perhaps ".{n}", then perhaps SQLite's "-journal", "-wal" or "-shm"), or 0 when it is none.
pid_t temporary_owner(std::string_view entry, std::string_view start) {
  const std::size_t mark = entry.rfind(".tmp.");
  if (mark == std::string_view::npos || mark == 0) return 0;
  if (!entry.substr(0, mark).starts_with(start)) return 0;
  std::string_view rest = entry.substr(mark + 5);
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (digits == 0 || digits > 9) return 0;
  std::string_view after = rest.substr(digits);
  if (after.size() > 1 && after[0] == '.') {
    const std::size_t counted = std::min(after.find_first_not_of("0123456789", 1), after.size());
    if (counted == 1) return 0;
    after = after.substr(counted);
  }
  if (!after.empty() && after != "-journal" && after != "-wal" && after != "-shm") return 0;
  return static_cast<pid_t>(std::stol(std::string(rest.substr(0, digits))));
}

bool still_runs(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

void sweep_left_temporaries(const fs::path& folder, std::string_view start) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    const pid_t owner = temporary_owner(entry, start);
    if (owner <= 0 || still_runs(owner)) continue;
    std::error_code ignored;
    // A link under such a name is taken away itself, never what it leads to.
    fs::remove_all(it->path(), ignored);
  }
}

Status write_file_atomic(const fs::path& target, std::string_view bytes) {
  return write_file_atomic(target, {bytes});
}

namespace {

// Writes the pieces to a new temporary beside `target` (its folder made first), synced to the disk
// when `synced`; answers the temporary, or the sentence naming the target with nothing left behind.
Result<fs::path> write_temporary(const fs::path& target, std::initializer_list<std::string_view> pieces, bool synced) {
  std::error_code ec;
  fs::path folder = target.parent_path();
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) return fail(target, ec.message()).take_error();
  }
  fs::path temp = temporary_beside(target);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(target, std::strerror(errno)).take_error();
  int failed = write_all(fd, pieces);
  if (!failed && synced && ::fsync(fd) != 0) failed = errno;
  if (::close(fd) != 0 && !failed) failed = errno;
  if (failed) {
    fs::remove(temp, ec);
    return fail(target, std::strerror(failed)).take_error();
  }
  return temp;
}

}  // namespace

Status write_file_atomic(const fs::path& target, std::initializer_list<std::string_view> pieces) {
  auto temp = write_temporary(target, pieces, true);
  if (!temp) return temp.take_error();
  if (::rename(temp->c_str(), target.c_str()) != 0) {
    std::string why = std::strerror(errno);
    std::error_code ec;
    fs::remove(*temp, ec);
    return fail(target, why);
  }
  // The new name itself lives in the folder: until the folder is synced a power cut may take it.
  if (int failed = sync_one(folder_of(target), true)) return fail(target, std::strerror(failed));
  return {};
}

AtomicBatch::~AtomicBatch() { discard(); }

void AtomicBatch::discard() {
  for (const Pending& file : pending_) {
    std::error_code ignored;
    fs::remove(file.temporary, ignored);
  }
  pending_.clear();
}

Status AtomicBatch::add(const fs::path& target, std::string_view bytes) {
  auto temp = write_temporary(target, {bytes}, false);
  if (!temp) return temp.take_error();
  pending_.push_back({std::move(*temp), target});
  return {};
}

Status AtomicBatch::commit() {
  // Every file's data first, so that the disk writes them together rather than one by one.
  for (const Pending& file : pending_) {
    if (int failed = sync_one(file.temporary, false)) {
      Status fault = fail(file.target, std::strerror(failed));
      discard();
      return fault;
    }
  }
  std::vector<fs::path> folders;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    const Pending& file = pending_[i];
    if (::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
      Status fault = fail(file.target, std::strerror(errno));
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i));
      discard();
      for (const fs::path& folder : folders) sync_one(folder, true);
      return fault;
    }
    const fs::path folder = folder_of(file.target);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  const std::vector<Pending> done = std::exchange(pending_, {});
  for (const fs::path& folder : folders) {
    if (int failed = sync_one(folder, true)) {
      for (const Pending& file : done)
        if (folder_of(file.target) == folder) return fail(file.target, std::strerror(failed));
    }
  }
  return {};
}

Result<std::string> read_whole_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return err(std::strerror(errno));
  // Read at the size the file has, into the text itself: grown piece by piece, a file of
  // megabytes was copied and its memory taken from the system several times over.
  struct stat info {};
  std::string bytes;
  // One byte more than the file has: its end is found without growing the text.
  if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.resize(static_cast<size_t>(info.st_size) + 1);
  size_t filled = 0;
  for (;;) {
    // A file that grew meanwhile is read to its end.
    if (filled == bytes.size()) bytes.resize(filled + (filled < 65536 ? 65536 : filled / 2));
    ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::string why = std::strerror(errno);
      ::close(fd);
      return err(why);
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(filled);
  return bytes;
}

Result<std::string> read_file(const fs::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return err("Could not read " + path_text(path) + ".");
  return bytes;
}

}  // namespace tavlen
