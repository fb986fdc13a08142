// The pages that close a book: the shared frame and its folio-off marks, the glossary's letters and
// terms, the ruled also-by list, the about-the-author photo layouts and the endnotes page.
#include "typeset/back_matter.h"

#include <gtest/gtest.h>

#include "bookparts/rtl.h"
#include "common/atomic_file.h"
#include "pictures/picture_convert.h"
#include "style/effective_fonts.h"
#include "typeset/typst_text.h"
#include "typeset/build_state.h"
#include "typeset/endnotes_page.h"
#include "typeset/engine_world.h"
#include "typeset/markup_state.h"
#include "typeset/notes_markup.h"
#include "typeset/typst_preamble.h"
#include "typeset/tests/pdf_tools.h"
#include "typeset/tests/section_fixture.h"
#include "typeset/tests/tiptap_json.h"

using namespace tavlen;
using namespace tavlen::typeset::testing;
using compile::Section;
using compile::SectionRole;
namespace fs = std::filesystem;

namespace {

// The run record the writer functions under test read and fill.
typeset::TypstRun run;

// Checks the Typst text written for the pages after a book's chapters, by whole-string comparison
// or by searching for the part that matters. The tests build sections and Tiptap JSON, send them
// through the full section writer or straight to the glossary, also-by, photo and endnote writers,
// and compare strings. They share one run record whose direction, markup and build state outlive
// each test, so the tests that change digits, picture warnings or collected endnotes put them back
// before they end.
Section back(std::string id, std::string kind) {
  return section(std::move(id), std::move(kind), false, SectionRole::back_matter);
}

// Writes one section the way the book build does. `all` is the section list in which the writer
// looks for what follows `s`; the defaults describe a page that is not the first and has neither
// photo nor pictures folder.
std::string page(const Section& s, const std::vector<Section>& all, const style::ProjectStyleConfig& style,
                 bool first = false, const std::string& photo = "",
                 const std::optional<std::string>& folder = std::nullopt) {
  // Fills the four text inputs these tests do not vary. As a named local it outlives the call,
  // whether the input struct keeps references or copies.
  const std::string empty;
  return typeset::build_section_content_impl(run, 
      typeset::SectionMarkupInput{s, style, first, empty, empty, photo, folder, all, empty, empty, false});
}

// Counts characters, not bytes: U+2500 takes three bytes in UTF-8. The long title "Thanks" and the
// shorter "Next" are both expected with 63, so the rule does not depend on the title's length.
std::string rule63() {
  std::string r;
  for (int i = 0; i < 63; ++i) r += "\u2500";
  return r;
}

// The constant has no line end of its own. The endnotes page closes with the same marks as an
// ordinary section, so both tests use this.
const std::string kEnd = std::string(typeset::kSectionEndMarks) + "\n";

Json bold() { return array_of({Json{{"type", "bold"}}}); }

// Goes through JSON text and the real parser, so the writers get nodes as a stored document would
// give them.
std::vector<document::TiptapNode> nodes_of(const Json& document) {
  return document::TiptapDoc::parse(document.dump()).content;
}

}  // namespace

