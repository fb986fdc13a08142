// ZIP archives: the central directory reader, entry decompression, safe extraction and the writer.
#include "common/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "common/atomic_file.h"
#include "common/chosen_file.h"
#include "common/text.h"

namespace tavlen {

namespace fs = std::filesystem;

namespace {

// Reads and writes ZIP archives of up to 4 GiB, without ZIP64. A reader loads the central
// directory into two vectors with matching indexes, then fetches, unpacks and checks one entry at
// a time from its byte source. A writer packs each entry as it is added and appends header and
// data to a buffer; the directory is built from the remembered entries at the end. A writer from
// `to_file` spills the buffer to a temporary file, and the target appears once `finish` renames
// it; other writers hand out their bytes through `to_bytes` or `write_to`.
constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndRecord = 0x06054b50;
constexpr uint32_t kZip64Locator = 0x07064b50;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;
// Does two jobs: the largest offset or size a 32-bit field can hold, and the value that, in such a
// field, says that the real number stands in a ZIP64 record.
constexpr uint64_t kMax32 = 0xffffffffu;
constexpr size_t kMaxEntries = 0xffff;
constexpr uint16_t kUtf8Flag = 1u << 11;
constexpr uint16_t kMadeByUnix = (3u << 8) | 63;  // Unix, format version 6.3 (Zstandard)

// Little-endian, as ZIP stores its numbers. The casts keep bytes from 0x80 up from being
// sign-extended. The caller must have checked that `at + 1` lies inside `s`.
uint16_t get16(std::string_view s, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) |
                               static_cast<unsigned char>(s[at + 1]) << 8);
}

uint32_t get32(std::string_view s, size_t at) {
  return static_cast<uint32_t>(get16(s, at)) | static_cast<uint32_t>(get16(s, at + 2)) << 16;
}

void put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}

// Keeps the low 32 bits and drops the rest without notice, so callers must bound sizes and offsets
// first, as `add` and `directory` do.
void put32(std::string& out, uint64_t v) {
  put16(out, static_cast<uint32_t>(v & 0xffff));
  put16(out, static_cast<uint32_t>((v >> 16) & 0xffff));
}

// Names may be any bytes; the lossy conversion keeps the message valid UTF-8.
std::string quote_name(std::string_view name) { return "\"" + utf8_lossy(name) + "\""; }

bool method_supported(uint16_t method) {
  return method == static_cast<uint16_t>(ZipMethod::stored) ||
         method == static_cast<uint16_t>(ZipMethod::deflate) ||
         method == static_cast<uint16_t>(ZipMethod::zstd);
}

uint32_t crc_of(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {  // zlib takes at most 4 GiB - 1 bytes per call
    // Pieces of 1 GiB fit zlib's 32-bit length, and the running `crc` is carried from one to the
    // next. Empty input skips the loop and gives 0.
    uInt chunk = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
    crc = crc32(crc, data, chunk);
    data += chunk;
    left -= chunk;
  }
  return static_cast<uint32_t>(crc);
}

// The date packs years since 1980, month and day into 7, 4 and 5 bits: 0x5A21 gives 45, 1 and 1,
// so 1 January 2025. Seconds are stored halved, so an odd second comes back one lower.
ZipTime from_dos(uint16_t time, uint16_t date) {
  return ZipTime{1980 + (date >> 9), (date >> 5) & 0x0f, date & 0x1f,
                 time >> 11,         (time >> 5) & 0x3f, (time & 0x1f) * 2};
}

// Out-of-range fields are clamped so a bad time never corrupts its neighbours.
void to_dos(const ZipTime& t, uint16_t& time, uint16_t& date) {
  auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
  date = static_cast<uint16_t>((clamp(t.year, 1980, 2107) - 1980) << 9 |
                               clamp(t.month, 1, 12) << 5 | clamp(t.day, 1, 31));
  time = static_cast<uint16_t>(clamp(t.hour, 0, 23) << 11 | clamp(t.minute, 0, 59) << 5 |
                               clamp(t.second, 0, 59) / 2);
}

