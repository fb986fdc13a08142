// Imported lists: nesting Word list entries by level, the accumulator's flushes, and the number
// formats.
#include "import/imported_lists.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace tavlen::import;
using tavlen::document::NodeKind;
using tavlen::document::TiptapMark;

// A list tree in short: "b[a b[c]]" is a bullet list of items a and b, b holding a nested list.
std::string shape(const TiptapNode& node) {
  // A node that is no list gives an empty string. Items are parted by a space, but a nested list
  // follows its item's text directly, so "ab[b c]" is an item a that holds a list of b and c.
  std::string out;
  if (node.type == NodeKind::BulletList || node.type == NodeKind::OrderedList) {
    out += node.type == NodeKind::BulletList ? "b[" : "o[";
    for (size_t i = 0; i < node.content.size(); ++i) {
      if (i) out += ' ';
      const TiptapNode& item = node.content[i];
      for (const auto& child : item.content) {
        // Only the paragraph's first node is read and its text is dereferenced unchecked, so a
        // filled paragraph must begin with a text node; "_" stands for an empty one.
        if (child.type == NodeKind::Paragraph)
          out += child.content.empty() ? "_" : *child.content[0].text;
        else
          out += shape(child);
      }
    }
    out += ']';
  }
  return out;
}

// Shapes of the top-level nodes are joined with nothing between them, so "o[a]b[b]" means two
// lists side by side, not one inside the other.
std::string flushed(std::vector<std::tuple<uint64_t, bool, std::string>> entries) {
  WordEntries word;
  for (auto& [level, ordered, text] : entries)
    word.entries.push_back({level, ordered, {TiptapNode::text_node(text)}});
  ListAcc acc = std::move(word);
  std::vector<TiptapNode> out;
  flush_list_acc(acc, out);
  // The flush has to leave the accumulator empty, or the same entries would come out again at the
  // next flush.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(acc));
  std::string all;
  for (const auto& node : out) all += shape(node);
  return all;
}

TEST(WordLists, NestByLevelAndSplitOnKind) {
  EXPECT_EQ(flushed({{0, false, "a"}, {1, false, "b"}, {1, false, "c"}, {0, false, "d"}}), "b[ab[b c] d]");
  EXPECT_EQ(flushed({{0, true, "a"}, {0, false, "b"}}), "o[a]b[b]");
  // An opening entry at level 1 has no item to nest under, so it makes a top-level list of its
  // own, and the shallower entry after it starts another.
  EXPECT_EQ(flushed({{1, false, "a"}, {0, false, "b"}}), "b[a]b[b]");
  // A skipped level adds no empty list: level 2 straight after level 0 nests one deep.
  EXPECT_EQ(flushed({{0, false, "a"}, {2, false, "b"}}), "b[ab[b]]");
  EXPECT_EQ(flushed({{0, false, "a"}, {1, true, "b"}, {1, false, "c"}}), "b[ao[b]b[c]]");
}

TEST(WordLists, LevelsBeyondWordsNineAreClamped) {
  std::vector<std::tuple<uint64_t, bool, std::string>> entries;
  for (uint64_t level = 0; level <= 1000; ++level) entries.emplace_back(level, false, "x");
  entries.emplace_back(UINT64_MAX, false, "y");
  WordEntries word;
  for (auto& [level, ordered, text] : entries) word.entries.push_back({level, ordered, {TiptapNode::text_node(text)}});
  ListAcc acc = std::move(word);
  std::vector<TiptapNode> out;
  flush_list_acc(acc, out);
  ASSERT_EQ(out.size(), 1u);
  std::function<int(const TiptapNode&)> depth = [&](const TiptapNode& node) {
    int deepest = 0;
    for (const auto& child : node.content) deepest = std::max(deepest, depth(child));
    // Only the lists on a path count; items, paragraphs and texts pass up the depth below them
    // unchanged.
    return deepest + (node.type == NodeKind::BulletList ? 1 : 0);
  };
  // Levels 0 to 8 make nine nested lists, so the entries from level 9 up to UINT64_MAX may add no
  // further depth.
  EXPECT_EQ(depth(out[0]), 9);
}

// The flush to chapters has to accept a type that offers no more than a content vector.
struct Chapter {
  std::vector<TiptapNode> content;
};