// With page numbers off, a section that no chapter follows carries the folio-off mark twice: after
// its header and before its end marks. The pair is written even when the section has no content,
// as the "Lost" case shows.
TEST(BackMatter, FolioMarksOnlyWhereNoChapterFollows) {
  bookparts::rtl::set_book(run.direction, "en", false);
  // "Thanks" and "Next" have the same role and differ in their place around the chapter, so it is
  // the position in the list that decides about the marks.
  std::vector<Section> book = {back("Thanks", "acknowledgments"), section("one", "chapter", true),
                               back("Next", "teaser")};
  // Must come before the cases below, which copy the section. Because they hold copies, the writer
  // cannot be matching sections by address: "Thanks" would then count as missing from the list and
  // get marks.
  book[2].content = doc({para("Soon.")}).dump();
  style::ProjectStyleConfig style;
  // Keeps the page break a plain "#pagebreak()" in the cases; the last check of the test turns the
  // setting on and expects the form with "odd".
  style.print_specs.force_odd_chapter_start = false;
  // Begins with the quote that closes the title, so a case appends it directly to the section's
  // title.
  const std::string header_tail = "\", sink: 0.250, align-dir: \"center\")\n";
  struct Case {
    const char* name;
    bool numbers;
    Section section;
    bool first;
    std::string want;
  } cases[] = {
      {"a chapter follows: the folios stay", false, book[0], false,
       "\n// \u2500\u2500 Thanks " + rule63() + "\n\n#pagebreak()\n" + std::string(typeset::kChapterHeaderCall) + "num-str: \"\", title: \"Thanks" +
           header_tail + "\n" + kEnd},
      {"the last section: marks after the header and before the end", false, book[2], false,
       "\n// \u2500\u2500 Next " + rule63() + "\n\n#pagebreak()\n" + std::string(typeset::kChapterHeaderCall) + "num-str: \"\", title: \"Next" + header_tail +
           "#_mark-folio-off\n\n#text(\"Soon.\")\n\n#_mark-folio-off\n" + kEnd},
      {"the first section: no page break", false, book[2], true,
       "\n// \u2500\u2500 Next " + rule63() + "\n" + std::string(typeset::kChapterHeaderCall) + "num-str: \"\", title: \"Next" + header_tail +
           "#_mark-folio-off\n\n#text(\"Soon.\")\n\n#_mark-folio-off\n" + kEnd},
      {"page numbers on: never a mark", true, book[2], false,
       "\n// \u2500\u2500 Next " + rule63() + "\n\n#pagebreak()\n" + std::string(typeset::kChapterHeaderCall) + "num-str: \"\", title: \"Next" + header_tail +
           "\n#text(\"Soon.\")\n\n" + kEnd},
      {"not among the sections: counts as last", false, back("Lost", "book_club"), false,
       "\n// \u2500\u2500 Lost " + rule63() + "\n\n#pagebreak()\n" + std::string(typeset::kChapterHeaderCall) + "num-str: \"\", title: \"Lost" + header_tail +
           "#_mark-folio-off\n\n#_mark-folio-off\n" + kEnd},
  };
  for (const auto& c : cases) {
    // One style object serves all the cases, so the setting is written on each pass and not only
    // where it is true.
    style.print_specs.backmatter_page_numbers = c.numbers;
    EXPECT_EQ(page(c.section, book, style, c.first), c.want) << c.name;
  }
  // Odd chapter starts send the page to a right-hand page too.
  style.print_specs.force_odd_chapter_start = true;
  EXPECT_NE(page(book[0], book, style).find("\n#pagebreak(to: \"odd\")\n#chapter-header("), std::string::npos);
}

