// The passes over the sections' text: title headings, struck text, contents scopes, escaping.
#include <gtest/gtest.h>

#include "compile/section_text.h"
#include "compile/tests/walk_fixture.h"

namespace tavlen::compile {
namespace {

using testing::body;
using testing::heading;
using testing::para;

// Checks the passes on hand-built bodies, where nullopt means that there was nothing to take out
// or find. strip_title_heading() and first_text_block() each read one body's JSON text and accept
// text that is not JSON, while omit_struck_text() changes a list of sections in place and
// toc_scope() answers copies. Titles match regardless of letter case, outer blanks and curly or
// straight quotes.
TEST(SectionText, TitleHeadingIsTakenOutOnlyWhenItLeadsAndMatches) {
  const std::string empty = R"({"type":"paragraph"})";
  struct Case {
    std::string content;
    std::string title;
    std::optional<std::string> expected;
  } cases[] = {
      {body({heading("Chapter One"), para("Text.")}), "Chapter One", body({para("Text.")})},
      {body({heading("  CHAPTER one "), para("Text.")}), "Chapter One", body({para("Text.")})},
      // Curly quotes in the body, straight ones in the title.
      {body({heading("Don\u2019t Go"), para("Text.")}), "Don't Go", body({para("Text.")})},
      // Empty paragraphs before it are passed over and kept.
      {body({empty, heading("Chapter One")}), "Chapter One", body({empty})},
      {body({heading("Another Title"), para("Text.")}), "Chapter One", std::nullopt},
      {body({para("Chapter One"), para("Text.")}), "Chapter One", std::nullopt},
      {body({para("Text."), heading("Chapter One")}), "Chapter One", std::nullopt},
      {"", "Chapter One", std::nullopt},
      {"<p>old html</p>", "Chapter One", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strip_title_heading(c.content, c.title), c.expected) << c.content;
  }
}

TEST(SectionText, FirstTextBlockPassesOverEmptyAndBreakOnlyParagraphs) {
  // A line break and two blanks: the paragraph has content but no visible text, so it must be
  // passed over like an empty one.
  const std::string breaks = R"({"type":"paragraph","content":[{"type":"hardBreak"},{"type":"text","text":"  "}]})";
  EXPECT_EQ(first_text_block(body({R"({"type":"paragraph"})", breaks, para("Here.")})),
            Json::parse(para("Here.")));
  // With no visible text in the body there is no block to answer, and the blank paragraph is not
  // used as a fallback.
  EXPECT_EQ(first_text_block(body({breaks})), std::nullopt);
  EXPECT_EQ(first_text_block("not json"), std::nullopt);
}

TEST(SectionText, OmitStruckTextRecountsOnlyWhatChanged) {
  Section struck;
  struck.content =
      R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"keep this "},)"
      R"({"type":"text","text":"drop these three","marks":[{"type":"strike"}]}]}]})";
  // Two words kept and three struck, 2 + 3 = 5; the pass must bring this down to 2.
  struck.word_count = 5;
  Section plain;
  plain.content = body({para("one two")});
  // Deliberately wrong for a body of two words, so a needless recount would show up as 2.
  plain.word_count = 99;  // left as it is: nothing was struck
  std::vector<Section> sections = {struck, plain};
  omit_struck_text(sections, true);
  EXPECT_EQ(sections[0].word_count, 2u);
  EXPECT_EQ(sections[0].content.find("drop"), std::string::npos);
  EXPECT_EQ(sections[1].word_count, 99u);
}

TEST(SectionText, TocScopeListsOneBookWithoutContent) {
  std::vector<Section> sections(4);
  sections[0].title = "Main";
  sections[1].title = "Book Two";
  sections[1].book_scope = "Book Two";
  sections[1].content = body({para("x")});
  sections[2].title = "Other";
  sections[2].book_scope = "Book Three";
  sections[3].title = "Arrival";
  sections[3].book_scope = "Book Two";
  // Main has no scope and Other belongs to Book Three, so both drop out; the remaining two keep
  // their order although Other stood between them.
  auto listed = toc_scope(sections, "Book Two");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].title, "Book Two");
  // Only the listed copy loses its content.
  EXPECT_EQ(listed[0].content, "");
  EXPECT_EQ(listed[1].title, "Arrival");
  EXPECT_EQ(sections[1].content, body({para("x")}));  // the originals stay whole
}

}  // namespace
}  // namespace tavlen::compile
