// The chapter opener whose picture fills the top of the chapter's first page out to the paper's
// edges, with the chapter's label, number and title lettered over it; and the tint that lays the
// page colour over such a picture.
#pragma once

#include <cstdint>
#include <string>

#include "style/project_style.h"
#include "typeset/build_state.h"

namespace tavlen::typeset {

struct CoverOpenerInput {
  const std::string& title;         // the chapter's title, unescaped
  const std::string& number;        // the chapter number as printed ("" for none)
  std::string_view align;           // "left", "right" or "center"
  const std::string& picture;       // the resolved picture file
  bool restart_numbering = false;   // body page numbers start at this chapter
};

// The opener in place of the `chapter-header` call: a silent outline heading, the running title,
// the chapter-start mark, then the art placed out of the flow from the upper bleed edge with the
// text column's distance to the page edge, and the space it takes held in the flow.
std::string background_cover_opener(TypstRun& run, const CoverOpenerInput& input, const style::ProjectStyleConfig& style);

// The page colour `bg` (through hex_or_white) at (100 - opacity) percent alpha over a picture:
// `lead` then "#place(top + left, rect(… fill: rgb(\"#RRGGBBAA\")))"; empty at opacity 100 or
// above.
std::string picture_tint_typst(std::string_view bg, std::uint8_t opacity, std::string_view lead);

}  // namespace tavlen::typeset