// Unpacks into at most `size` bytes; an entry whose data ends early or runs past its recorded
// size is damaged. The output buffer holds one byte more than expected to see the overrun.
Result<std::string> inflate_raw(std::string_view in, uint64_t size) {
  // The spare byte also gives an empty entry a buffer that is not empty.
  std::string out(size + 1, '\0');
  z_stream z{};
  // The negative window size selects raw Deflate data, without the zlib header and checksum, which
  // is how ZIP stores it.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return err("zlib could not start");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // One call is enough, as the whole input and an output of the full expected size are at hand;
  // anything but `Z_STREAM_END` means the stream did not finish.
  int ret = inflate(&z, Z_FINISH);
  uint64_t produced = z.total_out;
  inflateEnd(&z);
  // Tested before the return code, because an overrun also ends without `Z_STREAM_END`. With a
  // recorded size of 10 the buffer holds 11, and a longer stream stops at 11 produced.
  if (produced > size) return err("it unpacks to more than its recorded size");
  if (ret != Z_STREAM_END || produced != size) return err("its compressed data is damaged");
  out.resize(size);
  return out;
}

// Works to the same contract as `inflate_raw`, spare byte included, but loops because the data may
// hold several frames and the decoder may stop part of the way.
Result<std::string> unzstd(std::string_view in, uint64_t size) {
  std::string out(size + 1, '\0');
  ZSTD_DCtx* ctx = ZSTD_createDCtx();
  if (!ctx) return err("zstd could not start");
  ZSTD_inBuffer input{in.data(), in.size(), 0};
  ZSTD_outBuffer output{out.data(), out.size(), 0};
  bool damaged = false;
  while (true) {
    size_t in_before = input.pos, out_before = output.pos;
    size_t ret = ZSTD_decompressStream(ctx, &output, &input);
    // Leaving as soon as the spare byte is filled bounds the work on an entry that unpacks to far
    // more than it records. `damaged` stays false in that case, which selects the message about
    // the size.
    if (ZSTD_isError(ret) || output.pos > size) {
      damaged = ZSTD_isError(ret);
      break;
    }
    // A return of 0 means that a frame is complete and flushed. With input left over, the loop
    // goes on to the next frame.
    if (input.pos == input.size && ret == 0) break;
    if (input.pos == in_before && output.pos == out_before) {  // input ended inside a frame
      damaged = true;
      break;
    }
  }
  ZSTD_freeDCtx(ctx);
  if (!damaged && output.pos > size) return err("it unpacks to more than its recorded size");
  if (damaged || output.pos != size) return err("its compressed data is damaged");
  out.resize(size);
  return out;
}

