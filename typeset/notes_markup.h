// Notes where the text refers to them (a footnote, or a linked endnote number whose text waits for
// the endnotes page), stored note bodies as inline markup, and an element style applied to a piece
// of markup.
#pragma once

#include <optional>
#include <string>

#include "style/element_styles.h"
#include "style/project_style.h"
#include "typeset/build_state.h"

namespace tavlen::typeset {

// "#footnote[…]"; with endnotes the next number, linked to its note when a whole book collects
// them, a plain superscript number otherwise (the note is then not kept).
std::string note_marker_typst(TypstRun& run, std::string note, style::NoteStyle note_style);

// A stored note or caption document as one run of inline markup: each top-level block's
// children, joined by single spaces. Empty or unreadable text gives the empty text.
std::string render_note_content_typst(TypstRun& run, const std::string& note_json, const style::ProjectStyleConfig& style,
                                      const std::optional<std::string>& pictures_folder);

// The content wrapped in the element's font, size, emphasis, spacing, justification, small
// capitals and alignment. `gap` asks for a fixed gap between the element's paragraphs.
std::string apply_element_style_gap(TypstRun& run, const style::ElementStyle& element, const style::ProjectStyleConfig& style,
                                    const std::string& content, bool gap);

}  // namespace tavlen::typeset
