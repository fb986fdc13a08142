// Passes over the sections' text: the title heading taken out of a body, the first block that
// holds something, word counts, struck text left out and one contents page's sections.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "compile/section.h"

namespace tavlen::compile {

// A body as a JSON value: null for "" and for text that is not JSON (depth-limited read).
Json parse_body(std::string_view content);
// The top-level blocks of a parsed body; nullptr when it is no TipTap document.
const Json* blocks_of(const Json& body);

// Whether a block is a paragraph with nothing in it but white space and hard breaks.
bool is_empty_paragraph(const Json& block);
// Whether any of the blocks is something other than an empty paragraph.
bool has_text_blocks(const Json& blocks);
// The first block of a body that is not an empty paragraph; none for a body without one or text
// that is not a TipTap document.
std::optional<Json> first_text_block(std::string_view content);

// The body without its first block when that block (empty paragraphs before it passed over) is a
// heading whose text is `title`: white space around either, ASCII case and curly quotes aside.
// None when nothing was taken out.
std::optional<std::string> strip_title_heading(std::string_view content, std::string_view title);

// The words of a body by the one counter, held to 32 bits.
std::uint32_t count_words(std::string_view content, bool count_footnotes);

// Takes struck-through text out of every section's content and recounts its words. Never fails;
// a body that is not JSON stays as it is.
void omit_struck_text(std::vector<Section>& sections, bool count_footnotes);

// What one contents page lists: copies of the sections whose book_scope is `scope`, in order,
// with their content emptied.
std::vector<Section> toc_scope(const std::vector<Section>& sections, std::string_view scope);

}  // namespace tavlen::compile
