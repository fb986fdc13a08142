// Reading a named file from outside: regular files only, within a size limit.
#include "common/chosen_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/text.h"

namespace tavlen {

namespace {

namespace fs = std::filesystem;

// Paths named from outside are vetted and read here under a size limit. read_chosen_file opens
// through open_regular_file, which hands back a RegularFile owning the descriptor; it then
// compares the size taken at opening with the limit, and read_at_most applies the limit again as
// the bytes arrive. check_regular_file and check_destination only look at a path before others
// open or write it, so their answer holds for that moment alone. Refusals travel back as sentences
// in a Result or Status.
std::string megabytes(std::uint64_t bytes) {
  const std::uint64_t mb = 1024 * 1024;
  // Rounds up to whole megabytes: 1048577 bytes give 2097152 / 1048576 = 2.
  return std::to_string((bytes + mb - 1) / mb) + " MB";
}

// The path with every link and "." or ".." resolved as far as it exists; the rest as written.
fs::path resolved(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) absolute = path;
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : canonical;
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // A hard link keeps a path of its own even when resolved, so only comparing the files themselves
  // finds it. A path that does not exist matches nothing here.
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec) && !ec;
}

// Compares whole path components, not characters: /a/book holds /a/book/x but not /a/bookshelf.
// The folder itself counts as inside.
bool lies_inside(const fs::path& folder, const fs::path& target) {
  auto f = folder.begin();
  auto t = target.begin();
  for (; f != folder.end(); ++f, ++t) {
    if (t == target.end() || *f != *t) return false;
  }
  return true;
}

bool owned_by(const OwnedPaths& book, const fs::path& target) {
  const fs::path wanted = resolved(target);
  for (const fs::path& file : book.files) {
    if (wanted == resolved(file) || same_file(file, wanted)) return true;
  }
  for (const fs::path& folder : book.folders) {
    if (lies_inside(resolved(folder), wanted)) return true;
  }
  return false;
}

}  // namespace

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    // Without this the descriptor held so far would leak. The other object is then left at -1, so
    // that its destructor does not close the one taken over.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

int RegularFile::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

Result<RegularFile> open_regular_file(const std::filesystem::path& path) {
  // O_NONBLOCK makes opening a FIFO return at once; reads of a regular file never block anyway.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return err(std::strerror(errno));
  // Owns the descriptor from here on, so every refusal below closes it; the size is not known yet.
  RegularFile file(fd, 0);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return err(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return err(std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) return err(std::string(kNotRegularFile));
  return RegularFile(file.release(), static_cast<std::uint64_t>(st.st_size));
}

Status check_regular_file(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // ENOTDIR means that a parent in the path is not a folder, so the path names nothing, just as
    // with ENOENT.
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return err("Could not read " + path_text(path) + ": " + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    return err("Could not read " + path_text(path) + ": " + std::string(kNotRegularFile));
  }
  return {};
}

Status check_destination(const fs::path& target, const OwnedPaths& book, Destination kind) {
  // Comes first because the stat below takes a C string, which ends at the NUL, and would look at
  // another path.
  if (target.native().find('\0') != fs::path::string_type::npos) return err(kDestinationHoldsNul);
  // Comes before the stat, so that a book file that does not exist at the moment is still refused
  // by its path.
  if (owned_by(book, target)) return err(kDestinationIsBook);
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return {};  // nothing there yet, or the writer says why
  if (kind == Destination::folder && !S_ISDIR(st.st_mode)) {
    return err("Could not write into " + path_text(target) + ": it is not a folder");
  }
  if (kind == Destination::file && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    return err("Could not write " + path_text(target) + ": " + std::string(kNotRegularFile));
  }
  return {};
}

Result<std::optional<std::string>> read_at_most(const RegularFile& file, std::uint64_t max_bytes) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(std::min(file.size(), max_bytes)));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(file.fd(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return err(std::strerror(errno));
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // Exactly max_bytes still passes. The check follows the append, so the string can exceed the
    // limit by at most one buffer before it is given up.
    if (bytes.size() > max_bytes) return std::optional<std::string>();
  }
  return std::optional<std::string>(std::move(bytes));
}

Result<std::string> read_chosen_file(const std::filesystem::path& path, const FileLimit& limit) {
  const std::string head = "Could not read " + path_text(path);
  const std::string end = limit.system_reason ? "" : ".";
  auto refused = [&](const std::string& reason) { return err(head + ": " + reason + end); };
  auto file = open_regular_file(path);
  if (!file) {
    if (limit.system_reason) return refused(file.error());
    // Without the system's reasons, only a file of the wrong kind is said to be one.
    if (file.error() == kNotRegularFile || file.error() == std::strerror(EISDIR))
      return refused(std::string(kNotRegularFile));
    return err(head + ".");
  }
  const std::string too_large =
      "it is larger than " + megabytes(limit.max_bytes) + ", the most " + std::string(limit.what) + " may have";
  if (file->size() > limit.max_bytes) return refused(too_large);
  auto bytes = read_at_most(*file, limit.max_bytes);
  // The outer result fails on a read error; the inner optional is empty when more than the limit
  // came, as when the file grew after its size was taken.
  if (!bytes) return limit.system_reason ? refused(bytes.error()) : err(head + ".");
  if (!*bytes) return refused(too_large);
  return std::move(**bytes);
}

}  // namespace tavlen
