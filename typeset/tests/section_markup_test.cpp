// Section markup: page breaks and chapter openers, part dividers, where numbering restarts, the
// link anchor, chapter numbers; then a book with every block type and hostile text through the
// pdf writer, read back with qpdf and pdftotext.
#include "typeset/section_markup.h"
#include "typeset/typst_direction.h"

#include <gtest/gtest.h>

#include <fstream>

#include "bookparts/rtl.h"
#include "common/json.h"
#include "compile/run_compile.h"
#include "typeset/engine_world.h"
#include "common/atomic_file.h"
#include "pictures/picture_convert.h"
#include "compile/tests/walk_fixture.h"
#include "typeset/markup_state.h"
#include "typeset/notes_markup.h"
#include "typeset/pdf_output.h"
#include "typeset/typst_preamble.h"
#include "typeset/tests/pdf_tools.h"
#include "typeset/tests/section_fixture.h"
#include "typeset/tests/tiptap_json.h"

using namespace tavlen;
using namespace tavlen::typeset::testing;
using compile::Section;
using compile::SectionRole;
namespace fs = std::filesystem;

namespace section_markup_test {

// The run record the writer functions under test read and fill.
typeset::TypstRun run;

// Renders one section through the public builder with the shared run record. Author, year, book
// title and subtitle are blank and there is no picture folder, so the result depends only on the
// section, its neighbours in `all`, the style and `first`.
std::string render(const Section& s, const std::vector<Section>& all, const style::ProjectStyleConfig& style,
                   bool first = false) {
  static const std::string empty;
  static const std::optional<std::string> no_folder;
  return typeset::build_section_content(run, 
      typeset::SectionMarkupInput{s, style, first, empty, empty, empty, no_folder, all, empty, empty, false});
}

// The marks that close a section, on a line of their own. Sections that wrap themselves in
// #page(...)[ ] write the marks inside the bracket right after a line end, so those expectations
// drop the leading newline with substr(1).
const std::string kEnd = "\n" + std::string(typeset::kSectionEndMarks) + "\n";

// Whole-string comparisons pin the exact order of break, anchor, header call and end marks. The
// same book is rendered under several styles, so each difference in the output comes from one
// setting or from the section's place in the list.
TEST(SectionMarkup, ChaptersBreakOpenAndEnd) {
  // The run record is shared by the tests in this namespace, and chapter numbers are written in
  // its digits, so a test that expects "1" sets western digits first.
  run.direction.digits = bookparts::rtl::digit_style(style::NumberDigits::western, "en");
  std::vector<Section> book = {section("front", "dedication", false, SectionRole::front_matter),
                               section("one", "chapter", true), section("two", "chapter", true),
                               section("scene", "scene")};
  // The two numbers serve two formats: 1 is checked in arabic, 1994 in roman, where 1000 + 900 +
  // 90 + 4 gives MCMXCIV.
  book[1].chapter_number = 1;
  book[2].chapter_number = 1994;
  // Quotes and a final backslash both need escaping inside a Typst string. Left as it is, the
  // backslash would escape the closing quote and the rest of the header call would become part of
  // the title.
  book[2].title = "A \"Title\" \\";
  // Link anchors are written only between begin_markup and end_markup, so this must run before the
  // renders that expect a `<sec-...>` label.
  typeset::begin_markup(run.markup, book, {});
  style::ProjectStyleConfig plain;
  // Both settings are turned off here so that the odd-page break and the restart can be switched
  // on again separately below.
  plain.print_specs.force_odd_chapter_start = false;
  plain.print_specs.restart_numbering_at_chapter_one = false;
  style::ProjectStyleConfig roman = plain;
  roman.chapter_header.number_format = style::ChapterNumberFormat::roman;
  // The header arguments that the default style gives to both chapters. The string stops before
  // the value of restart-numbering, and each expectation adds its own true or false.
  const std::string header_tail =
      "sink: 0.250, align-dir: \"center\", ornament: \"\u2767\", ornament-img: \"\", above: \"decorative_numeral\", "
      "num-above-title: true, chapter-label: \"\", restart-numbering: ";
  // The first chapter after the front matter goes to an odd page although force_odd_chapter_start
  // is off, because it opens the body. Its break has no newline in front, unlike the break of a
  // later chapter.
  EXPECT_EQ(render(book[1], book, plain),
            "#pagebreak(to: \"odd\")\n#metadata(\"doc-anchor\") <sec-one>\n\n" + std::string(typeset::kChapterHeaderCall) + "num-str: \"1\", title: \"one\", " +
                header_tail + "false)\n" + kEnd);
  // A later chapter gets an ordinary page break when odd starts are not forced.
  EXPECT_EQ(render(book[2], book, roman),
            "\n#pagebreak()\n#metadata(\"doc-anchor\") <sec-two>\n\n" + std::string(typeset::kChapterHeaderCall) + "num-str: \"MCMXCIV\", "
            "title: \"A \\\"Title\\\" \\\\\", " + header_tail + "false)\n" + kEnd);
  // Comparing rfind(text, 0) with 0 asks whether the markup starts with that text. The first
  // section of the book has no page break, which would otherwise leave an empty page in front of
  // it.
  EXPECT_EQ(render(book[1], book, plain, true).rfind("#metadata(\"doc-anchor\") <sec-one>\n\n#chapter-header(", 0), 0u);
  // A section that doesn't open a chapter still gets its page break and anchor, but no chapter
  // header.
  EXPECT_EQ(render(book[3], book, plain), "\n#pagebreak()\n#metadata(\"doc-anchor\") <sec-scene>\n" + std::string(kEnd));
  style::ProjectStyleConfig restart = plain;
  restart.print_specs.restart_numbering_at_chapter_one = true;
  restart.print_specs.force_odd_chapter_start = true;
  // With restarting on, only the section that opens the body carries true. The second chapter,
  // checked below, must stay false or the page count would begin again in the middle of the book.
  EXPECT_NE(render(book[1], book, restart).find("restart-numbering: true)"), std::string::npos);
  // Here the odd page comes from force_odd_chapter_start, since this chapter is not the one that
  // opens the body.
  EXPECT_EQ(render(book[2], book, restart).rfind("#pagebreak(to: \"odd\")\n", 0), 0u);
  EXPECT_NE(render(book[2], book, restart).find("restart-numbering: false)"), std::string::npos);
  // Ends the stretch in which anchors are written. Since the run record is shared, later tests
  // that compare whole sections also rely on this to see no anchor.
  typeset::end_markup(run.markup);
  // Without a link map entry there is no anchor.
  EXPECT_EQ(render(book[3], book, plain), "\n#pagebreak()\n" + std::string(kEnd));
}

// The anchor has to sit on the page where the section starts. It therefore goes after leading
// comments, blank lines and page breaks, and inside the bracket of a leading #page call. Once real
// content such as #v(1em) comes first, it goes straight before that, even if a #page follows. An
// unclosed "#pagebreak(" counts as content too.
TEST(SectionMarkup, AnchorsLandWhereThePageBegins) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"#pagebreak(to: \"odd\")\nbody", "#pagebreak(to: \"odd\")\nA\nbody"},
      {"#page(header: none, footer: none)[\nX]", "#page(header: none, footer: none)[\nA\n\nX]"},
      {"// comment\n  // more\n\n#page(a)[X]", "// comment\n  // more\n\n#page(a)[\nA\nX]"},
      {"#v(1em)\n#page(a)[X]", "A\n#v(1em)\n#page(a)[X]"},
      {"\n#pagebreak()\n\n// c\n#page(x)[Y]", "\n#pagebreak()\n\n// c\n#page(x)[\nA\nY]"},
      {"#pagebreak(", "A\n#pagebreak("},
      {"plain", "A\nplain"},
  };
  // The table's "A" is shorthand for the anchor line.
  for (const auto& c : cases) {
    std::string got = typeset::place_anchor(c.text, "L");
    std::string want = c.want;
    // Swaps the first "A" and the newline after it, two characters, for the full anchor line with
    // the label "L". So "A\nplain" becomes the metadata line followed by "plain". The break stops
    // after one, as a section has a single anchor.
    for (auto at = want.find('A'); at != std::string::npos; at = want.find('A', at + 1)) {
      want.replace(at, 2, "#metadata(\"doc-anchor\") <L>\n");
      break;
    }
    // When a #page bracket holds the anchor, a newline is added on both sides of it. "[X]" becomes
    // a bracket, the anchor on its own line, then "X]", and a newline already in the text stays,
    // which gives the blank line in the second case.
    EXPECT_EQ(got, want) << c.text;
  }
}

