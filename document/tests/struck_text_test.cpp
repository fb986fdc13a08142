// Removal of struck text: runs, footnotes and emptied blocks disappear and the gaps are tidied.
#include <gtest/gtest.h>

#include "document/tiptap.h"

using namespace tavlen::document;

namespace struck_text_test {

// These helpers join strings into compact JSON, and the caller writes the commas between pieces.
// Text goes in unescaped, so it must hold no quote or reverse solidus. Results are compared as
// whole strings, so the key order written here matters.
std::string doc(const std::string& blocks) { return R"({"type":"doc","content":[)" + blocks + "]}"; }
std::string para(const std::string& inlines) { return R"({"type":"paragraph","content":[)" + inlines + "]}"; }
std::string t(const std::string& text) { return R"({"type":"text","text":")" + text + R"("})"; }
// The strike mark comes second, after bold, so cases built with this helper need the mark to be
// found beyond the first place in the list.
std::string struck(const std::string& text) {
  return R"({"type":"text","text":")" + text + R"(","marks":[{"type":"bold"},{"type":"strike"}]})";
}
// A footnote keeps its body as JSON text inside a string attribute, so a whole document is built
// first and then escaped to fit between quotes: {"type" becomes {\"type\".
std::string note(const std::string& body_inlines) {
  std::string body = doc(para(body_inlines));
  std::string escaped;
  for (char c : body) {
    // Escaping these two characters is enough because the bodies built here hold no control
    // characters.
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return R"({"type":"footnoteRef","attrs":{"noteContent":")" + escaped + R"("}})";
}

TEST(StruckText, RunsFootnotesAndBlocksDisappearAndGapsAreTidied) {
  const std::string HB = R"({"type":"hardBreak"})";
  // Input and output are full document texts, so a case also checks that everything around the
  // removed run is written back unchanged.
  struct Case {
    const char* name;
    std::string input;
    std::string output;  // "none" when nothing is removed
  } cases[] = {
      {"space on both sides", doc(para(t("Hello ") + "," + struck("cruel") + "," + t(" world"))),
       doc(para(t("Hello ") + "," + t("world")))},
      {"comma after the gap", doc(para(t("Hello ") + "," + struck("cruel") + "," + t(", world"))),
       doc(para(t("Hello") + "," + t(", world")))},
      {"closing quote after the gap",
       doc(para(t("said ") + "," + struck("x") + "," + t("\xE2\x80\x9D then"))),
       doc(para(t("said") + "," + t("\xE2\x80\x9D then")))},
      {"struck run at the end", doc(para(t("Hello ") + "," + struck("bye"))), doc(para(t("Hello")))},
      {"struck run at the start", doc(para(struck("Oh") + "," + t("  well Done"))), doc(para(t("well Done")))},
      {"only struck text removes the paragraph", doc(para(struck("gone")) + "," + para(t("kept"))),
       doc(para(t("kept")))},
      {"an emptied blockquote goes too",
       doc(R"({"type":"blockquote","content":[)" + para(struck("gone")) + "]}," + para(t("kept"))),
       doc(para(t("kept")))},
      {"an empty paragraph that was empty stays", doc(R"({"type":"paragraph"},)" + para(struck("x") + "," + t("y"))),
       doc(R"({"type":"paragraph"},)" + para(t("y")))},
      {"a wholly struck footnote disappears",
       doc(para(t("word ") + "," + note(struck("all")) + "," + t(" more"))),
       doc(para(t("word ") + "," + t("more")))},
      {"a partly struck footnote stays",
       doc(para(t("word") + "," + note(t("keep ") + "," + struck("drop")))),
       doc(para(t("word") + "," + note(t("keep"))))},
      {"a struck picture", doc(para(t("a ") + R"(,{"type":"image","marks":[{"type":"strike"}]},)" + t(" b"))),
       doc(para(t("a ") + "," + t("b")))},
      {"after a hard break", doc(para(t("a") + "," + HB + "," + struck("x") + "," + t("  b"))),
       doc(para(t("a") + "," + HB + "," + t("b")))},
      {"a run of white space after the gap goes too",
       doc(para(t("a ") + "," + struck("x") + "," + t("   ") + "," + t("b"))),
       doc(para(t("a ") + "," + t("b")))},
      {"strikethrough is not strike",
       doc(para(R"({"type":"text","text":"x","marks":[{"type":"strikethrough"}]})")), "none"},
      {"no struck run", doc(para(t("strike me"))), "none"},
      {"without the word", doc(para(t("plain"))), "none"},
      {"not JSON", "strike {", "none"},
      {"unknown keys and attributes stay in their order",
       R"({"type":"doc","z":1,"content":[{"type":"paragraph","attrs":{"b":1,"a":2},"content":[{"type":"text","text":"a "},{"type":"text","text":"x","marks":[{"type":"strike"}]}]}]})",
       R"({"type":"doc","z":1,"content":[{"type":"paragraph","attrs":{"b":1,"a":2},"content":[{"type":"text","text":"a"}]}]})"},
  };
  for (const auto& c : cases) {
    // A missing result turns into "none", which no document text can equal. An input with nothing
    // to remove must therefore answer nullopt; returning an unchanged copy of it would fail the
    // case.
    auto stripped = strip_struck_text(c.input);
    EXPECT_EQ(stripped.value_or("none"), c.output) << c.name;
  }
}

TEST(StruckText, NodeWorkerReportsChanges) {
  Json node = Json::parse(para(t("a") + "," + struck("b")));
  EXPECT_TRUE(strip_struck_node(node));
  // "type" stands before "content" in the expected text, so the value must keep its keys in the
  // order read, not sorted.
  EXPECT_EQ(node.dump(), para(t("a")));
  // The first call already changed the node in place, so a second pass finds nothing left to
  // remove and must say so.
  EXPECT_FALSE(strip_struck_node(node));
  Json leaf = Json::parse(t("x"));
  // A text node has no content, and the answer is about what lies below the node given.
  EXPECT_FALSE(strip_struck_node(leaf));
}

}  // namespace struck_text_test
