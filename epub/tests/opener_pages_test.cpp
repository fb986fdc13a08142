// Chapter openers, part pages and whole-page pictures: exact documents for each layout, Kindle's
// faded background copies, pictures the package lacks, and a book with all of them through
// EPUBCheck on every target.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <set>
#include <tuple>

#include "bookparts/rtl.h"
#include "epub/build_state.h"
#include "epub/chapter_opener.h"
#include "epub/contents_pages.h"
#include "epub/epub_package.h"
#include "epub/part_pages.h"
#include "epub/picture_pages.h"
#include "epub/section_files.h"
#include "epub/tests/epub_fixture.h"

namespace tavlen::epub {
namespace {

// The run record the renderers under test read and fill.
EpubRun run;

using compile::ExportTarget;
using testing::section;

// The shared document head, written out.
std::string head(const std::string& title, const std::string& css = "", const std::string& lang = "en") {
  // Whole documents are compared for equality, so each space and line break here has to match what
  // the renderers write. The css text goes into a style element after the stylesheet link, and an
  // empty css leaves that element out. The title is inserted as given, so callers pass it with its
  // special characters already escaped.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
         "xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"" +
         lang + "\">\n<head>\n  <meta charset=\"UTF-8\"/>\n  <title>" + title +
         "</title>\n  <link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/main.css\"/>" +
         (css.empty() ? "" : "\n  <style>\n    " + css + "\n  </style>") + "\n</head>\n<body>\n";
}

// A render outside a package: every picture counts as packaged, the book is English.
struct FreshState {
  // The run record is shared by the whole file, so it is replaced rather than patched: pictures
  // noted as left out, the packaged set and the digit style of an earlier case would otherwise
  // leak into the next one.
  FreshState(std::string lang = "en") {
    run = EpubRun{};
    run.current_book_lang = std::move(lang);
    // Direction and digits are set up for English whatever lang says. FreshState("nb") therefore
    // changes the language the documents declare but not how their numbers are written.
    bookparts::rtl::set_book(run.direction, "en", false);
    run.direction.digits = bookparts::rtl::digit_style(style::NumberDigits::western, "en");
  }
  // Clearing on the way out matters because some tests below use the record without making a
  // FreshState of their own.
  ~FreshState() { run = EpubRun{}; }
};

compile::Section part_section(bool with_picture) {
  auto part = section("p 1", "Part & One", "part");
  part.role = compile::SectionRole::part;
  if (with_picture) part.title_image_path = "art/ab12.jpeg";
  return part;
}

TEST(PartPages, EveryVariantAsAWholeDocument) {
  // The picture-alone case does not use this ending, because its id and part type sit on the body
  // and there is no section to close.
  constexpr const char* kCloseSection = "\n</section>\n</body>\n</html>";
  struct Case {
    const char* name;
    bool picture;
    bool title_over_image;
    style::PartTitlePosition position;
    // A percentage: 40 is written as 0.40 in an opacity attribute and as 40 in the name of a faded
    // copy.
    std::uint8_t opacity;
    ExportTarget target;
    std::string expected;
  };
  const std::string title = "Part &amp; One";
  const std::string white_h1 = "<h1 style=\"color:#FFFFFF;margin:0;\">Part &amp; One</h1>";
  const std::string open = "<section epub:type=\"part\" role=\"doc-part\" class=\"sp-part-page";
  // Opacity 40 takes two routes. Kindle gets the file ab12-fade40.jpg and no opacity value, while
  // Kobo gets the original picture with opacity 0.40; at 100 neither appears. The bottom title
  // also differs by target: Kindle pushes it down with 26em of padding, while Apple positions it
  // 10% above the page's lower edge.
  const Case cases[] = {
      {"kindle picture below the title, faded", true, true, style::PartTitlePosition::top, 40, ExportTarget::kindle,
       head(title, "html, body { margin: 0; padding: 0; height: 100%; }") + open +
           " sp-part-art\" id=\"section-p-1\" style=\"background-image:url(../Images/ab12-fade40.jpg);background-size:"
           "cover;background-position:center;background-repeat:no-repeat;height:100%;min-height:30em;padding-top:6em;"
           "text-align:center;\">\n  <div style=\"padding:0 1.5em;\">" +
           white_h1 + "</div>" + kCloseSection},
      {"svg picture below the title", true, true, style::PartTitlePosition::top, 100, ExportTarget::generic,
       head(title, "html, body { margin: 0; padding: 0; width: 100%; height: 100%; } svg { display: block; }") + open +
           " sp-part-art\" id=\"section-p-1\" style=\"position:relative;width:100%;height:100%;\">\n  <svg "
           "xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" "
           "width=\"100%\" height=\"100%\" viewBox=\"0 0 532 846\" preserveAspectRatio=\"xMidYMid slice\" "
           "aria-hidden=\"true\">\n    <image width=\"532\" height=\"846\" xlink:href=\"../Images/ab12.jpeg\" "
           "preserveAspectRatio=\"xMidYMid slice\"/>\n  </svg>\n  <div style=\"position:absolute;top:25%;left:0;right:0;"
           "padding:0 8%;text-align:center;\">" +
           white_h1 + "</div>" + kCloseSection},
      {"picture alone, faded by the reader", true, false, style::PartTitlePosition::top, 40, ExportTarget::kobo,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
       "xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"en\">\n<head>\n  <meta charset=\"UTF-8\"/>\n  "
       "<title>Part &amp; One</title>\n  <style>\n    @page { margin: 0; padding: 0; }\n    html, body { margin: 0; "
       "padding: 0; width: 100%; height: 100%; }\n    svg { display: block; }\n  </style>\n</head>\n<body "
       "id=\"section-p-1\" epub:type=\"part\">\n  <svg xmlns=\"http://www.w3.org/2000/svg\" "
       "xmlns:xlink=\"http://www.w3.org/1999/xlink\"\n       version=\"1.1\" width=\"100%\" height=\"100%\"\n       "
       "viewBox=\"0 0 532 846\"\n       preserveAspectRatio=\"xMidYMid meet\">\n    <image width=\"532\" "
       "height=\"846\"\n           xlink:href=\"../Images/ab12.jpeg\"\n           preserveAspectRatio=\"xMidYMid meet\" "
       "opacity=\"0.40\"/>\n  </svg>\n</body>\n</html>"},
      {"no picture, top", false, true, style::PartTitlePosition::top, 100, ExportTarget::generic,
       head(title, "body { margin: 0; padding: 0; }") + open +
           "\" id=\"section-p-1\">\n  <div style=\"height: 6em;\" aria-hidden=\"true\"></div>\n  <h1>Part &amp; "
           "One</h1>" +
           kCloseSection},
      {"no picture, bottom, kindle", false, true, style::PartTitlePosition::bottom, 100, ExportTarget::kindle,
       head(title, "body { margin: 0; padding: 0; }") + open +
           "\" id=\"section-p-1\" style=\"padding-top:26em;\">\n  <h1>Part &amp; One</h1>" + kCloseSection},
      {"no picture, bottom, positioned", false, true, style::PartTitlePosition::bottom, 100, ExportTarget::apple,
       head(title, "html, body { margin: 0; padding: 0; height: 100%; }") + open +
           "\" id=\"section-p-1\">\n  <div style=\"position:absolute;bottom:10%;left:0;right:0;padding:0 8%;\"><h1>Part "
           "&amp; One</h1></div>" +
           kCloseSection},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, since rendering writes into the shared record.
    FreshState fresh;
    style::ProjectStyleConfig style;
    // The page size decides the viewBox of the SVG cases, here 532 by 846, which is about a
    // hundred units to the inch for a page of 135 by 215 mm. Another size would break those
    // expected strings.
    style.print_specs.page_size = style::PageSize::bod135x215;
    style.special_pages.part.title_over_image = c.title_over_image;
    style.special_pages.part.title_position = c.position;
    style.special_pages.part.image_opacity = c.opacity;
    const compile::Section part = part_section(c.picture);
    EXPECT_EQ(render_section(run, part, {part}, style, {}, c.target), c.expected);
  }
}

TEST(PartPages, KindleTitleSitsLowerByTheSameAmountItsBackgroundShrinks) {
  FreshState fresh;
  style::ProjectStyleConfig style;
  style.special_pages.part.image_opacity = 40;
  const compile::Section part = part_section(true);
  // Padding and minimum height must add up to 36em, so a lower title does not make the block
  // taller: 8 and 28, 14 and 22, 26 and 10. At the top position the padding follows the chapter
  // sink, which is why that row uses 100 percent and gets 8em, where the default style gives 6em
  // in the test above.
  for (auto [position, sink_pct, padding] : {std::tuple{style::PartTitlePosition::top, 100, 8},
                                             {style::PartTitlePosition::center, 25, 14},
                                             {style::PartTitlePosition::bottom, 25, 26}}) {
    style.special_pages.part.title_position = position;
    style.chapter_header.sink_pct = static_cast<std::uint8_t>(sink_pct);
    const std::string xhtml = render_section(run, part, {part}, style, {}, ExportTarget::kindle);
    EXPECT_NE(xhtml.find("min-height:" + std::to_string(36 - padding) + "em;padding-top:" + std::to_string(padding) + "em;"),
              std::string::npos)
        << xhtml;
  }
  // A picture page on its own shows the faded copy on Kindle and does not fade it again.
  style.special_pages.part.title_over_image = false;
  // The expected text closes the image element straight after preserveAspectRatio, so an opacity
  // attribute added there would fail the search. With one, the picture would be faded twice, once
  // in its pixels and once by the reader.
  const std::string alone = render_section(run, part, {part}, style, {}, ExportTarget::kindle);
  EXPECT_NE(alone.find("xlink:href=\"../Images/ab12-fade40.jpg\"\n           preserveAspectRatio=\"xMidYMid meet\"/>"),
            std::string::npos)
      << alone;
}

TEST(PartPages, TitleHeadingSizeIsHeldToItsRange) {
  // The third argument scales the base size in the fourth and is held between 0.5 and 3. A scale
  // of 0.2 on 18pt would give 3.6pt and is raised to 9pt; a scale of 7 would give 126pt and is
  // lowered to 54pt. A scale as close to 1 as 1.0005 writes no size, so the stylesheet's own
  // heading size stays in force.
  EXPECT_EQ(part_h1("A", std::nullopt, 0.2f, 18.0f), "<h1 style=\"font-size:9.0pt;\">A</h1>");
  EXPECT_EQ(part_h1("A", std::nullopt, 1.0005f, 18.0f), "<h1>A</h1>");
  EXPECT_EQ(part_h1("A", std::nullopt, 7.0f, 18.0f), "<h1 style=\"font-size:54.0pt;\">A</h1>");
  // NaN compares false with both ends of a range, so a plain range check would let it through into
  // the style text. It has to count as no scaling.
  EXPECT_EQ(part_h1("A", std::nullopt, std::numeric_limits<float>::quiet_NaN(), 18.0f), "<h1>A</h1>");
  EXPECT_EQ(part_h1("A&B", std::string("#000000"), 1.5f, 20.0f),
            "<h1 style=\"color:#000000;margin:0;font-size:30.0pt;\">A&amp;B</h1>");
}

TEST(PicturePages, FullPagePictureSpansOneOrTwoPagesInTheBooksLanguage) {
  struct Case {
    style::PageSize size;
    const char* content;
    const char* view_box;
  };
  // The view box grows with the page at about a hundred units to the inch. A 6 by 9 inch page is
  // 600 by 900, and a spread doubles only the width, giving 1200 by 900. The second row has no
  // fullPageImage entry and falls back to a single page, 583 by 827 for 148 by 210 mm.
  const Case cases[] = {
      {style::PageSize::us6x9, R"({"type":"doc","fullPageImage":{"span":"spread"}})", "viewBox=\"0 0 1200 900\""},
      {style::PageSize::a5148x210, R"({"type":"doc"})", "viewBox=\"0 0 583 827\""},
  };
  for (const Case& c : cases) {
    // The language reaches the page through the run record and not through the section or the
    // style, so a value other than the default "en" is needed to show that it is used.
    FreshState fresh("nb");
    style::ProjectStyleConfig style;
    style.print_specs.page_size = c.size;
    auto plate = section("pl", "Map <1>", "full_page_image", c.content);
    plate.title_image_path = "maps/map.png";
    const std::string xhtml = render_section(run, plate, {plate}, style, {}, ExportTarget::generic);
    EXPECT_NE(xhtml.find(c.view_box), std::string::npos) << xhtml;
    EXPECT_NE(xhtml.find("xml:lang=\"nb\""), std::string::npos);
    EXPECT_NE(xhtml.find("<body class=\"sp-full-page-image\" id=\"section-pl\">"), std::string::npos);
    // The title appears twice, as the label of the drawing and as its title element, and both
    // places must escape the angle brackets. Left raw, they would make the XHTML malformed.
    EXPECT_NE(xhtml.find("aria-label=\"Map &lt;1&gt;\">\n    <title>Map &lt;1&gt;</title>"), std::string::npos);
    EXPECT_NE(xhtml.find("xlink:href=\"../Images/map.png\""), std::string::npos);
  }
}

TEST(PicturePages, TitlePageWithAPictureIsACover) {
  FreshState fresh;
  auto title = section("t", "Title", "title_page");
  title.title_image_path = "covers/front.png";
  // It is the picture that turns this page into a cover: the render then puts the section's id and
  // the cover type on the body.
  const std::string xhtml = render_section(run, title, {title}, style::ProjectStyleConfig{}, {}, ExportTarget::apple);
  EXPECT_NE(xhtml.find("<body id=\"section-t\" epub:type=\"cover\">"), std::string::npos) << xhtml;
  EXPECT_NE(xhtml.find("xlink:href=\"../Images/front.png\""), std::string::npos);
}

TEST(PicturePages, APictureThePackageLacksGivesThePageWithoutItAndAWarning) {
  FreshState fresh;
  // An empty set is not the same as no set. Without one, every picture counts as packaged; with an
  // empty one, none does, so each picture named below must be left out.
  run.packaged_pictures.emplace();
  style::ProjectStyleConfig style;
  const compile::Section part = part_section(true);
  EXPECT_EQ(render_section(run, part, {part}, style, {}, ExportTarget::generic).find("<svg"), std::string::npos);
  auto plate = section("pl", "Plate", "full_page_image");
  plate.title_image_path = "gone.png";
  // A part still has its title to show, but a full-page picture has nothing left without its file.
  // The empty string stands for no page at all.
  EXPECT_EQ(render_section(run, plate, {plate}, style, {}, ExportTarget::generic), "");
  auto chapter = section("c", "One", "chapter");
  chapter.opens_chapter = true;
  chapter.title_image_path = "ab12.jpeg";  // named twice, warned of once
  EXPECT_EQ(render_section(run, chapter, {chapter}, style, {}, ExportTarget::generic).find("<img"), std::string::npos);
  // Pictures are recorded by file name without their folder, which is how art/ab12.jpeg from the
  // part and ab12.jpeg from the chapter become a single entry.
  EXPECT_EQ(run.left_out_pictures, (std::vector<std::string>{"ab12.jpeg", "gone.png"}));
}

TEST(ChapterOpener, NumberTexts) {
  using F = style::ChapterNumberFormat;
  struct Case {
    std::optional<std::uint32_t> number;
    F format;
    const char* text;
  };
  // Roman numerals have no zero, so 0 gives an empty text there but "Zero" when spelled out.
  // Spelling out covers 342 but has given way to digits by 1200. Hundreds are joined without
  // "and", and a missing number gives an empty text just as a hidden one does.
  const Case cases[] = {
      {1994, F::roman, "MCMXCIV"},          {0, F::roman, ""},
      {21, F::uppercase, "TWENTY-ONE"},     {100, F::spelled_out, "One Hundred"},
      {105, F::spelled_out, "One Hundred Five"}, {342, F::spelled_out, "Three Hundred Forty-Two"},
      {1200, F::spelled_out, "1200"},       {0, F::spelled_out, "Zero"},
      {12, F::arabic, "12"},                {5, F::hidden, ""},
      {std::nullopt, F::arabic, ""},
  };
  FreshState fresh;
  for (const Case& c : cases) EXPECT_EQ(format_chapter_number(run, c.number, c.format), c.text);
  // The digit style alone decides the shapes of the digits: the language is still "en", yet 3
  // comes out as the Arabic-Indic digit three.
  run.direction.digits = bookparts::rtl::digit_style(style::NumberDigits::arabic, "en");
  EXPECT_EQ(format_chapter_number(run, 3, F::arabic), "\u0663");
}

TEST(ChapterOpener, LabelOrnamentNumberAndTitle) {
  struct Case {
    const char* name;
    const char* label;
    bool above_title;
    bool one_line;
    style::ChapterAbove above;
    const char* ornament;
    const char* number;
    const char* expected_above;
    const char* expected_title;
  };
  // A label needs a number to go with, so the last row drops it. On one line with the number it is
  // put in capitals and moves inside the number's element. With the number not above the title, it
  // goes into the heading followed by a dash. An ornamental rule without a glyph becomes a plain
  // rule, and a glyph is escaped like other text.
  const Case cases[] = {
      {"label and number above", "Chapter", true, false, style::ChapterAbove::decorative_numeral, "", "Seven",
       "\n  <div class=\"chapter-label\">Chapter</div>\n  <div class=\"chapter-number\">Seven</div>", "\n  <h1>A &amp; B</h1>"},
      {"label on the number's line", "Chapter", true, true, style::ChapterAbove::decorative_numeral, "", "Seven",
       "\n  <div class=\"chapter-number\"><span class=\"chapter-label-inline\">CHAPTER</span> Seven</div>",
       "\n  <h1>A &amp; B</h1>"},
      {"number in the title", "", false, false, style::ChapterAbove::nothing, "", "3", "", "\n  <h1>3 — A &amp; B</h1>"},
      {"a rule without glyph", "", true, false, style::ChapterAbove::ornamental_rule, "", "", "\n  <hr class=\"chapter-rule\"/>",
       "\n  <h1>A &amp; B</h1>"},
      {"a glyph", "", true, false, style::ChapterAbove::ornamental_rule, "<*>", "", "\n  <div class=\"chapter-ornament\">&lt;*&gt;</div>",
       "\n  <h1>A &amp; B</h1>"},
      {"a label without a number", "Chapter", true, false, style::ChapterAbove::nothing, "", "", "", "\n  <h1>A &amp; B</h1>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    style::ProjectStyleConfig style;
    style.chapter_header.chapter_label = c.label;
    style.chapter_header.number_above_title = c.above_title;
    style.chapter_header.label_number_one_line = c.one_line;
    style.chapter_header.above = c.above;
    style.chapter_header.ornament = c.ornament;
    // The number arrives here as finished text such as "Seven". Turning a chapter number into
    // words is the work of format_chapter_number, tested above.
    const auto built = build_chapter_above_and_title(run, c.number, "A & B", style);
    EXPECT_EQ(built.above, c.expected_above);
    EXPECT_EQ(built.title, c.expected_title);
  }
}

TEST(ChapterOpener, SinkLabelOrnamentPictureAndNumberInOrder) {
  FreshState fresh;
  style::ProjectStyleConfig style;
  style.chapter_header.sink_pct = 33;
  style.chapter_header.chapter_label = "Chapter";
  style.chapter_header.number_format = style::ChapterNumberFormat::spelled_out;
  style.chapter_header.above = style::ChapterAbove::ornamental_rule;
  // A picture ornament takes the place of the glyph or plain rule. Its alt text is empty because
  // it is decoration, and screen readers skip such images.
  style.chapter_header.ornament_image = "ornaments/leaf.png";
  auto chapter = section("c7", "Into & Out", "chapter");
  chapter.opens_chapter = true;
  chapter.chapter_number = 7;
  const std::string opening = "<section id=\"x\">";
  // The expected text stops after the heading with the section still open: the opener is only the
  // beginning of a chapter file, and whoever adds the chapter's text must also close the section
  // and the body.
  EXPECT_EQ(chapter_opener_file(run, chapter, opening, style, ExportTarget::generic),
            head("Into &amp; Out") + opening +
                "\n  <div style=\"height: 8em;\" aria-hidden=\"true\"></div>\n  <div class=\"chapter-label\">Chapter</div>\n"
                "  <div class=\"chapter-ornament\"><img src=\"../Images/leaf.png\" alt=\"\" "
                "class=\"chapter-ornament-img\"/></div>\n  <div class=\"chapter-number\">Seven</div>\n  <h1>Into &amp; "
                "Out</h1>");
  // The sink: the least sink wins over a small share, and caps a large one at 8 em unless it is larger.
  for (auto [pct, least, em] : {std::tuple{0, 2, 2}, {100, 2, 8}, {100, 10, 10}, {33, 2, 8}}) {
    // The tuples deduce int, so the values are narrowed explicitly for these fields. Each value
    // must fit in a byte.
    style.chapter_header.sink_pct = static_cast<std::uint8_t>(pct);
    style.image.chapter_sink_min_em = static_cast<std::uint8_t>(least);
    EXPECT_EQ(chapter_sink_em(style), em);
  }
}

TEST(ChapterOpener, PicturePlacements) {
  struct Case {
    const char* position;
    bool hide_title;
    const char* kind;
    const char* after_sink;
  };
  // With the title shown, the picture's alt text is empty. Only the row that hides the title needs
  // an alt text, since the picture then has to speak for it.
  const char* figure =
      "<figure class=\"chapter-ornament\"><img src=\"../Images/ch.png\" alt=\"\" "
      "style=\"width:20%;max-width:100%;height:auto;\"/></figure>";
  const std::string above = "\n  <div class=\"chapter-number\">4</div>";
  const std::string title = "\n  <h1>Four</h1>";
  // Some settings drop more than they move. Side by side leaves out the number, and hiding the
  // title removes the number along with the heading. A teaser shows just its title although it has
  // a number, a picture and the opens_chapter mark, so the section's kind outranks those fields.
  const std::pair<Case, std::string> cases[] = {
      {{"Above Title", false, "chapter", ""}, above + "\n  " + figure + title},
      {{"Below Title", false, "chapter", ""}, above + title + "\n  " + figure},
      {{"Side-by-Side", false, "chapter", ""},
       "\n  <div style=\"display:flex;align-items:center;gap:1em;\">" + std::string(figure) + "<h1>Four</h1></div>"},
      {{"Above Title", true, "chapter", ""},
       "\n  <figure class=\"chapter-ornament\"><img src=\"../Images/ch.png\" alt=\"Four\" "
       "style=\"width:20%;max-width:100%;height:auto;\"/></figure>"},
      {{"Above Title", false, "teaser", ""}, title},
  };
  for (const auto& [c, expected] : cases) {
    SCOPED_TRACE(std::string(c.position) + " " + c.kind);
    FreshState fresh;
    style::ProjectStyleConfig style;
    style.chapter_header.chapter_image_position = c.position;
    style.chapter_header.hide_title_with_image = c.hide_title;
    auto chapter = section("c4", "Four", c.kind);
    chapter.opens_chapter = true;
    chapter.chapter_number = 4;
    chapter.title_image_path = "pics/ch.png";
    // Head, opening tag and the default 6em sink are the same for each row, so a row's expected
    // text covers only what follows the sink.
    EXPECT_EQ(chapter_opener_file(run, chapter, "<section>", style, ExportTarget::generic),
              head("Four") + "<section>\n  <div style=\"height: 6em;\" aria-hidden=\"true\"></div>" + expected);
  }
}

TEST(ChapterOpener, BackgroundCoverOnKindleNamesTheFadedCopy) {
  FreshState fresh;
  style::ProjectStyleConfig style;
  style.chapter_header.chapter_image_position = "Background Cover";
  style.chapter_header.bg_cover_image_opacity = 60;
  style.chapter_header.bg_cover_text_color = "#ffeedd";
  style.chapter_header.title_align = "left";
  style.chapter_header.chapter_label = "Chapter";
  auto chapter = section("c2", "Night", "chapter");
  chapter.opens_chapter = true;
  chapter.chapter_number = 2;
  chapter.title_image_path = "pics/ab12.jpeg";
  const std::string opening = "<section id=\"section-c2\">";
  // A background cover has no sink before it. The extra rule takes margins and padding off the
  // body and section so that the picture can reach their edges.
  const std::string cover_head = head("Night", "body, section { margin: 0; padding: 0; }") + opening;
  // The text over the picture is the same on both targets, and only its wrapping differs. The
  // colour is set as #ffeedd and written in capitals, and each element carries it inline.
  const std::string overlay =
      "<div class=\"chapter-label\" style=\"color:#FFEEDD;\">Chapter</div><div class=\"chapter-number\" "
      "style=\"color:#FFEEDD;\">2</div><h1 style=\"color:#FFEEDD;margin:0;\">Night</h1>";
  EXPECT_EQ(chapter_opener_file(run, chapter, opening, style, ExportTarget::kindle),
            cover_head +
                "\n  <div class=\"chapter-bg-cover-header\" style=\"background-image:url(../Images/ab12-fade60.jpg);"
                "background-size:cover;background-position:center;background-repeat:no-repeat;padding:3em 2em 2.5em;"
                "text-align:left;\">\n    <div>\n      " +
                overlay + "\n    </div>\n  </div>");
  // Here the picture is an element of its own behind the text, so fading it leaves the text at
  // full strength. An opacity on the shared container would fade both. The text block is
  // positioned with a higher z-index to stay on top.
  EXPECT_EQ(chapter_opener_file(run, chapter, opening, style, ExportTarget::kobo),
            cover_head +
                "\n  <div class=\"chapter-bg-cover-header\" style=\"position:relative;overflow:hidden;padding:3em 2em "
                "2.5em;text-align:left;\">\n    <img src=\"../Images/ab12.jpeg\" alt=\"\" aria-hidden=\"true\" "
                "style=\"position:absolute;top:0;left:0;width:100%;height:100%;object-fit:cover;opacity:0.60;\"/>\n    "
                "<div style=\"position:relative;z-index:2;\">\n      " +
                overlay + "\n    </div>\n  </div>");
  // The picture in place of the title: Kindle shows the faded copy, the others fade the picture.
  style.chapter_header.hide_title_with_image = true;
  // Once the heading is gone the alt text has to carry the title, so it changes from empty to
  // "Night".
  EXPECT_NE(chapter_opener_file(run, chapter, opening, style, ExportTarget::kindle)
                .find("<img src=\"../Images/ab12-fade60.jpg\" alt=\"Night\" "
                      "style=\"display:block;width:100%;height:auto;margin:0;\"/>"),
            std::string::npos);
  EXPECT_NE(chapter_opener_file(run, chapter, opening, style, ExportTarget::apple)
                .find("<img src=\"../Images/ab12.jpeg\" alt=\"Night\" "
                      "style=\"display:block;width:100%;height:auto;margin:0;opacity:0.60;\"/>"),
            std::string::npos);
}

TEST(ChapterOpener, ContentsPageNumbersChaptersAsTheOpenersDo) {
  FreshState fresh;
  style::ProjectStyleConfig style;
  style.special_pages.toc.show_chapter_numbers = true;
  style.chapter_header.number_format = style::ChapterNumberFormat::spelled_out;
  auto chapter = section("c7", "Seventh", "chapter");
  chapter.opens_chapter = true;
  chapter.chapter_number = 7;
  // The contents page takes its number format from the chapter header settings. Spelled-out
  // numbers are used because plain digits would not show whether that setting is honoured.
  const std::string page = render_toc_content(run, {chapter}, style);
  EXPECT_NE(page.find("<span class=\"toc-number\">Seven. </span>Seventh"), std::string::npos) << page;
}

TEST(ChapterOpener, OverlayOverABackgroundCover) {
  style::ProjectStyleConfig style;
  // The second value is the opacity text. Left empty, it means that no opacity has to be written.
  const BgCoverInk ink{"#000000", ""};
  EXPECT_EQ(bg_cover_overlay_above(style, "", ink), "");
  EXPECT_EQ(bg_cover_overlay_above(style, "IX", ink), "<div class=\"chapter-number\" style=\"color:#000000;\">IX</div>");
  style.chapter_header.chapter_label = "Kapitel";
  style.chapter_header.label_number_one_line = true;
  EXPECT_EQ(bg_cover_overlay_above(style, "IX", ink),
            "<div class=\"chapter-number\" style=\"color:#000000;\"><span class=\"chapter-label-inline\">KAPITEL</span> "
            "IX</div>");
  style.chapter_header.bg_cover_image_opacity = 100;
  style.chapter_header.bg_cover_text_color = "nonsense";
  // A colour that cannot be read falls back to white rather than reaching the style text, and a
  // full opacity of 100 becomes an empty text, so no needless opacity is written.
  EXPECT_EQ(BgCoverInk::from(style).colour, "#FFFFFF");
  EXPECT_EQ(BgCoverInk::from(style).opacity, "");
}

// A book with a part picture, a chapter opening over its picture, a two-page spread and a
// chapter whose picture is missing, through EPUBCheck on every store target.
TEST(OpenerPagesPackage, EveryTargetPassesEpubcheck) {
  testing::Book book;
  for (const char* name : {"art.png", "night.png", "plate.png"}) {
    // The stream is a temporary that closes at the end of the statement, so each file is complete
    // on disk before the package is built.
    std::ofstream(book.folder / ".tavlen-assets" / name, std::ios::binary) << testing::tiny_png();
  }
  // These indexes rely on the order of sections in the fixture's book; a section inserted earlier
  // there would put the pictures on the wrong pages.
  book.sections[2].title_image_path = "art.png";  // the part
  book.sections[3].title_image_path = "night.png";
  auto plate = section("plate", "The Map", "full_page_image", R"({"type":"doc","fullPageImage":{"span":"spread"}})");
  plate.role = compile::SectionRole::full_page_image;
  plate.title_image_path = "plate.png";
  book.sections.push_back(std::move(plate));
  book.sections[4].title_image_path = "missing.png";
  book.request.metadata.language = "de";
  style::ProjectStyleConfig style;
  style.special_pages.part.image_opacity = 40;
  style.chapter_header.chapter_image_position = "Background Cover";
  style.chapter_header.bg_cover_image_opacity = 60;
  for (auto target : {ExportTarget::generic, ExportTarget::apple, ExportTarget::kindle, ExportTarget::kobo}) {
    SCOPED_TRACE(compile::target_name(target));
    book.request.target = target;
    book.request.output_path = (book.folder / "book.epub").string();
    const std::shared_ptr<const fonts::FontCache> no_fonts;
    const std::string draft = "draft-1";
    const compile::WriterInput input{book.request, book.sections, style, no_fonts, draft};
    auto warnings = write_epub(input);
    // This has to stop the test, because the lines after it dereference the result. The same holds
    // for the size check before the first warning is read.
    ASSERT_TRUE(warnings) << warnings.error();
    ASSERT_EQ(warnings->size(), 1u);
    EXPECT_EQ((*warnings)[0].kind, "image");
    EXPECT_NE((*warnings)[0].message.find("missing.png"), std::string::npos);
    std::ifstream in(book.request.output_path, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string package((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(testing::epubcheck_problems(package), "");
    EXPECT_EQ(testing::link_faults(package), std::vector<std::string>{});
    std::set<std::string> names;
    for (const auto& entry : testing::entries_of(package)) names.insert(entry.first);
    // Kindle alone gets faded copies as files, one for the part at 40 and one for the chapter
    // background at 60. The other targets must not carry them, as no page there would refer to
    // them. A PNG keeps its ending in the copy's name.
    const bool kindle = target == ExportTarget::kindle;
    EXPECT_EQ(names.count("OEBPS/Images/art-fade40.png"), kindle ? 1u : 0u);
    EXPECT_EQ(names.count("OEBPS/Images/night-fade60.png"), kindle ? 1u : 0u);
  }
}

}  // namespace
}  // namespace tavlen::epub
