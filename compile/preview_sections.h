// Which sections a section preview shows: the document's own stand-alone section (its role,
// chapter opening, chapter kind and the chapter number it has in the book), the walked Draft when
// the preview needs the whole book, and the document with everything below it in nested mode.
// The print and the e-book previews choose alike.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "citations/citation_source.h"
#include "common/result.h"
#include "compile/section.h"
#include "project/database.h"

namespace tavlen::compile {

struct PreviewChoice {
  compile::Section section;                                 // the document alone
  // The whole Draft, when walked; shared with the previews after it while the book is unchanged.
  std::shared_ptr<const std::vector<compile::Section>> walked;
  std::optional<std::vector<compile::Section>> nested;      // nested mode: the sections shown
  std::vector<citations::CitationSource> citation_sources;  // none when they cannot be read
};

// Reads what a preview of `doc_id` needs, under the caller's database lock. Fails with the
// database's message, "Document {id} not found", or the error of the Draft walk or of the
// nested section list. The styler's previews come one after another on an unchanged book, so the
// Draft walked last is kept, with the book's change mark, and handed to the next preview of the
// same connection that finds the mark unchanged.
Result<PreviewChoice> choose_preview_sections(project::Database& db, const std::string& doc_id, bool nested);

}  // namespace tavlen::compile
