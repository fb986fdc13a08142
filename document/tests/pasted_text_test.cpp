// The stored form of pasted text: "pasted" marks to "pastedText" ranges and back.
#include <gtest/gtest.h>

#include "document/pasted_text.h"

namespace pasted_text_test {

// The expected texts are compared as strings, so spacing and the order of keys in these helpers
// are part of what is tested.
std::string doc(const std::string& blocks) { return R"({"type":"doc","content":[)" + blocks + "]}"; }

// Places "attrs" ahead of "content", as in a block that came with attributes. Where the conversion
// itself adds them they come last, which the next helper covers.
std::string para(const std::string& inlines, const std::string& attrs = "") {
  return R"({"type":"paragraph",)" + (attrs.empty() ? "" : R"("attrs":)" + attrs + ",") +
         R"("content":[)" + inlines + "]}";
}

// A block that had no "attrs" gets them after its other keys.
std::string para_with_new_attrs(const std::string& inlines, const std::string& attrs) {
  return R"({"type":"paragraph","content":[)" + inlines + R"(],"attrs":)" + attrs + "}";
}

// Goes from the editor's form to the stored one and back. The third text is needed because the way
// back is not byte for byte the first: a run that regains its mark has "marks" before "text", and
// a pasted hard break does not regain its mark.
TEST(PastedText, StoredAndEditorFormsConvertBothWays) {
  const std::string P = R"({"type":"pasted"})", B = R"({"type":"bold"})";
  // Ranges count characters from the start of the block, with the end excluded. "Hello " is 6
  // long, "big" 3 and " world" 6, so the two pasted runs merge into [6,15] of length 15. A third
  // number gives the mark's place when it was not last in its list, and such a range stays apart:
  // [0,3,0] and [3,9] do not merge. The emoji written as two escapes counts as one character, so
  // with "y" the length is 2.
  struct Case {
    const char* name;
    std::string editor;  // as the interface sends it
    std::string stored;  // as the project file keeps it
    std::string back;    // the editor form read back from the stored one
  } cases[] = {
      {"worked example: adjacent runs merge",
       doc(para(R"({"type":"text","text":"Hello "},{"type":"text","text":"big","marks":[)" + B + "," + P +
                R"(]},{"type":"text","text":" world","marks":[)" + P + "]}")),
       doc(para_with_new_attrs(R"({"type":"text","text":"Hello "},{"type":"text","text":"big","marks":[)" + B +
                    R"(]},{"type":"text","text":" world"})",
                R"({"pastedText":{"len":15,"at":[[6,15]]}})")),
       doc(para(R"({"type":"text","text":"Hello "},{"type":"text","marks":[)" + B + "," + P +
                R"(],"text":"big"},{"type":"text","marks":[)" + P + R"(],"text":" world"})"))},
      {"mark index kept when pasted is not last",
       doc(para(R"({"type":"text","text":"big","marks":[)" + P + "," + B + R"(]},{"type":"text","text":" world","marks":[)" + P + "]}")),
       doc(para_with_new_attrs(R"({"type":"text","text":"big","marks":[)" + B + R"(]},{"type":"text","text":" world"})",
                R"({"pastedText":{"len":9,"at":[[0,3,0],[3,9]]}})")),
       doc(para(R"({"type":"text","marks":[)" + P + "," + B + R"(],"text":"big"},{"type":"text","marks":[)" + P + R"(],"text":" world"})"))},
      {"a gap gives two ranges; other marks stay",
       doc(para(R"({"type":"text","text":"ab","marks":[)" + P + R"(]},{"type":"text","text":"c","marks":[)" + B + R"(]},{"type":"text","text":"d","marks":[)" + P + "]}")),
       doc(para_with_new_attrs(R"({"type":"text","text":"ab"},{"type":"text","text":"c","marks":[{"type":"bold"}]},{"type":"text","text":"d"})",
                R"({"pastedText":{"len":4,"at":[[0,2],[3,4]]}})")),
       doc(para(R"({"type":"text","marks":[)" + P + R"(],"text":"ab"},{"type":"text","text":"c","marks":[{"type":"bold"}]},{"type":"text","marks":[)" + P + R"(],"text":"d"})"))},
      {"a pasted hard break counts one position",
       doc(para(R"({"type":"text","text":"a","marks":[)" + P + R"(]},{"type":"hardBreak","marks":[)" + P +
                R"(]},{"type":"text","text":"b","marks":[)" + P + "]}")),
       doc(para_with_new_attrs(R"({"type":"text","text":"a"},{"type":"hardBreak"},{"type":"text","text":"b"})",
                R"({"pastedText":{"len":3,"at":[[0,3]]}})")),
       doc(para(R"({"type":"text","marks":[)" + P + R"(],"text":"a"},{"type":"hardBreak"},{"type":"text","marks":[)" + P + R"(],"text":"b"})"))},
      {"empty pasted run is cleared without a range",
       doc(para(R"({"type":"text","text":"","marks":[)" + P + R"(]},{"type":"text","text":"x"})")),
       doc(para(R"({"type":"text","text":""},{"type":"text","text":"x"})")),
       doc(para(R"({"type":"text","text":""},{"type":"text","text":"x"})"))},
      {"existing attrs keep their order; nested blocks are found",
       doc(R"({"type":"blockquote","content":[)" +
           para(R"({"type":"text","text":"\ud83d\ude00y","marks":[)" + P + "]}", R"({"textAlign":null,"dir":null})") + "]}"),
       doc(R"({"type":"blockquote","content":[)" +
           para(R"({"type":"text","text":"😀y"})", R"({"textAlign":null,"dir":null,"pastedText":{"len":2,"at":[[0,2]]}})") + "]}"),
       doc(R"({"type":"blockquote","content":[)" +
           para(R"({"type":"text","marks":[)" + P + R"(],"text":"😀y"})", R"({"textAlign":null,"dir":null})") + "]}")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pasted_text::to_stored(c.editor), c.stored) << c.name;
    // The way back starts from the expected stored text and not from the output above, so a fault
    // in one direction does not hide in the other.
    EXPECT_EQ(pasted_text::to_editor(c.stored), c.back) << c.name;
  }
}

// Both directions must hand these texts back untouched, down to their odd spacing, which a parse
// and rewrite would lose.
TEST(PastedText, TextsWithoutPastedTextPassUnchanged) {
  // The word "pasted" as an attribute value is not a mark. The last two are cut short and are not
  // valid JSON, so they stay as they are even though one holds a "pastedText" range and the other
  // a "pasted" type.
  struct Case {
    std::string text;
  } cases[] = {
      {""},
      {"<p>old html</p>"},
      {"{ \"type\" : \"doc\" , \"content\" : [ ] }"},
      {R"( {"type":"doc", "content":[{"type":"paragraph","attrs":{"x":"pasted"},"content":[{"type":"text","text":"a"}]}]})"},
      {R"({"type":"doc","content":[{"type":"paragraph","attrs":{"pastedText":{"len":1,"at":[[0,1]]}},"content":[{"type":"text","text":"a"}]})"},
      {R"({"type":"pasted", "broken": )"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pasted_text::to_stored(c.text), c.text);
    EXPECT_EQ(pasted_text::to_editor(c.text), c.text);
  }
}

// Covers the way back alone, with ranges that no longer fit their text or were never well formed.
// Bad ones are dropped and the text itself is kept.
TEST(PastedText, RestoreCutsRunsAndDropsStaleOrMalformedRanges) {
  // The range [2,4] cuts "abcdef" into "ab", "cd" and "ef", and the pieces keep their italic mark.
  // A length of 10 for 11 characters drops all the ranges, as does 2.0, which is not an integer.
  // Among the malformed entries, empty, reversed, negative and overlong ranges are skipped, but
  // [4,6,"i"] and [0,1,9,7] still count, with their unusable mark positions ignored.
  struct Case {
    const char* name;
    std::string stored;
    std::string editor;
  } cases[] = {
      {"a range inside a run cuts it",
       doc(para(R"({"type":"text","text":"abcdef","marks":[{"type":"italic"}]})", R"({"pastedText":{"len":6,"at":[[2,4]]}})")),
       doc(para(R"({"type":"text","text":"ab","marks":[{"type":"italic"}]},{"type":"text","marks":[{"type":"italic"},{"type":"pasted"}],"text":"cd"},{"type":"text","text":"ef","marks":[{"type":"italic"}]})"))},
      {"characters outside the BMP count one each",
       doc(para(R"({"type":"text","text":"😀😀😀"})", R"({"pastedText":{"len":3,"at":[[1,2]]}})")),
       doc(para(R"({"type":"text","text":"😀"},{"type":"text","marks":[{"type":"pasted"}],"text":"😀"},{"type":"text","text":"😀"})"))},
      {"stale length drops the ranges",
       doc(para(R"({"type":"text","text":"abcdefghijk"})", R"({"pastedText":{"len":10,"at":[[0,2]]}})")),
       doc(para(R"({"type":"text","text":"abcdefghijk"})"))},
      {"length of another kind drops the ranges",
       doc(para(R"({"type":"text","text":"ab"})", R"({"pastedText":{"len":2.0,"at":[[0,2]]}})")),
       doc(para(R"({"type":"text","text":"ab"})"))},
      {"malformed entries are skipped one by one",
       doc(para(R"({"type":"text","text":"abcdef"})", R"({"a":1,"pastedText":{"len":6,"at":[[3,3],[5,2],[-1,4],[0,99],"x",[0],[0,1.5],[4,6,"i"],[0,1,9,7]]}})")),
       doc(para(R"({"type":"text","marks":[{"type":"pasted"}],"text":"a"},{"type":"text","text":"bcd"},{"type":"text","marks":[{"type":"pasted"}],"text":"ef"})", R"({"a":1})"))},
      {"pastedText on a block without text is removed",
       doc(para(R"({"type":"image","attrs":{"src":"p"}})", R"({"pastedText":{"len":1,"at":[[0,1]]}})")),
       doc(para(R"({"type":"image","attrs":{"src":"p"}})"))},
      {"an existing pasted mark is not merged",
       doc(para(R"({"type":"text","text":"ab","marks":[{"type":"pasted"}]})", R"({"pastedText":{"len":2,"at":[[0,2]]}})")),
       doc(para(R"({"type":"text","marks":[{"type":"pasted"},{"type":"pasted"}],"text":"ab"})"))},
  };
  // "pastedText" is gone from the expected texts even where its ranges were dropped. The "attrs"
  // object goes with it when nothing else is left inside, while a neighbour such as "a" stays.
  for (const auto& c : cases) EXPECT_EQ(pasted_text::to_editor(c.stored), c.editor) << c.name;
}

TEST(PastedText, RichTextInsideAttributesKeepsItsMarks) {
  // The note is a document escaped into a JSON string. To the outer document it is a plain
  // attribute value, so the marks within it must not be converted.
  std::string inner = R"({\"type\":\"doc\",\"content\":[{\"type\":\"paragraph\",\"content\":[{\"type\":\"text\",\"text\":\"n\",\"marks\":[{\"type\":\"pasted\"}]}]}]})";
  std::string text = doc(para(R"({"type":"text","text":"a","marks":[{"type":"pasted"}]},{"type":"footnoteRef","attrs":{"noteContent":")" + inner + R"("}})"));
  std::string stored = pasted_text::to_stored(text);
  // The escaped note has to appear in the result character for character, with its "pasted" mark
  // still in it.
  EXPECT_NE(stored.find(inner), std::string::npos);
  // The length is 2 because the footnote reference takes up one position after "a". The range ends
  // at 1, since the reference carries no mark.
  EXPECT_NE(stored.find(R"("pastedText":{"len":2,"at":[[0,1]]})"), std::string::npos) << stored;
  // A text node without its "text" key counts nothing, while a hard break counts one. Both
  // directions depend on these counts agreeing.
  EXPECT_EQ(pasted_text::inline_len(tavlen::Json::parse(R"({"type":"text"})")), 0u);
  EXPECT_EQ(pasted_text::inline_len(tavlen::Json::parse(R"({"type":"hardBreak"})")), 1u);
}

}  // namespace pasted_text_test