// A paragraph that opens with a bold run is an entry: that run is the term, the rest its
// definition. A letter heading is written when the term's first letter differs from that of the
// entry before it.
TEST(BackMatter, GlossaryLettersAndTerms) {
  style::ProjectStyleConfig style;
  auto letter = [](const std::string& l) {
    return "\n#v(1.1em, weak: true)\n#text(size: 1.05em, weight: \"bold\", tracking: 0.1em)[" + l + "]\n";
  };
  // An entry without definition text still gets its pad, with empty brackets.
  auto entry = [](const std::string& term, const std::string& definition) {
    return "\n#v(0.7em, weak: true)\n" + term + "\n#pad(left: 1.2em)[" + definition + "]\n";
  };
  // "apple" and "Avocado" differ in case and share one A heading; "banana" then opens B.
  Json three = doc({para({text("apple", bold()), text(" a fruit")}), para({text("Avocado", bold()), text(" green")}),
                    para({text("banana", bold()), text(" yellow")})});
  EXPECT_EQ(typeset::glossary_typst(run, nodes_of(three), style, std::nullopt),
            letter("A") + entry("#strong[#text(\"apple\")]", "#text(\" a fruit\")") +
                entry("#strong[#text(\"Avocado\")]", "#text(\" green\")") + letter("B") +
                entry("#strong[#text(\"banana\")]", "#text(\" yellow\")"));

  Json code_marks = array_of({Json{{"type", "bold"}}, Json{{"type", "code"}}});
  // Four paragraphs, one for each edge: a term with a leading space, a code term, a code term
  // holding a backtick, and a paragraph whose bold text comes second.
  Json odd = doc({para({text(" zeta", bold()), text(" last")}), para({text("sh", code_marks), text(" shell")}),
                  para({text("a`b", code_marks)}), para({text("Plain "), text("not a term", bold())})});
  // Entries keep the order of the document: the check below finds Z at position 0 although S comes
  // later, so nothing is sorted here.
  std::string written = typeset::glossary_typst(run, nodes_of(odd), style, std::nullopt);
  // A term that begins with a space still gets its letter.
  EXPECT_EQ(written.find(letter("Z") + entry("#strong[#text(\" zeta\")]", "#text(\" last\")")), 0u) << written;
  // Code terms go raw, without the code mark and the term's own bold; a backtick cannot end them.
  EXPECT_NE(written.find(letter("S") + entry("#strong[`sh`]", "#text(\" shell\")")), std::string::npos) << written;
  EXPECT_NE(written.find(entry("#strong[#raw(\"a`b\")]", "")), std::string::npos) << written;
  // A paragraph that does not open with bold text is ordinary content.
  EXPECT_NE(written.find("#text(\"Plain \")"), std::string::npos) << written;
  // A closing bracket right after the text would mean it had been wrapped as a term or as a
  // definition.
  EXPECT_EQ(written.find("Plain \")]"), std::string::npos) << written;

  // With both settings off, no letter precedes the entry and the run's own bold mark is dropped
  // too, which leaves the bare raw text as the term.
  style.special_pages.glossary.term_bold = false;
  style.special_pages.glossary.alphabetical_headers = false;
  EXPECT_EQ(typeset::glossary_typst(run, nodes_of(doc({para({text("sh", code_marks), text(" x")})})), style, std::nullopt),
            entry("`sh`", "#text(\" x\")"));
}

TEST(BackMatter, AlsoByRulesEachTitleInTheTextColour) {
  style::ProjectStyleConfig style;
  // The rule takes the colour in full, while the text adds the alpha byte bf, 191 of 255, and so
  // prints at about three quarters strength.
  auto ruled = [](const std::string& colour, const std::string& text) {
    return "#block(width: 100%, above: 0em, below: 0em, inset: (bottom: 0.45em, top: 0.45em), stroke: (bottom: 0.5pt + "
           "rgb(\"" + colour + "\")))[#text(fill: rgb(\"" + colour + "bf\"))[" + text + "]]\n";
  };
  // An empty paragraph is skipped; an empty item (bare or holding an empty paragraph) still gives
  // its ruled line, as tall as the others; an item's paragraphs share one line.
  Json list = doc({para("First"), node("paragraph"),
                   node("bulletList", {node("listItem", {para("Second")}), node("listItem"),
                                       node("listItem", {node("paragraph")}),
                                       node("listItem", {para("Third"), node("paragraph"), para("Fourth")})})});
  // Needs a name: an unnamed guard would end with its own statement, while this one covers the
  // calls in the loop.
  typeset::DepthGuard page_body(run.markup.suppress_indent_depth);  // as inside the frame
  // Colours are normalised before they enter the markup. Lower case becomes upper, three digits
  // are doubled (#abc gives #AABBCC), and a text that is not a hex colour becomes #FFFFFF, so its
  // quote and brackets do not reach the output.
  struct Case {
    const char* colour;
    const char* written;
  } cases[] = {{"#3a2e1f", "#3A2E1F"}, {"#abc", "#AABBCC"}, {"red\")) #evil((", "#FFFFFF"}};
  for (const auto& c : cases) {
    style.colors.text = c.colour;
    EXPECT_EQ(typeset::also_by_list_typst(run, nodes_of(list), style, std::nullopt),
              ruled(c.written, "#text(\"First\")") + ruled(c.written, "#text(\"Second\")") + ruled(c.written, "") +
                  ruled(c.written, "") + ruled(c.written, "#text(\"Third\") #text(\"Fourth\")"))
        << c.colour;
  }
}