TEST(FlushListAcc, BulletsOrderedAndChapters) {
  ListAcc acc = BulletItems{};
  std::vector<TiptapNode> out;
  flush_list_acc(acc, out);
  EXPECT_TRUE(out.empty());

  std::vector<Chapter> chapters;
  std::vector<TiptapNode> opening;
  acc = OrderedItems{{{TiptapNode::text_node("one")}}};
  // With no chapter begun, the list goes to the opening content; once there are two, it goes to
  // the last of them and the first stays empty.
  flush_list_acc_to_chapters(acc, chapters, opening);
  ASSERT_EQ(opening.size(), 1u);
  EXPECT_EQ(shape(opening[0]), "o[one]");
  chapters.resize(2);
  acc = BulletItems{{{TiptapNode::text_node("x")}, {TiptapNode::text_node("y")}}};
  flush_list_acc_to_chapters(acc, chapters, opening);
  EXPECT_TRUE(chapters[0].content.empty());
  ASSERT_EQ(chapters[1].content.size(), 1u);
  EXPECT_EQ(shape(chapters[1].content[0]), "b[x y]");
}

TEST(FormatListNumber, Formats) {
  // Letters repeat after 26: 28 gives (28 - 1) % 26 = 1, "b", and UINT64_MAX gives 14, "O". Zero
  // counts as one there, while in Roman numerals it gives no text. Numbers too large for a format,
  // such as 10000 in Roman or 1000 in words, fall back to digits, as does a format name in the
  // wrong case.
  const std::tuple<uint64_t, const char*, const char*> cases[] = {
      {3, "upperLetter", "C"}, {28, "lowerLetter", "b"}, {0, "upperLetter", "A"},
      {UINT64_MAX, "upperLetter", "O"},
      {1994, "upperRoman", "MCMXCIV"}, {4, "lowerRoman", "iv"}, {0, "upperRoman", ""},
      {4000, "upperRoman", "MMMM"}, {10000, "upperRoman", "10000"},
      {21, "cardinalText", "Twenty-One"}, {100, "cardinalText", "One Hundred"},
      {342, "cardinalText", "Three Hundred Forty-Two"}, {105, "cardinalText", "One Hundred Five"},
      {1000, "cardinalText", "1000"}, {7, "decimal", "7"}, {7, "UpperRoman", "7"},
  };
  for (const auto& [n, format, text] : cases) EXPECT_EQ(format_list_number(n, format), text) << n << format;
}

}  // namespace

// The typed marker is cut from the item's first texts however the runs split it, and nothing
// else of the paragraph goes; a paragraph that is not typed as an item is left as it is.
TEST(TypedListItem, TheMarkerIsCutFromTheFirstTextsWhateverTheirRuns) {
  const TiptapNode note = [] {
    TiptapNode n;
    n.type = NodeKind::FootnoteRef;
    return n;
  }();
  auto bold = [](std::string text) { return TiptapNode::text_with_marks(std::move(text), {TiptapMark{"bold", {}}}); };
  auto text = [](std::string t) { return TiptapNode::text_node(std::move(t)); };
  // Each node as its text, "*text*" when bold, "^" for a note.
  auto described = [](const std::vector<TiptapNode>& nodes) {
    std::vector<std::string> out;
    // A note has no text to dereference, so its kind is tested first; any mark at all shows as
    // bold.
    for (const auto& node : nodes)
      out.push_back(node.type == NodeKind::FootnoteRef ? "^" : node.marks.empty() ? *node.text : "*" + *node.text + "*");
    return out;
  };
  struct Case {
    std::vector<TiptapNode> runs;
    bool item, bullet;
    std::vector<std::string> content;
  };
  // In the third case the marker "1." and its tab span two runs, and both vanish, while the full
  // stop after the note stays. A marker needs space after it, which may be a no-break space, so
  // "1.Oil" is no item. A marker followed by a note alone is no item either.
  const Case cases[] = {
      {{text("- Oil for the lamp")}, true, true, {"Oil for the lamp"}},
      {{text("\u2022 "), bold("Oil"), text(" and wick")}, true, true, {"*Oil*", " and wick"}},
      {{text("  1"), text(".\t"), text("Oil"), note, text(".")}, true, false, {"Oil", "^", "."}},
      {{text("\u2013\u00A0Oil")}, true, true, {"Oil"}},
      {{text("b) "), note, text(" Oil")}, true, false, {"^", "Oil"}},
      {{text("Oil")}, false, false, {"Oil"}},
      {{text("1.Oil")}, false, false, {"1.Oil"}},
      {{text("- "), note}, false, false, {"- ", "^"}},
  };
  for (const auto& c : cases) {
    // The call works on a copy, so that the messages can show the runs as given and a refused
    // paragraph can be checked for being unchanged.
    std::vector<TiptapNode> runs = c.runs;
    auto item = typed_list_item(runs);
    ASSERT_EQ(item.has_value(), c.item) << described(c.runs)[0];
    if (!item) {
      EXPECT_EQ(described(runs), c.content);
      continue;
    }
    EXPECT_EQ(item->bullet, c.bullet) << described(c.runs)[0];
    EXPECT_EQ(described(item->content), c.content) << described(c.runs)[0];
  }
}