// Page numbering of the body starts at the first part or chapter after the front matter. In the
// order part, front matter, chapter, the part comes too early and the chapter is the opener. With
// no front matter ahead of it, the first chapter is the opener, and a book of front matter alone
// has none.
TEST(SectionMarkup, BodyNumberingStartsAfterTheFrontMatter) {
  auto front = [](const char* id) { return section(id, "dedication", false, SectionRole::front_matter); };
  struct Case {
    std::vector<Section> sections;
    const char* opener;
  } cases[] = {
      {{front("f"), section("c1", "chapter", true), section("c2", "chapter", true)}, "c1"},
      {{front("f"), section("p", "part", false, SectionRole::part), section("c1", "chapter", true)}, "p"},
      {{section("p", "part", false, SectionRole::part), front("f"), section("c1", "chapter", true)}, "c1"},
      {{section("c0", "chapter", true), front("f")}, "c0"},
      {{front("f")}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    // Asks about every section, not just the expected one, so a second section that also claimed
    // to open the body would fail the test.
    for (const auto& s : c.sections) {
      EXPECT_EQ(typeset::opens_body_numbering(s.id, c.sections), s.id == c.opener) << s.id << " / " << c.opener;
    }
  }
}

// Covers the edges of each format. Roman numerals go on past 3999 by repeating M, so 4000 is MMMM,
// and zero has no numeral and gives an empty string. Words are used up to 99, while 105 is written
// in digits.
TEST(SectionMarkup, ChapterNumbersInEveryFormat) {
  using F = style::ChapterNumberFormat;
  // Arabic numbers, and numbers too large for words, come out in the digits of the run record, so
  // these are set before the table is read.
  run.direction.digits = bookparts::rtl::digit_style(style::NumberDigits::western, "en");
  struct Case {
    std::uint32_t n;
    F format;
    const char* want;
  } cases[] = {
      {1994, F::roman, "MCMXCIV"}, {4000, F::roman, "MMMM"},     {0, F::roman, ""},
      {21, F::spelled_out, "Twenty-One"}, {20, F::spelled_out, "Twenty"}, {0, F::spelled_out, "Zero"},
      {99, F::spelled_out, "Ninety-Nine"}, {105, F::spelled_out, "105"},  {21, F::uppercase, "TWENTY-ONE"},
      {7, F::hidden, ""},          {42, F::arabic, "42"},
  };
  for (const auto& c : cases) EXPECT_EQ(typeset::format_chapter_number_typst(run, c.n, c.format), c.want) << c.n;
  // With Persian digits, 105 is converted digit by digit, while roman numerals stay in Latin
  // letters. The restart markup sets the counter to 1 and passes the Persian one as the numbering
  // pattern, so page numbers follow the book's digits.
  run.direction.digits = bookparts::rtl::digit_style(style::NumberDigits::persian, "fa");
  EXPECT_EQ(typeset::format_chapter_number_typst(run, 105, F::arabic), "\u06F1\u06F0\u06F5");
  EXPECT_EQ(typeset::format_chapter_number_typst(run, 12, F::roman), "XII");
  EXPECT_EQ(typeset::restart_numbering_typst(run), "#counter(page).update(1)\n#_numbering-style.update(\"\u06F1\")\n");
  // Puts western digits back in the shared record. The part divider test expects the pattern "1"
  // without setting digits itself.
  run.direction.digits = bookparts::rtl::digit_style(style::NumberDigits::western, "en");
}

// Checks the tint over a part's picture, then the full markup of two dividers: one that opens the
// body and names its own book, and one that does neither.
TEST(SectionMarkup, PartDividersAndTheirTint) {
  style::ProjectStyleConfig style;
  style.colors.bg = "#fdf9f2";
  // The tint is a page-sized rectangle in the background colour, as strong as the picture is meant
  // to be faint. An opacity of 60 leaves 40%, and 0.4 × 255 = 102, which is 66 in hex. At 0 the
  // cover is solid (FF), and at 100 no rectangle is written.
  struct Tint {
    int opacity;
    const char* want;
  } tints[] = {{100, ""},
               {60, " #place(top + left, rect(width: 100%, height: 100%, fill: rgb(\"#FDF9F266\")))"},
               {0, " #place(top + left, rect(width: 100%, height: 100%, fill: rgb(\"#FDF9F2FF\")))"}};
  for (const auto& t : tints) {
    style.special_pages.part.image_opacity = static_cast<std::uint8_t>(t.opacity);
    EXPECT_EQ(typeset::part_tint_typst(style), t.want) << t.opacity;
  }

  std::vector<Section> book = {section("p", "part", false, SectionRole::part), section("c", "chapter", true),
                               section("q", "part", false, SectionRole::part)};
  // A section with a book scope updates the running book title. Only the first part has one, so
  // only its markup holds the _book-title line.
  book[0].book_scope = "p";
  style.special_pages.part.title_scale = 5.0f;
  // A centred title gets a sink of 0 and equal flexible space above and below. At the top, as in
  // the second divider, it has the normal sink of 0.250 and no such space.
  style.special_pages.part.title_position = style::PartTitlePosition::center;
  style.print_specs.restart_numbering_at_chapter_one = true;
  // The comment above each divider ends in a fixed run of dashes. It is part of the compared
  // string, so the number must match the writer's; other page kinds use other lengths.
  std::string rule;
  for (int i = 0; i < 55; ++i) rule += "\u2500";
  // The part comes before every chapter, so it opens the body. It gets a weak break to an odd
  // page, which Typst skips if the page is still empty, and the counter restarts inside the #page
  // bracket so that the divider itself is page 1.
  EXPECT_EQ(render(book[0], book, style),
            "#pagebreak(weak: true, to: \"odd\")\n\n// \u2500\u2500 Part Divider " + rule +
                "\n#_book-title.update([p])\n#page(header: none, footer: none)[\n#counter(page).update(1)\n"
                "#_numbering-style.update(\"1\")\n#v(1fr)\n" + std::string(typeset::kChapterHeaderCall) + "num-str: \"\", title: \"p\", sink: 0.000, "
                "align-dir: \"center\", title-size: 60.0pt)\n#v(1fr)\n" + kEnd.substr(1) + "]\n");
  // A scale this close to 1 counts as unscaled, so no title-size is written, whereas the scale of
  // 5 above gives 60.0pt.
  style.special_pages.part.title_scale = 1.0005f;
  style.special_pages.part.title_position = style::PartTitlePosition::top;
  // The second part doesn't open the body, so it has neither the odd-page break nor the counter
  // restart, though the style asks for restarting.
  EXPECT_EQ(render(book[2], book, style),
            "\n// \u2500\u2500 Part Divider " + rule +
                "\n#page(header: none, footer: none)[\n" + std::string(typeset::kChapterHeaderCall) + "num-str: \"\", title: \"q\", sink: 0.250, "
                "align-dir: \"center\")\n" + kEnd.substr(1) + "]\n");
}

// For these two kinds the builder returns an empty string, without even the end marks, so a caller
// must not expect markup for them from here.
TEST(SectionMarkup, PagesOfTheirOwnWaitForTheirRenderers) {
  std::vector<Section> book = {section("r", "references"), section("x", "full_page_image")};
  for (const auto& s : book) EXPECT_EQ(typeset::build_section_content_impl(run, typeset::SectionMarkupInput{
                                           s, {}, false, "", "", "", std::nullopt, book, "", "", false}),
                                       "")
      << s.kind;
}

TEST(SectionMarkup, DedicationAndEpigraphStandOnPagesOfTheirOwn) {
  const std::string rule = [] {
    std::string r;
    for (int i = 0; i < 58; ++i) r += "\u2500";
    return r;
  }();
  // Makes a one-section book from a single content node. No link map is active at this point, so
  // the expected pages hold no anchor.
  auto page = [&](const char* kind, Json content, const style::ProjectStyleConfig& style) {
    Section s = section("d", kind, false, SectionRole::front_matter);
    s.content = doc({content}).dump();
    return render(s, {s}, style);
  };
  // The expected text goes through the same styling function as the writer uses. The test
  // therefore pins the layout around the text and that the right style is applied, not how a style
  // is written out.
  auto styled = [](const style::ElementStyle& look, const style::ProjectStyleConfig& style, const std::string& body) {
    return typeset::apply_element_style_gap(run, look, style, body, true);
  };
  const std::string head = "\n// \u2500\u2500 Dedication Page " + rule + "\n#page(header: none, footer: none)[\n";
  // The end marks come before the closing bracket so that they stay on the page itself.
  const std::string tail = std::string(kEnd).substr(1) + "]\n";
  struct Case {
    style::VerticalPosition position;
    const char* before;
    const char* after;
  } cases[] = {{style::VerticalPosition::center, "#v(1fr)\n", "#v(1fr)\n"},
               {style::VerticalPosition::upper_third, "#v(0.35fr)\n", "#v(1fr)\n"},
               {style::VerticalPosition::lower_third, "#v(1fr)\n", "#v(0.35fr)\n"}};
  // Flexible space is shared in proportion. With 0.35fr above and 1fr below, the text has 0.35 /
  // 1.35, about 26%, of the free height above it; the lower third swaps the two.
  for (const auto& c : cases) {
    style::ProjectStyleConfig style;
    style.special_pages.dedication.vertical_position = c.position;
    // No indent on the page, though the walker would indent a paragraph here.
    std::string text = styled(style.special_pages.dedication.body_style, style, "\n#text(\"For A\")\n");
    EXPECT_EQ(page("dedication", para("For A"), style), head + c.before + text + c.after + tail);
  }

  const std::string epi_head = "\n// \u2500\u2500 Epigraph Page " + rule + "\n#page(header: none, footer: none)[\n";
  style::ProjectStyleConfig style;
  style.special_pages.epigraph.quote_width_pct = 5;  // below the floor of 10%
  style.special_pages.epigraph.show_rule_above_attribution = true;
  // The quote sits indented inside a block, so the newlines around the styled text are cut off
  // before comparing. The text must hold at least one character that isn't white space.
  auto trim = [](std::string t) {
    auto b = t.find_first_not_of(" \t\r\n");
    return t.substr(b, t.find_last_not_of(" \t\r\n") - b + 1);
  };
  // The short rule that stands above an attribution, with a small gap after it.
  const std::string line = "#line(length: 3cm, stroke: 0.4pt)\n    #v(0.3em)\n    ";
  std::string quote = trim(styled(style.special_pages.epigraph.body_style, style, "\n#text(\"Words\")\n"));
  // Without an attribution in the content, the rule still follows the quote, with nothing after
  // it.
  EXPECT_EQ(page("epigraph", para("Words"), style),
            epi_head + "#v(1fr)\n#align(center)[\n  #block(width: 10%)[\n    " + quote + "\n    " + line +
                "\n  ]\n]\n#v(1fr)\n" + tail);
  // With an attribution block, the rule must come directly before that block.
  std::string attributed = page("epigraph", node("attributionBlock", {text("Someone")}), style);
  EXPECT_NE(attributed.find(line + "#attribution-block["), std::string::npos) << attributed;
  style.special_pages.epigraph.quote_width_pct = 65;
  style.special_pages.epigraph.show_rule_above_attribution = false;
  std::string plain = page("epigraph", para("Words"), style);
  EXPECT_NE(plain.find("#block(width: 65%)"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("#line("), std::string::npos) << plain;
}

// Builds the title arguments for each way a font can be named. "body" writes no title-font. A
// custom stem with no font of its own falls back to the body family, and an element's own font
// wins, with the quotes in its name escaped.
TEST(SectionMarkup, TitleArgumentsOfASpecialPage) {
  style::ProjectStyleConfig style;  // EB Garamond, no custom fonts
  style.custom_body_font = style::CustomFontSpec{"mybody", "My Body"};
  style::ElementStyle plain;
  plain.font_family = "body";
  style::ElementStyle stranger = plain;
  stranger.font_family = "custom:other";
  style::ElementStyle own = stranger;
  own.custom_font = style::CustomFontSpec{"other", "Other \"Face\""};
  // The title size is the multiplier times a base of 20pt under this style: 1.26 × 20 = 25.2pt.
  own.font_size_multiplier = 1.26f;
  own.bold = true;
  own.italic = true;
  style::ElementStyle body_stem = plain;
  body_stem.font_family = "custom:mybody";
  struct Case {
    const char* name;
    style::ElementStyle element;
    std::string args;
  } cases[] = {
      {"body: no font", plain, ", title-size: 20.0pt, title-weight: \"regular\", title-style: \"normal\""},
      {"unknown custom stem: the body family", stranger,
       ", title-font: \"My Body\", title-size: 20.0pt, title-weight: \"regular\", title-style: \"normal\""},
      {"the body's own stem", body_stem,
       ", title-font: \"My Body\", title-size: 20.0pt, title-weight: \"regular\", title-style: \"normal\""},
      {"the element's own font", own,
       ", title-font: \"Other \\\"Face\\\"\", title-size: 25.2pt, title-weight: \"bold\", title-style: \"italic\""},
  };
  for (const auto& c : cases) EXPECT_EQ(typeset::chapter_header_title_args(c.element, style), c.args) << c.name;
}

// A preface takes its look from the foreword settings. It flows on ordinary pages with a chapter
// header, not inside a #page bracket like the dedication.
TEST(SectionMarkup, ForewordAndPrefaceFlowLikeAChapter) {
  bookparts::rtl::set_book(run.direction, "en", false);
  const std::string rule = [] {
    std::string r;
    for (int i = 0; i < 63; ++i) r += "\u2500";
    return r;
  }();
  style::ProjectStyleConfig style;
  // Plain first paragraphs keep drop capitals out of the body, so the expected text is a simple
  // #text call.
  style.first_para = style::FirstPara::plain;
  style.print_specs.force_odd_chapter_start = false;
  style.special_pages.foreword.title_style = style::ElementStyle{};
  style.special_pages.foreword.title_style.font_family = "body";
  style.special_pages.foreword.title_style.alignment = style::ElemAlignment::right;
  style.special_pages.foreword.show_author_line = true;
  // The id doubles as the title, so its quotes test the escaping in two places: the header
  // argument and the comment line above the page.
  Section s = section("Fore \"word\"", "preface", false, SectionRole::front_matter);
  s.content = doc({para("Text")}).dump();
  // Calls the inner builder directly, as `render` has no way to pass an author.
  auto written = [&](bool first, const std::string& author) {
    static const std::optional<std::string> no_folder;
    const std::string empty;
    return typeset::build_section_content_impl(run, 
        typeset::SectionMarkupInput{s, style, first, author, empty, empty, no_folder, {s}, empty, empty, false});
  };
  std::string body = typeset::apply_element_style_gap(run, style.special_pages.foreword.body_style, style,
                                                      "\n#text(\"Text\")\n", false);
  // A preface has no chapter number and passes outlined: false, which the chapters' header calls
  // above don't have.
  const std::string header =
      std::string(typeset::kChapterHeaderCall) + "num-str: \"\", title: \"Fore \\\"word\\\"\", sink: 0.250, align-dir: \"right\", outlined: "
      "false, title-size: 20.0pt, title-weight: \"regular\", title-style: \"normal\")\n";
  // The page break comes after the comment line. The by-line follows the title's alignment, and a
  // fixed gap separates it from the body.
  EXPECT_EQ(written(false, "Ann"),
            "\n// \u2500\u2500 Fore \\\"word\\\" " + rule + "\n\n#pagebreak()\n" + header +
                "#align(right)[#text(size: 0.9em, style: \"italic\")[by #text(\"Ann\")]]\n#v(1em)\n" + body +
                std::string(kEnd).substr(1));
  // First in the book: no page break; no author anywhere: no by-line.
  EXPECT_EQ(written(true, ""), "\n// \u2500\u2500 Fore \\\"word\\\" " + rule + "\n" + header + body +
                                   std::string(kEnd).substr(1));
  // Right to left: the title's right side is the direction's end.
  bookparts::rtl::set_book(run.direction, "ar", false);
  std::string rtl = written(true, "Ann");
  EXPECT_NE(rtl.find("align-dir: \"end\""), std::string::npos) << rtl;
  EXPECT_NE(rtl.find("#align(end)[#text(size: 0.9em"), std::string::npos) << rtl;
  // Returns the shared direction to left to right for the tests that follow, which use the same
  // record.
  bookparts::rtl::set_book(run.direction, "en", false);
}

// The notice of the preset comes first, then the user's own text, both styled as one piece. The
// preset "none" leaves only the user's text.
TEST(SectionMarkup, CopyrightPresetsAndSpacers) {
  const std::string rule = [] {
    std::string r;
    for (int i = 0; i < 36; ++i) r += "\u2500";
    return r;
  }();
  const std::string legal =
      "#text(\"All rights reserved. No part of this publication may be reproduced, distributed, or transmitted in any "
      "form or by any means, including photocopying, recording, or other electronic or mechanical methods, without "
      "the prior written permission of the publisher, except in the case of brief quotations embodied in critical "
      "reviews and certain other non-commercial uses permitted by copyright law.\")\n\n";
  const std::string cc =
      "#text(\"This work is licensed under a Creative Commons Attribution 4.0 International License. You are free "
      "to share and adapt the material for any purpose, even commercially, provided you give appropriate "
      "credit.\")\n\n";
  // Position is set by the two spacers. At the bottom, 1fr above and 0.1fr below puts about 91% of
  // the free height over the text; the top swaps them and the centre makes them equal.
  struct Case {
    style::CopyrightPreset preset;
    style::CopyrightPosition position;
    bool include_year;
    std::string notice;
    const char* top;
    const char* bottom;
  } cases[] = {
      {style::CopyrightPreset::simple, style::CopyrightPosition::bottom, true,
       "#text(\"Copyright \u00A9 2024 Ann \\\"A\\\"\")\n\n", "#v(1fr)\n", "#v(0.1fr)\n"},
      {style::CopyrightPreset::simple, style::CopyrightPosition::top, false,
       "#text(\"Copyright \u00A9 Ann \\\"A\\\"\")\n\n", "#v(0.1fr)\n", "#v(1fr)\n"},
      {style::CopyrightPreset::full_legal, style::CopyrightPosition::center, true,
       "#text(\"Copyright \u00A9 2024 Ann \\\"A\\\"\")\n\n" + legal, "#v(1fr)\n", "#v(1fr)\n"},
      {style::CopyrightPreset::creative_commons, style::CopyrightPosition::center, true,
       "#text(\"Copyright \u00A9 2024 Ann \\\"A\\\"\")\n\n" + cc, "#v(1fr)\n", "#v(1fr)\n"},
      {style::CopyrightPreset::none, style::CopyrightPosition::bottom, true, "", "#v(1fr)\n", "#v(0.1fr)\n"},
  };
  for (const auto& c : cases) {
    style::ProjectStyleConfig style;
    style.special_pages.copyright.preset = c.preset;
    style.special_pages.copyright.position = c.position;
    style.special_pages.copyright.include_year = c.include_year;
    // The type size on this page is fixed at 8.5pt, so the multiplier must have no effect. The
    // expected text below is built with the multiplier set back to 1.
    style.special_pages.copyright.body_style.font_size_multiplier = 3.0f;  // not applied
    style.book_metadata.publisher = "Pub";
    Section s = section("c", "copyright", false, SectionRole::front_matter);
    // The placeholder in the text is replaced by the publisher from the style's metadata, so "By
    // [Publisher Name]" prints as "By Pub".
    s.content = doc({para("By [Publisher Name]")}).dump();
    const std::string author = "Ann \"A\"", year = "2024", empty;
    static const std::optional<std::string> no_folder;
    std::string got = typeset::build_section_content_impl(run, 
        typeset::SectionMarkupInput{s, style, false, author, year, empty, no_folder, {s}, empty, empty, false});
    style::ElementStyle look = style.special_pages.copyright.body_style;
    look.font_size_multiplier = 1.0f;
    std::string text = typeset::apply_element_style_gap(run, look, style, c.notice + "\n#text(\"By Pub\")\n", true);
    EXPECT_EQ(got, "\n// \u2500\u2500 Copyright Page (user-authored) " + rule +
                       "\n#page(header: none, footer: none)[\n" + c.top + "#text(size: 8.5pt)[\n" + text + "]\n" +
                       c.bottom + std::string(kEnd).substr(1) + "]\n")
        << static_cast<int>(c.preset);
  }
}

// The page is either set in type, with title above details, or is a single picture when the
// section has one. With a picture, no title, subtitle or author text is written.
TEST(SectionMarkup, TitlePageInTypeOrAsAPicture) {
  const std::string rule = [] {
    std::string r;
    for (int i = 0; i < 41; ++i) r += "\u2500";
    return r;
  }();
  const std::string head = "\n// \u2500\u2500 Title Page (user-authored) " + rule + "\n";
  const std::string end = std::string(kEnd).substr(1);
  style::ProjectStyleConfig style;
  style.print_specs.page_size = style::PageSize::us6x9;
  style.print_specs.bleed_size_in = 0.125f;
  // A reference, not a copy, so the expectations built from it see later changes to `style`.
  const auto& page = style.special_pages.title_page;
  auto write = [&](const Section& s, const std::string& subtitle, const std::string& author,
                   const std::optional<std::string>& folder = std::nullopt) {
    const std::string title = "Main \"T\"", empty;
    return typeset::build_section_content_impl(run, 
        typeset::SectionMarkupInput{s, style, false, author, empty, empty, folder, {s}, title, subtitle, false});
  };
  // The top half of the typed page. Together the spacers are 1fr over the title, 2fr between title
  // and details, and 1fr at the foot.
  auto titled = [&](const std::string& t) {
    return "#page(header: none, footer: none)[\n#v(1fr)\n#align(center)[\n" +
           typeset::apply_element_style_gap(run, page.title_style, style, "#text(\"" + t + "\")\n", false) + "\n]\n";
  };
  auto details = [&](const std::string& d) {
    return "#v(2fr)\n#align(center)[\n" + typeset::apply_element_style_gap(run, page.body_style, style, d, false) + "\n]\n";
  };
  Section plain = section("t", "title_page");
  EXPECT_EQ(write(plain, "Sub", "Ann"), head + titled("Main \\\"T\\\"") +
                                            details("#text(\"Sub\")\n\n#text(\"Ann\")\n") + "#v(1fr)\n" + end + "]\n");
  // Blank subtitle and author: no details block.
  EXPECT_EQ(write(plain, "  ", ""), head + titled("Main \\\"T\\\"") + "#v(1fr)\n" + end + "]\n");
  // A book inside the project: its own title, no subtitle, the author; the running title follows it.
  Section scoped = section("Inner", "title_page");
  // The scope makes the section's own title stand in for the main title.
  scoped.book_scope = "Inner";
  EXPECT_EQ(write(scoped, "Sub", "Ann"), head + "#_book-title.update([Inner])\n" + titled("Inner") +
                                             details("#text(\"Ann\")\n") + "#v(1fr)\n" + end + "]\n");

  // With a picture: the page is the picture, by its fit.
  TempFolder temp("title-page-picture");
  auto png = pictures::rgba_to_png(2, 2, std::string(16, '\x20'));
  ASSERT_TRUE(png);
  fs::path file = temp.path / "cover.png";
  ASSERT_TRUE(tavlen::write_file_atomic(file, *png));
  Section pictured = section("t", "title_page");
  pictured.title_image_path = file.string();
  std::string path = typeset::typst_escape_path(file.string());
  // On a picture page the end marks follow the picture on the same line after one space, so the
  // newline at the end of the marks is cut before the bracket closes.
  std::string marker = " " + end.substr(0, end.size() - 1) + "]\n";
  // "cover" fills the sheet with its bleed. The width has bleed on one side only, 6 + 0.125 =
  // 6.125in, and the height on both, 9 + 2 × 0.125 = 9.25in.
  EXPECT_EQ(write(pictured, "Sub", "Ann"),
            head + "#page(margin: 0in, header: none, footer: none, background: none)[#image(\"" + path +
                "\", width: 6.1250in, height: 9.2500in, fit: \"cover\")" + marker);
  // "margins" keeps the page's normal margins and shows the whole picture within them, so no sizes
  // in inches are needed.
  style.special_pages.title_page.image_fit = "margins";
  EXPECT_EQ(write(pictured, "Sub", "Ann"),
            head + "#page(header: none, footer: none, background: none)[#align(center + horizon, image(\"" + path +
                "\", width: 100%, height: 100%, fit: \"contain\"))" + marker);
  // "fit" places the whole picture in the trimmed page of 6 × 9in. It lies 0.125in down, past the
  // top bleed, while the sideways shift is 0.125in or 0 depending on the page side, because the
  // bleed is on one side only.
  style.special_pages.title_page.image_fit = "fit";
  std::string fit = write(pictured, "Sub", "Ann");
  EXPECT_NE(fit.find("{ 0.1250in } else { 0in }; place(top + left, dx: _dx, dy: 0.1250in, box(width: 6.0000in, "
                     "height: 9.0000in, align(center + horizon, image(\"" + path),
            std::string::npos)
      << fit;
  EXPECT_NE(fit.find(typeset::typst_left_page(run.direction, "here().page()")), std::string::npos) << fit;
}

std::string doc_text(std::initializer_list<Json> blocks) { return doc(blocks).dump(); }

// Page 0 reads the whole file; any other number, counted from 1, limits the output to that page.
// If the tool fails, the returned text ends with its exit status and so shows up in the test's
// message.
std::string pdftotext(const fs::path& pdf, int page = 0) {
  std::string range = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  return run_tool("pdftotext -layout" + range + " '" + pdf.string() + "' -");
}

// Drops spaces, line ends and the form feeds that pdftotext puts between pages, so a long string
// can be found even where the layout wrapped it. Searched text must be squeezed in the same way.
std::string squeeze(std::string text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\n' && c != '\f') out += c;
  }
  return out;
}

// Runs a whole book through the compile and the real engine, then reads the PDF with outside
// tools. It shows that the markup compiles and that typed text reaches the page unchanged, which
// string comparisons can't.
TEST(SectionMarkupPdf, ABookWithEveryBlockTypePrints) {
  TempFolder temp("section-markup-pdf");
  // Characters that have a meaning in Typst markup. If any place failed to escape them, the
  // compile would fail or the printed text would differ.
  const std::string hostile = "#[]`\\<>$@*_x";
  // A footnote's content is a document of its own, stored as a JSON string in the attribute of the
  // reference, hence the dump() where it is used.
  Json note{{"type", "doc"}, {"content", Json::array({para({text("VERSENOTE")})})}};
  // The address holds a quote, a hash and a bracket, so it also tests escaping inside the link's
  // string.
  Json link = Json::array({Json{{"type", "link"}, {"attrs", {{"href", "https://example.org/?q=\"#]"}}}}});
  Json bad_link = Json::array({Json{{"type", "link"}, {"attrs", {{"href", "javascript:alert(1)"}}}}});
  Json code = Json::array({Json{{"type", "code"}}});

  auto book = compile::testing::Book::make();
  book.add("", "Title", "title_page", doc_text({para({text("NOT SHOWN")})}));
  book.add("", "Dedication", "dedication", doc_text({para({text("DEDICATED" + hostile)})}));
  book.add("", "Epigraph", "epigraph",
           doc_text({para({text("EPIGRAPHED")}), node("attributionBlock", {text("ATTRIBUTED")})}));
  // The foreword opens with a drop capital: its "F" stands apart.
  book.add("", "Copyright", "copyright", doc_text({para({text("COPYRIGHTED")})}));
  book.add("", "Foreword", "foreword", doc_text({para({text("FOREWORDED")})}));
  book.add("", "Part One", "part");
  // Holds the block types in one chapter. The web picture, the citation and the index mark at the
  // end have no expected text below; they only must not stop the book from compiling.
  book.add("Part One", "Opening", "chapter",
           doc_text({para({text("BODY" + hostile)}), para({text("CODE" + hostile + "`end", code)}),
                para({text("LINK" + hostile, link), text(" SAFE", bad_link)}),
                node("heading", {text("Sub")}, {{"level", 2}}),
                node("blockquote", {para({text("Quoted")})}),
                node("verseBlock", {para({text("Verse line"), node("footnoteRef", {}, {{"noteContent", note.dump()}})})}),
                node("insetBlock", {para({text("Inset")})}), node("writtenNote", {para({text("Written")})}),
                node("attributionBlock", {text("Attributed")}), node("subheading", {text("Subheading")}),
                node("conversation", {node("conversationMessage", {para({text("Hello")})},
                                             {{"speakerName", "SPK\"" + hostile}, {"msgType", "sent"}}),
                                       node("conversationMessage", {para({text("Reply")})})}),
                node("sceneBreak"), node("horizontalRule"),
                node("orderedList", {node("listItem", {para({text("fifth")})}), node("listItem", {para({text("sixth")})})},
                      {{"start", 5}}),
                node("bulletList", {node("listItem", {para({text("bullet")}),
                                                        node("orderedList", {node("listItem", {para({text("inner")})})})})}),
                node("image", {}, {{"src", "https://example.org/web.png"}}),
                node("citationRef", {}, {{"sourceId", "s"}}), node("indexMark", {}, {{"term", "t"}})}));
  book.add("Part One", "Second" + hostile, "chapter", doc_text({para({text("Second chapter text.")})}));
  book.add("Part One", "Third", "chapter", doc_text({para({text("Third chapter text.")})}));

  style::ProjectStyleConfig style;
  style.print_specs.page_size = style::PageSize::us6x9;
  style.print_specs.print_in_colour = false;
  style.colors.bg = "#ffffff";
  fs::path out = temp.path / "book.pdf";
  // Assert, not expect: without a PDF the checks below would have nothing to read.
  auto answer = compile_pdf(book.db, style, out);
  ASSERT_TRUE(answer) << answer.error();

  std::string check = run_tool("qpdf --check '" + out.string() + "'");
  EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;

  std::string all = pdftotext(out);
  std::string flat = squeeze(all);
  // Compares without white space, since these long strings may be broken over lines.
  for (const std::string& typed : {"DEDICATED" + hostile, "BODY" + hostile, "CODE" + hostile + "`end", "LINK" + hostile, "SPK\"" + hostile}) {
    EXPECT_NE(flat.find(squeeze(typed)), std::string::npos) << typed << "\n" << all;
  }
  // "5." and "6." show that the ordered list keeps its start number and counts on from it. The
  // foreword's word is searched without its "F", which is the drop capital.
  for (const char* shown : {"COPYRIGHTED", "OREWORDED", "EPIGRAPHED", "ATTRIBUTED", "SAFE", "Quoted", "VERSENOTE", "Inset", "Written", "Attributed", "Subheading", "Hello",
                            "Reply", "5.", "6.", "fifth", "sixth", "bullet", "inner"}) {
    EXPECT_NE(all.find(shown), std::string::npos) << shown << "\n" << all;
  }
  EXPECT_EQ(all.find("1.fifth"), std::string::npos);
  EXPECT_EQ(all.find("NOT SHOWN"), std::string::npos);  // a title page shows the book's title, not its text
  EXPECT_NE(flat.find(squeeze("Second" + hostile)), std::string::npos) << all;

  // Each chapter title starts an odd page.
  int pages = 0;
  {
    std::string info = run_tool("pdfinfo '" + out.string() + "'");
    auto at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    // Skips the six characters of "Pages:"; stoi passes over the padding after it and stops at the
    // end of the number.
    pages = std::stoi(info.substr(at + 6));
  }
  for (const char* title : {"Opening", "Second", "Third"}) {
    int found = 0;
    // Looks for the first page that holds both the title and words from the chapter's text,
    // because a title alone may also turn up elsewhere, for instance in a running header.
    for (int page = 1; page <= pages && !found; ++page) {
      std::string text = pdftotext(out, page);
      // The opening's "B" is its drop capital, set apart from the rest of the word.
      if (text.find(title) != std::string::npos && text.find(std::string(title) == "Opening" ? "ODY" : "chapter text") != std::string::npos) found = page;
    }
    // Also fails when no page matched, since `found` is then 0, which is even.
    EXPECT_TRUE(found % 2 == 1) << title << " on page " << found;
  }
}

}  // namespace section_markup_test
