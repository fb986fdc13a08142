// The printed index. Its entries carry the keys of the marks that cite them, and the page asks
// the engine at layout time where each mark (and the end of a ranged mark) landed, so the page
// numbers are the laid-out ones.
#pragma once

#include <string>

#include "bookparts/book_index.h"
#include "style/project_style.h"
#include "typeset/section_markup.h"
#include "typeset/build_state.h"

namespace tavlen::typeset {

// The two-column body of the index page: a bold letter per group, each entry and sub-entry with
// its pages and its cross references. With `elsewhere` (a book typeset in parts), a mark the
// page's own typesetting does not hold is read from `_ix-ext`, which the part's source defines
// from the other parts' reports, and a page of its own is counted on by `_ix-offset`.
std::string build_index_body_typst(const bookparts::book_index::IndexPlan& plan, const style::ProjectStyleConfig& style,
                                   bool elsewhere = false);

// The folio of the page at `loc`, as the index page shows it.
std::string index_folio_typst(const style::ProjectStyleConfig& style);

// A section of kind "index": a page of its own with a centred title and the body of the index
// plan installed in the run (no entries without one).
std::string index_section_typst(TypstRun& run, const SectionMarkupInput& input);

}  // namespace tavlen::typeset
