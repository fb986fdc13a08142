// Project templates: the ".tavlentemplate" archive (a scrubbed copy of a book's database, its own
// folders, its custom fonts and the manifest "template.json"), written from the open book and
// unpacked into a new book folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "project/database.h"
#include "project/services.h"

namespace tavlen::exports {

// The application version written into new templates.
inline constexpr const char* kTemplateAppVersion = "1.8.5";

// "template.json": what a template says about itself. Keys in this order on the wire.
struct TemplateManifest {
  std::string template_name;
  std::string description;
  std::string creator_name;
  std::string created_with_version;
  std::uint32_t schema_version = 1;
};

void to_json(Json& json, const TemplateManifest& manifest);

// The manifest in its stored form: two-space indent, keys in order, no final newline.
Result<std::string> manifest_text(const TemplateManifest& manifest);

// Reads a manifest strictly: all five keys of their types, none twice, nothing but white space
// after the object; unknown keys are ignored.
Result<TemplateManifest> parse_manifest(std::string_view text);

// The custom fonts of the open book's style written into a folder ("fonts" and
// "fonts_manifest.json"); empty when the caller carries no fonts.
using StageFonts = std::function<Status(project::Database& open_db, const std::filesystem::path& folder)>;
// The fonts of an unpacked template installed into the application; empty to install none.
using InstallFonts = std::function<Status(const std::filesystem::path& folder)>;

// Writes the template of the open book to `destination`. The caller holds the database lock.
// Works in a staging folder in the temporary folder that is removed on every path; the
// destination is replaced only by a whole archive.
Status export_project_as_template(project::Database& db, const project::Services& services,
                                  const std::filesystem::path& project_folder,
                                  const std::filesystem::path& destination,
                                  const TemplateManifest& manifest, const StageFonts& stage_fonts);

// Writes every file below `folder` (SQLite side files left out) as stored entries with the time
// of writing in UTC, no folder entries. A walk cut short by its depth or time limit fails.
Status write_zip(const std::filesystem::path& folder, const std::filesystem::path& destination);

// The new project file and the template's manifest.
struct TemplateImportResult {
  std::filesystem::path project_file;
  TemplateManifest manifest;
};

// Unpacks the template at `archive` into `target_folder` (which must not exist) as the book
// `name`: "{name}.tavlen" titled `name`. Of the archive's other files only those the book uses
// are unpacked (its pictures, the files its documents name, the fonts its font list names), at
// most 4 GiB in all and never more than the disk has free. Fonts are installed only once the
// archive, its manifest and its database have checked out. Every failure after the folder was
// made removes it.
Result<TemplateImportResult> create_project_from_template(const std::filesystem::path& archive,
                                                          const std::filesystem::path& target_folder,
                                                          const std::string& name,
                                                          const project::Services& services,
                                                          const InstallFonts& install_fonts);

// An archive entry name as a path inside the target folder: "/" and "\" separate, a leading root
// or drive is dropped, "." is dropped and ".." removes the folder before it. Empty for a name
// that is unsafe: a NUL, a ".." with nothing before it, a root or drive after the first folder.
std::optional<std::filesystem::path> safe_entry_path(std::string_view name);

}  // namespace tavlen::exports
