// Project templates: writing the archive from the open book and unpacking one into a new book.
#include "export/template_export.h"

#include <chrono>
#include <map>
#include <set>
#include <system_error>

#include "binder/document_record.h"
#include "binder/root_folders.h"
#include "binder/trash.h"
#include "common/atomic_file.h"
#include "common/chosen_file.h"
#include "common/ids.h"
#include "common/json_read.h"
#include "common/text.h"
#include "common/zip_archive.h"
#include "fonts/custom_fonts.h"
#include "fonts/font_bundle.h"
#include "pictures/orphan_cleanup.h"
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

// What a template may unpack to. Only the files the template's book uses are unpacked; a book
// with its pictures and research files is large, but one that needs more than this is a bomb or
// a mistake, refused before anything but its database is written.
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

// The archive's file entries by the path each lands on inside the new folder (the last entry of
// a path wins, as unpacking in order would leave it); none when a name is unsafe.
std::optional<std::map<std::string, std::size_t>> entry_paths(const ZipReader& zip) {
  std::map<std::string, std::size_t> paths;
  for (std::size_t i = 0; i < zip.entries().size(); ++i) {
    const std::string& name = zip.entries()[i].name;
    auto relative = safe_entry_path(name);
    const bool folder = !name.empty() && (name.back() == '/' || name.back() == '\\');
    if (!relative || (relative->empty() && !folder)) return std::nullopt;
    if (!folder) paths[relative->generic_string()] = i;
  }
  return paths;
}

// The places inside a book of the files its records use: its pictures in each picture folder,
// the files its documents name, and the fonts its font list names.
Result<std::set<std::string>> used_files(const fs::path& project_file, const fs::path& folder,
                                         const project::Services& services) {
  auto db = project::Database::open(project_file, services);
  if (!db) return db.take_error();
  auto picture_names = pictures::used_picture_names(*db, services);
  if (!picture_names) return picture_names.take_error();
  std::set<std::string> used;
  for (const std::string& name : *picture_names) {
    // A picture is found by the last part of its name in the picture folders.
    const std::size_t cut = name.find_last_of("/\\");
    const std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    if (last.empty() || last == "." || last == "..") continue;
    for (const char* pictures_folder : {".tavlen-assets", "Images", "images"}) used.insert(std::string(pictures_folder) + "/" + last);
  }
  auto documents = binder::get_all_documents(*db);
  if (!documents) return documents.take_error();
  for (const binder::Document& doc : *documents) {
    auto path = safe_entry_path(doc.file_path);
    if (!doc.file_path.empty() && path) used.insert(path->generic_string());
  }
  auto font_list = fonts::load_manifest(folder / fonts::font_bundle::kBundleManifest);
  if (font_list) {
    for (const fonts::CustomFontEntry& entry : *font_list) {
      for (const std::string& variant : entry.variants) {
        if (auto file = fonts::custom_font_file(fs::path(fonts::font_bundle::kBundleFolder), entry.stem, variant))
          used.insert(file->generic_string());
      }
    }
  }
  return used;
}

Status write_entry(const ZipReader& zip, std::size_t index, const fs::path& file) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return err(ec.message());
  auto bytes = zip.read(index);
  if (!bytes) return bytes.take_error();
  return write_file_atomic(file, *bytes);
}

// Unpacks the entries of `paths` that `used` names, once their total fits the limit and the disk.
// Nothing lands on the book's file or its side files (`book_name` and what begins with it).
Status unpack_used(const ZipReader& zip, const std::map<std::string, std::size_t>& paths,
                   const std::set<std::string>& used, const fs::path& target, const std::string& book_name) {
  std::vector<std::pair<std::string, std::size_t>> wanted;
  std::uint64_t total = 0;
  for (const auto& [path, index] : paths) {
    if (!used.count(path) || path.starts_with(book_name)) continue;
    wanted.emplace_back(path, index);
    total += zip.entries()[index].size;
  }
  if (total > kMaxTotalSize) {
    return err("Not a valid template file: the files its book uses unpack to more than " +
               std::to_string(kMaxTotalSize >> 30) + " GiB.");
  }
  std::error_code ec;
  const fs::space_info space = fs::space(target, ec);
  if (!ec && total > space.available) {
    return err("There is not enough free disk space for this template: its files need " +
               std::to_string((total + (1 << 20) - 1) >> 20) + " MB.");
  }
  for (const auto& [path, index] : wanted)
    if (Status written = write_entry(zip, index, target / path); !written) return written;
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
  if (!json) {
    if (json.error() == too_deep_sentence()) return json.take_error();
    // The parser's own words name its internals; the author gets what is wrong with the file.
    if (json.error().find("; expected end of input") != std::string::npos) {
      return err("The template's manifest has text after its closing brace.");
    }
    return err("The template's manifest is not valid JSON.");
  }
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
  // What a crash cut short in an earlier export to this name is swept first.
  sweep_left_temporaries(destination.parent_path(), destination.filename().string());
  return zip.write_to(destination);
}

