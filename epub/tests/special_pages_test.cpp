// The special pages, the bibliography and the index page of the e-book, and a book that has all
// of them, with notes and citations, through EPUBCheck for every store target.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "bookparts/book_index.h"
#include "bookparts/rtl.h"
#include "common/json.h"
#include "epub/build_state.h"
#include "epub/epub_package.h"
#include "epub/index_page.h"
#include "epub/references_xhtml.h"
#include "epub/section_files.h"
#include "epub/special_pages.h"
#include "epub/tests/epub_fixture.h"

namespace tavlen::epub {
namespace special_pages_test {

// The run record the renderers under test read and fill.
EpubRun run;

namespace book_index = bookparts::book_index;
using citations::RichSpan;
using style::ElemAlignment;
using style::ProjectStyleConfig;

// Renderers read and fill the file-level run record, so a test that inherited one from an earlier
// test could see its index, pictures or language. Each test using this fixture starts from a blank
// English record and leaves a blank one behind.
class SpecialPageXhtml : public ::testing::Test {
 protected:
  void SetUp() override {
    run = EpubRun{};
    run.current_book_lang = "en";
    bookparts::rtl::set_book(run.direction, "en", false);  // a left-to-right book: blocks carry no direction marks
  }
  void TearDown() override {
    run = EpubRun{};
    run.index = {};
  }
};

// Expected start of a stand-alone page, up to and including the line break after the body tag; the
// caller appends the section and the closing tags. The title is pasted in as it comes, so callers
// pass it already escaped, as "T &amp; U".
std::string head(const std::string& title, const std::string& css) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
         "xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"en\">\n<head>\n  <meta charset=\"UTF-8\"/>\n  <title>" +
         title + "</title>\n  <link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/main.css\"/>\n  <style>\n    " +
         css + "\n  </style>\n</head>\n<body>\n";
}

// JSON of one text node. The text goes through the JSON library, so quotes and backslashes in it
// stay valid. The marks are mark objects joined by commas, without brackets; an empty string
// leaves the "marks" key out altogether.
std::string text(const std::string& t, const std::string& marks = "") {
  return R"({"type":"text","text":)" + Json(t).dump() + (marks.empty() ? "" : R"(,"marks":[)" + marks + "]") + "}";
}
const std::string kBold = R"({"type":"bold"})";
const std::string kItalic = R"({"type":"italic"})";

// Takes inline nodes already joined by commas; the helper adds no separators of its own, so a
// caller that forgets one produces JSON that does not parse.
std::string para(const std::string& inlines) { return R"({"type":"paragraph","content":[)" + inlines + "]}"; }
std::string doc(const std::vector<std::string>& blocks) {
  std::string out = R"({"type":"doc","content":[)";
  for (std::size_t i = 0; i < blocks.size(); ++i) out += (i ? "," : "") + blocks[i];
  return out + "]}";
}

// Left, justified and centred styles must all come out centred, both on the heading and on the div
// below it; right is the one alignment that is kept.
TEST_F(SpecialPageXhtml, TitlePageCentresAllButRightAlignment) {
  struct Case {
    const char* what;
    ElemAlignment alignment;
    bool bold_italic;
    // Subtitle and author are given raw, while the body field holds the escaped markup expected
    // between the section's opening and closing tags. Blank strings of spaces count as absent,
    // just like empty ones, and when both are absent the div goes too.
    std::string subtitle;
    std::string author;
    std::string body;
  };
  const std::string centre_div = "  <div style=\"text-align: center;\">\n";
  const Case cases[] = {
      {"left becomes centre", ElemAlignment::left, false, "A <tale>", "Ann & Bo",
       "\n  <h1 style=\"font-size: 1.80em; font-weight: 400; font-style: normal; text-align: center;\">T &amp; U</h1>\n" +
           centre_div + "    <p>A &lt;tale&gt;</p>\n    <p>Ann &amp; Bo</p>\n  </div>\n"},
      {"justified becomes centre", ElemAlignment::justified, true, "", "Ann",
       "\n  <h1 style=\"font-size: 1.80em; font-weight: 700; font-style: italic; text-align: center;\">T &amp; U</h1>\n" +
           centre_div + "    <p>Ann</p>\n  </div>\n"},
      {"right stays right", ElemAlignment::right, false, "Sub", "",
       "\n  <h1 style=\"font-size: 1.80em; font-weight: 400; font-style: normal; text-align: right;\">T &amp; U</h1>\n"
       "  <div style=\"text-align: right;\">\n    <p>Sub</p>\n  </div>\n"},
      {"blank subtitle and author: no div", ElemAlignment::center_block, false, " ", "   ",
       "\n  <h1 style=\"font-size: 1.80em; font-weight: 400; font-style: normal; text-align: center;\">T &amp; U</h1>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProjectStyleConfig style;
    auto& page = style.special_pages.title_page;
    // A plain element style replaces whatever the configuration starts with, so the expected
    // weight, slant and size depend on the case alone.
    page.title_style = style::ElementStyle{};
    page.title_style.alignment = c.alignment;
    page.title_style.bold = page.title_style.italic = c.bold_italic;
    page.body_style = style::ElementStyle{};
    page.body_style.alignment = c.alignment;
    // The last argument is raw attribute text that is put straight after the class attribute,
    // which is why it brings its own leading space.
    EXPECT_EQ(render_title_page(run, "T & U", c.subtitle, c.author, style, " id=\"section-t\""),
              head("T &amp; U", "body { margin: 0; padding: 0; }") +
                  "<section epub:type=\"titlepage\" class=\"sp-title-page\" id=\"section-t\">" + c.body +
                  "</section>\n</body>\n</html>");
  }
}

TEST_F(SpecialPageXhtml, CopyrightNoticeByPreset) {
  const std::string line = "<p>Copyright © 2026 Ann &amp; Bo</p>";
  struct Case {
    style::CopyrightPreset preset;
    bool include_year;
    std::string year;
    std::string notice;
  };
  using P = style::CopyrightPreset;
  const Case cases[] = {
      {P::simple, true, "2026", line},
      {P::simple, false, "2026", "<p>Copyright © Ann &amp; Bo</p>"},
      {P::simple, true, "", "<p>Copyright © Ann &amp; Bo</p>"},
      {P::full_legal, true, "2026",
       line + "<p>All rights reserved. No part of this publication may be reproduced, distributed, or transmitted in any "
              "form or by any means, including photocopying, recording, or other electronic or mechanical methods, "
              "without the prior written permission of the publisher, except in the case of brief quotations embodied "
              "in critical reviews and certain other non-commercial uses permitted by copyright law.</p>"},
      {P::creative_commons, true, "2026",
       line + "<p>This work is licensed under a Creative Commons Attribution 4.0 International License. You are free to "
              "share and adapt the material for any purpose, even commercially, provided you give appropriate "
              "credit.</p>"},
      {P::none, true, "2026", ""},
  };
  for (const Case& c : cases) {
    ProjectStyleConfig style;
    style.special_pages.copyright.preset = c.preset;
    style.special_pages.copyright.include_year = c.include_year;
    style.special_pages.copyright.body_style = style::ElementStyle{};
    style.special_pages.copyright.body_style.font_size_multiplier = 0.8f;  // the style sheet's business
    // Of the two settings made here, only the slant may show up in the section's style attribute;
    // the expected string has no font size in it.
    style.special_pages.copyright.body_style.italic = true;
    // The page's own content follows the notice unchanged, even under the "none" preset. It is
    // passed as finished markup and must not be escaped, whereas the author's name is plain text
    // and comes out as "Ann &amp; Bo".
    EXPECT_EQ(render_copyright_content(style, "Ann & Bo", c.year, "<p>x</p>"),
              "<section epub:type=\"copyright-page\" role=\"doc-credit\" class=\"sp-copyright\" "
              "style=\"font-style: italic;\">" + c.notice + "<p>x</p></section>");
  }
}

TEST_F(SpecialPageXhtml, ForewordBylineAndAboutAuthorPhoto) {
  // The space in this id is deliberate: an XHTML id may not contain one, so "fw 1" has to become
  // "section-fw-1" in the output.
  compile::Section foreword = testing::section("fw 1", "Foreword", "foreword");
  foreword.is_front_matter = true;
  ProjectStyleConfig style;
  auto& page = style.special_pages.foreword;
  page.title_style = style::ElementStyle{};
  page.title_style.alignment = ElemAlignment::right;
  page.show_author_line = true;
  const std::string open =
      "<section epub:type=\"foreword\" role=\"doc-foreword\" class=\"frontmatter sp-foreword\" id=\"section-fw-1\">"
      "\n  <h1 style=\"font-size: 1.80em; font-weight: 400; font-style: normal; text-align: right;\">Foreword</h1>";
  // With no byline name set, the byline uses the author passed in and escapes it, while the body
  // argument is inserted as markup.
  EXPECT_EQ(render_foreword_content(foreword, style, "Ann <A>", "<p>b</p>"),
            open + "\n  <p class=\"se-byline\" style=\"text-align:right;font-style:italic;font-size:0.9em;\">by Ann "
                   "&lt;A&gt;</p>\n  <div><p>b</p></div>\n</section>");
  // The author line is still switched on here, but with neither a byline name nor an author there
  // is nobody to name, so the whole paragraph is dropped instead of leaving a bare "by".
  EXPECT_EQ(render_foreword_content(foreword, style, "", "<p>b</p>"), open + "\n  <div><p>b</p></div>\n</section>");
  // A byline name does not bring the byline back by itself: with the switch off, neither "Cy" nor
  // "Ann" is printed. The empty body still gets its div.
  page.byline_name = "Cy";
  page.show_author_line = false;
  EXPECT_EQ(render_foreword_content(foreword, style, "Ann", ""), open + "\n  <div></div>\n</section>");

  compile::Section about = testing::section("me", "About the Author", "about_author");
  about.is_back_matter = true;
  style.special_pages.about_author.title_style = style::ElementStyle{};
  const std::string about_open =
      "<section epub:type=\"other-credits\" role=\"doc-chapter\" class=\"backmatter sp-about-author\" id=\"section-me\">"
      "\n  <h1 style=\"font-size: 1.80em; font-weight: 400; font-style: normal; text-align: left;\">About the "
      "Author</h1>\n";
  const std::string photo = "<img src=\"../Images/me.png\" alt=\"Ann\"/>";
  // The default layout ignores the photo markup even though it is passed in; only the with-photo
  // layout below places it, ahead of the text and inside a shared wrapper.
  EXPECT_EQ(render_about_author_content(about, style, photo, "<p>c</p>"), about_open + "<div><p>c</p></div>\n</section>");
  style.special_pages.about_author.layout = style::AboutAuthorLayout::with_photo;
  EXPECT_EQ(render_about_author_content(about, style, photo, "<p>c</p>"),
            about_open + "<div class=\"sp-about-author-with-photo\">" + photo +
                "<div class=\"sp-about-body\"><p>c</p></div></div>\n</section>");
}

// The photo is rendered twice on the same run record, first without a list of packaged pictures
// and then with an empty one. Only the second call may leave the image out and record its name.
TEST_F(SpecialPageXhtml, AMissingAuthorPhotoIsLeftOutAndNamed) {
  compile::Section about = testing::section("me", "About the Author", "about_author");
  ProjectStyleConfig style;
  style.special_pages.about_author.layout = style::AboutAuthorLayout::with_photo;
  compile::CompileMeta meta;
  meta.author = "Ann \"A\" & Bo";
  // Written with a backslash to show that such paths are cut to their last part too: "photos\me &
  // you.png" becomes "me & you.png", which is then escaped for the src attribute. The quotes in
  // the author's name need escaping because it lands in the alt attribute.
  meta.author_photo_path = "photos\\me & you.png";
  EXPECT_NE(render_section(run, about, {}, style, meta, compile::ExportTarget::generic)
                .find("<img src=\"../Images/me &amp; you.png\" alt=\"Ann &quot;A&quot; &amp; Bo\"/>"),
            std::string::npos);
  // An absent list and an empty list mean different things. Without a list the picture is assumed
  // to be there; with an empty list no picture is packaged, so linking to one would leave a broken
  // reference in the book.
  run.packaged_pictures.emplace();  // a package without the photo
  EXPECT_EQ(render_section(run, about, {}, style, meta, compile::ExportTarget::generic).find("<img"), std::string::npos);
  // The recorded name is the plain file name, not the escaped form used in markup, and it appears
  // once because the first rendering added nothing.
  EXPECT_EQ(run.left_out_pictures, std::vector<std::string>{"me & you.png"});
}

// A paragraph that opens with bold text is an entry: its leading bold runs form the term and the
// rest the definition. Other paragraphs are printed as ordinary text and close the open list,
// since a paragraph may not stand directly inside a dl.
TEST_F(SpecialPageXhtml, GlossaryLetterHeadingsAndLists) {
  const std::string nodes_json = doc({
      para(text("Intro")),
      para(text("apple", kBold) + "," + text(" a fruit")),
      para(text("avocado", kBold) + "," + text(" green & soft")),
      para(text("Between")),
      para(text("axe", kBold) + "," + text(" a tool")),
      para(text("ß", kBold + "," + kItalic) + "," + text("eta", kBold) + "," + text(" x")),
      para(text("  ", kBold) + "," + text(" blank")),
  });
  const auto nodes = document::TiptapDoc::parse(nodes_json).content;
  ProjectStyleConfig style;
  // "axe" opens a new list after "Between" but no second A heading, because the current letter is
  // remembered across the interruption. "ß" files under S, so the list closes, the heading is
  // written and another list opens. The term's two bold runs are joined, keeping the italics but
  // not the bold. The blank term has no letter and stays in the S list.
  EXPECT_EQ(render_glossary_body_xhtml(run, nodes, style),
            "\n<p class=\"se-indent\">Intro</p>"
            "\n<div class=\"sp-glossary-alpha\">A</div>\n<dl>\n<dt>apple</dt><dd> a fruit</dd>"
            "\n<dt>avocado</dt><dd> green &amp; soft</dd>\n</dl>"
            "\n<p class=\"se-indent\">Between</p>"
            "\n<dl>\n<dt>axe</dt><dd> a tool</dd>"
            "\n</dl>\n<div class=\"sp-glossary-alpha\">S</div>\n<dl>\n<dt><em>ß</em>eta</dt><dd> x</dd>"
            "\n<dt>  </dt><dd> blank</dd>\n</dl>");
  style.special_pages.glossary.alphabetical_headers = false;
  // The range takes nodes 1 and 2, "apple" and "avocado". Without letter headings they share a
  // single list.
  EXPECT_EQ(render_glossary_body_xhtml(run, std::vector<document::TiptapNode>(nodes.begin() + 1, nodes.begin() + 3), style),
            "\n<dl>\n<dt>apple</dt><dd> a fruit</dd>\n<dt>avocado</dt><dd> green &amp; soft</dd>\n</dl>");
}

// A span with only text and perhaps a link; tests set bold, italic or small caps on the result
// afterwards where they need them.
RichSpan span(std::string t, std::optional<std::string> link = std::nullopt) {
  RichSpan out;
  out.text = std::move(t);
  out.link = std::move(link);
  return out;
}
citations::Runs runs(std::string t) { return {span(std::move(t))}; }

// Labels are matched to entries by position. There are three entries and two labels, so "Cole."
// must be printed without a label and without the numbered class.
TEST_F(SpecialPageXhtml, NumberedBibliography) {
  citations::CitationPlan plan;
  plan.title = "Works & Days";
  plan.bibliography = {runs("Adams."), runs("Baker."), runs("Cole.")};
  plan.labels = {runs("[1]"), runs("[10]")};
  const auto [rules, section] = references_content(plan, false);
  // The same 2.80em is used three times so that the text lines up. The padding moves the entry
  // right, the negative indent pulls the first line back to 0, and the label's box fills the gap,
  // so the entry starts at 2.80em like its wrapped lines. The label resets text-indent because the
  // property is inherited and would otherwise shift the label's own text left.
  EXPECT_EQ(rules,
            "p.se-reference { margin: 0 0 0.75em 0; padding-left: 2.80em; text-indent: -2.80em; text-align: left; }\n"
            "p.se-reference .se-ref-label { display: inline-block; width: 2.80em; text-indent: 0; }");
  EXPECT_EQ(section,
            "<section epub:type=\"bibliography\" role=\"doc-bibliography\">\n  <h1>Works &amp; Days</h1>\n"
            "    <p class=\"se-reference se-numbered\"><span class=\"se-ref-label\">[1] </span>Adams.</p>\n"
            "    <p class=\"se-reference se-numbered\"><span class=\"se-ref-label\">[10] </span>Baker.</p>\n"
            "    <p class=\"se-reference\">Cole.</p>\n</section>");
}

TEST_F(SpecialPageXhtml, HangingBibliographyFile) {
  citations::CitationPlan plan;
  plan.title = "References";
  plan.hanging_indent = true;
  // The link holds two characters that need different treatment: the ampersand is escaped for
  // XHTML as "&amp;", while the space is percent-encoded as "%20" because a URL may not contain
  // one.
  RichSpan name = span("Doe", "https://x.org/?a=1&b=2 c");
  name.small_caps = true;
  RichSpan title = span("T");
  title.bold = title.italic = true;
  // The second entry has no spans at all and must still produce its own empty paragraph.
  plan.bibliography = {{name, span(", "), title}, {}};
  EXPECT_EQ(build_references_page(run, plan, compile::ExportTarget::generic, "en", " id=\"section-refs\""),
            head("References",
                 "p.se-reference { margin: 0 0 0.75em 0; padding-left: 2em; text-indent: -2em; text-align: left; }") +
                "<section epub:type=\"bibliography\" role=\"doc-bibliography\" id=\"section-refs\">\n  <h1>References</h1>\n"
                "    <p class=\"se-reference\"><a href=\"https://x.org/?a=1&amp;b=2%20c\"><span style=\"font-variant: "
                "small-caps\">Doe</span></a>, <b><i>T</i></b></p>\n"
                "    <p class=\"se-reference\"></p>\n</section>\n</body>\n</html>");
  // Without the hanging indent the rule has no padding and an indent of 0, so first and wrapped
  // lines start at the same place.
  plan.hanging_indent = false;
  EXPECT_EQ(references_content(plan, false).first,
            "p.se-reference { margin: 0 0 0.75em 0; text-indent: 0; text-align: left; }");
}

// JSON of one index mark. A mark with a "see" target adds a cross-reference to its entry; with
// see_only set, it adds no link to the place where it stands.
std::string mark(const char* id, const char* term, const char* sub = "", const char* see = "", bool see_only = false) {
  return Json{{"type", "indexMark"}, {"attrs", {{"id", id}, {"term", term}, {"sub", sub}, {"see", see}, {"seeOnly", see_only}}}}
      .dump();
}

// Follows the index through its stages: collecting marks from the sections, recording the file
// each anchor landed in, rendering with and without locators, filling a finished page, and the
// preview.
TEST_F(SpecialPageXhtml, IndexEntriesLinkOncePerFile) {
  std::vector<compile::Section> sections = {
      testing::section("a", "A", "chapter", doc({para(mark("a1", "apple", "", "pear") + "," + mark("a2", "apple"))})),
      testing::section("b", "B", "chapter",
                       doc({para(mark("a3", "apple") + "," + mark("a4", "apple") + "," + mark("r1", "apple", "red", "fruit") +
                                 "," + mark("f1", "Fruit", "", "apple", true))})),
      testing::section("ix", "Index", "index")};
  book_index::install(run.index, sections, "en");
  // Anchor keys are the mark's id with "ix-" in front. Marks a1 and a2 share a file, so "apple"
  // links there once, at a1. An anchor that was never placed gets no link.
  for (const char* key : {"ix-a1", "ix-a2"}) book_index::place_anchor(run.index, key, "section-0001.xhtml");
  for (const char* key : {"ix-a3", "ix-r1"}) book_index::place_anchor(run.index, key, "section-0002.xhtml");  // ix-a4 never placed
  const std::string letter =
      "  <h2 class=\"index-letter\" style=\"text-align:left;font-size:1em;font-weight:bold;margin:1.2em 0 0.4em 0;\">";
  const std::string entry = "\" style=\"text-indent:-1.5em;margin:0 0 0.2em 1.5em;text-align:left;\">";
  const std::string sub = "  <p class=\"index-sub\" style=\"text-indent:-1.5em;margin:0 0 0.2em 3em;text-align:left;\">";
  // A blank title cannot serve as link text, so the locator's position within its entry is used.
  // The second file is therefore "2" under "apple", where it is the second link, but "1" under
  // "red", where it is the only one.
  const FileTitles titles = {{"section-0001.xhtml", "Chapter <One>"}, {"section-0002.xhtml", " "}};
  // "fruit" finds the entry written "Fruit" regardless of case and becomes a link, while "pear"
  // has no entry and stays plain text. A sub-entry puts its cross-reference in brackets and lower
  // case.
  EXPECT_EQ(index_region_xhtml(run, &titles),
            letter + "A</h2>\n  <p class=\"index-entry\" id=\"ixe-apple" + entry +
                "apple, <a href=\"section-0001.xhtml#ix-a1\">Chapter &lt;One&gt;</a>, <a "
                "href=\"section-0002.xhtml#ix-a3\">2</a>. <em>See also</em> pear</p>\n" +
                sub + "red, <a href=\"section-0002.xhtml#ix-r1\">1</a> (<em>see also</em> <a href=\"#ixe-fruit\">fruit</a>)</p>\n" +
                letter + "F</h2>\n  <p class=\"index-entry\" id=\"ixe-fruit" + entry +
                "Fruit. <em>See</em> <a href=\"#ixe-apple\">apple</a></p>\n");
  // While the files are written the page has no locators; the package fills them in later.
  const std::string first = index_region_xhtml(run, nullptr);
  EXPECT_EQ(first.find("<a href=\"section-"), std::string::npos);
  const std::string page = "<h1>Index</h1>\n" + std::string(kIndexStart) + "\n" + first + std::string(kIndexEnd) + "\n</section>";
  // Everything from the start marker to the end marker is replaced, markers included; the heading
  // before and the closing tag after must survive byte for byte.
  EXPECT_EQ(fill_index_page(run, page, titles), "<h1>Index</h1>\n" + index_region_xhtml(run, &titles) + "\n</section>");
  // With the markers in the wrong order there is no region between them to replace, so the page
  // must come back unchanged.
  const std::string reversed = std::string(kIndexEnd) + std::string(kIndexStart);
  EXPECT_EQ(fill_index_page(run, reversed, titles), reversed);
  // The proof names the sections, unlinked.
  EXPECT_NE(index_preview_xhtml(run, sections).find(
                "apple, <span class=\"index-ref\" style=\"text-decoration:underline;\">A</span>, <span "
                "class=\"index-ref\" style=\"text-decoration:underline;\">B</span>. <em>See also</em> pear</p>"),
            std::string::npos);
  run.index = {};
  EXPECT_EQ(index_region_xhtml(run, &titles), "");
}

// Every href of a file that names another file of the package, as (file, fragment).
std::vector<std::pair<std::string, std::string>> file_links(const std::string& xhtml) {
  std::vector<std::pair<std::string, std::string>> out;
  // Only links with both a section file and a fragment match. Links within the page, such as
  // "#ixe-apple", are passed over, so a count of the result is a count of locators.
  const std::regex href("href=\"(section-[0-9]+\\.xhtml)#([^\"]+)\"");
  for (auto it = std::sregex_iterator(xhtml.begin(), xhtml.end(), href); it != std::sregex_iterator(); ++it) {
    out.emplace_back((*it)[1], (*it)[2]);
  }
  return out;
}

// Builds one book holding all the special pages, with notes, citations and index marks spread over
// several of them, so that faults in how the pages link to each other show up as well as faults
// within a page.
TEST(EpubSpecialPages, ABookWithEverySpecialPagePassesEpubcheck) {
  testing::Book book;
  // The picture is stored under its bare file name while the metadata below says
  // "photos/author.png"; the two meet because only the last part of the path is used.
  std::ofstream(book.folder / ".tavlen-assets" / "author.png", std::ios::binary) << testing::tiny_png();
  book.request.metadata.subtitle = "A Tale";
  book.request.metadata.author_photo_path = "photos/author.png";
  citations::CitationSource source;
  source.id = "A";
  source.source_type = "book";
  source.authors = {"Adams, Zoe"};
  source.title = "First Book";
  source.year = "2020";
  citations::CitationSource uncited = source;
  uncited.id = "B";
  uncited.title = "Second Book";
  // No section cites this source, so this flag is its only way into the bibliography.
  uncited.include_uncited = true;
  book.request.citation_sources = {source, uncited};

  // Sets the flag and the role together, as the back matter helper below does, so that the two
  // never disagree about where a section belongs.
  auto front = [](compile::Section s) {
    s.is_front_matter = true;
    s.role = compile::SectionRole::front_matter;
    return s;
  };
  auto back = [](compile::Section s) {
    s.is_back_matter = true;
    s.role = compile::SectionRole::back_matter;
    return s;
  };
  // The note's content is a whole document stored as a JSON string inside an attribute, so it is
  // serialised a second time to get its quotes escaped.
  const std::string note = R"({"type":"footnoteRef","attrs":{"noteContent":)" +
                           Json(doc({para(text("A note."))})).dump() + "}}";
  const std::string cite = R"({"type":"citationRef","attrs":{"sourceId":"A"}})";
  book.sections[3].content = doc({para(text("Apples") + "," + mark("a1", "apple") + "," + note + "," + cite)});
  // The mark for "pear" is a pure cross-reference; it must add an entry to the index but no
  // locator.
  book.sections[4].content = doc({para(text("More apples") + "," + mark("a2", "apple") + "," + mark("p1", "pear", "", "apple", true))});
  std::vector<compile::Section> sections = {book.sections[0], book.sections[1],
                                            front(testing::section("fw", "Foreword", "foreword", doc({para(text("Hello") + "," + note)}))),
                                            book.sections[2], book.sections[3], book.sections[4],
                                            back(testing::section("also", "Also by A. Writer", "also_by", doc({para(text("Other"))}))),
                                            back(testing::section("me", "About the Author", "about_author", doc({para(text("Born."))}))),
                                            back(testing::section("gl", "Glossary", "glossary",
                                                                  doc({para(text("apple", kBold) + "," + text(" a fruit") + "," +
                                                                            mark("g1", "apple") + "," + note)}))),
                                            back(testing::section("refs", "References", "references")),
                                            back(testing::section("ix", "Index", "index"))};
  ProjectStyleConfig style;
  style.citations.enabled = true;
  style.citations.style = style::CitationStyleId::ieee;
  style.special_pages.about_author.layout = style::AboutAuthorLayout::with_photo;
  style.special_pages.foreword.show_author_line = true;
  style.special_pages.copyright.preset = style::CopyrightPreset::full_legal;
  using T = compile::ExportTarget;
  // The four builds share one run record with no reset in between, so state carried over from one
  // target to the next can make a later one fail.
  for (const T target : {T::generic, T::apple, T::kindle, T::kobo}) {
    SCOPED_TRACE(compile::target_name(target));
    book.request.target = target;
    auto package = assemble_epub(run, PackageInput{book.request, sections, style, nullptr, "k", nullptr, nullptr,
                                                   nullptr, &tavlen::engine::shared_host()});
    // Stops the test here on failure, since the lines below read the package's bytes.
    ASSERT_TRUE(package) << package.error();
    EXPECT_EQ(testing::epubcheck_problems(*package), "");
    EXPECT_EQ(testing::link_faults(*package), std::vector<std::string>{});
    std::map<std::string, std::string> files;
    for (auto& [name, bytes] : testing::entries_of(*package)) files[name] = bytes;
    std::string index, references, about, glossary;
    for (const auto& [name, bytes] : files) {
      // Pages are recognised by their markup, as their file numbers depend on how the book was
      // split. The closing quote after "sp-glossary" keeps the class of the letter headings,
      // "sp-glossary-alpha", from matching.
      if (bytes.find("sp-index") != std::string::npos) index = bytes;
      if (bytes.find("doc-bibliography") != std::string::npos) references = bytes;
      if (bytes.find("sp-about-author") != std::string::npos) about = bytes;
      if (bytes.find("sp-glossary\"") != std::string::npos) glossary = bytes;
    }
    // The index links each entry once to each file its marks are in, and every link lands.
    EXPECT_EQ(index.find("tavlen-index"), std::string::npos);
    const auto links = file_links(index);
    // "apple" is marked in two chapters and in the glossary, which makes three; "pear" adds none.
    EXPECT_EQ(links.size(), 3u) << index;
    for (const auto& [file, id] : links) {
      const auto found = files.find("OEBPS/Text/" + file);
      // Must stop the test when the file is missing, because the next line reads through the
      // iterator.
      ASSERT_NE(found, files.end()) << file;
      EXPECT_NE(found->second.find("id=\"" + id + "\""), std::string::npos) << file << "#" << id;
    }
    EXPECT_NE(index.find(">Chapter One</a>"), std::string::npos) << index;
    EXPECT_NE(index.find(">Glossary</a>"), std::string::npos) << index;
    EXPECT_NE(index.find("<em>See</em> <a href=\"#ixe-apple\">apple</a>"), std::string::npos) << index;
    // Both sources are listed, numbered; the photo names the packaged picture.
    EXPECT_NE(references.find("se-numbered"), std::string::npos) << references;
    EXPECT_NE(references.find("Second Book"), std::string::npos) << references;
    // The alt text is the book's author, so the photo is described even though the settings hold
    // no caption for it.
    EXPECT_NE(about.find("<img src=\"../Images/author.png\" alt=\"A. Writer\"/>"), std::string::npos) << about;
    EXPECT_TRUE(files.count("OEBPS/Images/author.png"));
    EXPECT_NE(glossary.find("<dt>apple</dt>"), std::string::npos) << glossary;
  }
}

// Headings inside front and back matter pages must get entries of their own in the navigation
// document, not only the titles of those pages.
TEST(EpubSpecialPages, HeadingsOfDedicationAndBackMatterPagesAreReachedFromTheContents) {
  testing::Book book;
  auto dedication = testing::section("ded", "Dedication", "dedication", testing::tiptap({"h:For Ann", "p:Always."}));
  dedication.is_front_matter = true;
  dedication.role = compile::SectionRole::front_matter;
  auto contents = testing::section("toc", "Contents", "toc");
  contents.is_front_matter = true;
  contents.role = compile::SectionRole::front_matter;
  auto thanks = testing::section("ack", "Acknowledgments", "acknowledgments", testing::tiptap({"p:Many.", "h:Friends"}));
  thanks.is_back_matter = true;
  thanks.role = compile::SectionRole::back_matter;
  std::vector<compile::Section> sections = book.sections;
  // Both sections go in ahead of the third one, dedication first, so they stand among the front
  // matter; the acknowledgments are appended after the last section.
  sections.insert(sections.begin() + 2, {dedication, contents});
  sections.push_back(thanks);
  ProjectStyleConfig style;
  style.special_pages.toc.heading_depth = style::TocHeadingDepth::level2;
  auto package = assemble_epub(run, PackageInput{book.request, sections, style, nullptr, "k"});
  ASSERT_TRUE(package) << package.error();
  EXPECT_EQ(testing::link_faults(*package), std::vector<std::string>{});
  EXPECT_EQ(testing::epubcheck_problems(*package), "");
  std::map<std::string, std::string> files;
  for (auto& [name, bytes] : testing::entries_of(*package)) files[name] = bytes;
  // The closing tag is part of the search text, so a heading that merely appears in the file
  // without being a link's label does not count. A missing navigation file reads as empty text
  // here and fails the same check.
  for (const char* heading : {">For Ann</a>", ">Friends</a>"}) {
    EXPECT_NE(files["OEBPS/Text/nav.xhtml"].find(heading), std::string::npos) << heading;
  }
}

}  // namespace special_pages_test
}  // namespace tavlen::epub
