// Pages whose numbers the engine finds at layout time, compiled and read back with pdftotext: the
// contents page, the index, and the references page with the citations through run_compile.
#include <gtest/gtest.h>

#include <sstream>

#include "common/atomic_file.h"
#include "compile/run_compile.h"
#include "compile/tests/cited_book.h"
#include "compile/tests/walk_fixture.h"
#include "typeset/book_source.h"
#include "typeset/citation_markup.h"
#include "typeset/engine_world.h"
#include "typeset/pdf_output.h"
#include "typeset/tests/pdf_tools.h"
#include "typeset/tests/tiptap_json.h"

using namespace tavlen;
using namespace tavlen::typeset::testing;
namespace fs = std::filesystem;

namespace {

// The run record the writer functions under test read and fill.
typeset::TypstRun typst;

// Common ground for the tests here: a small page, no colour and white paper. Each test sets its
// own numbering, notes or citation options on the copy it gets.
style::ProjectStyleConfig print_style() {
  style::ProjectStyleConfig style;
  style.print_specs.page_size = style::PageSize::us6x9;
  style.print_specs.print_in_colour = false;
  style.colors.bg = "#ffffff";
  return style;
}

// Page 0 stands for the whole file. Other values count the sheets of the PDF from 1, whatever
// number is printed on them. The layout option keeps things that stand side by side on one line,
// which the folio checks and the column checks rely on.
std::string pdftotext(const fs::path& pdf, int page = 0) {
  std::string range = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  return run_tool("pdftotext -layout" + range + " '" + pdf.string() + "' -");
}

// The first line holding `needle`, trimmed at the right.
std::string line_with(const std::string& text, const std::string& needle) {
  // Spaces and the form feed that ends a page are cut off at the right, so that a folio is really
  // the end of the line for ends_with. When nothing matches, the empty result makes a check for a
  // folio fail.
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find(needle) == std::string::npos) continue;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\f')) line.pop_back();
    return line;
  }
  return "";
}

bool ends_with(const std::string& text, const std::string& end) {
  // The length is tested first because the sizes are unsigned: with a text shorter than the end,
  // the subtraction would wrap round to a huge position.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Looks for the sentence qpdf prints when it finds no errors, and shows its whole output
// otherwise. A failure here does not stop the test, so the checks on the text still run.
void expect_qpdf_accepts(const fs::path& pdf) {
  std::string check = run_tool("qpdf --check '" + pdf.string() + "'");
  EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
}

std::string doc_text(std::initializer_list<Json> blocks) { return doc(blocks).dump(); }

// The text with every run of white space made one space.
std::string squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\f' || c == '\t' || c == '\r';
    // A blank is skipped when nothing has been written yet or when the last character is already a
    // space. So " a \n b" becomes "a b", and one space may remain at the end.
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  return out;
}

}  // namespace

