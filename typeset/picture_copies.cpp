// Page-sized copies of the pictures the engine reads, kept per process in the private folder.
#include "typeset/picture_copies.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>
#include <tuple>

#include "common/applog.h"
#include "common/atomic_file.h"
#include "common/digest.h"
#include "common/text.h"
#include "pictures/picture_convert.h"
#include "pictures/picture_sniff.h"
#include "typeset/engine_world.h"

namespace tavlen::typeset {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFolderPrefix = "pictures-";

// This process's folder of copies; on first use the folders of processes that ended are removed.
std::optional<fs::path> copies_folder() {
  static std::once_flag once;
  static std::optional<fs::path> folder;
  std::call_once(once, [] {
    auto root = private_folder();
    if (!root) {
      applog::log("typeset", "no folder for scaled pictures: " + root.error());
      return;
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(*root, ec)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(kFolderPrefix)) continue;
      const long pid = std::strtol(name.c_str() + kFolderPrefix.size(), nullptr, 10);
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
    }
    fs::path mine = *root / (std::string(kFolderPrefix) + std::to_string(::getpid()));
    fs::create_directories(mine, ec);
    if (!ec) folder = std::move(mine);
  });
  return folder;
}

// The picture scaled to fit, or none when it fits or is a drawing.
tavlen::Result<std::optional<std::string>> scaled_copy(const fs::path& file, std::uint32_t max_side) {
  auto bytes = tavlen::read_file(file);
  if (!bytes) return bytes.take_error();
  const std::string type = pictures::sniff_mime_type(*bytes);
  if (type != "image/png" && type != "image/jpeg" && type != "image/gif" && type != "image/webp") {
    return std::optional<std::string>();
  }
  return pictures::scaled_to_fit(*bytes, static_cast<int>(max_side));
}

// The file the engine reads for `file`: a scaled copy when it is larger than `max_side`, else itself.
fs::path readable_file(const fs::path& file, std::uint32_t max_side) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) return file;
  const auto modified = fs::last_write_time(file, ec);
  if (ec) return file;
  using Key = std::tuple<std::string, std::uintmax_t, fs::file_time_type::rep, std::uint32_t>;
  static std::mutex mutex;
  static std::map<Key, fs::path> known;
  const Key key{file.string(), size, modified.time_since_epoch().count(), max_side};
  {
    std::lock_guard lock(mutex);
    if (auto it = known.find(key); it != known.end()) return it->second;
  }
  fs::path answer = file;
  auto scaled = scaled_copy(file, max_side);
  if (!scaled) {
    applog::log("typeset", "picture " + tavlen::path_text(file) + " goes unscaled: " + scaled.error());
  } else if (*scaled) {
    if (auto folder = copies_folder()) {
      const std::string name = tavlen::sha256_hex(tavlen::path_text(file) + "\n" + std::to_string(std::get<1>(key)) + "\n" +
                                                  std::to_string(std::get<2>(key)) + "\n" + std::to_string(max_side));
      // The copy keeps the extension: the engine picks its decoder by the name.
      const fs::path copy = *folder / (name + file.extension().string());
      if (Status written = tavlen::write_file_atomic(copy, **scaled); written) {
        answer = copy;
      } else {
        applog::log("typeset", "picture " + tavlen::path_text(file) + " goes unscaled: " + written.error());
      }
    }
  }
  std::lock_guard lock(mutex);
  known.emplace(key, answer);
  return answer;
}

// Up to `limit` bytes from the start of the file; empty when it cannot be read.
std::string head_of(const fs::path& file, std::size_t limit) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  bytes.resize(in ? limit : static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
  return bytes;
}

}  // namespace

std::string engine_picture_path(const fs::path& file) {
  std::string path = tavlen::path_text(file);
  // An SVG drawing is told by an element within its first 4 KiB.
  const pictures::PictureFormat format = pictures::picture_format(head_of(file, 4096));
  const std::string_view extension = pictures::stored_extension(format);
  if (extension.empty()) return path;
  std::string own = tavlen::ascii_lower(file.extension().string());
  if (!own.empty()) own.erase(0, 1);
  if (pictures::extension_names(own, format)) return path;
  return path + "." + std::string(extension);
}

std::map<std::string, fs::path> engine_picture_files(const std::set<fs::path>& picture_files, std::uint32_t max_side) {
  std::map<std::string, fs::path> files;
  for (const auto& file : picture_files) files[engine_picture_path(file)] = readable_file(file, max_side);
  return files;
}

}  // namespace tavlen::typeset
