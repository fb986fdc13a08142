// The dispatch of "import_manuscript": the importer a file's type names, and the marking of new
// prologue and epilogue chapters after an import that succeeded.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"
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
};

// Imports one manuscript file by its extension and answers the importer's text (the new
// folder's id), or its error; "Unsupported file type: .{ext}" for a type no importer reads.
// After success the new documents named Prologue or Epilogue get their chapter kind.
Result<std::string> ingest_file(const std::filesystem::path& file, const IngestTarget& target);

}  // namespace tavlen::import