// Level 0 stands for zlib's default level here, not for "no compression"; a level zlib does not
// know is refused by `deflateInit2`.
Result<std::string> deflate_raw(std::string_view in, int level) {
  z_stream z{};
  if (deflateInit2(&z, level == 0 ? Z_DEFAULT_COMPRESSION : level, Z_DEFLATED, -MAX_WBITS, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return err("the Deflate level " + std::to_string(level) + " is not valid");
  // `deflateBound` gives the worst-case size for these settings, so a single `Z_FINISH` call has
  // room to end the stream.
  std::string out(deflateBound(&z, static_cast<uLong>(in.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int ret = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (ret != Z_STREAM_END) return err("Deflate compression failed");
  return out;
}

Result<std::string> zstd_compress(std::string_view in, int level) {
  // Checked by hand because zstd clamps a level that is out of range instead of reporting it.
  if (level < ZSTD_minCLevel() || level > ZSTD_maxCLevel())
    return err("the Zstandard level " + std::to_string(level) + " is not valid");
  std::string out(ZSTD_compressBound(in.size()), '\0');
  size_t n = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), level);
  if (ZSTD_isError(n)) return err(std::string("Zstandard compression failed: ") + ZSTD_getErrorName(n));
  out.resize(n);
  return out;
}

// The format version a reader needs: 1.0 for stored data, 2.0 for Deflate, 6.3 for Zstandard.
uint16_t version_needed(uint16_t method) { return method == 93 ? 63 : (method == 8 ? 20 : 10); }

// Names outside ASCII that are UTF-8 say so with general purpose bit 11; a name in another
// encoding (a file's own bytes) is stored as it is, without the flag.
uint16_t name_flags(std::string_view name) {
  bool ascii = std::all_of(name.begin(), name.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii || !is_valid_utf8(name) ? 0 : kUtf8Flag;
}

// The entry name as a path below the target folder, or nothing for names such as "./" that
// name the folder itself. Back slashes count as separators, because archives made on Windows use
// them and a "..\" must not slip past the checks.
Result<std::optional<fs::path>> relative_path(std::string_view name) {
  std::string clean(name);
  for (char& c : clean)
    if (c == '\\') c = '/';
  auto refuse = [&](const char* why) {
    return err("the entry " + quote_name(name) + " " + why);
  };
  if (clean.empty()) return refuse("has an empty name");
  if (clean.find('\0') != std::string::npos) return refuse("has a name with a null character");
  if (clean.front() == '/') return refuse("has an absolute path");
  if (clean.size() >= 2 && clean[1] == ':' && is_ascii_alpha(clean[0]))
    return refuse("starts with a drive letter");
  fs::path rel;
  size_t start = 0;
  // `<=` lets a trailing slash yield one last empty part, which is skipped like "." is: "a//./b/"
  // gives "a/b". Any ".." is refused, even in "a/../b", which would stay inside.
  while (start <= clean.size()) {
    size_t end = clean.find('/', start);
    if (end == std::string::npos) end = clean.size();
    std::string_view part(clean.data() + start, end - start);
    if (part == "..") return refuse("would land outside the target folder");
    if (!part.empty() && part != ".") rel /= fs::path(std::string(part));
    start = end + 1;
  }
  if (rel.empty()) return std::optional<fs::path>();
  return std::optional<fs::path>(rel);
}

// Compares whole path components, so "/a/bc" is not within "/a/b", as a plain prefix test would
// have it. Both paths must be canonical already, since links and ".." are not resolved here.
bool is_within(const fs::path& root, const fs::path& path) {
  auto r = root.begin(), p = path.begin();
  for (; r != root.end(); ++r, ++p)
    if (p == path.end() || *p != *r) return false;
  return true;
}

}  // namespace

// Local time, because the DOS time fields in a ZIP header carry no zone. `tm` counts years from
// 1900 and months from 0.
ZipTime zip_time_now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return ZipTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                 local.tm_hour,        local.tm_min,     local.tm_sec};
}

// ---- Reading ----

// The archive's bytes: held in memory, or read from an open file on demand.
struct ZipReader::Source {
  std::string memory;
  int fd = -1;
  uint64_t size = 0;
  std::string label;  // " /path/of/archive.zip" for files, empty for memory

  ~Source() {
    if (fd >= 0) ::close(fd);
  }

  // Exactly `n` bytes from `offset`; fewer means the archive ends early.
  Result<std::string> read_at(uint64_t offset, uint64_t n) const {
    // Written as a subtraction so that nothing wraps: once `offset` is known not to exceed `size`,
    // `size - offset` is exact. With size 100 and offset 90, asking for 20 fails because 20 > 10.
    if (offset > size || n > size - offset) return err("it is truncated");
    if (fd < 0) return memory.substr(offset, n);
    std::string out(n, '\0');
    uint64_t done = 0;
    while (done < n) {
      // `pread` takes its own offset and leaves the descriptor's position alone, so reads do not
      // depend on their order. It may return fewer bytes than asked, hence the loop; 0 means that
      // the file has shrunk since it was opened.
      ssize_t got = ::pread(fd, out.data() + done, n - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return err(std::string("the file could not be read (") + std::strerror(errno) + ")");
      if (got == 0) return err("it is truncated");
      done += static_cast<uint64_t>(got);
    }
    return out;
  }
};

Error ZipReader::fail(const std::string& reason) const {
  return err("Could not read the ZIP archive" + source_->label + ": " + reason + ".");
}

Result<ZipReader> ZipReader::open_file(const fs::path& path, const ZipReadOptions& options) {
  auto source = std::make_shared<Source>();
  source->label = " " + path_text(path);
  auto file = open_regular_file(path);
  if (!file) return err("Could not open the ZIP archive " + path_text(path) + ": " + file.error() + ".");
  source->size = file->size();
  // From here `Source` owns the descriptor and closes it, also when reading the directory fails
  // below.
  source->fd = file->release();
  ZipReader reader(std::move(source), options);
  if (Status s = reader.read_directory(); !s) return s.take_error();
  return reader;
}

Result<ZipReader> ZipReader::open_memory(std::string bytes, const ZipReadOptions& options) {
  auto source = std::make_shared<Source>();
  source->size = bytes.size();
  source->memory = std::move(bytes);
  ZipReader reader(std::move(source), options);
  if (Status s = reader.read_directory(); !s) return s.take_error();
  return reader;
}

// Finds the end record, checks the numbers in it, then walks the central directory and fills
// `entries_` and `locations_` in step. Both `open_` functions run it once, before the reader is
// handed out; a failure discards the reader.
Status ZipReader::read_directory() {
  const uint64_t size = source_->size;
  if (size > kMax32)
    return fail("it is larger than 4 GiB, which is not supported");
  // The end record sits in the last 22 bytes plus a comment of up to 65,535 bytes.
  uint64_t tail_size = std::min<uint64_t>(size, kEndRecordSize + 0xffff);
  auto tail = source_->read_at(size - tail_size, tail_size);
  if (!tail) return fail(tail.error());
  std::string_view t = *tail;
  std::optional<size_t> end;
  // Runs backwards from the last place a whole record fits. A tail of 22 bytes starts `i` at 1,
  // and the decrement makes 0 the first place tested; a shorter tail skips the loop.
  for (size_t i = t.size() >= kEndRecordSize ? t.size() - kEndRecordSize + 1 : 0; i-- > 0;) {
    // The signature may also turn up by chance in other data, so a match counts when its comment,
    // whose length stands at 20, ends within the tail.
    if (get32(t, i) == kEndRecord && i + kEndRecordSize + get16(t, i + 20) <= t.size()) {
      end = i;
      break;
    }
  }
  if (!end) {
    auto head = source_->read_at(0, 4);
    if (head && get32(*head, 0) == kLocalHeader)
      return fail("it is truncated (its central directory is missing)");
    return fail("it is not a ZIP archive");
  }
  size_t e = *end;
  uint16_t disk = get16(t, e + 4), cd_disk = get16(t, e + 6);
  uint16_t count_here = get16(t, e + 8), count = get16(t, e + 10);
  uint32_t cd_size = get32(t, e + 12), cd_offset = get32(t, e + 16);
  bool zip64_locator = e >= 20 && get32(t, e - 20) == kZip64Locator;
  // The entry count is not tested for its own maximum, because 65,535 entries is a full archive
  // that `ZipWriter` can produce without ZIP64.
  if (zip64_locator || cd_size == kMax32 || cd_offset == kMax32)
    return fail("it uses ZIP64 (over 4 GiB or 65,535 entries), which is not supported");
  if (disk != 0 || cd_disk != 0 || count_here != count)
    return fail("it is split across several files, which is not supported");
  if (count > options_.max_entries)
    return fail("it has " + std::to_string(count) + " entries, more than the limit of " +
                std::to_string(options_.max_entries));
  // `e` counts from the start of the tail; this turns it into a position in the archive. The sum
  // below is made in 64 bits, since two 32-bit values could wrap and pass.
  uint64_t end_offset = size - tail_size + e;
  if (uint64_t(cd_offset) + cd_size > end_offset)
    return fail("it is truncated or its central directory is damaged");

  auto cd = source_->read_at(cd_offset, cd_size);
  if (!cd) return fail(cd.error());
  std::string_view d = *cd;
  size_t at = 0;
  entries_.reserve(count);
  locations_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // The fixed part must fit before any field is read, and the variable part, checked next,
    // before the name is taken: `get16` and `get32` do no bounds checks.
    if (at + kCentralHeaderSize > d.size() || get32(d, at) != kCentralHeader)
      return fail("its central directory is damaged");
    size_t name_len = get16(d, at + 28), extra_len = get16(d, at + 30), comment_len = get16(d, at + 32);
    if (at + kCentralHeaderSize + name_len + extra_len + comment_len > d.size())
      return fail("its central directory is damaged");
    ZipEntryInfo info;
    info.name = std::string(d.substr(at + kCentralHeaderSize, name_len));
    info.method = get16(d, at + 10);
    info.modified = from_dos(get16(d, at + 12), get16(d, at + 14));
    info.crc32 = get32(d, at + 16);
    info.compressed_size = get32(d, at + 20);
    info.size = get32(d, at + 24);
    Location where{get32(d, at + 42), get16(d, at + 8)};
    if (info.compressed_size == kMax32 || info.size == kMax32 || where.local_offset == kMax32)
      return fail("it uses ZIP64 (over 4 GiB or 65,535 entries), which is not supported");
    // Entries lie before the directory, so a local header at or behind its start cannot be right.
    if (where.local_offset >= cd_offset)
      return fail("its central directory is damaged");
    entries_.push_back(std::move(info));
    locations_.push_back(where);
    // The extra field and the comment are skipped, not kept.
    at += kCentralHeaderSize + name_len + extra_len + comment_len;
  }
  return {};
}

// A linear search by exact bytes. Should an archive hold a name twice, the first one is found;
// later ones can be reached by index.
std::optional<size_t> ZipReader::index_of(std::string_view name) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].name == name) return i;
  return std::nullopt;
}

