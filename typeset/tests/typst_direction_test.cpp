// The writer run's direction and digits as the Typst baking and markup take them.
#include "typeset/typst_direction.h"

#include <gtest/gtest.h>

#include "bookparts/rtl.h"
#include "typeset/build_state.h"
#include "typeset/typst_preamble.h"

namespace tavlen::typeset {
namespace {

// The run record the writer functions under test read and fill.
TypstRun run;

using style::NumberDigits;
namespace rtl = bookparts::rtl;
using rtl::Dir;

// Each test starts from a left-to-right book with Western digits.
class TypstDirectionTest : public ::testing::Test {
 protected:
  void SetUp() override { run.direction = rtl::book_direction("", false, NumberDigits::western); }
  void set_book(std::string_view language, bool has_rtl_text) { rtl::set_book(run.direction, language, has_rtl_text); }
  void set_digits(NumberDigits digits, std::string_view language) {
    run.direction.digits = rtl::digit_style(digits, language);
  }
};

TEST_F(TypstDirectionTest, TheRunStateAsTheBakingTakesIt) {
  struct Case {
    const char* language;
    bool has_rtl_text;
    NumberDigits digits;
    bool rtl_book;
    bool active;
    NumberDigits baked;
    const char* typst_one;
  } cases[] = {
      {"ar", false, NumberDigits::automatic, true, true, NumberDigits::arabic, "\u0661"},
      {"fa-IR", false, NumberDigits::automatic, true, true, NumberDigits::persian, "\u06F1"},
      {"en", true, NumberDigits::automatic, false, true, NumberDigits::western, "1"},
      {"he", false, NumberDigits::persian, true, true, NumberDigits::persian, "\u06F1"},
      {"en", false, NumberDigits::western, false, false, NumberDigits::western, "1"},
  };
  for (const auto& c : cases) {
    set_book(c.language, c.has_rtl_text);
    set_digits(c.digits, c.language);
    const TypstDirection typst = typst_direction(run.direction);
    EXPECT_EQ(typst.rtl_book, c.rtl_book) << c.language;
    EXPECT_EQ(typst.rtl_active, c.active) << c.language;
    EXPECT_EQ(typst.digits, c.baked) << c.language;
    EXPECT_EQ(typst_digit_style(run.direction), c.typst_one) << c.language;
  }
}

// The writer sets the run's state, then bakes with it: an Arabic book turns its page parity and
// numbers its pages in Arabic-Indic digits.
TEST_F(TypstDirectionTest, TheBakedPreambleFollowsTheRunState) {
  tavlen::style::ProjectStyleConfig style;
  TypstPreambleInput input;
  input.page = {6.0f, 9.0f, 0.875f, 1.25f, 1.25f, 0.75f};
  set_book("ar", false);
  set_digits(NumberDigits::automatic, "ar");
  input.direction = typst_direction(run.direction);
  const std::string preamble = to_typst_preamble_impl(style, input);
  EXPECT_NE(preamble.find("      if calc.odd(pg) {\n"), std::string::npos);
  EXPECT_NE(preamble.find("        numbering: \"\u0661\",\n"), std::string::npos);
  EXPECT_NE(preamble.find("        align(start, text(font: \"EB Garamond\", size: 13.0pt"), std::string::npos);
}

TEST_F(TypstDirectionTest, LeftHandPagesSwapWithTheBookDirection) {
  EXPECT_EQ(typst_left_page(run.direction, "here().page()"), "calc.even(here().page())");
  set_book("he", false);
  EXPECT_EQ(typst_left_page(run.direction, "here().page()"), "calc.odd(here().page())");
  set_book("en", true);  // right-to-left text alone does not turn the book
  EXPECT_EQ(typst_left_page(run.direction, "p"), "calc.even(p)");
}

}  // namespace
}  // namespace tavlen::typeset
