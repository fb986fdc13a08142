// The word and character counter: the word rule, the plain form and the TipTap form with its
// leaves, index markers, footnotes and pasted share, as tables of cases.
#include <gtest/gtest.h>

#include "document/pasted_text.h"
#include "stats/word_counter.h"

using tavlen::stats::count_plain_text;
using tavlen::stats::count_tiptap_stats_and_pasted;

namespace {

// Words are split at ordinary spaces, tabs and line ends, but other white space joins its
// neighbours. A piece made only of white space is still no word, which is why the long row of
// special spaces gives 0.
TEST(WordCounter, PlainText) {
  // Characters are code points and not bytes: "naïve café" gives 10, though it takes 12 bytes in
  // UTF-8. Carriage returns and line feeds are left out, so "x\r\ny" gives 2.
  struct Case {
    const char* text;
    std::int64_t words, chars;
  } cases[] = {
      {"Hello  world\tagain\n", 3, 18},   // the tab counts as a character, the line feed does not
      {"  \n\n", 0, 2},
      {"a\u00A0b c", 2, 5},               // a no-break space joins
      {"a\u2003b", 1, 3},                 // so does an em space
      {"a\tb", 2, 3},                     // a tab separates in the plain form
      {"x\r\ny", 2, 2},
      {"", 0, 0},
      {"\u00A0 \u3000 \u0085 \u202F \u205F \u1680 \u2028 \u2029 \u200A \v \f", 0, 21},  // white space only
      {"a \u200B b", 3, 5},               // a zero-width space is no white space: a word
      {"naïve café", 2, 10},
      {"one\ntwo\rthree", 3, 11},
  };
  for (const Case& c : cases) {
    auto count = count_plain_text(c.text);
    EXPECT_EQ(count.words, c.words) << c.text;
    EXPECT_EQ(count.chars, c.chars) << c.text;
  }
}

std::string para(const std::string& inlines) { return R"({"type":"paragraph","content":[)" + inlines + "]}"; }
// Both arguments go into the JSON unchanged. A case that writes "a\\tb" therefore puts the escape
// \t into the JSON, and the parser turns it into a real tab.
std::string text(const std::string& t, const std::string& marks = "") {
  return R"({"type":"text","text":")" + t + "\"" + (marks.empty() ? "" : R"(,"marks":[)" + marks + "]") + "}";
}
std::string doc(const std::string& blocks) { return R"({"type":"doc","content":[)" + blocks + "]}"; }
const std::string kPasted = R"({"type":"pasted"})";
// Counted, this adds 2 words and 10 characters, 9 for "Note here" and 1 for the reference itself.
// Not counted, the reference still adds its 1 character.
const std::string kFootnote =
    R"({"type":"footnoteRef","attrs":{"noteContent":"{\"type\":\"doc\",\"content\":[{\"type\":\"paragraph\",\"content\":[{\"type\":\"text\",\"text\":\"Note here\"}]}]}"}})";

