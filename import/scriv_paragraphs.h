// Scrivener paragraphs to document blocks: the RTF reader's paragraphs with Scrivener's style and
// placeholder tokens taken out, each mapped to a heading, a typed block, a list item, a scene
// break, a linked picture or a plain paragraph.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/tiptap.h"
#include "import/rtf_reader.h"

namespace tavlen::import {

using document::TiptapDoc;

// The pictures of a Scrivener project by their binder item's uuid.
using ScrivPictures = std::unordered_map<std::string, std::string>;

// One text item's "content.rtf" as a document. Entry N of `paragraph_types` is the node type of
// Scrivener paragraph style N ("h1", "h2", "paragraph", "blockquote", ...). Never fails. The
// comments the reader closed are appended to `comments->anchored`.
TiptapDoc scriv_rtf_to_doc(std::string_view rtf, const std::vector<std::string>& paragraph_types,
                           const ScrivPictures& item_pictures, PictureBag* pictures, RtfCommentContext* comments);

// The text without Scrivener's tokens ("<$Scr_Cs::1>", "</$Scr_Cs>", "<!$Scr...>") and compile
// placeholders ("<$wc>", "<$n:chapter>").
std::string strip_scriv_tokens_from_text(std::string_view text);

// The runs with their tokens taken out; runs left empty are dropped, other nodes stay.
std::vector<TiptapNode> clean_inline_nodes(std::vector<TiptapNode> nodes);

// The picture a "{$SCRImageLink:uuid:w:h}" placeholder names, joined to the import's pictures;
// none when the item pictures do not hold it, pictures are left out (`pictures` none), or it is
// no picture.
std::optional<TiptapNode> resolve_image_node(std::string_view uuid, const ScrivPictures& item_pictures,
                                             PictureBag* pictures);

}  // namespace tavlen::import