Result<std::string> ZipReader::read(size_t index) const {
  if (index >= entries_.size())
    return fail("it has no entry number " + std::to_string(index));
  return read_entry(index, options_.max_entry_size);
}

Result<std::string> ZipReader::read(std::string_view name) const {
  auto index = index_of(name);
  if (!index) return fail("it has no entry named " + quote_name(name));
  return read_entry(*index, options_.max_entry_size);
}

// Both `read` functions and `extract_all` end here. The index must be in range, and `limit` is the
// caller's: it is compared with the recorded size before any buffer of that size is allocated.
Result<std::string> ZipReader::read_entry(size_t index, uint64_t limit) const {
  const ZipEntryInfo& entry = entries_[index];
  const Location& where = locations_[index];
  std::string name = quote_name(entry.name);
  // Bit 0 of the general purpose flags marks an encrypted entry.
  if (where.flags & 1) return fail("the entry " + name + " is encrypted, which is not supported");
  if (!method_supported(entry.method))
    return fail("the entry " + name + " uses compression method " + std::to_string(entry.method) +
                ", which is not supported (only stored, Deflate and Zstandard are)");
  if (entry.size > limit)
    return fail("the entry " + name + " unpacks to " + std::to_string(entry.size) +
                " bytes, more than the limit of " + std::to_string(limit));
  auto header = source_->read_at(where.local_offset, kLocalHeaderSize);
  if (!header) return fail(header.error());
  if (get32(*header, 0) != kLocalHeader)
    return fail("the entry " + name + " does not start where the central directory says");
  // The name and extra lengths are taken from the local header, because its extra field may differ
  // in length from the one in the central directory. With a 5-byte name and no extra field the
  // data starts 35 bytes after the header's start.
  uint64_t data_at = where.local_offset + kLocalHeaderSize + get16(*header, 26) + get16(*header, 28);
  auto packed = source_->read_at(data_at, entry.compressed_size);
  if (!packed) return fail("the entry " + name + " is cut off (" + packed.error() + ")");

  Result<std::string> bytes = std::string();
  // Needs no default case, as `method_supported` has turned away every other method.
  switch (static_cast<ZipMethod>(entry.method)) {
    case ZipMethod::stored:
      bytes = entry.compressed_size == entry.size
                  ? Result<std::string>(std::move(*packed))
                  : Result<std::string>(err("its stored size does not match its recorded size"));
      break;
    case ZipMethod::deflate: bytes = inflate_raw(*packed, entry.size); break;
    case ZipMethod::zstd: bytes = unzstd(*packed, entry.size); break;
  }
  if (!bytes) return fail("the entry " + name + " is damaged: " + bytes.error());
  // Taken over the unpacked bytes, so it also catches changes that still decompress to the right
  // length.
  if (crc_of(*bytes) != entry.crc32)
    return fail("the entry " + name + " is damaged: its CRC-32 checksum does not match");
  return bytes;
}