TEST(BackMatter, AboutTheAuthorPhotoLayouts) {
  style::ProjectStyleConfig style;
  // Above the text the picture itself is 32% wide. Beside the text the grid column takes the 32%
  // and the picture fills that column, hence its width of 100%.
  style.special_pages.about_author.photo_size_pct = 32;
  struct Case {
    style::PhotoPosition position;
    std::string want;
  } cases[] = {
      {style::PhotoPosition::above, "#align(center)[#image(\"me.png\", width: 32%)]\n#v(1em)\nBODY\n"},
      {style::PhotoPosition::right,
       "#grid(columns: (1fr, 32%), gutter: 1.5em, align: top)[\nBODY\n][\n  #image(\"me.png\", width: 100%)\n]\n"},
      {style::PhotoPosition::left,
       "#grid(columns: (32%, 1fr), gutter: 1.5em, align: top)[\n  #image(\"me.png\", width: 100%)\n][\nBODY\n]\n"},
  };
  for (const auto& c : cases) {
    style.special_pages.about_author.photo_position = c.position;
    EXPECT_EQ(typeset::about_author_with_photo("BODY", "me.png", style), c.want);
  }

  // Through the frame: the photo only with the photo layout, a pictures folder and a file that is
  // there; a photo that is not there is warned about by name.
  TempFolder temp("about-author");
  // Two by two pixels of four bytes each need exactly 16 bytes.
  auto png = pictures::rgba_to_png(2, 2, std::string(16, '\x40'));
  ASSERT_TRUE(png);
  fs::path photo = temp.path / "me.png";
  ASSERT_TRUE(tavlen::write_file_atomic(photo, *png));
  Section about = back("About", "about_author");
  about.content = doc({para("Bio.")}).dump();
  std::vector<Section> book = {about};
  style.special_pages.about_author.layout = style::AboutAuthorLayout::with_photo;
  style.special_pages.about_author.photo_position = style::PhotoPosition::right;
  const std::optional<std::string> folder = temp.path.string();
  // Drops what earlier tests may have left in the shared record, so the counts below belong to
  // this test alone.
  run.build.image_warnings.clear();
  std::string with = page(about, book, style, true, photo.string(), folder);
  EXPECT_NE(with.find("#grid(columns: (1fr, 32%)"), std::string::npos) << with;
  EXPECT_NE(with.find("#image(\"" + typeset::typst_escape_path(photo.string()) + "\", width: 100%)"), std::string::npos);
  // The file exists, but without a pictures folder the photo is left out, and the next line shows
  // that this gives no warning.
  EXPECT_EQ(page(about, book, style, true, photo.string(), std::nullopt).find("#grid("), std::string::npos);
  EXPECT_TRUE(run.build.image_warnings.empty());
  run.build.section_title = "About";  // the photo is the book's: the page is not named
  std::string without = page(about, book, style, true, "gone.png", folder);
  run.build.section_title.clear();
  EXPECT_EQ(without.find("#grid("), std::string::npos) << without;
  EXPECT_NE(without.find("#text(\"Bio.\")"), std::string::npos) << without;
  ASSERT_EQ(run.build.image_warnings.size(), 1u);
  // A search that must match at position 0 is a starts-with test: the message opens with the file
  // name, not with the section title set above.
  EXPECT_EQ(run.build.image_warnings[0].message.rfind("\"gone.png\": missing", 0), 0u);
  style.special_pages.about_author.layout = style::AboutAuthorLayout::prose;
  EXPECT_EQ(page(about, book, style, true, photo.string(), folder).find("#grid("), std::string::npos);
  run.build.image_warnings.clear();
}