TEST(ContentsPdf, FoliosFollowTheNumberingRestartAndMissingLabelsShowDashes) {
  TempFolder temp("contents-pdf");
  auto book = compile::testing::Book::make();
  // The sheets come out as contents 1, dedication 2, preface 3 and chapter 5, since the chapter
  // opens on an odd page and leaves 4 blank. That gives 3 and 5 with one run of numbers. With the
  // restart the preface is iii and the chapter 1.
  book.add("", "Contents", "toc");
  book.add("", "Dedication", "dedication", doc_text({para("For you.")}));
  book.add("", "Preface", "preface", doc_text({para("Why this book.")}));
  // A plain heading gets no label in print, so its entry has no page; a subheading has one.
  book.add("", "One", "chapter",
           doc_text({para("It began."), node("heading", {text("Plain Heading")}, {{"level", 2}}), para("More."),
                     node("subheading", {text("Listed Sub")}, {{"level", 2}}), para("End.")}));

  struct Case {
    bool restart;
    const char* preface;
    const char* chapter;
  } cases[] = {{true, "iii", "1"}, {false, "3", "5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.restart ? "numbering restarts at chapter one" : "one run of numbers");
    style::ProjectStyleConfig style = print_style();
    style.print_specs.restart_numbering_at_chapter_one = c.restart;
    style.special_pages.foreword.include_in_toc = true;
    // Level 2 lets both headings of the chapter into the contents, the labelled one and the plain
    // one, so the two outcomes can be compared on one page.
    style.special_pages.toc.heading_depth = style::TocHeadingDepth::level2;
    fs::path out = temp.path / "book.pdf";
    auto answer = compile::run_compile(print_request(out, style), book.db, nullptr, print_writers());
    // Stops here on failure, since both cases write to the same path and the checks below could
    // otherwise read the file of the first case.
    ASSERT_TRUE(answer) << answer.error();
    expect_qpdf_accepts(out);

    // Only the contents page is read, so a title is found in its entry and not at the head of its
    // own section.
    const std::string contents = pdftotext(out, 1);
    ASSERT_NE(contents.find("Contents"), std::string::npos) << contents;
    // The space in front belongs to the check: without it a folio such as 15 would pass for 5.
    EXPECT_TRUE(ends_with(line_with(contents, "Preface"), std::string(" ") + c.preface)) << contents;
    EXPECT_TRUE(ends_with(line_with(contents, "1. One"), std::string(" ") + c.chapter)) << contents;
    EXPECT_TRUE(ends_with(line_with(contents, "Listed Sub"), std::string(" ") + c.chapter)) << contents;
    // The lookup of the label finds nothing at layout time, so the entry keeps its place and
    // prints dashes where the folio would be.
    EXPECT_TRUE(ends_with(line_with(contents, "Plain Heading"), " --")) << contents;
  }
}

TEST(ContentsPdf, AnAutomaticContentsPageFollowsTheOpeningPages) {
  TempFolder temp("contents-auto");
  auto book = compile::testing::Book::make();
  book.add("", "Dedication", "dedication", doc_text({para("For you.")}));
  book.add("", "One", "chapter", doc_text({para("It began.")}));
  style::ProjectStyleConfig style = print_style();
  // With one run of numbers the folio equals the sheet: dedication 1, contents 2, chapter 3. The
  // chapter already falls on an odd page, so no blank is needed before it.
  style.print_specs.restart_numbering_at_chapter_one = false;
  fs::path out = temp.path / "book.pdf";
  auto request = print_request(out, style);
  // The book holds no contents section of its own, so this option is what brings the page in.
  request.options.include_toc = true;
  auto answer = compile::run_compile(request, book.db, nullptr, print_writers());
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(pdftotext(out, 1).find("Contents"), std::string::npos);
  const std::string contents = pdftotext(out, 2);
  EXPECT_NE(contents.find("Contents"), std::string::npos) << contents;
  EXPECT_TRUE(ends_with(line_with(contents, "1. One"), " 3")) << contents;
}

TEST(IndexPdf, PagesJoinWhereASpanStartsByThePageAfterTheLastEnds) {
  TempFolder temp("index-pdf");
  // A mark has no text of its own. Its id ties it to a closing indexEnd node, and its term names
  // the entry, so marks with the same term meet in one line of the index.
  auto mark = [](const std::string& id, const std::string& term) {
    return node("indexMark", {}, {{"id", id}, {"term", term}});
  };
  // Twelve pages, one per scene: marks on 3, 4 (running to 6) and 12, and on 7 and 9.
  Json blocks = Json::array();
  for (int page = 1; page <= 12; ++page) {
    // A rule stands between scenes and not before the first. Together with the option for scenes
    // on a new page, this puts scene n on sheet n.
    if (page > 1) blocks.push_back(node("horizontalRule"));
    Json inlines = Json::array({text("Page " + std::to_string(page) + ". ")});
    if (page == 3) inlines.push_back(mark("a", "Thing"));
    if (page == 4) inlines.push_back(mark("b", "Thing"));
    // Closes the span opened by mark b on page 4. Thing then has 3, 4 to 6 and 12: page 4 follows
    // 3, so those join as 3–6, while 12 stands apart. Other has 7 and 9 with page 8 between them,
    // so they stay two numbers.
    if (page == 6) inlines.push_back(node("indexEnd", {}, {{"id", "b"}}));
    if (page == 12) inlines.push_back(mark("c", "Thing"));
    if (page == 7) inlines.push_back(mark("d", "Other"));
    if (page == 9) inlines.push_back(mark("e", "Other"));
    blocks.push_back(Json{{"type", "paragraph"}, {"content", inlines}});
  }
  auto book = compile::testing::Book::make();
  book.add("", "Body", "chapter", Json{{"type", "doc"}, {"content", blocks}}.dump());
  book.add("", "Index", "index");

  style::ProjectStyleConfig style = print_style();
  // Keeps printed numbers equal to sheets, which the expected page lists depend on.
  style.print_specs.restart_numbering_at_chapter_one = false;
  style.print_specs.force_odd_chapter_start = false;
  fs::path out = temp.path / "book.pdf";
  auto request = print_request(out, style);
  request.options.scenes_on_new_page = true;
  auto answer = compile::run_compile(request, book.db, nullptr, print_writers());
  ASSERT_TRUE(answer) << answer.error();
  expect_qpdf_accepts(out);

  // Confirms the page count before the index is read; if a scene had spilled over, the index would
  // not be on sheet 13 and its numbers would mean something else.
  ASSERT_NE(pdftotext(out, 12).find("Page 12."), std::string::npos);
  const std::string index = pdftotext(out, 13);
  EXPECT_NE(index.find("Thing, 3\u20136, 12"), std::string::npos) << index;
  EXPECT_NE(index.find("Other, 7, 9"), std::string::npos) << index;

  // Where the numbering restarts at chapter one, a mark on the preface's last page ("ii") and one
  // on the next page ("1") are two entries, not a range.
  auto restarted = compile::testing::Book::make();
  restarted.add("", "Dedication", "dedication", doc_text({para("For you.")}));
  restarted.add("", "Preface", "preface", doc_text({para({text("Why. "), mark("p", "Restart")})}));
  restarted.add("", "One", "chapter", doc_text({para({text("It began. "), mark("q", "Restart")})}));
  restarted.add("", "Index", "index");
  // Odd starts are still off in this style, so the chapter follows the preface directly, on sheets
  // 3 and 2. The sheets are neighbours but their folios, ii and 1, are not, which is the case that
  // must not join.
  style.print_specs.restart_numbering_at_chapter_one = true;
  answer = compile::run_compile(print_request(out, style), restarted.db, nullptr, print_writers());
  ASSERT_TRUE(answer) << answer.error();
  expect_qpdf_accepts(out);
  ASSERT_NE(pdftotext(out, 2).find("Preface"), std::string::npos) << pdftotext(out);
  ASSERT_NE(pdftotext(out, 3).find("One"), std::string::npos) << pdftotext(out);
  const std::string split = pdftotext(out);
  EXPECT_NE(split.find("Restart, ii, 1"), std::string::npos) << split;
}

TEST(ReferencesPdf, ANumberedGridLeavesEmptyLabelCells) {
  TempFolder temp("references-pdf");
  auto run = [](std::string text) {
    citations::RichSpan span;
    span.text = std::move(text);
    return span;
  };
  citations::CitationPlan plan;
  plan.title = "Sources";
  plan.bibliography = {{run("Alpha entry")}, {run("Beta entry")}, {run("Gamma entry")}};
  // The gap is in the middle, so a grid that dropped the missing cell would push the later entries
  // into the wrong column.
  plan.labels = {citations::Runs{run("[1]")}, std::nullopt, citations::Runs{run("[3]")}};

  compile::Section chapter;
  chapter.id = "one";
  chapter.title = "One";
  chapter.kind = "chapter";
  chapter.opens_chapter = true;
  chapter.content = doc_text({para("Text.")});
  style::ProjectStyleConfig style = print_style();
  fs::path out = temp.path / "refs.pdf";
  auto request = print_request(out, style);
  const std::vector<compile::Section> book{chapter};
  // The references page is appended to the finished source because the chapter is the one section
  // in this book. The source is made first, and typst.build is handed to the engine's world
  // afterwards.
  std::string source = typeset::build_typst_source(typst, request, book, style,
                                                   compile::decide_book(request.metadata, request.options, book, style, typst.bodies),
                                                   false, 0, std::nullopt) +
                       typeset::build_references_page(plan, style);
  auto compiled = typeset::compile_world_to_pdf(typeset::ProofWorld::make(std::move(source), typst.build, nullptr), tavlen::engine::shared_host());
  ASSERT_TRUE(compiled) << compiled.error();
  // The engine returns bytes, while qpdf and pdftotext read files.
  ASSERT_TRUE(write_file_atomic(out, compiled->bytes));
  expect_qpdf_accepts(out);

  // The appended references page is the last one, whatever number of pages the chapter takes.
  const std::string page = pdftotext(out, static_cast<int>(compiled->page_count));
  ASSERT_NE(page.find("Sources"), std::string::npos) << page;
  const std::string alpha = line_with(page, "Alpha entry");
  const std::string beta = line_with(page, "Beta entry");
  const std::string gamma = line_with(page, "Gamma entry");
  EXPECT_NE(alpha.find("[1]"), std::string::npos) << page;
  EXPECT_NE(gamma.find("[3]"), std::string::npos) << page;
  EXPECT_EQ(beta.find('['), std::string::npos) << page;
  // The entry without a label stands in the entries' column, not in the labels'.
  EXPECT_EQ(beta.find("Beta"), alpha.find("Alpha")) << page;
  // Comparing positions works because the layout option turns columns on the page into columns of
  // characters.
  EXPECT_EQ(gamma.find("Gamma"), alpha.find("Alpha")) << page;
}

TEST(CitationsPdf, EachCitationPrintsItsOwnSource) {
  // Citations without a source and one in a note body take no place in the plan, so they must not
  // move the writer along it either.
  TempFolder temp("cited-book");
  auto book = compile::testing::Book::make();
  for (const auto& chapter : compile::testing::cited_chapters()) {
    book.add("", chapter.title, "chapter", chapter.content);
  }
  style::ProjectStyleConfig style = print_style();
  style.citations.enabled = true;
  style.citations.style = style::CitationStyleId::apa;
  fs::path out = temp.path / "book.pdf";
  auto request = print_request(out, style);
  request.citation_sources = compile::testing::cited_sources();
  auto answer = compile::run_compile(request, book.db, nullptr, print_writers());
  ASSERT_TRUE(answer) << answer.error();
  expect_qpdf_accepts(out);
  // Read without the layout option and squeezed, so a citation or reference that wraps to a new
  // line still matches the one-line text expected.
  const std::string all = squeezed(run_tool("pdftotext '" + out.string() + "' -"));
  for (const std::string& line : compile::testing::cited_lines()) {
    EXPECT_NE(all.find(line), std::string::npos) << line << "\n" << all;
  }
  // This author must be missing from the whole book, body and references alike.
  EXPECT_EQ(all.find(compile::testing::kUnplannedAuthor), std::string::npos) << all;
}

TEST(ReferencesPdf, TheCompileKeepsOneReferencesSectionTitledAsTheBibliography) {
  TempFolder temp("references-compile");
  citations::CitationSource source;
  source.id = "A";
  source.source_type = "book";
  source.authors = {"Adams, Zoe"};
  source.title = "First Book";
  source.year = "2020";
  source.publisher = "Penguin";

  auto book = compile::testing::Book::make();
  book.add("", "One", "chapter",
           doc_text({para({text("As shown "), node("citationRef", {}, {{"sourceId", "A"}}), text(".")})}));
  // Two sections of this kind in one book: a single one may stay, and it prints the title from the
  // citation style in place of its own.
  book.add("", "References", "references");
  book.add("", "More References", "references");

  style::ProjectStyleConfig style = print_style();
  style.citations.enabled = true;
  // This style numbers its citations, so the one source is cited as [1].
  style.citations.style = style::CitationStyleId::ieee;
  style.citations.bibliography_title = "Works Consulted";
  fs::path out = temp.path / "book.pdf";
  auto request = print_request(out, style);
  request.citation_sources = {source};
  auto answer = compile::run_compile(request, book.db, nullptr, print_writers());
  ASSERT_TRUE(answer) << answer.error();
  expect_qpdf_accepts(out);
  const std::string all = pdftotext(out);
  EXPECT_NE(all.find("s shown [1]."), std::string::npos) << all;  // "A" is the drop capital
  EXPECT_NE(all.find("Works Consulted"), std::string::npos) << all;
  EXPECT_NE(all.find("First Book"), std::string::npos) << all;
  EXPECT_EQ(all.find("More References"), std::string::npos) << all;

  // A style that cannot be loaded costs the citations and the references pages, and says so.
  style.citations.style = style::CitationStyleId::custom;
  // Changing the local style is not enough for the second run; the request has to be given it
  // again. The sources stay in the request, so the missing style file is what removes the
  // citations.
  request.theme_config = style;
  answer = compile::run_compile(request, book.db, nullptr, print_writers());
  // The compile still succeeds. Its answer is the list of warnings, and the loop looks for one
  // with both the right kind and the exact message.
  ASSERT_TRUE(answer) << answer.error();
  bool warned = false;
  for (const auto& warning : *answer) {
    warned = warned || (warning.kind == "citations" &&
                        warning.message == "falling back to no citations \u2014 No custom .csl file selected.");
  }
  EXPECT_TRUE(warned);
  const std::string bare = pdftotext(out);
  EXPECT_EQ(bare.find("Works Consulted"), std::string::npos) << bare;
  EXPECT_EQ(bare.find("First Book"), std::string::npos) << bare;
}
