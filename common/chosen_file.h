// Reading a file that someone outside names (a pick in a dialog, a path in a command, a file an
// import meets): only a regular file is opened, and only up to a limit given by the caller, so
// that a device, a pipe or a huge file is refused with a sentence instead of hanging the process
// or filling its memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tavlen {

// The reason given for a device, pipe or socket in a regular file's place.
inline constexpr std::string_view kNotRegularFile = "it is not a regular file";

// A regular file held open for reading; its descriptor is closed with it.
class RegularFile {
 public:
  RegularFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  RegularFile(RegularFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }  // the size when it was opened
  // Hands the descriptor over; the caller closes it.
  int release();

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Opens `path` for reading without blocking on it (a named pipe without a writer would otherwise
// hold the caller for good) and keeps it only when it is a regular file, also behind a link. A
// refusal carries the reason alone, for the caller's own sentence: the system's ("No such file or
// directory"; "Is a directory" for a folder) or kNotRegularFile.
Result<RegularFile> open_regular_file(const std::filesystem::path& path);

// For a file chosen by name that a library opens by itself (SQLite, a ZIP or picture reader, a
// copy): refuses, without opening it, a path that names a device, pipe or socket (also behind a
// link), which would hold the library's open or read for good: "Could not read {path}: it is not
// a regular file". A path that names nothing, or a folder, passes, so that the caller's own
// sentence for a missing file or a folder stands.
Status check_regular_file(const std::filesystem::path& path);

// The files and folders of the book open in this process, as the book's own layer names them:
// no file an author chooses to write may be one of them or lie inside one of the folders.
struct OwnedPaths {
  std::vector<std::filesystem::path> files;    // the book file and its SQLite side files
  std::vector<std::filesystem::path> folders;  // folders whose whole contents belong to the book
};

// The sentence of a writer whose destination is one of the open book's own files.
inline constexpr const char* kDestinationIsBook =
    "This file belongs to the open book and cannot be overwritten by an export. Choose another "
    "place or name.";

// The sentence of a writer whose destination holds a NUL character: the system would read the
// path only up to it and write another file than the one named.
inline constexpr const char* kDestinationHoldsNul =
    "The chosen file name holds a NUL character, which no file name can hold. Choose another name.";

// What a writer puts at its destination.
enum class Destination { file, folder };

// The one check of every writer's destination, before anything is written: a path holding a NUL
// answers kDestinationHoldsNul; one of `book`'s files (with links and "." or ".." resolved, or the
// same file under another name) or a path inside one of its folders, kDestinationIsBook; a path
// that exists as something a writer must not replace (also behind a link), "Could not write
// {path}: it is not a regular file" for a device, pipe or socket where a file goes (a rename would
// put a file in the device's place), "Could not write into {path}: it is not a folder" for
// anything but a folder where a folder goes. A path that names nothing passes, and so does a folder
// where a file goes, so that the writer's own sentence for it stands.
Status check_destination(const std::filesystem::path& target, const OwnedPaths& book,
                         Destination kind = Destination::file);

// The rest of an open file, read until its end or until more than `max_bytes` have come (a file
// that grows while it is read stops there too). None past the limit; the system's reason when a
// read fails.
Result<std::optional<std::string>> read_at_most(const RegularFile& file, std::uint64_t max_bytes);

// What a file is read as, the most bytes such a file may have, and how its refusals are worded.
struct FileLimit {
  std::string_view what;     // the kind in the sentence: "a font file", "a picture"
  std::uint64_t max_bytes;   // larger files are refused before any byte is read
  // The wording of the caller's family of sentences: false gives "Could not read {path}." when
  // the file cannot be opened and ends every sentence with a full stop; true gives the system's
  // reason, "Could not read {path}: {reason}", and no full stop.
  bool system_reason = false;
};

// The whole file. A device, pipe, socket or folder (also behind a link) is refused without
// blocking on it: "Could not read {path}: it is not a regular file" (a folder, with the system's
// reason: "Is a directory"); so is a file larger than the limit: "Could not read {path}: it is
// larger than {N} MB, the most {what} may have".
Result<std::string> read_chosen_file(const std::filesystem::path& path, const FileLimit& limit);

}  // namespace tavlen
