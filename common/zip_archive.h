// ZIP archives: reading from a file or memory, safe extraction to a folder, and writing entries
// stored, with Deflate or with Zstandard.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/result.h"

namespace tavlen {

// Compression methods by their number in the ZIP format.
enum class ZipMethod : uint16_t {
  stored = 0,
  deflate = 8,
  zstd = 93,
};

// A modification time as ZIP stores it (DOS form): local wall-clock time in steps of two seconds,
// years 1980 to 2107.
struct ZipTime {
  int year = 1980;
  int month = 1;   // 1 to 12
  int day = 1;     // 1 to 31
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 59; written rounded down to an even number
  bool operator==(const ZipTime&) const = default;
};

// The local time now, as an entry's modification time.
ZipTime zip_time_now();

// One entry of an archive's central directory.
struct ZipEntryInfo {
  std::string name;          // the name as stored: "/"-separated, folders end in "/"
  uint16_t method = 0;       // compression method number (see ZipMethod); others cannot be read
  uint64_t compressed_size = 0;
  uint64_t size = 0;         // uncompressed size
  uint32_t crc32 = 0;        // CRC-32 of the uncompressed bytes
  ZipTime modified;
  bool is_folder() const { return !name.empty() && name.back() == '/'; }
};

struct ZipReadOptions {
  uint64_t max_entries = 100'000;           // an archive listing more entries is refused on open
  uint64_t max_entry_size = 1ull << 30;     // an entry that unpacks to more bytes is refused when read
};

struct ZipExtractOptions {
  uint64_t max_total_size = 4ull << 30;     // extraction stops before writing more bytes than this
  uint64_t max_entries = 100'000;           // extraction stops before writing more entries than this
};

// An archive opened for reading. The central directory is read on open; entries are read on demand.
// Reading is safe from several threads at once.
class ZipReader {
 public:
  static Result<ZipReader> open_file(const std::filesystem::path& path,
                                     const ZipReadOptions& options = {});
  static Result<ZipReader> open_memory(std::string bytes, const ZipReadOptions& options = {});

  const std::vector<ZipEntryInfo>& entries() const { return entries_; }
  // Index of the first entry whose name is exactly `name`.
  std::optional<size_t> index_of(std::string_view name) const;

  // The uncompressed bytes of an entry, checked against its CRC-32.
  Result<std::string> read(size_t index) const;
  Result<std::string> read(std::string_view name) const;

  // Unpacks every entry below `folder` (created when missing). Before anything is written, every
  // name is checked (no absolute paths, drive letters or ".." parts; a back slash counts as a
  // separator), every method must be readable, and the entry count and total size are held
  // against the limits, so a refused archive writes nothing. Each file is written atomically; a
  // damaged entry stops the extraction and the files written before it stay.
  Status extract_all(const std::filesystem::path& folder,
                     const ZipExtractOptions& options = {}) const;

 private:
  struct Source;
  // Where an entry sits, beside what the caller sees of it.
  struct Location {
    uint64_t local_offset = 0;  // start of the entry's local header
    uint16_t flags = 0;         // general purpose bits; bit 0 marks encryption
  };
  ZipReader(std::shared_ptr<const Source> source, ZipReadOptions options)
      : source_(std::move(source)), options_(options) {}
  Status read_directory();
  Result<std::string> read_entry(size_t index, uint64_t limit) const;
  Error fail(const std::string& reason) const;

  std::shared_ptr<const Source> source_;
  ZipReadOptions options_;
  std::vector<ZipEntryInfo> entries_;
  std::vector<Location> locations_;  // parallel to entries_
};

struct ZipAddOptions {
  ZipMethod method = ZipMethod::deflate;  // how the bytes are stored
  int level = 0;                          // compression level; 0 takes the library's default
  std::optional<ZipTime> modified = std::nullopt;  // modification time; the local time now when absent
};

// Builds an archive in memory, entry by entry, then hands out its bytes or writes it to a file;
// or, made by `to_file`, writes each entry to the file as it comes, so that a large archive is
// never held whole in memory. Archives are limited to 65,535 entries and 4 GiB (no ZIP64); going
// past either is refused.
class ZipWriter {
 public:
  ZipWriter() = default;
  ZipWriter(ZipWriter&& other) noexcept;
  ZipWriter& operator=(ZipWriter&&) = delete;
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  // An unfinished archive of `to_file` takes its temporary file away with it.
  ~ZipWriter();

  // A writer whose entries go to a temporary file beside `target` as they are added; `finish`
  // gives the whole archive the target's name. The error names the target.
  static Result<ZipWriter> to_file(const std::filesystem::path& target);
  // Adds the directory and moves the archive of `to_file` into place, synced as the atomic file
  // write does: the target is whole or untouched.
  Status finish();

  // Adds a file entry; `name` is "/"-separated and must not end in "/".
  Status add_file(std::string_view name, std::string_view bytes, const ZipAddOptions& options = {});
  // Adds a folder entry; a "/" is appended to `name` when missing.
  Status add_folder(std::string_view name, std::optional<ZipTime> modified = std::nullopt);

  // The finished archive (not for a writer of `to_file`). The writer can take more entries
  // afterwards.
  Result<std::string> to_bytes() const;
  // Writes the finished archive through the atomic file write: the target is whole or untouched.
  Status write_to(const std::filesystem::path& path) const;

 private:
  struct Entry {
    std::string name;
    uint16_t method = 0;
    uint32_t crc32 = 0;
    uint64_t compressed_size = 0;
    uint64_t size = 0;
    uint16_t dos_time = 0;
    uint16_t dos_date = 0;
    uint64_t local_offset = 0;
  };
  Status add(std::string name, std::string_view bytes, const ZipAddOptions& options);
  // The central directory and end record for entries whose data ends at `cd_offset`.
  Result<std::string> directory(uint64_t cd_offset) const;
  // Writes what `data_` holds to the file of `to_file` and empties it.
  Status flush();

  std::string data_;  // local headers and entry data not yet written to the file
  uint64_t flushed_ = 0;  // bytes already in the file of `to_file`
  int fd_ = -1;           // that file, open while the archive is unfinished
  std::filesystem::path target_, temporary_;
  std::vector<Entry> entries_;
  std::unordered_set<std::string> names_;  // names in use, so each is added once
};

}  // namespace tavlen
