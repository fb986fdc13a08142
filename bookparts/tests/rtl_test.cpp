// Text direction and digit shapes: a run's direction and the directions of texts and nodes.
#include "bookparts/rtl.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tavlen::bookparts::rtl;
using tavlen::style::NumberDigits;
using tavlen::document::TiptapDoc;
using tavlen::document::TiptapNode;

namespace {

TiptapNode node_of(const char* json) {
  auto doc = TiptapDoc::parse_strict(std::string("{\"type\":\"doc\",\"content\":[") + json + "]}");
  // A non-fatal check, because a function that returns a value can't use ASSERT; after a failed
  // parse the next line returns an empty node instead of reading a missing document.
  EXPECT_TRUE(doc.ok()) << json;
  return doc ? doc->content.at(0) : TiptapNode{};
}

// Each test starts from a left-to-right book with Western digits and no context.
class Rtl : public ::testing::Test {
 protected:
  Direction run = book_direction("", false, NumberDigits::western);
};

TEST_F(Rtl, BookDirectionAndDigitsFollowTheLanguageAndTheStyle) {
  // The language is trimmed, its case ignored, and only the part before a hyphen or underscore has
  // to match, so " UR_pk " counts as ur, while "ara" and "a-r" match nothing. Right-to-left text
  // in a left-to-right book turns the handling on without changing the book's direction. A chosen
  // digit style wins over the language: "ar" with western keeps Western digits.
  struct Case {
    const char* language;
    bool has_rtl_text;
    NumberDigits digits;
    Dir book;
    bool active;
    DigitStyle style;
  } cases[] = {
      {"ar-EG", false, NumberDigits::automatic, Dir::Rtl, true, DigitStyle::ArabicIndic},
      {"iw", false, NumberDigits::automatic, Dir::Rtl, true, DigitStyle::Western},
      {"English", false, NumberDigits::automatic, Dir::Ltr, false, DigitStyle::Western},
      {"", false, NumberDigits::automatic, Dir::Ltr, false, DigitStyle::Western},
      {"", true, NumberDigits::automatic, Dir::Ltr, true, DigitStyle::Western},
      {"fa", false, NumberDigits::automatic, Dir::Rtl, true, DigitStyle::ExtendedArabicIndic},
      {"en", false, NumberDigits::arabic, Dir::Ltr, false, DigitStyle::ArabicIndic},
      {"en-US", true, NumberDigits::persian, Dir::Ltr, true, DigitStyle::ExtendedArabicIndic},
      {"ar", false, NumberDigits::western, Dir::Rtl, true, DigitStyle::Western},
      {" UR_pk ", false, NumberDigits::automatic, Dir::Rtl, true, DigitStyle::ExtendedArabicIndic},
      {"KU-Arab", false, NumberDigits::automatic, Dir::Rtl, true, DigitStyle::ArabicIndic},
      {"he -IL", false, NumberDigits::automatic, Dir::Rtl, true, DigitStyle::Western},
      {"ara", false, NumberDigits::automatic, Dir::Ltr, false, DigitStyle::Western},
      {"a-r", false, NumberDigits::automatic, Dir::Ltr, false, DigitStyle::Western},
  };
  for (const auto& c : cases) {
    const Direction d = book_direction(c.language, c.has_rtl_text, c.digits);
    EXPECT_EQ(d.book, c.book) << c.language;
    EXPECT_EQ(d.active, c.active) << c.language;
    EXPECT_EQ(d.digits, c.style) << c.language;
    EXPECT_EQ(d.context, std::nullopt) << c.language;
    // digit_style by itself must agree with the digits book_direction stores.
    EXPECT_EQ(digit_style(c.digits, c.language), c.style) << c.language;
  }
}

TEST_F(Rtl, DigitsAreRewrittenInTheChosenStyle) {
  // The book is Arabic in every case, so the differences come from the setting alone. Digits are
  // mapped by value: 12 becomes U+0661 U+0662 in one style and U+06F1 U+06F2 in the other.
  struct Case {
    NumberDigits digits;
    const char* chapter;
  } cases[] = {
      {NumberDigits::western, "Chapter 12"},
      {NumberDigits::arabic, "Chapter \u0661\u0662"},
      {NumberDigits::persian, "Chapter \u06F1\u06F2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(digits(book_direction("ar", false, c.digits), "Chapter 12"), c.chapter);
  }
  EXPECT_EQ(digits(digit_style(NumberDigits::persian, ""), "0-9 \u0661"), "\u06F0-\u06F9 \u0661");  // other digits stay as they are
}

TEST_F(Rtl, TextDirectionComesFromStrongCharacters) {
  // has_rtl asks whether a right-to-left letter occurs anywhere, dir which strong letter comes
  // first. "12, Hello" followed by Hebrew is therefore true and Ltr at once; digits and
  // punctuation decide nothing. In the last case the byte D7 would start a Hebrew letter in UTF-8,
  // but nothing follows it, so it must not count.
  struct Case {
    const char* text;
    bool has_rtl;
    std::optional<Dir> dir;
  } cases[] = {
      {"\u05E9\u05DC\u05D5\u05DD", true, Dir::Rtl},        // Hebrew
      {"\u0645\u0631\u062D\u0628\u0627", true, Dir::Rtl},  // Arabic
      {"Hello", false, Dir::Ltr},
      {"12345", false, std::nullopt},
      {"\u0661\u0662\u0663", false, std::nullopt},  // Arabic-Indic digits are not letters
      {"12, Hello \u05E2\u05D5\u05DC\u05DD", true, Dir::Ltr},
      {"(12) \u05E2\u05D5\u05DC\u05DD Hello", true, Dir::Rtl},
      {"", false, std::nullopt},
      {"\xff\xfe\xd7", false, std::nullopt},  // not UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(has_rtl_text(c.text), c.has_rtl) << c.text;
    EXPECT_EQ(text_dir(c.text), c.dir) << c.text;
  }
}

TEST_F(Rtl, NodeDirections) {
  const char* hebrew_in_list =
      R"({"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph",
          "content":[{"type":"text","text":"12 "},{"type":"text","text":"\u05E9\u05DC\u05D5\u05DD"}]}]}]})";
  const char* ltr_marked_hebrew =
      R"({"type":"paragraph","attrs":{"dir":"ltr"},"content":[{"type":"text","text":"\u05E9"}]})";
  const char* rtl_marked_latin =
      R"({"type":"paragraph","attrs":{"dir":"rtl"},"content":[{"type":"text","text":"abc"}]})";
  const char* auto_digits =
      R"({"type":"paragraph","attrs":{"dir":"auto"},"content":[{"type":"text","text":"42"}]})";
  // first looks at the text alone and ignores the attribute, which is why the two marked
  // paragraphs have opposite values. any also counts a dir of rtl: the Latin paragraph is true
  // through its attribute, the Hebrew one through its letter. "auto" is no explicit direction.
  struct Case {
    const char* json;
    std::optional<Dir> explicit_d, first;
    bool any;
  } cases[] = {
      {hebrew_in_list, std::nullopt, Dir::Rtl, true},
      {ltr_marked_hebrew, Dir::Ltr, Dir::Rtl, true},
      {rtl_marked_latin, Dir::Rtl, Dir::Ltr, true},
      {auto_digits, std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    TiptapNode node = node_of(c.json);
    EXPECT_EQ(explicit_dir(node), c.explicit_d) << c.json;
    EXPECT_EQ(node_dir::first(node), c.first) << c.json;
    EXPECT_EQ(any_rtl(node), c.any) << c.json;
  }

  // The attribute wins over the text, and the context decides only when neither has a say.
  EXPECT_FALSE(is_rtl(run, node_of(ltr_marked_hebrew)));
  EXPECT_TRUE(is_rtl(run, node_of(rtl_marked_latin)));
  // With no attribute, no strong letter and no context, the left-to-right book gives the answer.
  EXPECT_FALSE(is_rtl(run, node_of(auto_digits)));
  {
    // The context lasts as long as this object, so it needs a name; an unnamed temporary would put
    // the old context back before the next line.
    scoped inside(run, Dir::Rtl);
    EXPECT_TRUE(is_rtl(run, node_of(auto_digits)));
    {
      scoped nested(run, Dir::Ltr);
      EXPECT_EQ(run.context, Dir::Ltr);
    }
    // The inner scope restores the context it found, not an empty one; only the end of the outer
    // scope brings back nullopt.
    EXPECT_EQ(run.context, Dir::Rtl);
  }
  EXPECT_EQ(run.context, std::nullopt);
}

