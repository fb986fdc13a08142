// Reading a named file from outside: regular files only, within a size limit.
#include "common/chosen_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/text.h"

namespace tavlen {

namespace {

std::string megabytes(std::uint64_t bytes) {
  const std::uint64_t mb = 1024 * 1024;
  return std::to_string((bytes + mb - 1) / mb) + " MB";
}

}  // namespace

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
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
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return err("Could not read " + path_text(path) + ": " + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    return err("Could not read " + path_text(path) + ": " + std::string(kNotRegularFile));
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
  if (!bytes) return limit.system_reason ? refused(bytes.error()) : err(head + ".");
  if (!*bytes) return refused(too_large);
  return std::move(**bytes);
}

}  // namespace tavlen
