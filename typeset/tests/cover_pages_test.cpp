// Pictures out to the paper's edges: the background-cover chapter opener and full-page pictures
// (single pages and spreads); pictures that cannot be found; then a book with every special and
// back-matter page, a background-cover chapter, a spread and endnotes, read back with qpdf,
// pdfimages and pdftotext, in English and in Arabic.
#include "typeset/cover_openers.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "bookparts/rtl.h"
#include "common/atomic_file.h"
#include "compile/run_compile.h"
#include "compile/tests/walk_fixture.h"
#include "pictures/picture_convert.h"
#include "typeset/build_state.h"
#include "typeset/engine_world.h"
#include "typeset/full_page_pictures.h"
#include "typeset/markup_state.h"
#include "typeset/section_markup.h"
#include "typeset/typst_preamble.h"
#include "typeset/tests/pdf_tools.h"
#include "typeset/tests/tiptap_json.h"

using namespace tavlen;
using namespace tavlen::typeset::testing;
using compile::Section;
using compile::SectionRole;
namespace fs = std::filesystem;

namespace cover_pages_test {

// The run record the writer functions under test read and fill.
typeset::TypstRun run;

// A picture file of the given size in pixels.
fs::path picture(const fs::path& folder, const std::string& name, int width, int height, char shade) {
  // Four bytes for each pixel, so a 4 by 2 picture takes 32. They are filled with one value, the
  // alpha byte included, so the picture is an even, partly transparent gray.
  auto png = pictures::rgba_to_png(width, height, std::string(static_cast<std::size_t>(width * height * 4), shade));
  fs::path file = folder / name;
  // Records a failure but still returns the path, because a helper that returns a value cannot use
  // the ASSERT forms.
  if (!png || !tavlen::write_file_atomic(file, *png)) ADD_FAILURE() << "cannot write " << file;
  return file;
}

// The lengths expected in the tests come from these figures. Bleed and top margin add up to
// 1.0000in. The sheet is 6 + 0.125 = 6.125in wide, with bleed on the outer edge alone, and 9 + 2 ×
// 0.125 = 9.25in high.
style::ProjectStyleConfig six_by_nine() {
  style::ProjectStyleConfig style;
  style.print_specs.page_size = style::PageSize::us6x9;
  style.print_specs.bleed_size_in = 0.125f;
  style.print_specs.has_bleed = true;
  style.print_specs.margin_top_in = 0.875f;
  return style;
}

// Writes one section the way the book writer does, with the whole book beside it so that rules
// about its place, such as being the first body chapter, can be applied.
std::string render(const Section& s, const std::vector<Section>& all, const style::ProjectStyleConfig& style) {
  const std::string empty;
  return typeset::build_section_content_impl(run, 
      typeset::SectionMarkupInput{s, style, false, empty, empty, empty, std::nullopt, all, empty, empty, false});
}

std::string rule(int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += "\u2500";
  return r;
}

bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST(CoverOpener, PictureFillsTheTopAndTheTitleIsLetteredOverIt) {
  // The run record is shared by the tests in this namespace, so the direction and digits are set
  // here and not taken from whichever test ran before.
  bookparts::rtl::set_book(run.direction, "en", false);
  run.direction.digits = bookparts::rtl::digit_style(style::NumberDigits::western, "en");
  TempFolder temp("cover-opener");
  const std::string art = picture(temp.path, "art.png", 4, 2, '\x30').string();
  Section chapter;
  chapter.id = "c";
  chapter.title = "The \"Storm\"";
  chapter.kind = "chapter";
  chapter.opens_chapter = true;
  chapter.chapter_number = 3;
  chapter.title_image_path = art;
  std::vector<Section> book = {chapter};
  // The path as it stands inside a Typst string, so the expected pieces match on systems where a
  // path holds characters that need escaping.
  const std::string pic = typeset::typst_escape_path(art);

  // The first case can be worked out from the 6 by 9 page. A quarter of 9in is 2.25in, and with
  // 1in of margin and bleed the title starts at 3.250in from the sheet's edge. The picture is at
  // least 4.150in high and grows with a tall title. The text below starts after 4.150 − 1.000 +
  // 0.450 = 3.600in.
  struct Case {
    const char* name;
    std::function<void(style::ProjectStyleConfig&)> tweak;
    std::vector<std::string> present;
    // Pieces that must not appear. They catch a header written twice or a part left behind, which
    // the list of wanted pieces would let through.
    std::vector<std::string> absent;
  } cases[] = {
      {"the lengths of a 6 x 9 page with a quarter sink",
       [](auto&) {},
       {"#pagebreak(to: \"odd\")\n\n    // \u2500\u2500 Chapter Background Cover Header " + rule(37) + "\n",
        "      #heading(level: 1, outlined: true)[#text(\"The \\\"Storm\\\"\")]\n    ]\n",
        "    #_chapter-title.update(\"The \\\"Storm\\\"\")\n"
        "    #[#metadata(\"chapter-start\") #_chapter-start-label" + std::string(typeset::kChapterStartMark) + "]\n",
        "      let to-text = if calc.even(here().page()) { _m-outside } else { _m-inside }\n",
        "          #set text(fill: rgb(\"#FFFFFF\"))\n",
        "      let art-h = calc.max(4.150in, 3.250in + measure(title).height + 0.3in)\n",
        "      place(top + left, dx: -to-text, dy: -1.0000in,\n",
        "          #image(\"" + pic + "\", width: 100%, height: 100%, fit: \"cover\")\n"
        "          #place(top + left, dx: to-text, dy: 3.250in, title)\n",
        "      v(calc.max(3.600in, art-h - 1.0000in + 0.450in))\n    }\n    \n"
        "#metadata(\"section-end\")",
        "          #align(center)[\n          #text(font: \"",
        "\", size: 9.0pt, tracking: 0.150em)[3]\n      #v(0.3em)\n      #text(font: \"",
        "\", size: 20.0pt, weight: \"bold\")[#text(\"The \\\"Storm\\\"\")]\n"},
       {"#chapter-header(", "rect(width: 100%", "#upper(", "#counter(page)"}},
      {"a tint at 60% opacity, a colour that is not one, a label above the number",
       [](auto& s) {
         // At 60 percent the picture leaves 40 percent for the paper colour laid over it: 0.4 ×
         // 255 = 102, which is 66 in hex and ends the colour as FDF9F266.
         s.chapter_header.bg_cover_image_opacity = 60;
         s.colors.bg = "#fdf9f2";
         // Not a hex colour, so the lettering falls back to white and none of this text may reach
         // the markup.
         s.chapter_header.bg_cover_text_color = "white\")) #evil((";
         // The label goes into a string inside the upper call, so its quotes must be escaped.
         s.chapter_header.chapter_label = "Chapter \"X\"";
         s.chapter_header.title_align = "left";
         s.chapter_header.title_bold = false;
       },
       {"fit: \"cover\")\n        #place(top + left, rect(width: 100%, height: 100%, fill: rgb(\"#FDF9F266\")))\n",
        "#set text(fill: rgb(\"#FFFFFF\"))",
        "\", size: 7.0pt, tracking: 0.300em, weight: \"regular\")[#upper(\"Chapter \\\"X\\\"\")]\n      #v(0.15em)\n"
        "      #text(font: \"",
        "#align(left)[", "weight: \"regular\")[#text(\"The"},
       {"evil"}},
      {"label and number on one line",
       [](auto& s) {
         s.chapter_header.chapter_label = "Chapter";
         // Label and number share one text call here, so the small gap that otherwise stands
         // between them must be gone.
         s.chapter_header.label_number_one_line = true;
       },
       {"em)[#upper(\"Chapter\") 3]\n"},
       {"#v(0.15em)"}},
      {"a hidden number takes the label with it",
       [](auto& s) {
         s.chapter_header.chapter_label = "Chapter";
         // With no number to go with it the label is dropped as well, and the header begins
         // directly with the title.
         s.chapter_header.number_format = style::ChapterNumberFormat::hidden;
       },
       {"          #align(center)[\n          #text(font: \""},
       {"#upper(", "tracking:"}},
      {"a picture with its own lettering",
       [](auto& s) { s.chapter_header.hide_title_with_image = true; },
       {"      let pic = image(\"" + pic + "\", width: page.width)\n      let art-h = measure(pic).height\n",
        "        block(width: page.width, height: art-h, clip: true)[#pic])\n",
        "      v(calc.max(0pt, art-h - 1.0000in + 0.450in))\n    }\n"},
       {"let title", "Chapter Background Cover Header"}},
      {"the first body chapter restarts the numbering itself",
       [](auto& s) { s.print_specs.restart_numbering_at_chapter_one = true; },
       {"#pagebreak(to: \"odd\")\n#counter(page).update(1)\n#_numbering-style.update(\"1\")\n\n    // "},
       {}},
  };
  for (const auto& c : cases) {
    style::ProjectStyleConfig style = six_by_nine();
    style.chapter_header.chapter_image_position = "Background Cover";
    // Set before the tweak, so the last case can turn it on again. With it on, this chapter, as
    // the first of the body, writes the counter reset between the page break and the header, and
    // the first case demands that no such counter call appears.
    style.print_specs.restart_numbering_at_chapter_one = false;
    c.tweak(style);
    std::string written = render(chapter, book, style);
    for (const auto& piece : c.present) EXPECT_TRUE(has(written, piece)) << c.name << ": " << piece << "\n" << written;
    for (const auto& piece : c.absent) EXPECT_FALSE(has(written, piece)) << c.name << ": " << piece << "\n" << written;
  }

  // Right to left: the left-hand pages are the odd ones.
  bookparts::rtl::set_book(run.direction, "ar", false);
  // The left-hand page decides which margin the picture must be pulled across. In a right-to-left
  // book that page is odd, so the test in the markup changes from even to odd.
  style::ProjectStyleConfig style = six_by_nine();
  style.chapter_header.chapter_image_position = "Background Cover";
  EXPECT_TRUE(has(render(chapter, book, style), "let to-text = if calc.odd(here().page())"));
  // Put back for the tests that follow, which share the record.
  bookparts::rtl::set_book(run.direction, "en", false);
}

TEST(CoverOpener, PicturesThatCannotBeFoundAreWarnedAboutOnce) {
  style::ProjectStyleConfig style = six_by_nine();
  style.chapter_header.chapter_image_position = "Background Cover";
  style.chapter_header.ornament_image = "/nowhere/ornament.png";
  Section one;
  one.id = "one";
  one.title = "One";
  one.kind = "chapter";
  one.opens_chapter = true;
  one.title_image_path = "/nowhere/cover.png";
  // A copy of the first chapter without its own picture, so what it still has in common with the
  // first is the style's missing ornament. Rendering it must add no second warning for that.
  Section two = one;
  two.id = two.title = "Two";
  two.title_image_path.reset();
  Section full;
  full.id = full.title = "Full";
  full.kind = "full_page_image";
  full.title_image_path = "/nowhere/ornament.png";  // the style's missing ornament, named by a section too
  std::vector<Section> book = {one, two, full};
  auto& state = run.build;
  // Other tests write to the same list, and the exact comparison below would count their warnings
  // too.
  state.image_warnings.clear();
  // Warnings take the section's title and id from the build state and not from the section being
  // rendered, so this has to run before each render.
  auto enter = [&](const Section& section) {
    state.section_title = section.title;
    state.section_id = section.id;
  };
  enter(one);
  std::string first = render(one, book, style);
  enter(two);
  render(two, book, style);
  enter(full);
  // The chapter falls back to the plain header; the full-page picture writes nothing.
  EXPECT_TRUE(has(first, "\n" + std::string(typeset::kChapterHeaderCall) + "num-str: \"\", title: \"One\"")) << first;
  EXPECT_EQ(render(full, book, style), "");
  // The style's ornament belongs to no chapter; the chapter's own picture and the full-page
  // picture name their sections.
  std::vector<std::pair<std::string, std::optional<std::string>>> warned;
  // The message is compared up to its first colon, which leaves out the reason given for the
  // failure. The id is compared whole, and it is empty for a picture that belongs to the style.
  for (const auto& warning : state.image_warnings) {
    EXPECT_EQ(warning.kind, "image");
    warned.emplace_back(warning.message.substr(0, warning.message.find(':')), warning.doc_id);
  }
  // The ornament's path is listed twice, once for the style and once for the full-page section
  // that names it. So a repeat is judged by path and owner together, not by path alone.
  EXPECT_EQ(warned, (std::vector<std::pair<std::string, std::optional<std::string>>>{
                        {"\"/nowhere/ornament.png\"", std::nullopt},
                        {"\"/nowhere/cover.png\" in \"One\"", "one"},
                        {"\"/nowhere/ornament.png\" in \"Full\"", "Full"}}));
  state.image_warnings.clear();
  state.section_title.clear();
  state.section_id.clear();
}

TEST(FullPagePicture, SinglePagesAndSpreadsBySideAndBleed) {
  TempFolder temp("full-page");
  const std::string file = picture(temp.path, "full.png", 4, 2, '\x50').string();
  const std::string pic = typeset::typst_escape_path(file);
  const std::string head = "\n// \u2500\u2500 Full page image " + rule(53) + "\n";
  const std::string page_call = "#page(margin: 0in, header: none, footer: none, background: none)";
  const std::string end = std::string(typeset::kSectionEndMarks);
  // One page of a spread. The picture is laid out over both sheets, 2 × 6.125 = 12.25in wide, and
  // the box cuts it to one. Moving it left by 6.125in brings the right half into view.
  auto half = [&](bool shifted) {
    return "#box(width: 6.1250in, height: 9.2500in, clip: true, place(top + left, " +
           std::string(shifted ? "dx: -6.1250in, " : "") + "image(\"" + pic +
           "\", width: 12.2500in, height: 9.2500in, fit: \"cover\")))";
  };
  // Without bleed the page keeps its margins and the picture is fitted whole inside them, so it is
  // not cropped. The start and end marks stand on the same page as the picture.
  const std::string contain = "#page(header: none, footer: none)[" + std::string(typeset::kChapterStartMark) + "#align(center + horizon, image(\"" +
                              pic + "\", width: 100%, height: 100%, fit: \"contain\")) " + end + "]\n";
  const std::string bled = page_call + "[" + std::string(typeset::kChapterStartMark) + "#image(\"" + pic +
                           "\", width: 6.1250in, height: 9.2500in, fit: \"cover\") " + end + "]\n";
  // A weak break adds no blank page when the position is already at the top of a fresh page of the
  // wanted side.
  auto brk = [](const char* to) { return "#pagebreak(weak: true, to: \"" + std::string(to) + "\")\n"; };
  struct Case {
    const char* name;
    const char* language;
    // The section's own settings, as the JSON in its content. Text that does not parse gives the
    // same result as an empty object: a right-hand page, out to the edge where the print settings
    // allow it.
    const char* settings;
    bool print_bleed;
    bool preview;
    // The whole markup, not pieces of it, so an added break or a mark in the wrong place fails. A
    // spread without print bleed comes out as a single fitted page, yet keeps the break to an even
    // page.
    std::string want;
  } cases[] = {
      {"spread with print bleed", "en", R"({"fullPageImage":{"span":"spread"}})", true, false,
       head + brk("even") + page_call + "[" + std::string(typeset::kChapterStartMark) + half(false) + "]\n             " + page_call + "[" +
           half(true) + " " + end + "]\n"},
      {"spread without print bleed", "en", R"({"fullPageImage":{"span":"spread"}})", false, false,
       head + brk("even") + contain},
      {"next page, no bleed", "en", R"({"fullPageImage":{"beginOn":"next"}})", false, false, head + contain},
      {"right-hand page to the edge", "en", "not json", true, false, head + brk("odd") + bled},
      {"its own bleed off", "en", R"({"fullPageImage":{"bleed":false}})", true, false, head + brk("odd") + contain},
      {"left-hand page", "en", R"({"fullPageImage":{"beginOn":"left"}})", true, false, head + brk("even") + bled},
      {"a preview writes no break", "en", R"({"fullPageImage":{"beginOn":"left"}})", true, true, head + bled},
      {"right to left: the left-hand page is odd", "ar", R"({"fullPageImage":{"beginOn":"left"}})", true, false,
       head + brk("odd") + bled},
      {"right to left: the right-hand page is even", "ar", "{}", true, false, head + brk("even") + bled},
      // The opening is still an even page and the odd one after it, but the even page stands on the
      // right and shows the picture's right half.
      {"right to left: the spread's halves change sides", "ar", R"({"fullPageImage":{"span":"spread"}})", true, false,
       head + brk("even") + page_call + "[" + std::string(typeset::kChapterStartMark) + half(true) + "]\n             " + page_call + "[" +
           half(false) + " " + end + "]\n"},
  };
  for (const auto& c : cases) {
    // Reading direction belongs to the run and not to the style, so it is set anew for each case.
    // It decides whether left means even or odd.
    bookparts::rtl::set_book(run.direction, c.language, false);
    style::ProjectStyleConfig style = six_by_nine();
    style.print_specs.has_bleed = c.print_bleed;
    Section s;
    s.id = s.title = "Full";
    s.kind = "full_page_image";
    s.role = SectionRole::full_page_image;
    s.content = c.settings;
    s.title_image_path = file;
    // The flag lives in the shared run, so it is cleared again right after the call; otherwise
    // later sections would lose their page breaks.
    run.markup.section_preview = c.preview;
    EXPECT_EQ(typeset::full_page_picture(run, s, style, std::nullopt), c.want) << c.name;
    run.markup.section_preview = false;
  }
  bookparts::rtl::set_book(run.direction, "en", false);
}

// The pages of pdftotext's output (form feeds between them).
std::vector<std::string> pages_of(const std::string& text) {
  std::vector<std::string> pages;
  std::string::size_type start = 0, ff;
  // Each form feed closes a page, so text after the last one is dropped: "a\fb\f" gives two pages.
  // Blank pages stay in as empty strings, which keeps the position in the list equal to the sheet
  // number minus one.
  while ((ff = text.find('\f', start)) != std::string::npos) {
    pages.push_back(text.substr(start, ff - start));
    start = ff + 1;
  }
  return pages;
}

// pdfimages -list: the pages (1-based) on which a picture of this many pixels is drawn.
std::vector<int> picture_pages(const std::string& listing, int width, int height) {
  std::vector<int> pages;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int page = 0, num = 0, w = 0, h = 0;
    std::string type;
    // The two header lines fail to read as numbers and are passed over. Testing for the type image
    // also leaves out the rows for transparency masks, which have the same size as their picture
    // and would count it twice.
    if (fields >> page >> num >> type >> w >> h && type == "image" && w == width && h == height) pages.push_back(page);
  }
  return pages;
}

