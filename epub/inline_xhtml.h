// Inline XHTML of the e-book text: a text run wrapped in its marks, and a formatted citation run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "citations/citation_plan.h"
#include "document/tiptap.h"
#include "epub/build_state.h"

namespace tavlen::epub {

// The already escaped text wrapped in its marks, the first mark innermost. Links become anchors
// only for sections in the run's link map and for http, https and mailto addresses; unknown
// marks wrap nothing.
std::string apply_marks_xhtml(const EpubRun& run, std::string escaped_text, const std::vector<document::TiptapMark>& marks);

// One run of a formatted citation: the escaped text in its styles, a followable link around it.
std::string citation_span_to_xhtml(const citations::RichSpan& span);

}  // namespace tavlen::epub
