// Research files: the kind of an imported file by its extension, and the copy of a file into the
// project's "research" folder as a new document of the binder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "binder/document_record.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::import {

// What an extension makes of a file: its kind ("image", "pdf", "text", "docx", "other"), the
// folder under "research" that holds it ("images" or "files") and its MIME type.
struct FileClass {
  std::string kind;
  std::string folder;
  std::string mime_type;
};

// The class of a lower-case extension without its dot; anything unknown, or none, is "other".
FileClass classify_file(std::string_view extension);

// The extension of a source path as it is stored: lower case, and only when it is ASCII letters
// and digits, at most 16 of them; otherwise empty (the file is stored without one).
std::string stored_extension(const std::filesystem::path& source);

// A research file written into the project folder, and its document, not yet inserted (an
// importer inserts it in its own transaction).
struct PreparedResearchFile {
  binder::Document doc;
  std::filesystem::path file;
};

// Copies `source` into "research/{images|files}" under a new id with the stored extension; a
// failed copy answers the system's error text and leaves no file.
Result<PreparedResearchFile> prepare_research_copy(const std::filesystem::path& project_folder, std::string name,
                                                   const std::filesystem::path& source, const std::string& parent_id);
// Writes bytes the same way, whole or not at all; the extension as import_bytes_as_document says.
// `id` is the new document's (a new one when empty), for an importer that names it beforehand.
Result<PreparedResearchFile> prepare_research_bytes(const std::filesystem::path& project_folder, std::string name,
                                                    std::string_view extension, std::string_view bytes,
                                                    const std::string& parent_id, std::string id = {});
// Writes an HTML page as "research/pages/{id}.html", whole or not at all; `id` as above.
Result<PreparedResearchFile> prepare_webpage(const std::filesystem::path& project_folder, std::string name,
                                             std::string_view html, std::optional<std::string> source_url,
                                             const std::string& parent_id, std::string id = {});
// Inserts the prepared document as the last child of its parent; when counting or inserting
// fails, the file is removed again and the database's message answered.
Result<binder::Document> insert_research_file(project::Database& db, PreparedResearchFile prepared);

// Refuses a folder chosen for a research file or a web page that no longer exists (deleted in
// another window while a dialog was open) or that does not lie in Research, where the binder would
// never show what is filed there; each with a sentence.
Status check_research_parent(project::Database& db, const std::string& parent_id);

// Copies `source` into "research/{images|files}" of `project_folder` under the new document's id
// (with the stored extension) and appends an "imported" document for it as the last child of
// `parent_id`, named after the source's file name. The caller holds the database lock. A failed
// copy answers the system's error text and inserts nothing; a failed insert answers SQLite's
// message and removes the copy again.
Result<binder::Document> import_file_as_document(project::Database& db,
                                                 const std::filesystem::path& project_folder,
                                                 const std::filesystem::path& source,
                                                 const std::string& parent_id);

// The same for bytes in memory (files other importers find beside their text): the document is
// named `name` unchanged; `extension` (without its dot, any case) counts only when it is ASCII
// letters and digits, at most 16, else the file is stored without one as kind "other". The
// bytes are written whole or not at all.
Result<binder::Document> import_bytes_as_document(project::Database& db,
                                                  const std::filesystem::path& project_folder, std::string name,
                                                  std::string_view extension, std::string_view bytes,
                                                  const std::string& parent_id);

// Stores an HTML page as "research/pages/{id}.html" (UTF-8) and appends its "webpage" document,
// named `name`, with `source_url`, as the last child of `parent_id`. A failed insert removes the
// page again.
Result<binder::Document> create_webpage_document(project::Database& db,
                                                 const std::filesystem::path& project_folder, std::string name,
                                                 std::string_view html, std::optional<std::string> source_url,
                                                 const std::string& parent_id);

}  // namespace tavlen::import