Status ZipReader::extract_all(const fs::path& folder, const ZipExtractOptions& options) const {
  auto stop = [&](const std::string& reason) {
    return err("Could not extract the ZIP archive" + source_->label + ": " + reason + ".");
  };
  // Check everything that can be known from the directory before writing a single byte.
  if (entries_.size() > options.max_entries)
    return stop("it has " + std::to_string(entries_.size()) + " entries, more than the limit of " +
                std::to_string(options.max_entries));
  // Has one element for each entry, at the same index; an empty one stands for a name such as "./"
  // and is skipped when writing.
  std::vector<std::optional<fs::path>> targets;
  uint64_t total = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const ZipEntryInfo& entry = entries_[i];
    auto rel = relative_path(entry.name);
    if (!rel) return stop(rel.error());
    if (!entry.is_folder()) {
      if (locations_[i].flags & 1)
        return stop("the entry " + quote_name(entry.name) + " is encrypted, which is not supported");
      if (!method_supported(entry.method))
        return stop("the entry " + quote_name(entry.name) + " uses compression method " +
                    std::to_string(entry.method) + ", which is not supported");
      // Cannot overflow: the 16-bit count and the 32-bit sizes keep the sum below 2^48.
      total += entry.size;
      if (total > options.max_total_size)
        return stop("it unpacks to more than the limit of " +
                    std::to_string(options.max_total_size) + " bytes");
    }
    targets.push_back(std::move(*rel));
  }

  std::error_code ec;
  fs::create_directories(folder, ec);
  // The root is resolved once, so links in the path to the folder itself are allowed and the
  // comparison below is between canonical paths.
  fs::path root = fs::canonical(folder, ec);
  if (ec) return stop("the folder " + path_text(folder) + " could not be created (" + ec.message() + ")");
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!targets[i]) continue;
    const ZipEntryInfo& entry = entries_[i];
    fs::path target = root / *targets[i];
    fs::path dir = entry.is_folder() ? target : target.parent_path();
    // A symbolic link already in the target folder must not carry entries outside it: the part
    // of the path that exists must resolve inside the folder; the rest is created here.
    fs::path existing = dir;
    while (existing != root && !fs::exists(existing, ec)) existing = existing.parent_path();
    // The walk upwards ends at `root` at the latest, because `dir` was built below it from parts
    // without "..". Resolving what exists shows where links in it really lead, before anything is
    // created or written there.
    fs::path real = fs::canonical(existing, ec);
    if (ec || !is_within(root, real))
      return stop("the entry " + quote_name(entry.name) + " would land outside the target folder");
    fs::create_directories(dir, ec);
    if (ec) return stop("the folder " + path_text(dir) + " could not be created (" + ec.message() + ")");
    if (entry.is_folder()) continue;
    // The entry's own size as the limit means that `max_entry_size` does not apply here; the total
    // was checked against `max_total_size` above.
    auto bytes = read_entry(i, entry.size);
    if (!bytes) return bytes.take_error();
    // Stops at the first failure; entries written before it stay in the folder.
    if (Status s = write_file_atomic(target, *bytes); !s) return s;
  }
  return {};
}

