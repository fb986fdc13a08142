// The longest paragraph and the longest word the print writer hands the engine. The engine's line
// breaking grows much faster than the text (a paragraph of 100,000 words takes it twenty seconds,
// one of a million words more than five minutes), and a word of megabytes runs off its page as
// one line whose picture outgrows what the engine can answer. A section past either limit is
// refused at once, naming it, before the engine is asked; the check before an export lists it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compile/compile_records.h"
#include "compile/section.h"
#include "document/tiptap.h"

namespace tavlen::compile {

// Words in one paragraph (or heading, list item's paragraph, footnote's paragraph): a hundred
// pages of one paragraph. Characters of scripts written without spaces (Chinese, Japanese, Thai
// ...) count a word each.
inline constexpr std::size_t kMaxParagraphWords = 50'000;
// Characters in one word, a run without white space.
inline constexpr std::size_t kMaxWordCharacters = 10'000;

// The larger of a body's excesses: a paragraph of more words than kMaxParagraphWords
// ("long_paragraph"), or else a word of more characters than kMaxWordCharacters ("long_word"), with
// its size and the limit it passes.
struct TextOverLimit {
  std::string kind;
  std::size_t size = 0;
  std::size_t limit = 0;
};
std::optional<TextOverLimit> text_over_limit(const document::TiptapDoc& body);

// The refusal naming the section titled `title` when its body holds a paragraph or a word past
// the limits; none when everything fits.
std::optional<std::string> oversized_text(std::string_view title, const document::TiptapDoc& body);

// The check before an export: one issue for each section that the print writer would refuse, with
// the section's title as its document and the size against the limit as its "src" ("60000 words,
// at most 50000", "12000 characters, at most 10000").
std::vector<PreflightIssue> text_issues(const std::vector<Section>& sections);

}  // namespace tavlen::compile
