// Folders and regular files of a book, judged and opened without following links.
#include "project/book_entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "common/chosen_file.h"

namespace tavlen::project {

namespace fs = std::filesystem;

namespace {

// Opens a regular file of the book for reading: O_NOFOLLOW refuses a link at the name (also one
// put there after the walk looked), O_NONBLOCK keeps a pipe from holding the open, and the type is
// judged on the open descriptor, so what is read is what was judged.
Result<RegularFile> open_book_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ELOOP) return err(std::string(not_taken_reason(EntryKind::link)));
    return err(std::strerror(errno));
  }
  RegularFile file(fd, 0);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return err(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return err(std::string(not_taken_reason(EntryKind::other)));
  return RegularFile(file.release(), static_cast<std::uint64_t>(st.st_size));
}

}  // namespace

EntryKind entry_kind(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return EntryKind::file;
  if (S_ISLNK(st.st_mode)) return EntryKind::link;
  if (S_ISDIR(st.st_mode)) return EntryKind::folder;
  if (S_ISREG(st.st_mode)) return EntryKind::file;
  return EntryKind::other;
}

std::string_view not_taken_reason(EntryKind kind) {
  if (kind == EntryKind::link) return "it is a link, which is not followed out of the book's folder";
  return kNotRegularFile;
}

Result<std::string> read_book_file(const fs::path& path) {
  auto file = open_book_file(path);
  if (!file) return file.take_error();
  auto bytes = read_at_most(*file, std::numeric_limits<std::uint64_t>::max());
  if (!bytes) return bytes.take_error();
  return std::move(**bytes);
}

Status copy_book_file(const fs::path& from, const fs::path& to, bool* writing) {
  auto written = [writing](int error) {
    if (writing) *writing = true;
    return err(std::strerror(error));
  };
  auto source = open_book_file(from);
  if (!source) return source.take_error();
  struct stat st {};
  if (::fstat(source->fd(), &st) != 0) return err(std::strerror(errno));
  // The copy's folder is new; a link found at the name there all the same is not written through.
  int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return written(errno);
  RegularFile target(fd, 0);  // closes the descriptor on every way out
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(source->fd(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return err(std::strerror(errno));
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(fd, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return written(errno);
      done += w;
    }
  }
  if (::fchmod(fd, st.st_mode & 0777) != 0) return written(errno);
  if (::close(target.release()) != 0) return written(errno);
  return {};
}

}  // namespace tavlen::project
