// Imported lists: the accumulator that gathers list paragraphs as an importer meets them, its
// flushing into list nodes nested by level, and the text of an automatic number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "document/tiptap.h"

namespace tavlen::import {

using document::TiptapNode;

// Word numbers nine levels (0 to 8); deeper levels are clamped to the last, so that nested lists
// stay far inside the document reader's depth limit whatever a file claims.
inline constexpr std::uint64_t kMaxListLevel = 8;
// Roman numerals grow by one "M" per thousand: above this a number is written in digits, so a
// hostile start value cannot build gigabytes of text.
inline constexpr std::uint64_t kMaxRomanNumber = 9'999;

// One paragraph of a Word numbering.
struct WordListEntry {
  std::uint64_t level = 0;           // 0 for the outermost
  bool ordered = false;              // numbered, else bulleted
  std::vector<TiptapNode> content;  // the paragraph's inline nodes
};

// The pending list: nothing, bullet items, numbered items (each the inline nodes of one item),
// or Word list entries.
struct BulletItems {
  std::vector<std::vector<TiptapNode>> items;
};
struct OrderedItems {
  std::vector<std::vector<TiptapNode>> items;
};
struct WordEntries {
  std::vector<WordListEntry> entries;
};
using ListAcc = std::variant<std::monostate, BulletItems, OrderedItems, WordEntries>;

// Turns the pending list into its node or nodes appended to `out`, and leaves it empty.
void flush_list_acc(ListAcc& acc, std::vector<TiptapNode>& out);

// Adds one item (its inline nodes) to the pending list of its kind; a pending list of another
// kind is flushed first through `flush`.
template <class Flush>
void add_list_item(ListAcc& acc, bool bullet, std::vector<TiptapNode> line, Flush&& flush) {
  auto add = [&]<class Items>(Items) {
    if (!std::holds_alternative<Items>(acc)) {
      flush();
      acc = Items{};
    }
    std::get<Items>(acc).items.push_back(std::move(line));
  };
  if (bullet) add(BulletItems{});
  else add(OrderedItems{});
}

// Adds one entry of a numbering to the pending list; a pending list of plain items is flushed
// first through `flush`.
template <class Flush>
void add_word_entry(ListAcc& acc, WordListEntry entry, Flush&& flush) {
  if (!std::holds_alternative<WordEntries>(acc)) {
    flush();
    acc = WordEntries{};
  }
  std::get<WordEntries>(acc).entries.push_back(std::move(entry));
}

// A paragraph typed as a list item ("- ", "1. ", "a) " ...): whether its marker is a bullet, and
// its inline nodes with the marker and the white space after it cut from the start of its text,
// everything else (marks, notes, comment marks, links, breaks) as it was.
struct TypedListItem {
  bool bullet = false;
  std::vector<TiptapNode> content;
};
// The paragraph's text is the text of its text nodes joined, trimmed; none when that text is not
// typed as a list item (`list_item`).
std::optional<TypedListItem> typed_list_item(std::vector<TiptapNode>& inlines);

// A chapter being built, as far as the flushing needs it.
template <class Chapter>
concept HasContent = requires(Chapter c) { c.content.push_back(TiptapNode{}); };

// Flushes into the content of the last chapter, or into `before_first` when there is none.
template <HasContent Chapter>
void flush_list_acc_to_chapters(ListAcc& acc, std::vector<Chapter>& chapters,
                                std::vector<TiptapNode>& before_first) {
  std::vector<TiptapNode> nodes;
  flush_list_acc(acc, nodes);
  auto& target = chapters.empty() ? before_first : chapters.back().content;
  for (auto& node : nodes) target.push_back(std::move(node));
}

namespace word_lists {
// One list built from `entries[start]` at `level`, nesting deeper entries; answers the list and
// the index of the first entry it did not take.
std::pair<TiptapNode, std::size_t> one(const std::vector<WordListEntry>& entries, std::size_t start,
                                       std::uint64_t level);
}  // namespace word_lists

// The text of number `n` in a Word numbering format ("upperLetter", "lowerRoman", "cardinalText",
// ...; the name compared exactly), decimal digits for any other name.
std::string format_list_number(std::uint64_t n, std::string_view format);

namespace format_list_number_parts {
// "MCMXCIV"; "" for 0; digits above kMaxRomanNumber.
std::string roman(std::uint64_t n);
// "Three Hundred Forty-Two"; digits from 1000.
std::string words(std::uint64_t n);
}  // namespace format_list_number_parts

}  // namespace tavlen::import
