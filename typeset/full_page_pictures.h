// A full-page picture section: its picture alone on a page of its own, to the paper's edges when
// the print has bleed, or across the two facing pages of a spread.
#pragma once

#include <optional>
#include <string>

#include "compile/section.h"
#include "style/project_style.h"
#include "typeset/build_state.h"

namespace tavlen::typeset {

// The whole section's markup; empty when the section has no picture or it cannot be found (which
// is warned about). The settings come from the section's content (its "fullPageImage" member).
// A spread needs bleed in the print: without it, as with a single picture whose bleed is off, the
// picture is fitted whole inside the margins. The page break sends the picture to the page side it
// asks for, mirrored in a right-to-left book; a spread starts on the first page of an opening and,
// in a right-to-left book, shows the picture's right half there.
std::string full_page_picture(TypstRun& run, const compile::Section& section, const style::ProjectStyleConfig& style,
                              const std::optional<std::string>& pictures_folder);

}  // namespace tavlen::typeset