// A node without content is a leaf that counts one character and separates words, while a new
// block separates words and adds no character. Index markers do neither: "Alpha" and "beta" around
// one become a single word of 9 characters.
TEST(WordCounter, TipTapDocuments) {
  // A word is pasted only if all of it is: "foo" typed with "bar" pasted makes one word and none
  // pasted, and "a" typed before pasted "b c" leaves only "c". Inside a text run, tabs and line
  // feeds count as characters and do not separate words, unlike in the plain form.
  struct Case {
    const char* name;
    // The input is kept as raw text, so cases can hold bodies that are not valid JSON. Those count
    // 0 throughout, while a valid value without content, such as a bare string, counts as one
    // leaf.
    std::string json;
    // These are the results with footnotes counted. The pasted figure is compared for that setting
    // alone.
    std::int64_t words, chars, pasted;
    std::int64_t words_without_footnotes = -1, chars_without_footnotes = -1;  // -1: same as with
  } cases[] = {
      {"two paragraphs", doc(para(text("Hello")) + "," + para(text("world"))), 2, 10, 0},
      {"hard break", doc(para(text("one") + R"(,{"type":"hardBreak"},)" + text("two"))), 2, 7, 0},
      {"picture between letters", doc(para(text("a") + R"(,{"type":"image","attrs":{"src":"x.png"}},)" + text("b"))), 2, 3, 0},
      {"pasted run", doc(para(text("don't ") + "," + text("stop", kPasted))), 2, 10, 1},
      {"pasted glued to typed", doc(para(text("foo") + "," + text("bar", kPasted))), 1, 6, 0},
      {"typed a, pasted b c", doc(para(text("a") + "," + text("b c", kPasted))), 2, 4, 1},
      {"pasted among other marks", doc(para(text("one two", R"({"type":"bold"},)" + kPasted))), 2, 7, 2},
      {"empty paragraph without content is a leaf",
       doc(para(text("Hi")) + R"(,{"type":"paragraph"},)" + para(text("there"))), 2, 8, 0},
      {"content null is a block", doc(R"({"type":"paragraph","content":null})"), 0, 0, 0},
      {"quote and its paragraph open together",
       doc(para(text("x")) + R"(,{"type":"blockquote","content":[)" + para(text("y")) + "]}"), 2, 2, 0},
      {"footnote", doc(para(text("Text") + "," + kFootnote)), 3, 14, 0, 1, 5},
      {"footnote body not JSON", doc(para(text("Text") + R"(,{"type":"footnoteRef","attrs":{"noteContent":"nope"}})")), 1, 5, 0},
      {"footnote body not a string", doc(para(text("Text") + R"(,{"type":"footnoteRef","attrs":{"noteContent":5}})")), 1, 5, 0},
      {"words after a footnote", doc(para(text("a") + "," + kFootnote + "," + text("b"))), 4, 12, 0, 2, 3},
      {"index markers", doc(para(text("Alpha") + R"(,{"type":"indexMark","content":[)" + text("skipped") + "]}," + text("beta"))), 1, 9, 0},
      {"index end", doc(para(text("Alpha") + R"(,{"type":"indexEnd"},)" + text("beta"))), 1, 9, 0},
      {"tab inside a run", doc(para(text("a\\tb"))), 1, 3, 0},
      {"line feed inside a run", doc(para(text("a\\nb"))), 1, 3, 0},
      {"no-break space inside a run", doc(para(text("a\u00A0b"))), 1, 3, 0},
      {"runs of spaces", doc(para(text("  a   b  "))), 2, 9, 0},
      {"doc without content", R"({"type":"doc"})", 0, 1, 0},
      {"empty doc", R"({"type":"doc","content":[]})", 0, 0, 0},
      {"bare string", R"("hi")", 0, 1, 0},
      {"empty text", "", 0, 0, 0},
      {"HTML", "<p>hi</p>", 0, 0, 0},
      {"truncated", R"({"type":"doc","content":[{"type":"paragraph")", 0, 0, 0},
  };
  // Each body is counted under both footnote settings, so the cases without a note also prove that
  // the switch leaves them unchanged.
  for (const Case& c : cases) {
    auto on = count_tiptap_stats_and_pasted(c.json, true);
    EXPECT_EQ(on.words, c.words) << c.name;
    EXPECT_EQ(on.chars, c.chars) << c.name;
    EXPECT_EQ(on.pasted_words, c.pasted) << c.name;
    auto off = count_tiptap_stats_and_pasted(c.json, false);
    // A negative expectation stands for the value with footnotes, so a real 0 can still be written
    // as an expectation of its own.
    EXPECT_EQ(off.words, c.words_without_footnotes < 0 ? c.words : c.words_without_footnotes) << c.name;
    EXPECT_EQ(off.chars, c.chars_without_footnotes < 0 ? c.chars : c.chars_without_footnotes) << c.name;
  }
}

// The stored form marks pasted text differently from the editor's. Counts must not depend on the
// form, or a document would change its numbers just by being saved and loaded.
TEST(WordCounter, StoredAndEditorFormsCountAlike) {
  // The first paragraph has 5 words, 2 of them pasted, and the second has 5, all pasted, which
  // makes 10 and 7. The runs keep their spaces at the joins so that no typed word is glued to a
  // pasted one.
  const std::string editor =
      doc(para(text("typed words ") + "," + text("two pasted", kPasted) + "," + text(" more")) + "," +
          para(text("all of it pasted here", kPasted)));
  const std::string stored = pasted_text::to_stored(editor);
  // Stops the test if the conversion changed nothing, because comparing a text with itself would
  // prove nothing about the stored form.
  ASSERT_NE(stored, editor);
  ASSERT_NE(stored.find("pastedText"), std::string::npos);
  auto a = count_tiptap_stats_and_pasted(editor, true);
  auto b = count_tiptap_stats_and_pasted(stored, true);
  EXPECT_EQ(a.words, 10);
  EXPECT_EQ(a.pasted_words, 7);
  EXPECT_EQ(b.words, a.words);
  EXPECT_EQ(b.chars, a.chars);
  EXPECT_EQ(b.pasted_words, a.pasted_words);
}

}  // namespace
