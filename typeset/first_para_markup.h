// The first paragraph of a chapter: set flush, or opened by a drop capital or a raised capital, or
// with its first words in small capitals, as the style asks. A drop or raised capital becomes one
// call of the `drop-cap` or `raise-cap` function, whose definitions (also written here) measure
// the letter and find the words that stand beside it inside the typesetting engine. A short
// paragraph under a drop capital may take up to four following paragraphs beside the letter.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/tiptap.h"
#include "style/project_style.h"
#include "typeset/build_state.h"

namespace tavlen::typeset {

// One word of a paragraph with its trailing space, or one inline element, as markup.
using WordTokens = std::vector<std::string>;

// The markup of a section's first paragraph, and how many of the paragraphs offered to stand
// beside a drop capital it took (all or none; the caller writes the rest as usual).
struct FirstPara {
  std::string markup;
  std::size_t beside = 0;
};

// The section's first paragraph. `beside`: the paragraphs chosen to stand beside a drop capital
// (see `lead_in_count`); they are walked only when the drop-capital call is written, after the
// first paragraph, so their notes and citations are counted once and in order.
FirstPara render_first_para_node(TypstRun& run, const document::TiptapNode& paragraph, std::span<const document::TiptapNode> beside,
                                 const style::ProjectStyleConfig& style, bool nested,
                                 const std::optional<std::string>& pictures_folder);

// The `drop-cap` call, or the flush form when the paragraph cannot take a capital (its first child
// is not a plain text run, or it does not start with a letter or number after opening quotes and
// dashes, or it holds nothing after the letter).
FirstPara render_drop_cap_para(TypstRun& run, const document::TiptapNode& paragraph, std::span<const document::TiptapNode> beside,
                               const style::ProjectStyleConfig& style,
                               const std::optional<std::string>& pictures_folder);

// A paragraph with something other than hard breaks in it, not centred or right-aligned.
bool is_plain_body_para(const document::TiptapNode& node);

// A run's text cut after every space, each piece as "#text(\"…\")" in the run's marks.
WordTokens text_to_word_tokens(TypstRun& run, std::string_view text, const std::vector<document::TiptapMark>& marks);

// The leading tokens wrapped in `#lead-smallcaps[…]` until `word_count` words (0 counts as 1) are.
WordTokens wrap_lead_in(WordTokens tokens, unsigned word_count);

// How many paragraphs after `first` (an index into `nodes`) stand beside its drop capital: only
// with a drop capital, outside nested sections, while fewer than four are taken and the words so
// far stay under thirty per line of the capital. Nothing is walked here.
std::size_t lead_in_count(TypstRun& run, const std::vector<document::TiptapNode>& nodes, std::size_t first,
                          const style::ProjectStyleConfig& style, bool nested);

// The definitions of the `drop-cap` and `raise-cap` functions for a style.
std::string build_drop_cap_function(const style::ProjectStyleConfig& style);
std::string build_raise_cap_function(const style::ProjectStyleConfig& style);

}  // namespace tavlen::typeset