Status export_project_as_template(project::Database& db, const project::Services& services,
                                  const fs::path& project_folder, const fs::path& destination,
                                  const TemplateManifest& manifest, const StageFonts& stage_fonts) {
  std::error_code ec;
  // Made beside the template rather than in the system's temporary folder, which may be missing,
  // read-only or full where the chosen folder has room.
  const fs::path staging = temporary_beside(destination);
  fs::create_directories(staging, ec);
  if (ec) return err("Could not write " + path_text(staging.parent_path()) + ": " + ec.message() + ".");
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
  if (Status copied = project::copy_owned_content(copy_file, project_folder, staging, destination); !copied) return copied;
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
  if (Status regular = check_regular_file(archive); !regular) return regular.take_error();
  const auto status = fs::status(archive, ec);
  // What the system or SQLite says reaches the author inside a sentence naming the template.
  auto refused = [&](const std::string& reason) {
    return err("No book was made from the template " + path_text(archive) + ": " + reason + ".");
  };
  if (ec) return refused(ec.message());
  if (fs::is_directory(status)) return refused("it is a folder, not a template file");
  if (!fs::is_regular_file(status)) return refused(std::string(kNotRegularFile));

  auto zip = ZipReader::open_file(archive, {kMaxEntries, kMaxEntrySize});
  if (!zip) return err("Not a valid template file: " + zip.error());
  auto paths = entry_paths(*zip);
  if (!paths) return err("Template archive contains an unsafe file path.");
  auto manifest_entry = paths->find(kManifestEntry);
  if (manifest_entry == paths->end())
    return err("Template is missing its manifest (template.json), so it is not a valid Tavlen template.");
  auto text = zip->read(manifest_entry->second);
  if (!text) return text.take_error();
  auto manifest = parse_manifest(*text);
  if (!manifest) return manifest.take_error();
  auto database_entry = paths->find(kDatabaseEntry);
  if (database_entry == paths->end()) return err("Template archive is missing its project database.");

  fs::create_directories(target_folder, ec);
  if (ec) return err(ec.message());
  RemovedFolder removed(target_folder);
  const fs::path project_file = target_folder / (name + ".tavlen");
  if (Status written = write_entry(*zip, database_entry->second, project_file); !written) return written.take_error();
  if (auto font_list = paths->find(fonts::font_bundle::kBundleManifest); font_list != paths->end()) {
    if (Status written = write_entry(*zip, font_list->second, target_folder / font_list->first); !written)
      return written.take_error();
  }
  // The book's own records say which of the archive's other files it needs; nothing else is
  // unpacked, however much the archive holds.
  auto used = used_files(project_file, target_folder, services);
  if (!used) return refused("the book inside it cannot be read (" + used.error() + ")");
  if (Status unpacked = unpack_used(*zip, *paths, *used, target_folder, project_file.filename().string());
      !unpacked) return unpacked.take_error();
  {
    auto db = project::Database::open(project_file, services);
    if (!db) return refused("the book inside it cannot be read (" + db.error() + ")");
    if (Status titled = project::write_project_setting(*db, "project_title", name); !titled) return titled.take_error();
  }
  // Fonts only once the template has proved to be one: a hostile archive installs nothing.
  if (install_fonts) (void)install_fonts(target_folder);
  removed.keep();
  return TemplateImportResult{project_file, std::move(*manifest)};
}

}  // namespace tavlen::exports
