// The importers' shared patterns: typed markers, list items, chapter lines and the meta capture.
#include "import/import_patterns.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

namespace {

using namespace tavlen::import;

// Runs list_item over a table: a row gives the text, whether it is an item, whether its marker is
// a bullet rather than a number or letter, and the content left once the marker is cut.
TEST(ImportPatterns, ListItems) {
  struct Case {
    std::string text;
    bool item, bullet;
    std::string content;
  };
  // A marker needs whitespace after it, so "-Word" is plain text, while a no-break space is
  // enough. Numbers may have several digits and need not be ASCII, but a letter marker is a single
  // letter: "b)" matches and "ab." does not. A bare "3." has no content and is no item.
  const Case cases[] = {
      {"• Bread", true, true, "Bread"},        {"- Milk", true, true, "Milk"},
      {"* Eggs", true, true, "Eggs"},          {"– Dash", true, true, "Dash"},
      {"· Dot", true, true, "Dot"},            {"3. Third", true, false, "Third"},
      {"12) Twelfth", true, false, "Twelfth"}, {"b) Bee", true, false, "Bee"},
      {"٣. Arabic digit", true, false, "Arabic digit"},
      {"-\u00A0No-break space", true, true, "No-break space"},
      {"-Word", false, false, ""},             {"ab. Two letters", false, false, ""},
      {"3.", false, false, ""},                {"Plain text", false, false, ""},
  };
  for (const auto& c : cases) {
    auto got = list_item(c.text);
    // This has to be an ASSERT on the match itself, since the lines below read got only when a
    // match was also expected.
    ASSERT_EQ(got.has_value(), c.item) << c.text;
    if (!got) continue;
    EXPECT_EQ(got->bullet, c.bullet) << c.text;
    EXPECT_EQ(got->content, c.content) << c.text;
  }
  // Callers read the groups by name.
  EXPECT_EQ(list_item_re().NamedCapturingGroups().count("bcontent"), 1u);
  EXPECT_EQ(list_item_re().NamedCapturingGroups().count("ncontent"), 1u);
}

// Both triggers see every text, so a row also proves that a node keyword is not taken for a meta
// field, or the reverse.
TEST(ImportPatterns, TypedMarkersAndMetaLines) {
  struct Case {
    std::string text;
    std::optional<std::string> node_type, meta_field;
    std::string content;
  };
  // Keywords match in any case, but the field keeps the spelling that was typed, as "WRITTENNOTE"
  // shows. The space after the bracket is optional, and a leading space or an unknown keyword
  // prevents a match.
  const Case cases[] = {
      {"[Verse] The line", "Verse", std::nullopt, "The line"},
      {"[alignmentblock]", "alignmentblock", std::nullopt, ""},
      {"[WRITTENNOTE]\u2003Dear you", "WRITTENNOTE", std::nullopt, "Dear you"},
      {"[Synopsis] She leaves.", std::nullopt, "Synopsis", "She leaves."},
      {"[note]text", std::nullopt, "note", "text"},
      {" [Verse] indented", std::nullopt, std::nullopt, ""},
      {"[Poem] unknown", std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto node = node_trigger(c.text);
    auto meta = meta_trigger(c.text);
    EXPECT_EQ(node ? std::optional(node->field) : std::nullopt, c.node_type) << c.text;
    EXPECT_EQ(meta ? std::optional(meta->field) : std::nullopt, c.meta_field) << c.text;
    if (node) {
      EXPECT_EQ(node->content, c.content) << c.text;
    }
    if (meta) {
      EXPECT_EQ(meta->content, c.content) << c.text;
    }
  }
  EXPECT_EQ(node_trigger_re().NamedCapturingGroups().count("type"), 1u);
  EXPECT_EQ(meta_trigger_re().NamedCapturingGroups().count("field"), 1u);
}

TEST(ImportPatterns, ChapterLines) {
  // The keyword must open the line and end at a word boundary; a space, colon, period, dash or the
  // end of the text will do.
  for (std::string text : {"Chapter 1", "CHAPTER", "prologue: the end", "Epilogue.", "chapter—one"})
    EXPECT_TRUE(is_chapter_line(text)) << text;
  // A letter, digit or underscore right after the keyword rejects the line. "chapteré" guards
  // against a boundary test that knows only ASCII letters and would see the é as a break.
  for (std::string text : {"Chapters", "Chapter2", "chapteré", "The chapter", " Chapter 1", "Chapter_1"})
    EXPECT_FALSE(is_chapter_line(text)) << text;
}

struct Chapter {
  std::string synopsis, notes;
};

TEST(ImportPatterns, MetaCaptureFillsTheLastChapter) {
  std::vector<Chapter> chapters;
  std::string synopsis_before = "kept", notes_before;

  // With no chapter yet, the lines are joined with newlines and go to the string for text before
  // the first chapter. The kind picks notes over synopsis, so "kept" survives.
  MetaCapture capture{MetaKind::note, {"first", "second"}};
  flush_meta(capture, chapters, synopsis_before, notes_before);
  EXPECT_EQ(notes_before, "first\nsecond");
  EXPECT_EQ(synopsis_before, "kept");
  // The flush also resets the capture, so the same lines can't be written twice.
  EXPECT_EQ(capture.kind, MetaKind::none);
  EXPECT_TRUE(capture.lines.empty());

  chapters.push_back({"old", ""});
  capture = {MetaKind::synopsis, {}};
  flush_meta(capture, chapters, synopsis_before, notes_before);
  EXPECT_EQ(chapters.back().synopsis, "old");  // a capture without lines changes nothing

  capture = {MetaKind::synopsis, {"one"}};
  flush_meta(capture, chapters, synopsis_before, notes_before);
  // Text is replaced, not appended: the synopsis goes from "old" to "one" to "two\nthree".
  capture = {MetaKind::synopsis, {"two", "three"}};
  flush_meta(capture, chapters, synopsis_before, notes_before);
  EXPECT_EQ(chapters.back().synopsis, "two\nthree");  // the later capture wins

  // Lines without a kind have nowhere to go: they are dropped, yet the capture is still cleared.
  capture = {MetaKind::none, {"stray"}};
  flush_meta(capture, chapters, synopsis_before, notes_before);
  EXPECT_TRUE(capture.lines.empty());
  EXPECT_EQ(chapters.back().notes, "");
}

}  // namespace
