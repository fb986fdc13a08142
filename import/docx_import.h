// Importing a Word manuscript: the package read into a plain record, its body cut into chapters,
// parts and front and back matter with typed blocks, lists, pictures, notes and comments, and
// the whole planned as a new folder of the Draft.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"
#include "import/import_plan.h"

namespace tavlen::import {

// A line that opens a chapter in a document without heading styles is at most this long.
inline constexpr std::size_t kMaxChapterLineChars = 80;
// A run carries at most this many comment marks; comments opened beyond them are filed for the
// whole document, so that a hostile file cannot multiply marks by runs.
inline constexpr std::size_t kMaxOpenCommentMarks = 64;

// Plans the DOCX bytes as a new folder "Imported {UTC %Y-%m-%d %H:%M}" appended to `parent_id`,
// and answers the folder's id; bytes that are no readable package answer "docx parse error: " and
// a reason. Without `options.pictures` pictures are left out.
Result<std::string> plan_docx(std::string bytes, const std::string& parent_id, const ReadOptions& options,
                              ImportPlan& plan);

}  // namespace tavlen::import
