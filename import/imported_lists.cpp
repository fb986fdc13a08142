// Imported lists: flushing the accumulator, nesting Word list entries, and number formats.
#include "import/imported_lists.h"

#include <algorithm>
#include <array>

#include "common/text.h"
#include "import/import_patterns.h"

namespace tavlen::import {

namespace {

// Recognises typed list markers, turns gathered list paragraphs into list nodes and writes
// automatic numbers as text. `flush_list_acc` empties the accumulator: plain items become one flat
// list, while numbering entries go through `word_lists::one`, which recurses into deeper levels
// and hands back the index where the next list starts. Levels are clamped before they are
// compared, and each recursion goes strictly deeper, so at most nine calls nest.
// `format_list_number` works apart from the lists and keeps no state.
std::uint64_t clamped(std::uint64_t level) { return std::min(level, kMaxListLevel); }

}  // namespace

std::optional<TypedListItem> typed_list_item(std::vector<TiptapNode>& inlines) {
  std::string text;
  for (const auto& node : inlines)
    if (node.type == document::NodeKind::Text && node.text) text += *node.text;
  const std::string_view trimmed = tavlen::trim_white_space(text);
  auto item = list_item(trimmed);
  // The cut is counted back from the end of the trimmed text, so the item's words must be its
  // tail. On this return `inlines` is untouched; on success it is left empty.
  if (!item || !trimmed.ends_with(item->content)) return std::nullopt;
  // The marker is what stands before the item's words, the white space before it included; it
  // may reach over several runs ("1", ".", " " in runs of their own).
  std::size_t cut = static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size() - item->content.size();
  TypedListItem out{item->bullet, {}};
  out.content.reserve(inlines.size());
  // Runs " 1", ". Mi" and "lk" join to " 1. Milk", so the cut is 1 + 7 - 4 = 4: the first run
  // loses 2 bytes and is dropped as empty, the second loses 2 and keeps "Mi", the third stays
  // whole. Nodes other than text pass through even when they stand inside the marker.
  for (auto& node : inlines) {
    if (cut > 0 && node.type == document::NodeKind::Text && node.text) {
      std::size_t here = std::min(cut, node.text->size());
      node.text->erase(0, here);
      cut -= here;
      if (node.text->empty()) continue;
    }
    out.content.push_back(std::move(node));
  }
  inlines.clear();
  return out;
}

namespace word_lists {

std::pair<TiptapNode, std::size_t> one(const std::vector<WordListEntry>& entries, std::size_t start,
                                       std::uint64_t level) {
  level = clamped(level);
  bool ordered = start < entries.size() && entries[start].ordered;
  std::vector<TiptapNode> items;
  std::size_t i = start;
  while (i < entries.size()) {
    const WordListEntry& e = entries[i];
    std::uint64_t at = clamped(e.level);
    if (at < level) break;
    if (at == level) {
      // A change between numbered and bulleted at the same level ends this list without taking the
      // entry, so the caller can start a new list from it.
      if (e.ordered != ordered) break;
      items.push_back(TiptapNode::list_item(e.content));
      ++i;
      continue;
    }
    // Levels 0, 2, 1 give one item holding two nested lists: the call at level 2 stops at the
    // entry of level 1, which then opens a list of its own under the same item. The nested call
    // starts at its first entry's own level and kind, so it takes at least that entry and `i`
    // moves on.
    auto [nested, next] = one(entries, i, at);
    // A nested list must hang on an item, so a list whose first entry is deeper than `level` gets
    // an empty one to carry it.
    if (items.empty()) items.push_back(TiptapNode::list_item({}));
    items.back().content.push_back(std::move(nested));
    i = next;
  }
  TiptapNode list = ordered ? TiptapNode::ordered_list(std::move(items)) : TiptapNode::bullet_list(std::move(items));
  return {std::move(list), i};
}

}  // namespace word_lists

void flush_list_acc(ListAcc& acc, std::vector<TiptapNode>& out) {
  ListAcc taken = std::move(acc);
  // A moved-from variant still holds its old alternative, so the empty state has to be set
  // explicitly.
  acc = std::monostate{};
  if (auto* bullets = std::get_if<BulletItems>(&taken)) {
    if (!bullets->items.empty()) out.push_back(TiptapNode::bullet_list(TiptapNode::list_items(std::move(bullets->items))));
  } else if (auto* numbered = std::get_if<OrderedItems>(&taken)) {
    if (!numbered->items.empty())
      out.push_back(TiptapNode::ordered_list(TiptapNode::list_items(std::move(numbered->items))));
  } else if (auto* word = std::get_if<WordEntries>(&taken)) {
    std::size_t i = 0;
    while (i < word->entries.size()) {
      auto [list, next] = word_lists::one(word->entries, i, word->entries[i].level);
      out.push_back(std::move(list));
      i = next;
    }
  }
}

namespace format_list_number_parts {

std::string roman(std::uint64_t n) {
  if (n > kMaxRomanNumber) return std::to_string(n);
  static constexpr std::array<std::pair<std::uint64_t, std::string_view>, 13> kSteps{{
      {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
      {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}}};
  std::string out;
  // The steps run from large to small with the subtractive pairs among them, so taking the largest
  // that fits is enough: 2049 gives "MM", then 49 gives "XL" and 9 gives "IX". Zero fits no step
  // and leaves the text empty.
  for (const auto& [value, letters] : kSteps) {
    while (n >= value) {
      out += letters;
      n -= value;
    }
  }
  return out;
}

std::string words(std::uint64_t n) {
  static constexpr std::array<std::string_view, 20> kOnes{
      "Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten",
      "Eleven", "Twelve", "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
  static constexpr std::array<std::string_view, 10> kTens{
      "", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
  if (n < 20) return std::string(kOnes[n]);
  if (n < 100) {
    std::string out(kTens[n / 10]);
    if (n % 10 != 0) out += "-" + std::string(kOnes[n % 10]);
    return out;
  }
  if (n < 1000) {
    std::string out = std::string(kOnes[n / 100]) + " Hundred";
    // The remainder is below 100, so this recurses only once: 615 gives "Six Hundred", then
    // `words(15)` adds "Fifteen".
    if (n % 100 != 0) out += " " + words(n % 100);
    return out;
  }
  return std::to_string(n);
}

}  // namespace format_list_number_parts

std::string format_list_number(std::uint64_t n, std::string_view format) {
  // (n - 1) mod 26 with 0 counting as 1, so that no subtraction wraps around.
  auto letter = [n](char first) { return std::string(1, static_cast<char>(first + (n == 0 ? 0 : (n - 1) % 26))); };
  if (format == "upperLetter") return letter('A');
  if (format == "lowerLetter") return letter('a');
  if (format == "upperRoman") return format_list_number_parts::roman(n);
  if (format == "lowerRoman") {
    std::string text = format_list_number_parts::roman(n);
    // Only capitals change, so the digits that `roman` returns above its limit come through as
    // they are.
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
  }
  if (format == "cardinalText") return format_list_number_parts::words(n);
  return std::to_string(n);
}

}  // namespace tavlen::import