// ---- Writing ----

Status ZipWriter::add_file(std::string_view name, std::string_view bytes, const ZipAddOptions& options) {
  if (!name.empty() && name.back() == '/')
    return err("Could not add " + quote_name(name) + " to the ZIP archive: a file name must not end in \"/\".");
  return add(std::string(name), bytes, options);
}

Status ZipWriter::add_folder(std::string_view name, std::optional<ZipTime> modified) {
  std::string folder(name);
  // The trailing slash is what marks a folder: `directory` looks for it when it chooses the
  // attributes.
  if (folder.empty() || folder.back() != '/') folder += '/';
  ZipAddOptions options;
  options.method = ZipMethod::stored;
  options.modified = modified;
  return add(std::move(folder), {}, options);
}

// Checks and packs first and touches the writer's members afterwards, so a refused entry leaves
// the archive as it was.
Status ZipWriter::add(std::string name, std::string_view bytes, const ZipAddOptions& options) {
  auto refuse = [&](const std::string& why) {
    return err("Could not add " + quote_name(name) + " to the ZIP archive: " + why + ".");
  };
  if (name.empty() || name == "/") return refuse("the name is empty");
  if (name.size() > 0xffff) return refuse("the name is longer than 65,535 bytes");
  if (entries_.size() >= kMaxEntries) return refuse("an archive holds at most 65,535 entries");
  if (bytes.size() >= kMax32) return refuse("an entry must be smaller than 4 GiB");
  // Compares exact bytes, so "a" and "A" are two entries.
  if (names_.count(name)) return refuse("the archive already has an entry of that name");

  Result<std::string> packed = std::string();
  switch (options.method) {
    case ZipMethod::stored: packed = std::string(bytes); break;
    case ZipMethod::deflate: packed = deflate_raw(bytes, options.level); break;
    case ZipMethod::zstd: packed = zstd_compress(bytes, options.level); break;
    default: return refuse("the compression method " + std::to_string(int(options.method)) + " is not supported");
  }
  if (!packed) return refuse(packed.error());

  // Counts what is already in the file as well as in the buffer. The directory is not included;
  // `directory` makes that check when the archive is closed.
  if (flushed_ + data_.size() + kLocalHeaderSize + name.size() + packed->size() > kMax32)
    return refuse("the archive would grow past 4 GiB, which needs ZIP64 (not supported)");

  Entry entry;
  entry.name = name;
  entry.method = static_cast<uint16_t>(options.method);
  entry.crc32 = crc_of(bytes);
  entry.compressed_size = packed->size();
  entry.size = bytes.size();
  to_dos(options.modified.value_or(zip_time_now()), entry.dos_time, entry.dos_date);
  // Taken before the header is appended, and counted from the start of the archive, not of the
  // buffer. After a first entry "a.txt" with 3 stored bytes, the second starts at 30 + 5 + 3 = 38.
  entry.local_offset = flushed_ + data_.size();

  put32(data_, kLocalHeader);
  put16(data_, version_needed(entry.method));
  // This field and those after it, up to the name length, must agree with the record that
  // `directory` writes for the same entry.
  put16(data_, name_flags(entry.name));
  put16(data_, entry.method);
  put16(data_, entry.dos_time);
  put16(data_, entry.dos_date);
  put32(data_, entry.crc32);
  put32(data_, entry.compressed_size);
  put32(data_, entry.size);
  put16(data_, static_cast<uint32_t>(entry.name.size()));
  put16(data_, 0);
  data_ += entry.name;
  data_ += *packed;
  entries_.push_back(std::move(entry));
  // Last, because `name` is moved away here and `refuse` uses it in the checks above.
  names_.insert(std::move(name));
  // Written on in pieces of a few megabytes: the archive of `to_file` stays out of memory.
  constexpr size_t kWrittenFrom = 4u << 20;
  // A writer in memory has no descriptor and keeps everything in `data_`.
  if (fd_ >= 0 && data_.size() >= kWrittenFrom) return flush();
  return {};
}

