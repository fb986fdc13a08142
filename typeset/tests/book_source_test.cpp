// The book source's page geometry, language code and the pieces it is made of.
#include "typeset/book_source.h"

#include <gtest/gtest.h>

#include "bookparts/rtl.h"
#include "typeset/build_state.h"
#include "typeset/engine_world.h"
#include "typeset/pdf_output.h"

using namespace tavlen;

namespace book_source_test {

// The run record the writer functions under test read and fill.
typeset::TypstRun run;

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
  std::string source = typeset::build_typst_source(
      run, request, {}, style, compile::decide_book(request.metadata, request.options, {}, style, run.bodies), false, 0, std::nullopt);
  EXPECT_NE(source.find("#set text(dir: rtl)\n#set page(binding: right)\n"), std::string::npos);
  EXPECT_NE(source.find("#set footnote(numbering: \"\u06F1\")\n#set enum(numbering: \"\u06F1.\")\n"), std::string::npos);
  EXPECT_NE(source.find("Untitled"), std::string::npos);
  EXPECT_NE(source.find("Unknown Author"), std::string::npos);
  EXPECT_NE(source.find("#set par(linebreaks: \"optimized\")\n#set text(costs: (hyphenation: 150%))\n"), std::string::npos);
  EXPECT_NE(source.find("#let subheading-block(content)"), std::string::npos);
  bookparts::rtl::set_book(run.direction, "en", false);
}

// An engine error names the section whose markup it stands in: each section's first line of the
// source is recorded, and an error placed in the second section's lines names that section.
TEST(BookSource, EngineErrorsNameTheSectionOfTheirLine) {
  typeset::TypstRun fresh;
  auto section = [](std::string id, std::string title) {
    compile::Section s;
    s.id = std::move(id);
    s.title = std::move(title);
    s.kind = "chapter";
    s.content = R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Words."}]}]})";
    return s;
  };
  const std::vector<compile::Section> sections = {section("a", "First"), section("b", "Second")};
  const compile::CompileRequest request;
  const style::ProjectStyleConfig style;
  std::string source = typeset::build_typst_source(
      fresh, request, sections, style, compile::decide_book(request.metadata, request.options, sections, style, fresh.bodies), false, 0,
      std::nullopt);
  const auto& starts = fresh.build.section_starts;
  ASSERT_EQ(starts.size(), 3u);  // both sections, then what follows them
  EXPECT_EQ(starts[1].second, "Second");
  // A failure that the writer never makes, planted at the start of the second section's markup.
  source.insert(starts[1].first, "#panic(\"planted\")\n");
  auto compiled = typeset::compile_world_to_pdf(typeset::ProofWorld::make(source, fresh.build, nullptr), tavlen::engine::shared_host());
  ASSERT_FALSE(compiled.ok());
  EXPECT_NE(compiled.error().find("planted"), std::string::npos) << compiled.error();
  EXPECT_NE(compiled.error().find("(in “Second”)"), std::string::npos) << compiled.error();
}

}  // namespace book_source_test
