// The printed contents page, the citation runs and references page, and the index body, compared
// exactly with the markup the engine is given.
#include <gtest/gtest.h>

#include "bookparts/book_index.h"
#include "bookparts/rtl.h"
#include "document/tiptap.h"
#include "compile/contents_tree.h"
#include "compile/tests/section_fixture.h"
#include "typeset/build_state.h"
#include "typeset/citation_markup.h"
#include "typeset/contents_page.h"
#include "typeset/index_page.h"
#include "typeset/markup_state.h"
#include "typeset/section_markup.h"
#include "typeset/typst_preamble.h"
#include "typeset/tests/tiptap_json.h"

using namespace tavlen;
using namespace tavlen::typeset::testing;
using compile::Section;

namespace contents_citations_test {

// The run record the writer functions under test read and fill.
typeset::TypstRun run;

using compile::testing::section;

// Gives the entries' markup without the page around them. build_toc_tree picks and nests the
// entries, then render_toc_entries appends them to out, starting at depth 0. The heading arguments
// are worked out from the style, so a test changes what is listed through its style alone.
std::string entries(const std::vector<Section>& book, const style::ProjectStyleConfig& style) {
  const auto [headings, deepest] = compile::toc_heading_args(style);
  std::string out;
  typeset::render_toc_entries(run, compile::build_toc_tree(book, style, compile::toc_page_eligible, headings, deepest, run.bodies), style, out, 0);
  return out;
}

// Expected markup of one entry that shows a page number. The engine looks the label up at layout
// time: a hit gives its folio and no hit gives gray dashes, so an entry whose target got no label
// still compiles. The text goes in as content markup, so callers pass it already escaped. The
// indent is in inches, written with two decimals as the writer prints it, and the leader fills the
// space before the folio.
std::string numbered(const std::string& label, const std::string& indent, const std::string& text,
                     const std::string& leader = "#box(width: 1fr)[#repeat[.]]", const std::string& weight = "regular") {
  return "{\n  let hits = query(<" + label +
         ">)\n  let pg = if hits.len() > 0 { text()[#_toc-folio(hits.first().location())] } else { text(fill: gray)[#\"--\"] "
         "}\n  box(width: 100%)[#h(" + indent + "in)#text(weight: \"" + weight + "\")[" + text + "]" + leader +
         " #pg]\n}\nv(0.6em, weak: true)\n";
}

// Without a tweak the span is plain text. The test before the call is needed because calling an
// empty std::function throws.
citations::RichSpan span(std::string text, std::function<void(citations::RichSpan&)> tweak = {}) {
  citations::RichSpan span;
  span.text = std::move(text);
  if (tweak) tweak(span);
  return span;
}

// Puts the shared run record into a known state for one test and ends its markup again afterwards.
// Declare it before the first use of run: the tests work on one record in turn, and markup state,
// build state or direction left over from one would change the exact strings that the next
// compares.
struct Fresh {
  Fresh() {
    typeset::begin_markup(run.markup, {}, style::ProjectStyleConfig{});
    run.build = typeset::BuildState{};
    bookparts::rtl::set_book(run.direction, "en", false);
    run.direction.digits = bookparts::rtl::digit_style(style::NumberDigits::western, "en");
  }
  ~Fresh() {
    typeset::end_markup(run.markup);
    run.index = {};
  }
};

TEST(ContentsPage, EntriesByStyle) {
  Fresh fresh;
  Section one = section("c-1", "chapter");
  one.chapter_number = 4;
  // A star would start bold text, so it must come out escaped. With number 4 the dot is escaped
  // too, because digits and a dot at the start of content begin a numbered list item in Typst; the
  // roman IV needs no such escape.
  one.title = "One*";
  Section part = section("p", "part");
  // Makes the chapter a child of the part, which puts it one level in: 0.22in against the part's
  // 0.00in. Set it before the book is built, since the vector takes copies of both sections.
  one.part_id = "p";
  const std::vector<Section> book = {part, one};

  style::ProjectStyleConfig dots;
  style::ProjectStyleConfig minimal;
  minimal.special_pages.toc.style = style::TocStyle::minimal;
  style::ProjectStyleConfig plain_bold_roman;
  plain_bold_roman.special_pages.toc.style = style::TocStyle::plain;
  plain_bold_roman.special_pages.toc.body_style.bold = true;
  plain_bold_roman.chapter_header.number_format = style::ChapterNumberFormat::roman;
  style::ProjectStyleConfig hidden_numbers;
  hidden_numbers.chapter_header.number_format = style::ChapterNumberFormat::hidden;
  style::ProjectStyleConfig no_numbers;
  no_numbers.special_pages.toc.show_page_numbers = false;
  no_numbers.special_pages.toc.show_chapter_numbers = false;

  struct Case {
    const char* what;
    // Held by reference, so the styles above must live as long as the table does.
    const style::ProjectStyleConfig& style;
    std::string want;
  } cases[] = {
      {"dots, the member a level in", dots, numbered("sec-p", "0.00", "p") + numbered("sec-c-1", "0.22", "4\\. One\\*")},
      {"minimal: no numbers, no leader, even with page numbers on", minimal,
       "box(width: 100%)[#h(0.00in)#text(weight: \"regular\")[p]]\nv(0.6em, weak: true)\n"
       "box(width: 100%)[#h(0.22in)#text(weight: \"regular\")[4\\. One\\*]]\nv(0.6em, weak: true)\n"},
      {"plain: an empty flexible box; bold body; roman chapter numbers", plain_bold_roman,
       numbered("sec-p", "0.00", "p", "#box(width: 1fr)[]", "bold") +
           numbered("sec-c-1", "0.22", "IV. One\\*", "#box(width: 1fr)[]", "bold")},
      {"a hidden number adds no space", hidden_numbers, numbered("sec-p", "0.00", "p") + numbered("sec-c-1", "0.22", "One\\*")},
      {"no page numbers and no chapter numbers", no_numbers,
       "box(width: 100%)[#h(0.00in)#text(weight: \"regular\")[p]]\nv(0.6em, weak: true)\n"
       "box(width: 100%)[#h(0.22in)#text(weight: \"regular\")[One\\*]]\nv(0.6em, weak: true)\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(entries(book, c.style), c.want) << c.what;
}

TEST(ContentsPage, HeadingsNestAndCarryTheirLabels) {
  Fresh fresh;
  style::ProjectStyleConfig style;
  style.special_pages.toc.heading_depth = style::TocHeadingDepth::level3;
  // Two subheadings, one level apart, inside a chapter at the root. With 0.22in for a level they
  // stand at 0.22in and 0.44in. Their labels are counted in reading order, h-1 then h-2, whatever
  // their level, and the dot in the section id c.1 becomes a hyphen to give sec-c-1 and head-c-1.
  const std::string content = doc({node("subheading", {text("Two")}, {{"level", 2}}),
                                   node("subheading", {text("Three")}, {{"level", 3}})})
                                  .dump();
  const std::vector<Section> book = {section("c.1", "chapter", content)};
  EXPECT_EQ(entries(book, style), numbered("sec-c-1", "0.00", "c.1") + numbered("head-c-1-h-1", "0.22", "Two") +
                                      numbered("head-c-1-h-2", "0.44", "Three"));
}

TEST(ContentsPage, OutlineEntryTakesThePendingAnchor) {
  Fresh fresh;
  run.build.section_id = "ch 1";
  // The blanks at both ends must be trimmed away, and the quotes and the backslash must be
  // escaped, because the text ends up inside a Typst string literal.
  auto heading = document::TiptapDoc::parse(doc({node("subheading", {text(" Say \"hi\" \\ ")})}).dump()).content[0];
  EXPECT_EQ(typeset::heading_outline_entry(run, 2, heading), "");  // nothing pending: no entry, no label
  // The label is built from the section id and this anchor: ch 1 becomes ch-1, and with h-3 that
  // makes head-ch-1-h-3. The heading itself is hidden by its show rule, so it adds an outline
  // entry without printing the words twice.
  run.markup.next_heading_anchor = "h-3";
  EXPECT_EQ(typeset::heading_outline_entry(run, 3, heading),
            "#[\n  #show heading: none\n  #heading(level: 3, outlined: true)[#text(\"Say \\\"hi\\\" \\\\\")] "
            "<head-ch-1-h-3>\n]\n");
  // The anchor is used up by the entry. If it stayed set, the next heading would be given the same
  // label.
  EXPECT_FALSE(run.markup.next_heading_anchor);
}

TEST(ContentsPage, PageFolioTitleAndScope) {
  Fresh fresh;
  style::ProjectStyleConfig roman;
  roman.print_specs.restart_numbering_at_chapter_one = true;
  roman.special_pages.toc.title_text = "In *this* book";
  style::ProjectStyleConfig digits;
  digits.print_specs.restart_numbering_at_chapter_one = false;
  const std::vector<Section> book = {section("a", "chapter")};
  // Where numbering restarts at chapter one, a folio may be roman or arabic, so the page must ask
  // for the numbering style in force at the target. Without the restart, the plain counter value
  // is enough, as the digits style shows below.
  const std::string with_roman = typeset::build_toc_page(run, book, roman);
  EXPECT_NE(with_roman.find("  numbering(_numbering-style.at(at), ..counter(page).at(at))\n}\n"), std::string::npos);
  EXPECT_NE(with_roman.find("[In \\*this\\* book]"), std::string::npos) << with_roman;
  // Searching backwards from position 0 can match only at the start, so this tests that the page
  // begins with its heading comment.
  EXPECT_EQ(with_roman.rfind("\n// \u2500\u2500 Table of Contents \u2500", 0), 0u);
  EXPECT_NE(with_roman.find(std::string(typeset::kSectionEndMarks) + "\n]\n"), std::string::npos);
  EXPECT_NE(typeset::build_toc_page(run, book, digits).find("  str(counter(page).at(at).first())\n}\n"), std::string::npos);

  // A contents section inside a book of the project lists that book only.
  Section toc = section("toc", "toc");
  toc.book_scope = "Second";
  toc.is_front_matter = true;
  Section first = section("first", "chapter");
  first.book_scope = "First";
  Section second = section("second", "chapter");
  second.book_scope = "Second";
  const std::vector<Section> project = {first, toc, second};
  static const std::string empty;
  static const std::optional<std::string> no_folder;
  // The contents section is project[1], and the whole project goes in beside it. The writer itself
  // must leave out the sections of the other book, so the check is made on the labels found in the
  // page it returns.
  const std::string page = typeset::build_section_content_impl(run, 
      typeset::SectionMarkupInput{project[1], digits, false, empty, empty, empty, no_folder, project, empty, empty, false});
  EXPECT_NE(page.find("<sec-second>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<sec-first>"), std::string::npos) << page;
}

TEST(CitationMarkup, RunsAsMarkup) {
  // The wanted strings fix the nesting order. From the inside out it is text, small caps,
  // underline, superscript, subscript, and in the other cases emphasis inside strong and the link
  // around the rest. Quotes in a link are written as %22 so they cannot close the string, and a
  // javascript link is dropped while its text stays.
  struct Case {
    citations::RichSpan run;
    std::string want;
  } cases[] = {
      {span("Say \"so\" \\"), "#text(\"Say \\\"so\\\" \\\\\")"},
      {span("T", [](auto& r) { r.bold = r.italic = true; }), "#strong[#emph[#text(\"T\")]]"},
      {span("L", [](auto& r) { r.italic = true; r.link = "https://example.org/?a=\"b\""; }),
       "#link(\"https://example.org/?a=%22b%22\")[#emph[#text(\"L\")]]"},
      {span("all", [](auto& r) { r.small_caps = r.underline = r.superscript = r.subscript = true; }),
       "#sub[#super[#underline[#smallcaps[#text(\"all\")]]]]"},
      {span("x", [](auto& r) { r.link = "javascript:alert(1)"; }), "#text(\"x\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(typeset::citation_span_to_typst(c.run), c.want);
}

TEST(CitationMarkup, ReferencesPage) {
  Fresh fresh;
  style::ProjectStyleConfig style;
  citations::CitationPlan plan;
  plan.title = "Works [Cited]";
  plan.bibliography = {{span("Alpha")}, {span("Beta")}, {span("Gamma")}};
  // Labels for the first entry only, an empty one for the second, none for the third.
  plan.labels = {citations::Runs{span("[1]")}, citations::Runs{}};
  // One label with runs is enough to choose the grid. The second and third entries then get an
  // empty cell, whether their label is empty or lies past the end of the list, so the entries stay
  // in one column.
  const std::string grid = typeset::build_references_page(plan, style);
  EXPECT_NE(grid.find("#grid(columns: (auto, 1fr), column-gutter: 0.6em, row-gutter: 0.75em,\n"
                      "  [#text(\"[1]\")], [#set par(first-line-indent: 0pt)\n#text(\"Alpha\")],\n"
                      "  [], [#set par(first-line-indent: 0pt)\n#text(\"Beta\")],\n"
                      "  [], [#set par(first-line-indent: 0pt)\n#text(\"Gamma\")],\n)\n"
                      "#metadata(\"section-end\")"),
            std::string::npos)
      << grid;
  // The title is written as content, so its square brackets are escaped; the label [1] sits inside
  // a string and keeps them plain.
  EXPECT_NE(grid.find("size: 1.4em)[Works \\[Cited\\]]\n#v(1.5em)\n"), std::string::npos) << grid;
  EXPECT_EQ(grid.rfind("\n// \u2500\u2500 References \u2500", 0), 0u);

  plan.labels = {std::nullopt, citations::Runs{}};  // no label with runs: blocks
  plan.hanging_indent = true;
  EXPECT_NE(typeset::build_references_page(plan, style)
                .find("#set par(justify: false)\n#block(below: 0.75em)[#par(hanging-indent: 2em, first-line-indent: "
                      "0pt)[#text(\"Alpha\")]]\n"),
            std::string::npos);
  plan.hanging_indent = false;
  EXPECT_NE(typeset::build_references_page(plan, style).find("#block(below: 0.75em)[#text(\"Gamma\")]\n#metadata"),
            std::string::npos);

  // The section writes the page only while a plan with entries is installed.
  static const std::string empty;
  static const std::optional<std::string> no_folder;
  const std::vector<Section> book = {section("refs", "references", doc({para("own text")}).dump())};
  // Writes the section again at each call, so the three results below differ only by the plan that
  // run holds at that moment.
  auto references = [&] {
    return typeset::build_section_content_impl(run, 
        typeset::SectionMarkupInput{book[0], style, false, empty, empty, empty, no_folder, book, empty, empty, false});
  };
  EXPECT_EQ(references(), "");
  typeset::set_citation_plan(run, citations::CitationPlan{});
  EXPECT_EQ(references(), "");
  // The plan is installed with its cursor at 7. The references page must not depend on that
  // position: it equals the one built from the plan alone, and the section's own text is left out.
  typeset::set_citation_plan_at(run, plan, 7);
  EXPECT_EQ(run.markup.citation_cursor, 7u);
  EXPECT_EQ(references(), typeset::build_references_page(plan, style));
  EXPECT_EQ(references().find("own text"), std::string::npos);
}

TEST(IndexPage, BodyMarkup) {
  using bookparts::book_index::IndexEntry;
  bookparts::book_index::IndexPlan plan;
  IndexEntry apple{"Apple \"Pie\"", {"ix-a", "ix-b"}, {}, {"Fruit"}, {}};
  // Subentries go in before the group is made, because the group's list takes a copy of apple. The
  // cases cover the wording: an entry with marks says see also, one without says see. A subentry
  // puts it in brackets, in lower case, and joins several targets with semicolons.
  apple.subs.push_back(IndexEntry{"green", {"ix-g"}, {}, {"Colour", "Lime"}, {}});
  apple.subs.push_back(IndexEntry{"red", {}, {}, {"Cherry"}, {}});
  plan.groups.push_back({"A", {apple, IndexEntry{"Aubergine", {}, {}, {"Eggplant"}, {}}}});
  plan.groups.push_back({"#", {IndexEntry{"1984", {"ix-n"}, {}, {}, {}}}});

  style::ProjectStyleConfig digits;
  digits.print_specs.restart_numbering_at_chapter_one = false;
  const std::string body = typeset::build_index_body_typst(plan, digits);
  EXPECT_EQ(body.rfind("#context {\nlet _ix-folio(loc) = { str(counter(page).at(loc).first()) }\n", 0), 0u) << body;
  // The comma after the last mark matters: in Typst one name in brackets is just that name, and
  // the comma makes it a list of one. An entry without marks gets the empty list. Terms are
  // written as strings, so the group heading # is not read as the start of code.
  EXPECT_NE(body.find("columns(2, gutter: 1.6em)[\n"
                      "  #block(above: 1.1em, below: 0.45em, sticky: true)[#text(weight: \"bold\")[#\"A\"]]\n"
                      "  #par[#\"Apple \\\"Pie\\\"\"#_ix-at((\"ix-a\", \"ix-b\",)). #emph[See also] #\"Fruit\"]\n"
                      "  #par[#h(1em)#\"green\"#_ix-at((\"ix-g\",)) (#emph[see also] #\"Colour\"; #\"Lime\")]\n"
                      "  #par[#h(1em)#\"red\"#_ix-at(()) (#emph[see] #\"Cherry\")]\n"
                      "  #par[#\"Aubergine\"#_ix-at(()). #emph[See] #\"Eggplant\"]\n"
                      "  #block(above: 1.1em, below: 0.45em, sticky: true)[#text(weight: \"bold\")[#\"#\"]]\n"
                      "  #par[#\"1984\"#_ix-at((\"ix-n\",))]\n]\n}\n"),
            std::string::npos)
      << body;
  // Spans join on overlap, or on the page after when the folios follow on (the PDF test reads
  // both in a compiled index).
  EXPECT_NE(body.find("s.at(0).p <= merged.at(-1).at(1).p or _ix-follows(merged.at(-1).at(1), s.at(0))"),
            std::string::npos)
      << body;
  EXPECT_EQ(body.find("_numbering-style"), std::string::npos) << body;
  // Only a book typeset in parts reads the marks the other parts reported.
  EXPECT_EQ(body.find("_ix-ext"), std::string::npos) << body;
  EXPECT_NE(typeset::build_index_body_typst(plan, digits, true).find("else if k in _ix-ext { _ix-ext.at(k) }"),
            std::string::npos);

  // With the restart on, the folio takes its numbering style from the mark's own page, so a mark
  // in the front matter can print in roman and one in the body in arabic.
  style::ProjectStyleConfig roman;
  roman.print_specs.restart_numbering_at_chapter_one = true;
  EXPECT_NE(typeset::build_index_body_typst(plan, roman)
                .find("let _ix-folio(loc) = { numbering(_numbering-style.at(loc), ..counter(page).at(loc)) }"),
            std::string::npos);
  EXPECT_NE(typeset::build_index_body_typst(plan, roman).find("b.s == a.s"), std::string::npos);
}

}  // namespace contents_citations_test
