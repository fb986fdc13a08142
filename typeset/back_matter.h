// The pages that close a book: about the author (with a photo beside, right of or above the text),
// also by (a ruled list of titles), the glossary (letter headings and term entries), the index,
// a teaser, book-club questions and acknowledgments. They share one frame: a page break, the
// title through `chapter-header`, the body without first-line indents and the end marker; where
// the style turns back-matter page numbers off and no chapter follows, the first and last page
// carry the folio-off marks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/tiptap.h"
#include "style/project_style.h"
#include "typeset/section_markup.h"
#include "typeset/build_state.h"

namespace tavlen::typeset {

// The frame around a back-matter section. `body` replaces the section's own content where the page
// is generated (the index entries); none renders the content by the section's kind.
std::string back_matter_page(TypstRun& run, const SectionMarkupInput& input, const std::optional<std::string>& body = std::nullopt);

// The glossary's entries: a paragraph that opens with bold text is a term and its definition,
// under letter headings when the style asks for them; other nodes are ordinary content.
std::string glossary_typst(TypstRun& run, const std::vector<document::TiptapNode>& nodes, const style::ProjectStyleConfig& style,
                           const std::optional<std::string>& pictures_folder);

// Also by as a list: each paragraph or bullet item a title on its own ruled line.
std::string also_by_list_typst(TypstRun& run, const std::vector<document::TiptapNode>& nodes, const style::ProjectStyleConfig& style,
                               const std::optional<std::string>& pictures_folder);

// The about-the-author body set with the photo (an escaped path) by the page's photo position.
std::string about_author_with_photo(const std::string& body, const std::string& photo,
                                    const style::ProjectStyleConfig& style);

}  // namespace tavlen::typeset
