// Text runs as Typst markup: a run's marks wrapped around it (bold, italic, links, language ...),
// the label sanitiser, and which link targets the book may follow. Author text only ever enters
// the markup inside string literals, so no character of it can be read as markup.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "compile/picture_checks.h"
#include "document/tiptap.h"
#include "typeset/build_state.h"

namespace tavlen::typeset {

// Wraps one run's markup in its marks, the first mark innermost. A "code" mark gives "#raw(…)"
// only where the caller passes one; text runs are written by `text_run_typst`.
std::string apply_marks(TypstRun& run, std::string markup, const std::vector<document::TiptapMark>& marks);

// A text run: "#text(\"…\")", or "#raw(\"…\")" when it carries a "code" mark, wrapped in its
// other marks.
std::string text_run_typst(TypstRun& run, const document::TiptapNode& node);

// A text usable as a Typst label name: Unicode letters and numbers and "_" kept, every other
// character "-"; the length in characters is unchanged.
std::string sanitize_typst_label(std::string_view text);

// The address a link is written with, none when its target is not one the book may follow.
using compile::href_for_output;

}  // namespace tavlen::typeset
