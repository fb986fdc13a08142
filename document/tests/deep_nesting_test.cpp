// Flattening texts nested past what the writers take: every word kept in order, at any depth,
// and texts of ordinary depth left alone.
#include <gtest/gtest.h>

#include <string>

#include "document/deep_nesting.h"
#include "document/plain_text.h"
#include "document/tiptap.h"

namespace tavlen::document {
namespace {

std::string para(const std::string& word) {
  return R"({"type":"paragraph","content":[{"type":"text","text":")" + word + R"("}]})";
}

// `levels` quotations inside one another, each holding the word "w{level}" before the next.
std::string quotations(int levels, const std::string& innermost_extra = "") {
  std::string text = R"({"type":"doc","content":[)";
  for (int i = 1; i <= levels; ++i) text += R"({"type":"blockquote")" + innermost_extra + R"(,"content":[)" + para("w" + std::to_string(i)) + ",";
  text += para("end");
  for (int i = 1; i <= levels; ++i) text += "]}";
  return text + "]}";
}

std::string words(int levels) {
  std::string out;
  for (int i = 1; i <= levels; ++i) out += "w" + std::to_string(i) + "\n";
  return out + "end";
}

// How many nodes stand inside one another at the deepest point.
std::size_t node_depth(const std::vector<TiptapNode>& nodes) {
  std::size_t deepest = 0;
  for (const TiptapNode& node : nodes) deepest = std::max(deepest, 1 + node_depth(node.content));
  return deepest;
}

TEST(DeepNesting, EveryWordStaysInOrderAtAnyDepth) {
  struct Case {
    int levels;
    bool flattened;
  };
  // Up to the limit nothing changes; past it, and far past what the reader takes, every word
  // stays and the depth stops at the limit's paragraphs and their text.
  const int limit = static_cast<int>(kMaxNodeNesting);
  for (const Case c : {Case{3, false}, Case{limit, false}, Case{limit + 1, true}, Case{100, true}, Case{30000, true}}) {
    const std::string text = quotations(c.levels);
    EXPECT_EQ(nests_too_deep(text), c.flattened) << c.levels;
    EXPECT_EQ(flatten_deep_nesting(text).has_value(), c.flattened) << c.levels;
    const TiptapDoc doc = TiptapDoc::parse(text);
    EXPECT_EQ(to_plain_text(doc), words(c.levels)) << c.levels;
    EXPECT_LE(node_depth(doc.content), kMaxNodeNesting + 2) << c.levels;
  }
}

TEST(DeepNesting, DeepValuesAreDroppedAndTheWordsKept) {
  // An attribute nested a thousand levels (no words in it) beside a plain one on every quotation.
  const std::string deep_attr = R"(,"attrs":{"x":)" + std::string(1000, '[') + std::string(1000, ']') + R"(,"y":1})";
  const TiptapDoc doc = TiptapDoc::parse(quotations(kMaxNodeNesting + 5, deep_attr));
  EXPECT_EQ(to_plain_text(doc), words(kMaxNodeNesting + 5));
  EXPECT_FALSE(doc.content.at(0).attrs.contains("x"));
  EXPECT_TRUE(doc.content.at(0).attrs.contains("y"));
  // One value 128 levels deep fails the strict read; the document keeps its node without it,
  // where it used to read as the empty document.
  const std::string deep_value =
      R"({"type":"doc","content":[{"type":"p","attrs":{"a":)" + std::string(124, '[') + std::string(124, ']') + "}}]}";
  EXPECT_FALSE(TiptapDoc::parse_strict(deep_value).ok());
  EXPECT_EQ(TiptapDoc::parse(deep_value).to_json(), R"({"type":"doc","content":[{"type":"p"}]})");
  // Not JSON: nothing to flatten, and the reader's own fallback stands.
  EXPECT_FALSE(flatten_deep_nesting("{\"type\":\"doc\",\"content\":[[[[").has_value());
}

}  // namespace
}  // namespace tavlen::document
