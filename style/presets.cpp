// The style preset library file: its JSON forms, the safety copy and the locked read-change-write.
#include "style/presets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include "common/atomic_file.h"
#include "common/clock.h"
#include "common/file_lock.h"
#include "common/ids.h"
#include "common/json_read.h"
#include "common/text.h"
#include "style/json_text.h"

namespace tavlen::style {

namespace fs = std::filesystem;

const RecordTable<StylePreset>& record_table(const StylePreset*) {
  static const auto table = make_record_table<StylePreset>(
      "StylePreset", required("id", &StylePreset::id), required("name", &StylePreset::name),
      required("config", &StylePreset::config), required("created_at", &StylePreset::created_at));
  return table;
}

Result<std::vector<StylePreset>> read_preset_list(std::string_view text) {
  JsonTextReader reader(text);
  auto c = reader.peek_nonspace();
  if (!c) return reader.peek_error("EOF while parsing a value");
  if (*c != '[') return reader.invalid_type_here("a sequence");
  if (auto entered = reader.enter(); !entered) return entered.take_error();
  std::vector<StylePreset> presets;
  bool first = true;
  for (;;) {
    auto more = reader.next_element(first);
    if (!more) return more.take_error();
    if (!*more) break;
    auto preset = read_json_at<StylePreset>(reader);
    if (!preset) return preset.take_error();
    presets.push_back(std::move(*preset));
  }
  if (auto end = reader.end_array(); !end) return end.take_error();
  if (auto end = reader.end_of_text(); !end) return end.take_error();
  return presets;
}

std::string write_preset_list(const std::vector<StylePreset>& presets) {
  if (presets.empty()) return "[]";
  std::string out = "[";
  for (std::size_t i = 0; i < presets.size(); ++i) {
    // Each element one level in: JSON text holds no raw line breaks, so indenting after every
    // line break indents exactly the element's lines.
    std::string element = write_pretty(presets[i]);
    out += i == 0 ? "\n  " : ",\n  ";
    for (char ch : element) {
      out += ch;
      if (ch == '\n') out += "  ";
    }
  }
  out += "\n]";
  return out;
}

Json preset_list_reply(const std::vector<StylePreset>& presets) {
  Json list = Json::array();
  for (const auto& preset : presets) list.push_back(write_reply_value(preset));
  return list;
}

Result<fs::path> presets_path(const fs::path& data_dir) {
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) return err("Cannot create app data dir: " + ec.message());
  return data_dir / kPresetLibraryName;
}

namespace {

std::string io_failure(const char* what, const fs::path& file, int error) {
  return std::string(what) + " " + path_text(file) + ": " + std::strerror(error) + ".";
}

// The library's bytes, or none when there is no file. Every other failure (a folder in its place,
// no permission, a read error) is an error, so that a change never mistakes an unreadable library
// for an empty one and writes the new list alone over it.
Result<std::optional<std::string>> read_library_bytes(const fs::path& file) {
  // Not blocking, so that a pipe in the file's place cannot hang the command.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return err(io_failure("Cannot read the style preset library", file, errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int error = errno;
    ::close(fd);
    return err(io_failure("Cannot read the style preset library", file, error));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return err("Cannot read the style preset library " + path_text(file) + ": it is not a file.");
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int error = errno;
      ::close(fd);
      return err(io_failure("Cannot read the style preset library", file, error));
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(bytes));
}

// What the library file holds: the presets that read, and whether anything would be lost by
// writing them alone (elements that do not read, or text that is not a list and not blank).
struct LibraryText {
  std::vector<StylePreset> presets;
  bool keeps_more = false;
};

LibraryText parse_library(std::string_view bytes) {
  LibraryText out;
  // The file is parsed into values first, so a key given twice counts with its later value. As
  // deep as a style text may nest (127 levels), no deeper.
  auto parsed = tavlen::parse_json_text(bytes, tavlen::JsonReadOptions{.max_depth = 127});
  if (!parsed || !parsed->is_array()) {
    out.keeps_more = !tavlen::is_blank(bytes);
    return out;
  }
  for (const Json& element : *parsed) {
    auto preset = read_json_value<StylePreset>(element);
    if (preset) {
      out.presets.push_back(std::move(*preset));
    } else {
      out.keeps_more = true;
    }
  }
  return out;
}

