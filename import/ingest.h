// The import drivers: each reads its file into an import plan and stores the plan in one commit;
// and the dispatch of "import_manuscript" by the file's type, with the marking of new prologue
// and epilogue chapters after an import that succeeded.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"
#include "import/md_reader.h"
#include "project/database.h"
#include "project/services.h"

namespace tavlen::import {

// The extension a file is judged by: the text after the last full stop of its name, ASCII
// letters lower-cased; empty for a name without one ("README"), whose only full stop leads it
// (".hidden"), or whose extension is not UTF-8.
std::string file_extension(const std::filesystem::path& file);

// What every importer of one file is handed.
struct IngestTarget {
  project::Database& db;                               // the import's own connection
  const project::Services& services;                   // what the project's records need read
  std::string draft_id;                                // the Draft root folder
  std::string research_id;                             // the Research root folder
  std::optional<std::filesystem::path> images_dir;     // none: pictures are left out
  std::optional<std::filesystem::path> project_folder; // the folder holding the project file
  // Without `images_dir`: why the book's picture folder cannot be had, when it should be. The
  // pictures are then read all the same, and an import that brings any is refused with it.
  std::optional<std::string> images_dir_fault = std::nullopt;
};

// The DOCX file at `path` as a new folder appended to `parent_id` (see `plan_docx`); answers the
// folder's id. A file that cannot be read answers the system's sentence. On failure nothing of
// the import stays (pictures that other documents show are kept) and the reason is answered.
Result<std::string> ingest_docx(const std::filesystem::path& path, project::Database& db,
                                const project::Services& services, const std::string& parent_id,
                                const std::optional<std::filesystem::path>& images_dir);

// The EPUB at `path` as a new folder appended to `parent_id` (see `plan_epub`); answers the
// folder's id. On failure nothing of the import stays and the reason is answered.
Result<std::string> ingest_epub(const std::filesystem::path& path, project::Database& db,
                                const project::Services& services, const std::string& parent_id,
                                const std::optional<std::filesystem::path>& images_dir);

// Imports the ".scriv" ZIP at `path` (see `plan_scrivx`) and answers the Draft folder's id. On
// failure nothing of the import stays: no document, label, status, picture or research file.
Result<std::string> ingest_scriv_zip(const std::filesystem::path& path, const IngestTarget& target);

// Restores the program's own export (see `plan_tavlen_export`) into the book's root folders.
Result<std::string> ingest_tavlen_export(const std::filesystem::path& folder, const std::string& book,
                                         const IngestTarget& target);

// "import_markdown_manuscript": "Not a folder: {path}" for anything else; an export restored;
// "That folder has no Markdown (.md) files in it." when its visible tree holds none; otherwise the
// folder as a manuscript at the end of the Draft. Prologue and epilogue chapters are marked after.
Result<std::string> ingest_markdown_manuscript_in(const std::filesystem::path& folder, const IngestTarget& target);

// "import_markdown_folder": "Not a folder: {path}" for anything else; an export restored,
// otherwise the folder's notes at the end of Research.
Result<std::string> ingest_markdown_folder(const std::filesystem::path& folder, const IngestTarget& target);

// Imports one manuscript file by its extension and answers the importer's text (the new
// folder's id), or its error; "Unsupported file type: .{ext}" for a type no importer reads.
// After success the new documents named Prologue or Epilogue get their chapter kind.
Result<std::string> ingest_file(const std::filesystem::path& file, const IngestTarget& target);

}  // namespace tavlen::import