TEST(BackMatter, EndnotesPageNumbersNotesInTheBooksDigits) {
  std::vector<Section> none;
  style::ProjectStyleConfig style;
  style.notes.style = style::NoteStyle::endnote;
  // The quotes in the family name make the test cover escaping, since the name ends up inside a
  // Typst string literal.
  style.custom_header_font = style::CustomFontSpec{"odd", "Odd \"Face\""};
  std::string rule;
  for (int i = 0; i < 61; ++i) rule += "\u2500";
  struct Case {
    style::NumberDigits digits;
    const char* language;
    std::string one, two, three;
  } cases[] = {{style::NumberDigits::western, "en", "1", "2", "3"},
               {style::NumberDigits::arabic, "ar", "\u0661", "\u0662", "\u0663"}};
  for (const auto& c : cases) {
    run.direction.digits = bookparts::rtl::digit_style(c.digits, c.language);
    // Starts the note count again, so the second case also begins at its digit for one.
    typeset::begin_markup(run.markup, none, style);
    for (const char* note : {"#text(\"a\")", "#text(\"b\")", "#text(\"c\")"}) {
      std::string marker = typeset::note_marker_typst(run, note, style.notes.style);
      // The number is compared for the first note only; for the others this looks just for the
      // superscript, and the finished page below proves their numbers.
      EXPECT_NE(marker.find("#super[" + std::string(note == std::string("#text(\"a\")") ? c.one : "")), std::string::npos)
          << marker;
    }
    std::string font = typeset::typst_string_literal(style::effective_header_typst_name(style));
    // Only the visible number follows the book's digits. The labels note-1 and note-ref-1 keep
    // western digits in the Arabic case too, so marker and note still link to each other.
    EXPECT_EQ(typeset::take_endnotes_page(run, style),
              "\n// \u2500\u2500 Endnotes " + rule + "\n#page(header: none)[\n#text(font: \"" + font +
                  "\", size: 1.4em)[Endnotes]\n#v(1.5em)\n#block(below: 0.8em)[" + c.one +
                  ". #text(\"a\") #link(<note-ref-1>)[\u21A9]<note-1>]\n#block(below: 0.8em)[" + c.two +
                  ". #text(\"b\") #link(<note-ref-2>)[\u21A9]<note-2>]\n#block(below: 0.8em)[" + c.three +
                  ". #text(\"c\") #link(<note-ref-3>)[\u21A9]<note-3>]\n" + kEnd + "]\n")
        << c.language;
    // Taken: the end of the book writes nothing more.
    EXPECT_EQ(typeset::take_endnotes_page(run, style), "");
    typeset::end_markup(run.markup);
  }
  // The digit style lives in the shared run and would otherwise stay Arabic for the tests that
  // follow.
  run.direction.digits = bookparts::rtl::digit_style(style::NumberDigits::western, "en");
  // Footnotes: no page, and what was collected stays.
  typeset::begin_markup(run.markup, none, style);
  // Collects a note under the endnote style, so that the call with the footnote style has
  // something it could wrongly take.
  typeset::note_marker_typst(run, "#text(\"kept\")", style::NoteStyle::endnote);
  style::ProjectStyleConfig footnotes = style;
  footnotes.notes.style = style::NoteStyle::footnote;
  EXPECT_EQ(typeset::take_endnotes_page(run, footnotes), "");
  EXPECT_EQ(run.markup.endnotes.size(), 1u);
  typeset::end_markup(run.markup);
  // Removes the note kept above, so the shared run leaves this test without collected endnotes.
  typeset::take_endnotes(run.markup);
}