ZipWriter::ZipWriter(ZipWriter&& other) noexcept
    : data_(std::move(other.data_)),
      flushed_(other.flushed_),
      fd_(other.fd_),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      entries_(std::move(other.entries_)),
      names_(std::move(other.names_)) {
  // Otherwise the destructor of the emptied writer would close the descriptor and delete the file
  // that the new one is still writing.
  other.fd_ = -1;
}

ZipWriter::~ZipWriter() {
  // True for a writer in memory, one that was moved from and one that is finished. Otherwise the
  // archive was given up, and its temporary file is removed.
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temporary_.c_str());
}

Result<ZipWriter> ZipWriter::to_file(const fs::path& target) {
  // The folder is made first, as the atomic file write makes it.
  std::error_code ec;
  if (!target.parent_path().empty()) fs::create_directories(target.parent_path(), ec);
  if (ec) return err("Could not write " + path_text(target) + ": " + ec.message() + ".");
  ZipWriter writer;
  writer.target_ = target;
  writer.temporary_ = temporary_beside(target);
  // `O_EXCL` makes the call fail when the name is already taken, so no other file is overwritten.
  // On failure `fd_` is -1 and the destructor removes nothing.
  writer.fd_ = ::open(writer.temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (writer.fd_ < 0) return err("Could not write " + path_text(target) + ": " + std::strerror(errno) + ".");
  return writer;
}

Status ZipWriter::flush() {
  const char* at = data_.data();
  size_t left = data_.size();
  while (left > 0) {
    // `write` may take fewer bytes than offered, so the loop goes on from where it stopped.
    ssize_t n = ::write(fd_, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return err("Could not write " + path_text(target_) + ": " + std::strerror(errno) + ".");
    at += n;
    left -= static_cast<size_t>(n);
  }
  // Moves the count over before the buffer is emptied, so that `flushed_ + data_.size()` stays the
  // archive's length so far.
  flushed_ += data_.size();
  data_.clear();
  return {};
}

Status ZipWriter::finish() {
  if (fd_ < 0) return err("Could not write the ZIP archive: it was not made for a file, or is finished already.");
  // The directory starts where the entries end, so its offset is worked out before it is appended
  // to the buffer.
  auto end = directory(flushed_ + data_.size());
  if (!end) return end.take_error();
  data_ += *end;
  if (Status written = flush(); !written) return written;
  const int fd = fd_;
  // Given up before the close, so that the destructor does not close the number again; from here
  // each failure must remove the temporary file itself.
  fd_ = -1;
  const bool synced = ::fsync(fd) == 0;
  // Saved at once, because `close` may overwrite `errno`.
  const int why = errno;
  if (::close(fd) != 0 || !synced) {
    ::unlink(temporary_.c_str());
    return err("Could not write " + path_text(target_) + ": " + std::strerror(synced ? errno : why) + ".");
  }
  // The data reached the disk before the rename, so the target's name does not come to stand for a
  // half-written archive.
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const std::string failed = std::strerror(errno);
    ::unlink(temporary_.c_str());
    return err("Could not write " + path_text(target_) + ": " + failed + ".");
  }
  const fs::path folder = target_.parent_path().empty() ? fs::path(".") : target_.parent_path();
  // The rename is an entry in the folder, which has to be synced as well to outlast a crash. If
  // this fails, the error is reported although the new archive is already in place.
  if (Status synced_folder = sync_to_disk(folder); !synced_folder) {
    return err("Could not write " + path_text(target_) + ": " + synced_folder.error() + ".");
  }
  return {};
}

Result<std::string> ZipWriter::to_bytes() const {
  if (fd_ >= 0) return err("Could not hand out the ZIP archive: it is being written to a file.");
  auto end = directory(data_.size());
  if (!end) return end.take_error();
  // The buffer is left without the directory, so more entries can be added and the archive handed
  // out again.
  return data_ + *end;
}

// `cd_offset` is where the result will stand in the archive. It ends up in the end record, so the
// caller must put these bytes exactly there.
Result<std::string> ZipWriter::directory(uint64_t cd_offset) const {
  std::string out;
  for (const Entry& e : entries_) {
    bool folder = e.name.back() == '/';
    put32(out, kCentralHeader);
    // The Unix half of this value tells readers to take the high half of the external attributes
    // as a file mode.
    put16(out, kMadeByUnix);
    put16(out, version_needed(e.method));
    put16(out, name_flags(e.name));
    put16(out, e.method);
    put16(out, e.dos_time);
    put16(out, e.dos_date);
    put32(out, e.crc32);
    put32(out, e.compressed_size);
    put32(out, e.size);
    put16(out, static_cast<uint32_t>(e.name.size()));
    put16(out, 0);  // extra field
    put16(out, 0);  // comment
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    // Unix mode in the high half; MS-DOS folder bit for folders.
    put32(out, folder ? (uint64_t(040755) << 16 | 0x10) : uint64_t(0100644) << 16);
    put32(out, e.local_offset);
    out += e.name;
  }
  // Taken before the end record is appended, since the size recorded there covers the entry
  // records alone. One entry named "a.txt" makes 46 + 5 = 51 bytes.
  uint64_t cd_size = out.size();
  if (cd_offset + out.size() + kEndRecordSize > kMax32)
    return err("Could not write the ZIP archive: it would grow past 4 GiB, which needs ZIP64 (not supported).");
  put32(out, kEndRecord);
  put16(out, 0);
  put16(out, 0);
  // Entries on this disk and entries in all, equal because the archive is not split. `add` caps
  // the number at 65,535, so it fits 16 bits.
  put16(out, static_cast<uint32_t>(entries_.size()));
  put16(out, static_cast<uint32_t>(entries_.size()));
  put32(out, cd_size);
  put32(out, cd_offset);
  put16(out, 0);
  return out;
}

Status ZipWriter::write_to(const fs::path& path) const {
  if (fd_ >= 0) return err("Could not write the ZIP archive: it is being written to a file.");
  auto end = directory(data_.size());
  if (!end) return end.take_error();
  // In two pieces, so that the archive is not copied whole once more to add its directory.
  return write_file_atomic(path, {data_, *end});
}

}  // namespace tavlen
