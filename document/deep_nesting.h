// Rich texts nested deeper than the readers and writers take (a quotation inside a quotation a
// hundred times over): a quick check, and the flattening that keeps every word.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavlen::document {

// How many nodes may stand inside one another before the deeper ones are flattened. Beyond what
// an author nests on purpose, and shallow enough for every writer: the typesetter stops at 64
// nested show rules, which about sixteen quotations inside one another reach.
inline constexpr std::size_t kMaxNodeNesting = 12;

// How deep a node's other values (attributes, marks, unknown keys) may nest; a deeper value
// carries no text the writers show and is dropped.
inline constexpr std::size_t kMaxValueNesting = 12;

// The depth of arrays and objects from which a text may hold nodes nested past kMaxNodeNesting
// (a node of level n is the object at depth 2n + 1; flattening first changes a node of level
// kMaxNodeNesting + 3).
inline constexpr std::size_t kDeepJsonLevels = 2 * kMaxNodeNesting + 7;

// Whether the text may hold nodes nested past kMaxNodeNesting: its arrays and objects nest deep
// enough for that. A scan of the bytes, quick enough to run on every section of an export.
bool nests_too_deep(std::string_view text);

// The same document with the nesting past kMaxNodeNesting flattened: below that level, a node
// that holds nodes which hold nodes gives way to its own content, repeatedly, so the deepest
// containers hold the paragraphs (and their words) of every level under them, in order; values
// nested past kMaxValueNesting are dropped. None when nothing had to change or the text is not
// JSON. Neither the depth nor the length of the text is limited; nothing recurses past
// kMaxNodeNesting.
std::optional<std::string> flatten_deep_nesting(std::string_view text);

}  // namespace tavlen::document
