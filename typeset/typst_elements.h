// The Typst functions of the advanced elements, baked from their block styles: verse-block,
// attribution-block, inset-block, written-note, conv-block with conv-received and conv-sent, and
// blockquote-block. The Typst writer wraps each such block of a section in its function, so each
// element's look is settled once, at the end of the preamble.
#pragma once

#include <string>

#include "style/project_style.h"
#include "typeset/typst_text.h"

namespace tavlen::typeset {

// The six element sections in the order verse, attribution, inset, written note, conversation,
// blockquote; each ends with a line feed and an empty line stands between two. Only reads the
// style. Colours that cannot be read take the palette's accent; family names are escaped.
std::string bake_element_typst(const style::ProjectStyleConfig& style, const TypstDirection& direction);

}  // namespace tavlen::typeset
