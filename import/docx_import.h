// Importing a Word manuscript: the package read into a plain record, its body cut into chapters,
// parts and front and back matter with typed blocks, lists, pictures, notes and comments, and
// the whole written into a new folder of the Draft in one transaction.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"
#include "project/database.h"
#include "project/services.h"

namespace tavlen::import {

// A line that opens a chapter in a document without heading styles is at most this long.
inline constexpr std::size_t kMaxChapterLineChars = 80;
// A run carries at most this many comment marks; comments opened beyond them are filed for the
// whole document, so that a hostile file cannot multiply marks by runs.
inline constexpr std::size_t kMaxOpenCommentMarks = 64;

// Imports the DOCX file at `path` into a new folder "Imported {UTC %Y-%m-%d %H:%M}" appended to
// `parent_id`, and answers the folder's id. The file that cannot be read answers the system's
// sentence; one that is no readable package "docx parse error: " and a reason. Everything is
// written in one transaction: on failure nothing of the import stays, pictures included (those
// that other documents show are kept), and the database's message is answered. Without
// `images_dir` pictures are left out.
Result<std::string> ingest_docx(const std::filesystem::path& path, project::Database& db,
                                const project::Services& services, const std::string& parent_id,
                                const std::optional<std::filesystem::path>& images_dir);

}  // namespace tavlen::import
