// Atomic and scratch file writes, and whole-file reads.
#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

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

Status write_file_atomic(const fs::path& target, std::string_view bytes) {
  return write_file_atomic(target, {bytes});
}

Status write_file_atomic(const fs::path& target, std::initializer_list<std::string_view> pieces) {
  std::error_code ec;
  fs::path folder = target.parent_path();
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) return fail(target, ec.message());
  }
  std::string temp_name = target.filename().string() + ".tmp." + std::to_string(::getpid());
  unsigned n = temp_counter.fetch_add(1);
  if (n != 0) temp_name += "." + std::to_string(n);
  fs::path temp = folder / temp_name;

  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(target, std::strerror(errno));
  if (int failed = write_all(fd, pieces)) {
    ::close(fd);
    fs::remove(temp, ec);
    return fail(target, std::strerror(failed));
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    std::string why = std::strerror(errno);
    fs::remove(temp, ec);
    return fail(target, why);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    std::string why = std::strerror(errno);
    fs::remove(temp, ec);
    return fail(target, why);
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
