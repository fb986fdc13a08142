// The longest paragraph and the longest word the print writer hands the engine. The engine's line
// breaking grows much faster than the text (a paragraph of 100,000 words takes it twenty seconds,
// one of a million words more than five minutes), and a word of megabytes runs off its page as
// one line whose picture outgrows what the engine can answer. A section past either limit is
// refused at once, naming it, before the engine is asked.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "document/tiptap.h"

namespace tavlen::typeset {

// Words in one paragraph (or heading, list item's paragraph, footnote's paragraph): a hundred
// pages of one paragraph. Characters of scripts written without spaces (Chinese, Japanese, Thai
// ...) count a word each.
inline constexpr std::size_t kMaxParagraphWords = 50'000;
// Characters in one word, a run without white space.
inline constexpr std::size_t kMaxWordCharacters = 10'000;

// The refusal naming the section titled `title` when its body holds a paragraph or a word past
// the limits; none when everything fits.
std::optional<std::string> oversized_text(std::string_view title, const document::TiptapDoc& body);

}  // namespace tavlen::typeset
