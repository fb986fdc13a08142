// The binder file of a Scrivener project (".scrivx"): its tree of items with their titles, texts,
// labels, statuses and word targets, and the project's labels and statuses, read without
// recursion and within fixed bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tavlen::import {

// Real binders nest a few levels (Draft, parts, chapters, scenes); deeper nesting is refused
// before anything is written, and it keeps the item walk's recursion shallow.
inline constexpr std::size_t kMaxScrivDepth = 256;
// No real project comes near this many items; more are refused before anything is written.
inline constexpr std::size_t kMaxScrivItems = 100'000;

// One binder item.
struct ScrivItem {
  std::optional<std::int64_t> target_words;  // the word target, when one above 0 is set in words
  std::string uuid;                          // the key of the item's files in the archive
  std::string item_type;                     // "Text", "Folder", "DraftFolder", "ResearchFolder", ... as written
  std::string title;                         // empty when absent
  std::string synopsis;
  std::string notes;
  std::vector<ScrivItem> children;  // in file order
  std::optional<std::string> label_id;   // the Scrivener label's id
  std::optional<std::string> status_id;  // the Scrivener status's id
};

struct ScrivLabel {
  std::string id;
  std::string name;
  std::string color;  // "#" and six upper-case hexadecimal digits
};

struct ScrivStatus {
  std::string id;
  std::string name;
};

struct ScrivBinder {
  std::vector<ScrivItem> items;  // the top-level items, each with its subtree
  std::vector<ScrivLabel> labels;
  std::vector<ScrivStatus> statuses;
};

// Reads the binder text. Answers "XML parse error: {reason}" for a malformed file, and refuses a
// binder nested deeper than kMaxScrivDepth items or holding more than kMaxScrivItems. Elements
// without child nodes are ignored (an item or label written self-closing has no content to
// take); items that never close are dropped.
Result<ScrivBinder> parse_scrivx(std::string_view text);

// A Scrivener colour ("1 0.5 0": red, green and blue from 0 to 1) as "#FF8000"; components
// above 1 anywhere mean all three are in 0 to 255 units. "#888888" with fewer than three numbers.
std::string scriv_color_to_hex(std::string_view color);

}  // namespace tavlen::import
