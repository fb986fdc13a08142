// The one word and character counter of the program: every count that is shown, stored or
// compared (editor statistics, stored document counts, daily activity, goals, compile, exports)
// comes from these two functions, so the figures agree everywhere.
//
// A word is a piece of text between U+0020 spaces that is not empty once Unicode white space is
// trimmed from it. The plain form reads tab, CR and LF as spaces and counts every scalar value
// but CR and LF as a character. The document form walks TipTap JSON (stored or editor form): the
// text of text runs, a space where a block starts and at each leaf (hard break, picture, footnote
// reference...), index markers skipped, footnote bodies only when footnotes count; characters
// are the scalar values of the runs plus one per leaf.
//
// Commands (no lock for the counting itself):
//   "count_words" {text}          -> count_plain_text, as {"words", "chars"}
//   "count_documents" {contents}  -> the words of count_tiptap_stats_and_pasted for each text,
//                                    footnotes counted as the open project says
#pragma once

#include <cstdint>
#include <string_view>

#include "common/json.h"

namespace tavlen::stats {

struct TextCount {
  std::int64_t words = 0;
  std::int64_t chars = 0;
};
void to_json(tavlen::Json& json, const TextCount& count);

struct DocumentCount {
  std::int64_t words = 0;
  std::int64_t chars = 0;
  // Words made only of pasted text: the words less those of the text with every pasted run
  // replaced by a space (never below 0).
  std::int64_t pasted_words = 0;
};

// Counts a plain text (a selection, a pasted fragment). Never fails.
TextCount count_plain_text(std::string_view text);

// Counts a document body given as TipTap JSON text, in stored or editor form. Text that is not
// JSON (empty, HTML of an older project, truncated) counts as nothing. `count_footnotes` is the
// project's "count_footnotes" choice (see counting_switches.h). Never fails.
DocumentCount count_tiptap_stats_and_pasted(std::string_view json_text, bool count_footnotes);

}  // namespace tavlen::stats
