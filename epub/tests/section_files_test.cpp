// Section files: ids, inline styles, epub:type and role, and the document head.
#include <gtest/gtest.h>

#include "bookparts/rtl.h"
#include "epub/build_state.h"
#include "epub/section_files.h"
#include "epub/tests/epub_fixture.h"

namespace tavlen::epub {
namespace section_files_test {

// The run record the renderers under test read and fill.
EpubRun run;

using testing::section;

TEST(SectionFiles, SanitizeIdKeepsLettersAndNumbersOfAnyScript) {
  // The space and the slash each become a hyphen, while the letters stay as they are.
  EXPECT_EQ(sanitize_id("a b/c"), "a-b-c");
  EXPECT_EQ(sanitize_id("Ünïcode_1"), "Ünïcode-1");
  EXPECT_EQ(sanitize_id("\xff" "x"), "-x");  // a broken byte is one replaced character
}

TEST(SectionFiles, StyleAttr) {
  const style::ProjectStyleConfig style;
  style::ElementStyle plain;
  // Close enough to 1 to count as no scaling: at the two decimals used for sizes it would read
  // 1.00em, so no attribute is expected at all, not even an empty one.
  plain.font_size_multiplier = 1.0004f;
  EXPECT_EQ(style_attr(plain, style), "");
  style::ElementStyle styled;
  styled.font_size_multiplier = 0.9f;
  styled.italic = true;
  styled.alignment = style::ElemAlignment::center_block;
  // The whole string is compared, so the order of the declarations, the two decimals and the
  // leading space all count. The space lets the result be added directly after a tag name.
  EXPECT_EQ(style_attr(styled, style), " style=\"font-size: 0.90em; font-style: italic; text-align: center;\"");
  // A font name with quotes stays inside the attribute.
  style::ElementStyle named;
  named.font_family = "My \"Font\"";
  const std::string attr = style_attr(named, style);
  // The opening text, from the space to the first quote, fills positions 0 to 7. Searching from 8
  // must therefore find only the closing quote, the last character; a raw quote from the font name
  // would be found sooner and end the attribute early.
  EXPECT_EQ(attr.find('"', 8), attr.size() - 1) << attr;
}

// The cases vary title, document type, chapter kind and the front and back matter flags
// separately. "The End" is an epilogue through its kind alone, and "References" without the back
// matter flag stays an ordinary chapter.
TEST(SectionFiles, BodySectionTypeRoleAndClass) {
  struct Case {
    compile::Section section;
    const char* opening;
  };
  auto preface = section("p", "My Preface", "chapter");
  preface.is_front_matter = true;
  auto credits = section("n", "Notes from the Author", "chapter");
  credits.is_back_matter = true;
  auto epilogue = section("e", "The End", "chapter");
  epilogue.chapter_kind = "epilogue";
  auto thanks = section("t", "Thanks", "acknowledgments");
  thanks.is_back_matter = true;
  const Case cases[] = {
      {preface, R"(<section epub:type="preface" role="doc-preface" class="frontmatter" id="section-p">)"},
      {credits, R"(<section epub:type="other-credits" role="doc-chapter" class="backmatter" id="section-n">)"},
      {epilogue, R"(<section epub:type="epilogue" role="doc-epilogue" class="chapter" id="section-e">)"},
      {thanks, R"(<section epub:type="backmatter" role="doc-chapter" class="backmatter sp-plain-backmatter" id="section-t">)"},
      {section("r", "References", "references"), R"(<section epub:type="chapter" role="doc-chapter" class="chapter" id="section-r">)"},
  };
  for (const Case& c : cases) {
    const std::string xhtml = render_section(run, c.section, {c.section}, style::ProjectStyleConfig{}, {},
                                             compile::ExportTarget::generic);
    EXPECT_NE(xhtml.find(c.opening), std::string::npos) << xhtml;
  }
}

TEST(SectionFiles, HeadCarriesLanguageAndDirection) {
  run.current_book_lang = "fr";
  bookparts::rtl::set_book(run.direction, "fr", false);
  // The bracket right after the language shows that a left-to-right book gets no dir attribute or
  // class.
  EXPECT_NE(xhtml_header(run, "T").find("xml:lang=\"fr\">"), std::string::npos);
  bookparts::rtl::set_book(run.direction, "ar", false);
  // The language stays "fr" although the direction was set from "ar": the header takes the two
  // from separate fields of the run.
  EXPECT_NE(xhtml_header(run, "T").find("xml:lang=\"fr\" dir=\"rtl\" class=\"se-rtl\">"), std::string::npos);
  // The run is shared by the tests in this file, so the direction is put back to left-to-right.
  bookparts::rtl::set_book(run.direction, "en", false);
}

TEST(SectionFiles, PlainBodyEscapesTextAndNumbersHeadingsFromTheOffset) {
  // With three headings already counted, the first one here gets the id h-4. The offset returns to
  // 0 afterwards so that other tests number from the start.
  run.heading_index_offset = 3;
  const std::string body = section_body_xhtml(run, testing::tiptap({"h:A & B", "p:x < y"}), {}, {});
  run.heading_index_offset = 0;
  EXPECT_EQ(body, "\n<h2 id=\"h-4\">A &amp; B</h2>\n<p class=\"se-indent\">x &lt; y</p>");
}

}  // namespace section_files_test
}  // namespace tavlen::epub
