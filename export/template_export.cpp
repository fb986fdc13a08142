// Project templates: writing the archive from the open book and unpacking one into a new book.
#include "export/template_export.h"

#include <chrono>
#include <system_error>

#include "binder/root_folders.h"
#include "binder/trash.h"
#include "common/atomic_file.h"
#include "common/ids.h"
#include "common/json_read.h"
#include "common/text.h"
#include "common/zip_archive.h"
#include "project/backup_archive.h"
#include "project/owned_folders.h"
#include "project/project_settings.h"
#include "project/stored_style.h"

namespace tavlen::exports {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDatabaseEntry = "template.tavlen";
constexpr const char* kManifestEntry = "template.json";

// SQLite's side files of the copy (and of any database in the book's folders) never enter an
// archive: they belong to a connection, not to the book.
const std::vector<std::string> kSkippedExtensions = {"tavlen-journal", "tavlen-wal", "tavlen-shm",
                                                     "db-journal",     "db-wal",     "db-shm"};

// How long packing the staging folder may take; its depth is bounded by the walk itself.
constexpr std::chrono::seconds kWalkBudget{600};

// What a template may unpack to. A book with its pictures and research files is large, but an
// archive that claims more than this is a bomb or a mistake, refused before anything is written.
constexpr std::uint64_t kMaxEntries = 100'000;
constexpr std::uint64_t kMaxEntrySize = 1ull << 30;
constexpr std::uint64_t kMaxTotalSize = 4ull << 30;

// A folder removed with everything in it when the object goes, unless kept.
class RemovedFolder {
 public:
  explicit RemovedFolder(fs::path path) : path_(std::move(path)) {}
  RemovedFolder(const RemovedFolder&) = delete;
  RemovedFolder& operator=(const RemovedFolder&) = delete;
  ~RemovedFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  void keep() { path_.clear(); }

 private:
  fs::path path_;
};

bool is_drive(std::string_view part) {
  return part.size() >= 2 && part[1] == ':' &&
         ((part[0] >= 'a' && part[0] <= 'z') || (part[0] >= 'A' && part[0] <= 'Z'));
}

Result<std::string> text_field(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return err(std::string("The template's manifest has no \"") + key + "\".");
  if (!it->is_string()) return err(std::string("The template's manifest has a \"") + key + "\" that is not text.");
  return it->get<std::string>();
}

// Unpacks every entry below `target` in the archive's order.
Status unpack(const ZipReader& zip, const fs::path& target) {
  for (std::size_t i = 0; i < zip.entries().size(); ++i) {
    const std::string& name = zip.entries()[i].name;
    auto relative = safe_entry_path(name);
    const bool folder = !name.empty() && (name.back() == '/' || name.back() == '\\');
    if (!relative || (relative->empty() && !folder)) return err("Template archive contains an unsafe file path.");
    const fs::path out = target / *relative;
    std::error_code ec;
    if (folder) {
      fs::create_directories(out, ec);
      if (ec) return err(ec.message());
      continue;
    }
    fs::create_directories(out.parent_path(), ec);
    if (ec) return err(ec.message());
    auto bytes = zip.read(i);
    if (!bytes) return bytes.take_error();
    if (Status written = write_file_atomic(out, *bytes); !written) return written;
  }
  return {};
}

}  // namespace

void to_json(Json& json, const TemplateManifest& manifest) {
  json = Json::object();
  json["template_name"] = manifest.template_name;
  json["description"] = manifest.description;
  json["creator_name"] = manifest.creator_name;
  json["created_with_version"] = manifest.created_with_version;
  json["schema_version"] = manifest.schema_version;
}

Result<std::string> manifest_text(const TemplateManifest& manifest) {
  try {
    return Json(manifest).dump(2, ' ', false, Json::error_handler_t::strict);
  } catch (const Json::exception& error) {
    return err(error.what());
  }
}

Result<TemplateManifest> parse_manifest(std::string_view text) {
  std::string repeated;
  auto json = parse_json_text(text, {kMaxJsonDepth, &repeated});
  if (!json) return json.take_error();
  if (!repeated.empty()) return err("The template's manifest names \"" + repeated + "\" twice.");
  if (!json->is_object()) return err("The template's manifest is not a JSON object.");
  TemplateManifest manifest;
  for (auto [key, field] : {std::pair{"template_name", &manifest.template_name},
                            std::pair{"description", &manifest.description},
                            std::pair{"creator_name", &manifest.creator_name},
                            std::pair{"created_with_version", &manifest.created_with_version}}) {
    auto value = text_field(*json, key);
    if (!value) return value.take_error();
    *field = std::move(*value);
  }
  auto version = json->find("schema_version");
  if (version == json->end()) return err("The template's manifest has no \"schema_version\".");
  if (!version->is_number_unsigned() || version->get<std::uint64_t>() > UINT32_MAX) {
    return err("The template's manifest has a \"schema_version\" that is not a whole number.");
  }
  manifest.schema_version = version->get<std::uint32_t>();
  return manifest;
}

