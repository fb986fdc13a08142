// Reading a named file from outside: regular files only, within a size limit.
#include "common/chosen_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

Result<std::string> read_chosen_file(const std::filesystem::path& path, const FileLimit& limit) {
  const std::string head = "Could not read " + path_text(path);
  const std::string end = limit.system_reason ? "" : ".";
  auto refused = [&](const std::string& reason) { return err(head + ": " + reason + end); };
  // Opened without blocking: a FIFO with no writer would otherwise hold the caller for good.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return limit.system_reason ? refused(std::strerror(errno)) : err(head + ".");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    ::close(fd);
    return refused(folder && limit.system_reason ? std::strerror(EISDIR) : "it is not a regular file");
  }
  const std::string too_large =
      "it is larger than " + megabytes(limit.max_bytes) + ", the most " + std::string(limit.what) + " may have";
  if (static_cast<std::uint64_t>(st.st_size) > limit.max_bytes) {
    ::close(fd);
    return refused(too_large);
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int saved = errno;
      ::close(fd);
      return limit.system_reason ? refused(std::strerror(saved)) : err(head + ".");
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // A file that grows while it is read is held to the same limit.
    if (bytes.size() > limit.max_bytes) {
      ::close(fd);
      return refused(too_large);
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace tavlen
