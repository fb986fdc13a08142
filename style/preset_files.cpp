// Preset files: export through a scratch folder zipped whole, import through a scratch folder that
// an untrusted archive is unpacked into under tight limits and the enclosed-name rules.
#include "style/preset_files.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/atomic_file.h"
#include "common/chosen_file.h"
#include "common/ids.h"
#include "common/text.h"
#include "common/zip_archive.h"
#include "project/backup_archive.h"

namespace tavlen::style {

namespace fs = std::filesystem;

const RecordTable<SharedPresetManifest>& record_table(const SharedPresetManifest*) {
  static const auto table = make_record_table<SharedPresetManifest>(
      "SharedPresetManifest", required("name", &SharedPresetManifest::name),
      required("config", &SharedPresetManifest::config),
      required("created_with_version", &SharedPresetManifest::created_with_version));
  return table;
}

std::optional<fs::path> enclosed_name(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  std::size_t first = 0;
  auto is_drive = [](std::string_view part) {
    return part.size() >= 2 && tavlen::is_ascii_alpha(part[0]) && part[1] == ':';
  };
  if (parts.size() >= 2 && parts[0].empty() && parts[1].empty()) {
    // A network or device prefix: \\server\share, \\?\C:, \\?\UNC\server\share, \\.\device.
    first = 2;
    if (first < parts.size() && (parts[first] == "?" || parts[first] == ".")) {
      ++first;
      bool unc = first < parts.size() && parts[first].size() == 3 &&
                 tavlen::ascii_equal_ignoring_case(parts[first], "UNC");
      first += unc ? 3 : 1;
    } else {
      first += 2;
    }
  } else if (!parts.empty() && is_drive(parts[0])) {
    parts[0].remove_prefix(2);  // "C:x" is x on drive C
  }
  std::vector<std::string_view> kept;
  for (std::size_t i = first; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  fs::path path;
  for (std::string_view part : kept) path /= fs::path(std::string(part));
  return path;
}

namespace {

constexpr const char* kManifestEntry = "preset.json";
constexpr const char* kUnsafePath = "Preset archive contains an unsafe file path.";
constexpr const char* kNoManifest = "Preset file is missing its manifest, so it is not a valid Tavlen preset.";

// A new folder "{prefix}{uuid}" in the system's temporary folder, removed with everything in it
// when this goes, on every path out of an export or import.
class ScratchFolder {
 public:
  static Result<ScratchFolder> make(std::string_view prefix) {
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) return err("Could not find the temporary folder: " + ec.message() + ".");
    fs::path folder = temp / (std::string(prefix) + new_uuid());
    fs::create_directories(folder, ec);
    if (ec) return err("Could not create the folder " + path_text(folder) + ": " + ec.message() + ".");
    return ScratchFolder(std::move(folder));
  }
  ScratchFolder(ScratchFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  ScratchFolder& operator=(ScratchFolder&&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  explicit ScratchFolder(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
};

std::string folder_failure(const fs::path& folder, const std::error_code& ec) {
  return "Could not create the folder " + path_text(folder) + ": " + ec.message() + ".";
}

// Whether the archive can be opened as a plain file: that failure is the file's, not the format's.
// Refused unless regular, so that a pipe cannot hang the import.
Status openable(const fs::path& archive) {
  auto file = open_regular_file(archive);
  if (file) return {};
  const bool wrong_kind = file.error() == kNotRegularFile || file.error() == std::strerror(EISDIR);
  return err("Could not open " + path_text(archive) + ": " + (wrong_kind ? "it is not a file" : file.error()) + ".");
}

// Unpacks every entry below `folder` in directory order; the first failure stops.
Status unpack(const ZipReader& zip, const fs::path& archive, const fs::path& folder,
              const PresetArchiveLimits& limits) {
  std::uint64_t total = 0;
  for (const ZipEntryInfo& entry : zip.entries()) total += entry.size;
  if (total > limits.max_total_size) {
    return err("Could not read the ZIP archive " + path_text(archive) + ": it unpacks to more than the limit of " +
               std::to_string(limits.max_total_size) + " bytes.");
  }
  for (std::size_t i = 0; i < zip.entries().size(); ++i) {
    const std::string& name = zip.entries()[i].name;
    const bool is_folder = !name.empty() && (name.back() == '/' || name.back() == '\\');
    auto relative = enclosed_name(name);
    if (!relative || (relative->empty() && !is_folder)) return err(kUnsafePath);
    const fs::path target = folder / *relative;
    std::error_code ec;
    if (is_folder) {
      fs::create_directories(target, ec);
      if (ec) return err(folder_failure(target, ec));
      continue;
    }
    fs::create_directories(target.parent_path(), ec);
    if (ec) return err(folder_failure(target.parent_path(), ec));
    auto bytes = zip.read(i);
    if (!bytes) return bytes.take_error();
    if (Status written = write_file_atomic(target, *bytes); !written) return written;
  }
  return {};
}

// "preset.json" at the top of the unpacked folder, or none however it fails (absent, a folder...).
std::optional<std::string> manifest_text(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_regular_file(folder / kManifestEntry, ec)) return std::nullopt;
  auto text = read_file(folder / kManifestEntry);
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace

Status export_preset_to_file(const PresetFonts& fonts, const StylePreset& preset, const fs::path& destination) {
  if (destination.empty()) return err("Choose where to save the preset file first.");
  auto scratch = ScratchFolder::make("tavlen-preset-");
  if (!scratch) return scratch.take_error();
  const fs::path& folder = scratch->path();

  SharedPresetManifest manifest{preset.name, preset.config.clone(), kPresetFileVersion};
  if (Status written = write_file_atomic(folder / kManifestEntry, write_pretty(manifest)); !written) return written;
  if (fonts.stage) {
    if (Status staged = fonts.stage(preset.config, folder); !staged) return staged;
  }

  ZipWriter zip;
  auto complete = project::backup::add_dir_to_zip(zip, folder, "", {});
  if (!complete) return complete.take_error();
  if (!*complete) {
    // A preset file missing some of its fonts would import without a word; better no file.
    return err("The preset could not be packed whole, so no file was written.");
  }
  // The archive is built in memory and replaces the destination in one step, so a failure
  // never leaves an emptied or half-written file behind.
  return zip.write_to(destination);
}

Result<StylePreset> import_preset_from_file(const PresetFonts& fonts, const fs::path& data_dir,
                                            const fs::path& archive, const PresetArchiveLimits& limits) {
  auto scratch = ScratchFolder::make("tavlen-preset-import-");
  if (!scratch) return scratch.take_error();
  const fs::path& folder = scratch->path();

  if (Status opened = openable(archive); !opened) return opened.take_error();
  ZipReadOptions options;
  options.max_entries = limits.max_entries;
  options.max_entry_size = limits.max_entry_size;
  auto zip = ZipReader::open_file(archive, options);
  if (!zip) return err("Not a valid preset file: " + zip.error());
  if (Status unpacked = unpack(*zip, archive, folder, limits); !unpacked) return unpacked.take_error();

  auto text = manifest_text(folder);
  if (!text) return err(kNoManifest);
  auto manifest = read_json_text<SharedPresetManifest>(*text);
  if (!manifest) {
    return err("The manifest (" + std::string(kManifestEntry) + ") of the preset file " + path_text(archive) +
               " cannot be read: " + manifest.error() + ".");
  }

  if (fonts.install) {
    if (Status installed = fonts.install(folder); !installed) {
      return err("The preset file " + path_text(archive) + " cannot be imported. " + installed.error());
    }
  }
  return create_preset(data_dir, std::move(manifest->name), std::move(manifest->config));
}

}  // namespace tavlen::style
