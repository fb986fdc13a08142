// The import plan: everything one import will add to a book, read from a file or a folder before
// anything is written. Readers fill it without touching the book; `commit_import` stores it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "binder/document_record.h"
#include "common/result.h"
#include "import/imported_pictures.h"
#include "import/internal/text_budget.h"

namespace tavlen::import {

// A remark on a planned document: on a marked stretch of its text, or "global".
struct PlannedComment {
  std::string anchor;      // the comment mark's commentId, or "global"
  std::string content;
  std::string author;      // empty: none
  std::string created_at;  // UTC, RFC 3339
};

// A label or status as the imported file names it: merged into the book's list by name, so the
// id is the plan's own, used only by the planned documents.
struct PlannedLabel {
  std::string id;
  std::string name;
  std::string color;  // CSS colour text
};

// Bytes read only when the plan is stored, so that large files are held one at a time (a
// package member); the error is the reader's sentence.
using DeferredBytes = std::function<Result<std::string>()>;

// A file stored beside the book under "research", for a planned research document.
struct PlannedFile {
  std::string path;  // from the project folder: "research/files/{id}.pdf"
  std::variant<std::filesystem::path, std::string, DeferredBytes> content;  // a file to copy, or the bytes
};

// One document as it will be stored, with what is stored beside it.
struct PlannedDoc {
  binder::Document doc;                     // position: among its planned siblings
  bool append = false;                      // placed after its parent's last child instead
  std::optional<std::string> label_id;      // a planned label's id
  std::optional<std::string> status_id;     // a planned status's id
  std::optional<std::int64_t> target_words; // the document's word target
  std::vector<PlannedComment> comments;
  std::optional<PlannedFile> file;          // a research document's file
};

// A planned document with nothing stored beside it.
inline PlannedDoc planned(binder::Document doc) {
  PlannedDoc made;
  made.doc = std::move(doc);
  return made;
}

// What the book can keep; a reader leaves out what it cannot.
struct ReadOptions {
  bool pictures = true;  // the book has a picture folder
  bool files = true;     // the book has a folder for research files
};

// A research document whose file is copied from `source` when the plan is stored: kept as
// "research/{images|files}/{id}.{ext}" with the source's stored extension, named `name`.
PlannedDoc plan_research_copy(std::string name, const std::filesystem::path& source, const std::string& parent_id);
// The same for bytes in memory; `extension` counts as in `plan_research_copy`, `id` is the new
// document's (a new one when empty).
PlannedDoc plan_research_bytes(std::string name, std::string_view extension, std::string bytes,
                               const std::string& parent_id, std::string id = {});
// An HTML page kept as "research/pages/{id}.html", a "webpage" document with `source_url`.
PlannedDoc plan_webpage(std::string name, std::string html, std::optional<std::string> source_url,
                        const std::string& parent_id, std::string id = {});

// The book's details an imported file names (a title block, say): each fills the book's own
// where that is empty; an empty one fills nothing.
struct PlannedBookDetails {
  std::string title;
  std::string subtitle;
  std::string author;
  std::string year;  // free text, as the book's year is
};

// What one import adds, in the order it is stored: parents before their children.
struct ImportPlan {
  std::optional<PlannedBookDetails> book;
  std::vector<PlannedDoc> documents;
  std::vector<PlannedLabel> labels;
  std::vector<PlannedLabel> statuses;
  PictureBag pictures;  // the pictures the documents show
  TextBudget text;      // the text the readers make, counted as they make it
  std::string answer;   // the id the import answers: its top folder
};

// Counts the text a planned document holds (name, content, synopsis, notes, comments, a saved
// page's bytes) against an import's budget; false once the import passes it.
inline bool count_text(TextBudget& text, const PlannedDoc& doc) {
  std::uint64_t bytes = doc.doc.name.size() + doc.doc.content.size() + doc.doc.synopsis.size() + doc.doc.notes.size();
  for (const auto& comment : doc.comments) bytes += comment.content.size();
  if (doc.file)
    if (const auto* held = std::get_if<std::string>(&doc.file->content)) bytes += held->size();
  return text.take(bytes);
}

}  // namespace tavlen::import