std::optional<fs::path> safe_entry_path(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string> parts;
  std::string part;
  std::vector<std::string> raw;
  for (char c : name) {
    if (c == '/' || c == '\\') {
      raw.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  raw.push_back(std::move(part));
  bool first = true;
  for (std::string& step : raw) {
    if (first && is_drive(step)) step.erase(0, 2);
    // A root is an empty step: at the start it is dropped, later it stands for "//", also nothing.
    if (!first && is_drive(step)) return std::nullopt;
    if (!step.empty()) first = false;
    if (step.empty() || step == ".") continue;
    if (step == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    parts.push_back(std::move(step));
  }
  fs::path out;
  for (const auto& p : parts) out /= p;
  return out;
}

Status write_zip(const fs::path& folder, const fs::path& destination) {
  ZipWriter zip;
  bool complete = true;
  const auto deadline = std::chrono::steady_clock::now() + kWalkBudget;
  if (Status added = project::backup::add_dir_to_zip_inner(zip, folder, "", kSkippedExtensions, 0, deadline, complete);
      !added) {
    return added;
  }
  // A template missing part of the book would be taken for the whole book: better none.
  if (!complete) {
    return err("The template could not be written whole: a folder of the book nests too deep or took too long to "
               "pack (the application log names it).");
  }
  return zip.write_to(destination);
}

Status export_project_as_template(project::Database& db, const project::Services& services,
                                  const fs::path& project_folder, const fs::path& destination,
                                  const TemplateManifest& manifest, const StageFonts& stage_fonts) {
  std::error_code ec;
  const fs::path staging = fs::temp_directory_path(ec) / ("tavlen-template-" + new_uuid());
  if (ec) return err(ec.message());
  fs::create_directories(staging, ec);
  if (ec) return err(ec.message());
  RemovedFolder removed(staging);

  const fs::path copy_file = staging / kDatabaseEntry;
  if (Status copied = db.backup_to(copy_file); !copied) return copied;
  {
    auto copy = project::Database::open(copy_file, services);
    if (!copy) return copy.take_error();
    auto clear_binder = [&services](project::Database& copy_db) -> Status {
      auto roots = binder::seed_system_folders(copy_db);
      if (!roots) return roots.take_error();
      return binder::empty_trash(copy_db, services, roots->trash_id);
    };
    if (Status scrubbed = project::scrub_for_template(*copy, services, clear_binder); !scrubbed) return scrubbed;
    // The scrub updates the mark only where a closing wrote it; a book made from the template
    // must open as one that was closed cleanly either way.
    if (Status marked = project::write_project_setting(*copy, "clean_shutdown", "1"); !marked) return marked;
  }
  if (Status copied = project::copy_owned_content(copy_file, project_folder, staging); !copied) return copied;
  if (stage_fonts) {
    if (Status staged = stage_fonts(db, staging); !staged) return staged;
  }
  auto text = manifest_text(manifest);
  if (!text) return text.take_error();
  if (Status written = write_file_atomic(staging / kManifestEntry, *text); !written) return written;
  return write_zip(staging, destination);
}

Result<TemplateImportResult> create_project_from_template(const fs::path& archive, const fs::path& target_folder,
                                                          const std::string& name,
                                                          const project::Services& services,
                                                          const InstallFonts& install_fonts) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(target_folder, ec))) {
    return err("A folder named \"" + name + "\" already exists at that location.");
  }
  // A pipe or a folder is refused before the reader would wait on it or fail on it.
  const auto status = fs::status(archive, ec);
  if (ec) return err(ec.message());
  if (fs::is_directory(status)) return err(std::make_error_code(std::errc::is_a_directory).message());
  if (!fs::is_regular_file(status)) return err(std::make_error_code(std::errc::invalid_argument).message());

  auto zip = ZipReader::open_file(archive, {kMaxEntries, kMaxEntrySize});
  if (!zip) return err("Not a valid template file: " + zip.error());
  std::uint64_t total = 0;
  for (const auto& entry : zip->entries()) total += entry.size;
  if (total > kMaxTotalSize) {
    return err("Not a valid template file: it unpacks to more than " + std::to_string(kMaxTotalSize >> 30) +
               " GiB.");
  }

  fs::create_directories(target_folder, ec);
  if (ec) return err(ec.message());
  RemovedFolder removed(target_folder);
  if (Status unpacked = unpack(*zip, target_folder); !unpacked) return unpacked.take_error();

  auto text = read_file(target_folder / kManifestEntry);
  if (!text) return err("Template is missing its manifest (template.json), so it is not a valid Tavlen template.");
  auto manifest = parse_manifest(*text);
  if (!manifest) return manifest.take_error();
  fs::remove(target_folder / kManifestEntry, ec);

  const fs::path database = target_folder / kDatabaseEntry;
  if (!fs::is_regular_file(database, ec)) return err("Template archive is missing its project database.");
  const fs::path project_file = target_folder / (name + ".tavlen");
  fs::rename(database, project_file, ec);
  if (ec) return err(ec.message());
  {
    auto db = project::Database::open(project_file, services);
    if (!db) return db.take_error();
    if (Status titled = project::write_project_setting(*db, "project_title", name); !titled) return titled.take_error();
  }
  // Fonts only once the template has proved to be one: a hostile archive installs nothing.
  if (install_fonts) (void)install_fonts(target_folder);
  removed.keep();
  return TemplateImportResult{project_file, std::move(*manifest)};
}

}  // namespace tavlen::exports