// Copies the current file to "style_presets.unreadable-{local time}.json"; a second copy in the
// same second takes "-2", "-3"... rather than replacing the first. Without the copy the change
// fails, because the rewrite would drop what only the copy keeps.
Status keep_safety_copy(const fs::path& library, std::string_view bytes) {
  auto failed = [](const std::string& why) {
    return err("The style preset library could not be changed, because its safety copy could not be written: " + why);
  };
  const std::string stamp = local_format(std::chrono::system_clock::now(), "%Y%m%d-%H%M%S");
  const fs::path folder = library.parent_path();
  for (int n = 1;; ++n) {
    const fs::path copy =
        folder / ("style_presets.unreadable-" + stamp + (n == 1 ? "" : "-" + std::to_string(n)) + ".json");
    std::error_code ec;
    bool taken = fs::exists(copy, ec);
    if (ec) return failed(ec.message() + ".");
    if (taken) continue;
    if (auto copied = write_file_atomic(copy, bytes); !copied) return failed(copied.error());
    return {};
  }
}

// One read-change-write under the lock. `change` edits the list and may refuse, in which case
// nothing is written.
template <class Change>
Status change_library(const fs::path& data_dir, Change change) {
  auto library = presets_path(data_dir);
  if (!library) return library.take_error();
  // An exclusive lock on "style_presets.json.lock" beside the library, held for the whole
  // read-change-write, so that two window processes never lose each other's change.
  fs::path lock_file = *library;
  lock_file += ".lock";
  auto lock = FileLock::take(lock_file);
  if (!lock) return err("Cannot lock the style preset library " + path_text(lock_file) + ": " + lock.error() + ".");
  auto current = read_library_bytes(*library);
  if (!current) return current.take_error();
  LibraryText text = *current ? parse_library(**current) : LibraryText{};
  if (Status changed = change(text.presets); !changed) return changed;
  if (text.keeps_more) {
    if (Status kept = keep_safety_copy(*library, **current); !kept) return kept;
  }
  return write_file_atomic(*library, write_preset_list(text.presets));
}

}  // namespace

Result<std::vector<StylePreset>> read_presets(const fs::path& data_dir) {
  auto library = presets_path(data_dir);
  if (!library) return library.take_error();
  auto current = read_library_bytes(*library);
  if (!current || !*current) return std::vector<StylePreset>{};
  return parse_library(**current).presets;
}

Status write_presets(const fs::path& data_dir, const std::vector<StylePreset>& presets) {
  return change_library(data_dir, [&](std::vector<StylePreset>& list) -> Status {
    list = presets;
    return {};
  });
}

Result<StylePreset> create_preset(const fs::path& data_dir, std::string name, ProjectStyleConfig config) {
  config.book_metadata = BookMetadata{};
  StylePreset preset{new_uuid(), std::move(name), std::move(config), {}};
  Status written = change_library(data_dir, [&](std::vector<StylePreset>& list) -> Status {
    // Stamped under the lock, so the file's order is the order of the stamps.
    preset.created_at = now_rfc3339();
    list.push_back(preset);
    return {};
  });
  if (!written) return written.take_error();
  return preset;
}

Status update_preset(const fs::path& data_dir, std::string_view id, std::string name, ProjectStyleConfig config) {
  config.book_metadata = BookMetadata{};
  return change_library(data_dir, [&](std::vector<StylePreset>& list) -> Status {
    for (auto& preset : list) {
      if (preset.id != id) continue;
      preset.name = std::move(name);
      preset.config = std::move(config);
      return {};
    }
    return err("Preset not found.");
  });
}

Status delete_preset(const fs::path& data_dir, std::string_view id) {
  return change_library(data_dir, [&](std::vector<StylePreset>& list) -> Status {
    std::erase_if(list, [&](const StylePreset& preset) { return preset.id == id; });
    return {};
  });
}

}  // namespace tavlen::style
