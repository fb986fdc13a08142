// The style sheet cut to the font files a package carries: an @font-face rule that names none of
// them goes, and a rule with a fallback list keeps the sources it has. Plain text work on the
// rules the style baking writes; the CSS is not parsed.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace tavlen::epub {

// Every "url('../fonts/{name}')" inside an @font-face rule whose name is not in `embedded` is
// dropped with its line; a rule left without a source (or that never named a font file) is
// dropped whole, with the indentation before it. A source list whose last entries were dropped
// ends with ";" again. An unterminated rule and what follows it are copied unchanged.
std::string prune_unembedded_font_faces(std::string_view css, const std::set<std::string, std::less<>>& embedded);

// The "}" that closes the block opened at `open`, reading quoted strings (with their backslash
// escapes) as strings, so that a brace inside a font's quoted name does not end the rule; npos
// when the block never closes.
std::size_t css_block_end(std::string_view css, std::size_t open);

}  // namespace tavlen::epub
