// The first paragraph of a chapter in the e-book: its class, a drop cap or raised cap made of its
// first letter, a small-capital lead-in over its first words, and the line breaks that keep the
// next block clear of a tall drop cap.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/tiptap.h"
#include "style/project_style.h"

namespace tavlen::epub {

// The style of the quotation marks or dash that stand before a capital in a span of their own:
// the text's size, hanging at the capital's top-left. Every sheet that sets capitals carries it.
inline constexpr std::string_view kDropCapLeadCss =
    "\n/* quotation marks before a capital keep the text's size and hang at its top-left */\n"
    "p.se-first-paragraph.se-drop-cap span.se-dc-lead,\n"
    "p.se-first-paragraph.se-raised-cap span.se-dc-lead { float: left; line-height: 1; }\n";

// The paragraph element of a first paragraph whose inline XHTML is `inline_xhtml`; with
// `leave_out_cap` the plain first-paragraph form, without cap or lead-in.
std::string render_first_para_xhtml(std::string_view inline_xhtml, const style::ProjectStyleConfig& style,
                                    bool leave_out_cap);

// A paragraph's inline XHTML cut for a cap: opening tags before the first text, quotation marks
// and dashes before the letter, the letter (decoded when written as an entity), and the rest.
struct DropCapParts {
  std::string prefix;
  std::string lead;
  std::string letter;
  std::string rest;
};
DropCapParts split_drop_cap_parts(std::string_view inline_xhtml);

// The closing tags of the prefix in reverse order; none when a tag of it cannot be closed and
// opened again.
std::optional<std::string> reopenable_prefix_tags(std::string_view prefix);

// The length of the character reference at the start of the text and the character it stands
// for when it is one of the five named ones; length 0 when the text does not begin with "&".
struct DecodedEntity {
  std::size_t length = 0;
  std::optional<char> character;
};
DecodedEntity decode_html_entity(std::string_view text);

// The small-capital lead-in span over the first `words` words; it never crosses a tag.
std::string small_caps_lead_in(std::string_view xhtml, std::size_t words);

// The estimated number of lines of a paragraph with these children (16 words a line, at least 1).
std::size_t drop_cap_padding(const std::vector<document::TiptapNode>& inlines);

// "<br/>&#160;" `lines` times before the last "</p>" of the text.
std::string pad_paragraph(std::string xhtml, std::size_t lines);

}  // namespace tavlen::epub