// The first page with the text, counted from 1 like the sheets of the PDF; 0 means it was not
// found.
int page_with(const std::vector<std::string>& pages, const std::string& text) {
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (has(pages[i], text)) return static_cast<int>(i) + 1;
  }
  return 0;
}

TEST(CoverPagesPdf, EverySpecialAndBackPageACoverChapterASpreadAndEndnotes) {
  TempFolder temp("cover-pages-pdf");
  // The three pictures differ in pixel size, because size is how a picture is recognised in the
  // listing later on.
  const fs::path art = picture(temp.path, "art.png", 60, 40, '\x30');
  const fs::path wide = picture(temp.path, "wide.png", 80, 20, '\x60');
  const fs::path photo = picture(temp.path, "photo.png", 30, 36, '\x90');
  auto note = [](const std::string& t) {
    // The note's body is a document of its own, stored as text in an attribute, hence the inner
    // dump.
    return node("footnoteRef", {}, {{"noteContent", doc({para(t)}).dump()}});
  };
  auto with_picture = [](const fs::path& file) {
    // The path is copied into the function that is returned, because that function is called after
    // the parameter is gone.
    return [file](binder::Document& d) { d.title_image_path = file.string(); };
  };
  Json bold = array_of({Json{{"type", "bold"}}});

  struct Language {
    const char* code;
    // The digits expected before the three notes: western for English, Arabic-Indic for Arabic.
    std::vector<std::string> numbers;
  } languages[] = {{"en", {"1", "2", "3"}}, {"ar", {"\u0661", "\u0662", "\u0663"}}};
  for (const auto& language : languages) {
    SCOPED_TRACE(language.code);
    auto book = compile::testing::Book::make();
    book.add("", "Title", "title_page", doc({para("unused")}).dump());
    book.add("", "Copyright", "copyright", doc({para("COPYRIGHTTEXT")}).dump());
    book.add("", "Dedication", "dedication", doc({para("DEDICATIONTEXT")}).dump());
    book.add("", "Epigraph", "epigraph", doc({para("EPIGRAPHTEXT")}).dump());
    book.add("", "Foreword", "foreword", doc({para("It opens. FOREWORDTEXT")}).dump());
    book.add("", "Preface", "preface", doc({para("It opens. PREFACETEXT")}).dump());
    // The marker words follow a short opening, so a drop capital on the first letter cannot split
    // them in the extracted text.
    book.add("", "Stormfront", "chapter",
             doc({para({text("It began so. COVERCHAPTER"), note("NOTEONE"), text(" and"), note("NOTETWO")})}).dump(),
             with_picture(art));
    book.add("", "Wide", "full_page_image", R"({"fullPageImage":{"span":"spread"}})", with_picture(wide));
    // The third note is in a later chapter and is expected as number 3, so the count runs on
    // through the book and does not begin again.
    book.add("", "Afterwards", "chapter", doc({para({text("It ended so. LATERCHAPTER"), note("NOTETHREE")})}).dump());
    book.add("", "About the Author", "about_author", doc({para("ABOUTTEXT")}).dump());
    book.add("", "Also By", "also_by", doc({para("ALSOBYTITLE")}).dump());
    book.add("", "Glossary", "glossary",
             doc({para({text("apple", bold), text(" APPLEDEF")}), para({text("banana", bold), text(" BANANADEF")})}).dump());
    book.add("", "Teaser", "teaser", doc({para("TEASERTEXT")}).dump());
    book.add("", "Book Club", "book_club", doc({para("BOOKCLUBTEXT")}).dump());
    book.add("", "Acknowledgments", "acknowledgments", doc({para("THANKSTEXT")}).dump());

    style::ProjectStyleConfig style = six_by_nine();
    style.print_specs.print_in_colour = true;
    style.colors.bg = "#ffffff";
    style.chapter_header.chapter_image_position = "Background Cover";
    // Gathers the notes on one page at the end of the book, which the last part of this test
    // reads.
    style.notes.style = style::NoteStyle::endnote;
    style.special_pages.about_author.layout = style::AboutAuthorLayout::with_photo;
    style.print_specs.backmatter_page_numbers = false;

    compile::CompileRequest request;
    request.format = compile::ExportFormat::pdf;
    request.output_path = (temp.path / "book.pdf").string();
    request.theme_config = style;
    request.metadata.title = "A Book";
    request.metadata.author = "Ann Author";
    request.metadata.language = language.code;
    request.metadata.author_photo_path = photo.string();
    request.options.include_toc = false;
    request.project_images_dir = temp.path.string();
    compile::ExportWriters writers = print_writers();
    auto answer = compile::run_compile(request, book.db, nullptr, writers);
    ASSERT_TRUE(answer) << answer.error();
    const std::string out = request.output_path;

    std::string check = run_tool("qpdf --check '" + out + "'");
    EXPECT_TRUE(has(check, "No syntax or stream encoding errors found")) << check;

    auto pages = pages_of(run_tool("pdftotext -layout '" + out + "' -"));
    std::string images = run_tool("pdfimages -list '" + out + "'");
    // The cover art is on the chapter's first page.
    int chapter_page = page_with(pages, "COVERCHAPTER");
    // Stops here because the chapter's page number is what the picture checks below are measured
    // against.
    ASSERT_GT(chapter_page, 0) << run_tool("pdftotext -layout '" + out + "' -");
    // Comparing the whole list also shows that the picture is drawn once and not repeated on the
    // chapter's later pages.
    EXPECT_EQ(picture_pages(images, 60, 40), std::vector<int>{chapter_page}) << images;
    // The spread's picture on the two pages of one opening: an even page and the one after it.
    auto spread = picture_pages(images, 80, 20);
    ASSERT_EQ(spread.size(), 2u) << images;
    // Even first, then odd, in both languages. Reading direction changes which half of the picture
    // is on which page, not which sheets make up the opening.
    EXPECT_EQ(spread[0] % 2, 0) << images;
    EXPECT_EQ(spread[1], spread[0] + 1) << images;
    EXPECT_GT(spread[0], chapter_page);
    EXPECT_EQ(picture_pages(images, 30, 36).size(), 1u) << images;  // the author photo

    for (const char* shown : {"COPYRIGHTTEXT", "DEDICATIONTEXT", "EPIGRAPHTEXT", "FOREWORDTEXT", "PREFACETEXT",
                              "LATERCHAPTER", "ABOUTTEXT", "ALSOBYTITLE", "APPLEDEF", "BANANADEF", "TEASERTEXT",
                              "BOOKCLUBTEXT", "THANKSTEXT"}) {
      EXPECT_GT(page_with(pages, shown), 0) << shown;
    }
    // The endnotes page after the last section: every note's text, numbered in the book's digits.
    int notes_page = page_with(pages, "Endnotes");
    // Must come after the last section that was added, so the notes of the later chapters have
    // been collected by then. The test stops otherwise, since a result of 0 would be a wrong index
    // below.
    ASSERT_GT(notes_page, page_with(pages, "THANKSTEXT"));
    const std::string& endnotes = pages[static_cast<std::size_t>(notes_page - 1)];
    const char* texts[] = {"NOTEONE", "NOTETWO", "NOTETHREE"};
    for (int i = 0; i < 3; ++i) {
      auto at = endnotes.find(texts[i]);
      ASSERT_NE(at, std::string::npos) << endnotes;
      // Its line holds its number (laid out in the line's own direction).
      auto line_start = endnotes.rfind('\n', at);
      // Cuts out the line that holds the note. If the note is on the page's first line, the search
      // backwards finds nothing, and adding 1 to that result wraps to 0, which is the start of the
      // page.
      std::string line = endnotes.substr(line_start + 1, endnotes.find('\n', at) - line_start - 1);
      // Two orders are accepted because in a right-to-left line the extracted text may put the
      // full stop before the digit.
      EXPECT_TRUE(has(line, language.numbers[static_cast<std::size_t>(i)] + std::string(".")) ||
                  has(line, "." + language.numbers[static_cast<std::size_t>(i)]))
          << line;
    }
  }
}

}  // namespace cover_pages_test
