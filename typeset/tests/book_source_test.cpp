// The book source's page geometry, language code and the pieces it is made of.
#include "typeset/book_source.h"

#include <gtest/gtest.h>

#include "bookparts/rtl.h"

using namespace tavlen;

namespace {

// The run record the writer functions under test read and fill.
typeset::TypstRun run;

}  // namespace

TEST(BookSource, PageGeometryAddsBleedAndRaisesTheGutter) {
  style::ProjectStyleConfig style;
  style.print_specs.page_size = style::PageSize::us6x9;
  style.print_specs.margin_inner_in = 0.5f;
  style.print_specs.bleed_size_in = 0.125f;
  auto page = typeset::page_geometry(style, 320);
  EXPECT_FLOAT_EQ(page.width_in, 6.125f);
  EXPECT_FLOAT_EQ(page.height_in, 9.25f);
  EXPECT_FLOAT_EQ(page.margin_top_in, style.print_specs.margin_top_in + 0.125f);
  EXPECT_FLOAT_EQ(page.margin_bottom_in, style.print_specs.margin_bottom_in + 0.125f);
  EXPECT_FLOAT_EQ(page.margin_outside_in, style.print_specs.margin_outer_in + 0.125f);
  EXPECT_FLOAT_EQ(page.margin_inside_in, 0.625f);  // the floor of 301 to 500 pages, no bleed
  style.print_specs.page_size = style::PageSize::us_letter;
  EXPECT_FLOAT_EQ(typeset::page_geometry(style, 320).margin_inside_in, 0.5f);
}

TEST(BookSource, LanguageCodes) {
  struct Case {
    const char* tag;
    const char* code;
  } cases[] = {{"pt-BR", "pt"}, {"English", "en"}, {" FR", "fr"}, {"x", "en"}, {"1a", "en"}, {"", "en"}};
  for (const auto& c : cases) EXPECT_EQ(typeset::typst_lang_code(c.tag), c.code) << c.tag;
}

TEST(BookSource, DirectionAndDefaultsInTheSource) {
  compile::CompileRequest request;
  request.metadata.language = "fa";
  style::ProjectStyleConfig style;
  style.number_digits = style::NumberDigits::persian;
  std::string source = typeset::build_typst_source(run, request, {}, style, false, 0);
  EXPECT_NE(source.find("#set text(dir: rtl)\n#set page(binding: right)\n"), std::string::npos);
  EXPECT_NE(source.find("#set footnote(numbering: \"\u06F1\")\n#set enum(numbering: \"\u06F1.\")\n"), std::string::npos);
  EXPECT_NE(source.find("Untitled"), std::string::npos);
  EXPECT_NE(source.find("Unknown Author"), std::string::npos);
  EXPECT_NE(source.find("#set par(linebreaks: \"simple\")"), std::string::npos);
  EXPECT_NE(source.find("#let subheading-block(content)"), std::string::npos);
  bookparts::rtl::set_book(run.direction, "en", false);
}