TEST_F(Rtl, ScopeChangesOnlyWhereTheDirectionChanges) {
  TiptapNode hebrew = node_of(
      R"({"type":"paragraph","content":[{"type":"text","text":"\u05E9\u05DC\u05D5\u05DD"}]})");
  // The Hebrew is in the alt attribute of an image, so it would show up if attributes or other
  // node types were taken into account.
  TiptapNode picture = node_of(R"({"type":"image","attrs":{"alt":"\u05E9"}})");
  EXPECT_EQ(scope_change(run, hebrew), std::nullopt);  // handling is off
  // The language stays left to right; the flag for right-to-left text is what switches the
  // handling on.
  run = book_direction("en", true, NumberDigits::western);
  EXPECT_EQ(scope_change(run, hebrew), Dir::Rtl);
  EXPECT_EQ(scope_change(run, picture), std::nullopt);  // not a block that carries a direction
  // The same node that asked for a change above asks for none inside a scope that already has its
  // direction.
  scoped inside(run, Dir::Rtl);
  EXPECT_EQ(scope_change(run, hebrew), std::nullopt);  // already right to left
}

TEST_F(Rtl, EachRunHasItsOwnDirection) {
  run = book_direction("ar", false, NumberDigits::automatic);
  // The scope stays open to the end of the test, so a context held outside the Direction object
  // would show up in other.context below.
  scoped inside(run, Dir::Rtl);
  Direction other = book_direction("", false, NumberDigits::western);
  // The other run is set up on a second thread, and the join comes before any of its members are
  // read, so the checks do not race with the assignment.
  std::thread([&] {
    other = book_direction("en", false, NumberDigits::persian);
  }).join();
  EXPECT_EQ(other.book, Dir::Ltr);
  EXPECT_EQ(other.digits, DigitStyle::ExtendedArabicIndic);
  EXPECT_EQ(other.context, std::nullopt);
  EXPECT_EQ(run.book, Dir::Rtl);
  EXPECT_EQ(run.digits, DigitStyle::ArabicIndic);
  EXPECT_EQ(run.context, Dir::Rtl);
}

}  // namespace
