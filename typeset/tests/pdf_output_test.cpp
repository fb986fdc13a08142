// The print file end to end: the book through run_compile's pdf writer, the page boxes and the
// PDF/A marks read back with the tools a printer would use, the bleed rule, forced edges and the
// warnings of a build.
#include "typeset/pdf_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "compile/run_compile.h"
#include "compile/tests/walk_fixture.h"
#include "engine/engine_host.h"
#include "pictures/picture_convert.h"
#include <vips/vips.h>
#include "typeset/build_state.h"
#include "typeset/engine_memory.h"
#include "typeset/tests/pdf_tools.h"
#include "compile/preview_commands.h"

using namespace tavlen;
using namespace tavlen::typeset::testing;
namespace fs = std::filesystem;
using compile::Section;

namespace {

// The run record the writer functions under test read and fill.
typeset::TypstRun run;

// Two chapters, each on a page of its own.
compile::testing::Book two_chapter_book() {
  auto book = compile::testing::Book::make();
  book.add("", "One", "chapter", compile::testing::body({compile::testing::para("First chapter.")}));
  book.add("", "Two", "chapter", compile::testing::body({compile::testing::para("Second chapter.")}));
  return book;
}

style::ProjectStyleConfig six_by_nine(bool bleed) {
  style::ProjectStyleConfig style;
  style.print_specs.page_size = style::PageSize::us6x9;
  style.print_specs.has_bleed = bleed;
  style.print_specs.bleed_size_in = 0.125f;
  style.print_specs.print_in_colour = false;
  style.colors.bg = "#ffffff";
  return style;
}

}  // namespace

TEST(PdfOutput, CompileDocumentWritesTrimmedPagesQpdfAccepts) {
  TempFolder temp("pdf-output");
  struct Case {
    const char* language;
    bool bleed;
    const char* media;
    const char* trim1;
    const char* trim2;
  } cases[] = {
      {"en", true, "0.00 0.00 441.00 666.00", "0.00 9.00 432.00 657.00", "9.00 9.00 441.00 657.00"},
      {"he", true, "0.00 0.00 441.00 666.00", "9.00 9.00 441.00 657.00", "0.00 9.00 432.00 657.00"},
      {"en", false, "0.00 0.00 432.00 648.00", "0.00 0.00 432.00 648.00", "0.00 0.00 432.00 648.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.bleed ? " with bleed" : " without bleed"));
    auto book = two_chapter_book();
    fs::path out = temp.path / "book.pdf";
    auto answer = compile::run_compile(print_request(out, six_by_nine(c.bleed), compile::ExportFormat::pdf, c.language),
                                       book.db, nullptr, print_writers());
    ASSERT_TRUE(answer) << answer.error();
    std::string info = run_tool("pdfinfo -box -f 1 -l 2 '" + out.string() + "'");
    ASSERT_NE(pdfinfo_box(info, 2, "MediaBox"), "") << info;
    EXPECT_EQ(pdfinfo_box(info, 1, "MediaBox"), c.media) << info;
    EXPECT_EQ(pdfinfo_box(info, 1, "BleedBox"), c.media) << info;
    EXPECT_EQ(pdfinfo_box(info, 1, "TrimBox"), c.trim1) << info;
    EXPECT_EQ(pdfinfo_box(info, 2, "TrimBox"), c.trim2) << info;
    std::string check = run_tool("qpdf --check '" + out.string() + "'");
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
  }
}

// The citation plan is built once for the export, before the writer: the references section it
// settles and the book's markup share it, so the CSL processor runs once.
TEST(PdfOutput, OneExportWithCitationsRunsTheCitationProcessorOnce) {
  TempFolder temp("pdf-output-citations");
  auto book = compile::testing::Book::make();
  const std::string citing =
      R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"As shown "},)"
      R"({"type":"citationRef","attrs":{"sourceId":"bell"}}]}]})";
  book.add("", "One", "chapter", citing);
  book.add("", "Sources", "references", compile::testing::body({compile::testing::para("")}));
  style::ProjectStyleConfig style = six_by_nine(false);
  style.citations.enabled = true;
  fs::path out = temp.path / "book.pdf";
  compile::CompileRequest request = print_request(out, style);
  citations::CitationSource bell;
  bell.id = "bell";
  bell.source_type = "book";
  bell.title = "Bells";
  bell.authors = {"Bell, Ada"};
  bell.year = "1901";
  request.citation_sources = {bell};
  const std::size_t before = engine::shared_host().plan_calls();
  auto answer = compile::run_compile(request, book.db, nullptr, print_writers());
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(engine::shared_host().plan_calls() - before, 1u);
  const std::string text = run_tool("pdftotext '" + out.string() + "' -");
  EXPECT_NE(text.find("Bells"), std::string::npos) << text;
}

TEST(PdfOutput, PdfAHasItsMarksOutputIntentAndEmbeddedFonts) {
  TempFolder temp("pdf-output-a");
  auto book = two_chapter_book();
  fs::path out = temp.path / "book.pdf";
  auto answer = compile::run_compile(print_request(out, six_by_nine(true), compile::ExportFormat::pdfa), book.db,
                                     nullptr, print_writers());
  ASSERT_TRUE(answer) << answer.error();
  std::string bytes = tavlen::read_file(out).value_or("");
  EXPECT_NE(bytes.find("<pdfaid:part>2</pdfaid:part>"), std::string::npos);
  EXPECT_NE(bytes.find("<pdfaid:conformance>B</pdfaid:conformance>"), std::string::npos);
  // The output intent, read from the file opened up (no object streams, streams uncompressed).
  fs::path open_file = temp.path / "open.pdf";
  run_tool("qpdf --qdf --object-streams=disable '" + out.string() + "' '" + open_file.string() + "'");
  std::string opened = tavlen::read_file(open_file).value_or("");
  EXPECT_NE(opened.find("/OutputIntents"), std::string::npos);
  EXPECT_NE(opened.find("/GTS_PDFA1"), std::string::npos);
  std::string fonts = run_tool("pdffonts '" + out.string() + "'");
  // Every listed font embedded: no "no" in the emb column.
  std::istringstream lines(fonts);
  std::string line;
  int listed = 0;
  for (int i = 0; std::getline(lines, line); ++i) {
    if (i < 2 || line.empty()) continue;
    ++listed;
    EXPECT_NE(line.find(" yes "), std::string::npos) << line;
  }
  EXPECT_GT(listed, 0) << fonts;
  EXPECT_NE(run_tool("qpdf --check '" + out.string() + "'").find("No syntax or stream encoding errors"),
            std::string::npos);
}

// What poppler's tools print on their error output for the print file, a PDF/A and a book with
// bleed: nothing, since any warning there is what an author or a printer sees from every tool.
TEST(PdfOutput, PopplerReadsEveryPrintFileWithoutAWarning) {
  TempFolder temp("pdf-output-poppler");
  const struct {
    const char* what;
    compile::ExportFormat format;
    bool bleed;
  } cases[] = {
      {"the print file", compile::ExportFormat::pdf, false},
      {"a PDF/A", compile::ExportFormat::pdfa, false},
      {"a book with bleed", compile::ExportFormat::pdf, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto book = two_chapter_book();
    const fs::path out = temp.path / "book.pdf";
    auto answer = compile::run_compile(print_request(out, six_by_nine(c.bleed), c.format), book.db, nullptr, print_writers());
    ASSERT_TRUE(answer) << answer.error();
    const std::string file = "'" + out.string() + "'";
    // Their error output alone; what they print on standard output goes.
    for (const std::string& tool : {"pdfinfo " + file, "pdftoppm -r 20 -png " + file + " '" + (temp.path / "page").string() + "'",
                                    "pdftotext " + file + " -"}) {
      const auto read = tavlen::testing::run_reader(tool + " 2>&1 >/dev/null");
      EXPECT_TRUE(read.ok()) << tool << ": " << read.output;
      EXPECT_EQ(read.output, "") << tool;
    }
    EXPECT_TRUE(fs::exists(temp.path / "page-1.png"));
    fs::remove(temp.path / "page-1.png");
    fs::remove(temp.path / "page-2.png");
  }
}

TEST(PdfOutput, AStandardTheBookBreaksIsRefusedAndNothingIsWritten) {
  TempFolder temp("pdf-output-refused");
  // A character no font has is set with the .notdef glyph, which PDF/A forbids.
  auto book = compile::testing::Book::make();
  book.add("", "One", "chapter", compile::testing::body({compile::testing::para("\xf3\xb0\x80\x80")}));
  fs::path out = temp.path / "book.pdf";
  auto answer = compile::run_compile(print_request(out, six_by_nine(false), compile::ExportFormat::pdfa), book.db,
                                     nullptr, print_writers());
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().rfind("This book cannot be written as A_2b: ", 0), 0u) << answer.error();
  EXPECT_FALSE(fs::exists(out));
}

TEST(PdfOutput, SystemFontsOutsideTheCacheStayOut) {
  TempFolder temp("pdf-output-fonts");
  auto empty_cache = fonts::FontCache::build_with_dir(temp.path / "no-fonts");
  auto world = typeset::ProofWorld::make("#set text(font: \"DejaVu Serif\")\nHello", run.build, empty_cache.get());
  auto pdf = typeset::compile_world_to_pdf(std::move(world), tavlen::engine::shared_host());
  ASSERT_TRUE(pdf) << pdf.error();
  std::string fonts = run_on_pdf("pdffonts", "", pdf->bytes, temp.path);
  EXPECT_EQ(fonts.find("DejaVu"), std::string::npos) << fonts;
}

// Both warm-ups typeset their markup with the built-in fonts, so that the engine has loaded what
// the first real compile needs; a warm-up the engine refuses loads nothing.
TEST(PdfOutput, WarmUpsTypesetWithTheBuiltInFonts) {
  auto cache = fonts::FontCache::build_with_dir(TAVLEN_FONTS_DIR);
  ASSERT_GT(cache->family_names().size(), 1u);
  engine::EngineHost host;
  auto warmed = typeset::warmup(host, *cache);
  EXPECT_TRUE(warmed) << warmed.error();
  auto readied = typeset::ready_engine(host, *cache);
  EXPECT_TRUE(readied) << readied.error();
}

TEST(PdfOutput, BleedFollowsWhatThePagesPrint) {
  auto plain = six_by_nine(false);
  Section chapter;
  chapter.opens_chapter = true;
  chapter.title_image_path = "cover.png";
  Section title_page;
  title_page.kind = "title_page";
  title_page.title_image_path = "title.png";
  struct Case {
    const char* what;
    std::function<void(style::ProjectStyleConfig&)> change;
    std::vector<Section> sections;
    bool bleed;
  } cases[] = {
      {"white book", [](auto&) {}, {Section{}}, false},
      {"white in capitals, in colour", [](auto& s) { s.print_specs.print_in_colour = true; s.colors.bg = " #FFF"; }, {Section{}}, false},
      {"cream page in colour", [](auto& s) { s.print_specs.print_in_colour = true; s.colors.bg = "#fdf9f2"; }, {Section{}}, true},
      {"cream page in black and white", [](auto& s) { s.colors.bg = "#fdf9f2"; }, {Section{}}, false},
      {"page background", [](auto& s) { s.page_background.image = "bg.png"; }, {}, true},
      {"forced edge", [](auto& s) { s.forced_edge.image = " edge.png "; }, {}, true},
      {"title page to the margins", [](auto& s) { s.special_pages.title_page.image_fit = "margins"; }, {title_page}, false},
      {"title page filled", [](auto&) {}, {title_page}, true},
      {"chapter picture above the title", [](auto&) {}, {chapter}, false},
      {"chapter background cover", [](auto& s) { s.chapter_header.chapter_image_position = "Background Cover"; }, {chapter}, true},
  };
  for (const auto& c : cases) {
    auto style = plain;
    c.change(style);
    auto effective = typeset::with_effective_bleed(style, c.sections);
    EXPECT_EQ(effective.print_specs.has_bleed, c.bleed) << c.what;
    EXPECT_EQ(effective.print_specs.bleed_size_in, c.bleed ? 0.125f : 0.0f) << c.what;
  }
}

TEST(PdfOutput, ChapterAboveTheFrontMatterIsNamed) {
  auto section = [](std::string id, std::string title, compile::SectionRole role, bool opens) {
    Section s;
    s.id = std::move(id);
    s.title = std::move(title);
    s.role = role;
    s.opens_chapter = opens;
    return s;
  };
  using R = compile::SectionRole;
  std::vector<Section> book = {section("c1", "Early", R::body_chapter, true), section("t", "Title Page", R::front_matter, false),
                               section("d", "Dedication", R::front_matter, false), section("c2", "One", R::body_chapter, true)};
  auto style = six_by_nine(false);
  auto warnings = typeset::chapter_order_warnings(style, book);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].kind, "document_order");
  EXPECT_EQ(warnings[0].doc_id, "c1");
  EXPECT_EQ(warnings[0].message,
            "\u201cEarly\u201d is a chapter document placed above your front matter (Title Page, Dedication). It will "
            "be numbered as front matter (roman numerals). Move it below the front matter to start arabic page 1 "
            "there.");
  style.print_specs.restart_numbering_at_chapter_one = false;
  EXPECT_TRUE(typeset::chapter_order_warnings(style, book).empty());
  EXPECT_TRUE(typeset::chapter_order_warnings(six_by_nine(false), {book[1], book[3]}).empty());
}

TEST(PdfOutput, ForcedEdgesBuildTwiceAndWarnInOrder) {
  TempFolder temp("pdf-output-edges");
  // A debug copy of this test's own: other tests' builds write theirs at the same time.
  fs::create_directories(temp.path / "runtime");
  ::setenv("XDG_RUNTIME_DIR", (temp.path / "runtime").c_str(), 1);
  // A real picture for the edge, and a page background that cannot be found.
  fs::path edge = temp.path / "edge.png";
  auto png = pictures::rgba_to_png(2, 2, std::string(16, '\x7f'));
  ASSERT_TRUE(png);
  ASSERT_TRUE(tavlen::write_file_atomic(edge, *png));
  auto style = six_by_nine(false);
  style.forced_edge.image = edge.string();
  style.page_background.image = (temp.path / "missing.png").string();
  std::vector<Section> sections(2);
  sections[0].id = "c1";
  sections[0].title = "Early";
  sections[0].opens_chapter = true;
  sections[0].content = compile::testing::body({compile::testing::para("Text.")});
  sections[1].id = "t";
  sections[1].title = "Title Page";
  sections[1].role = compile::SectionRole::front_matter;
  fs::path out = temp.path / "book.pdf";
  auto request = print_request(out, style, compile::ExportFormat::pdf);
  auto answer = typeset::build_pdf_to_standard(request, sections, style, nullptr, typeset::PdfStandard::none,
                                               tavlen::engine::shared_host());
  ASSERT_TRUE(answer) << answer.error();
  std::vector<std::string> kinds;
  for (const auto& w : *answer) kinds.push_back(w.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"image", "proof_required", "document_order"}));
  // The picture warning of the first build is not repeated.
  EXPECT_NE((*answer)[0].message.find("missing.png"), std::string::npos);
  EXPECT_FALSE((*answer)[1].doc_id);
  // The final source slices the edge across the counted pages.
  auto debug = typeset::private_folder();
  ASSERT_TRUE(debug);
  EXPECT_EQ(*debug, temp.path / "runtime" / "tavlen");
  std::string source = tavlen::read_file(*debug / "tavlen_typst_debug.typ").value_or("");
  std::string info = run_tool("pdfinfo '" + out.string() + "'");
  auto pages_at = info.find("Pages:");
  ASSERT_NE(pages_at, std::string::npos) << info;
  std::string pages = std::to_string(std::stoi(info.substr(pages_at + 6)));
  EXPECT_NE(source.find("Fore-edge artwork sliced across " + pages + " pages"), std::string::npos) << info;
}

TEST(PdfOutput, PrivateFolderIsClosedToOthers) {
  auto folder = typeset::private_folder();
  ASSERT_TRUE(folder) << folder.error();
  struct stat info {};
  ASSERT_EQ(stat(folder->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(PdfOutput, EstimatedPageCountsOfTheDraft) {
  auto book = two_chapter_book();
  auto counts = compile::estimated_page_counts(book.db);
  ASSERT_TRUE(counts) << counts.error();
  EXPECT_GE((*counts)["printPages"].get<int>(), 1);
  EXPECT_GE((*counts)["docxPages"].get<int>(), 1);
  // Two chapters of a handful of words: each opening costs its sink and half a page.
  EXPECT_EQ((*counts)["docxPages"].get<int>(), 2);
}

TEST(PdfOutput, PicturesTheWriterResolvedAreTheOnlyFilesOfTheWorld) {
  TempFolder temp("pdf-output-webp");
  static bool started = (VIPS_INIT("tavlen-tests"), true);
  ASSERT_TRUE(started);
  auto png = pictures::rgba_to_png(8, 8, std::string(8 * 8 * 4, '\x55'));
  ASSERT_TRUE(png);
  VipsImage* image = vips_image_new_from_buffer(png->data(), png->size(), "", nullptr);
  ASSERT_NE(image, nullptr);
  void* buffer = nullptr;
  size_t length = 0;
  ASSERT_EQ(vips_webpsave_buffer(image, &buffer, &length, nullptr), 0);
  g_object_unref(image);
  fs::path webp = temp.path / "photo.webp";
  ASSERT_TRUE(tavlen::write_file_atomic(webp, std::string(static_cast<char*>(buffer), length)));
  g_free(buffer);

  run.build.picture_files.clear();
  auto resolved = typeset::resolve_title_image_path(run.build, webp.string(), std::nullopt);
  ASSERT_EQ(resolved, webp.string());
  auto world = typeset::ProofWorld::make("#image(\"" + typeset::typst_escape_path(*resolved) + "\", width: 1in)", run.build, nullptr);
  EXPECT_EQ(world.world.files.size(), 1u);
  auto pdf = typeset::compile_world_to_pdf(std::move(world), tavlen::engine::shared_host());
  EXPECT_TRUE(pdf) << pdf.error();
  // A file the writer did not resolve cannot be read, however the markup names it.
  auto other = typeset::compile_world_to_pdf(typeset::ProofWorld::make("#read(\"/etc/hostname\")", run.build, nullptr), tavlen::engine::shared_host());
  ASSERT_FALSE(other);
  EXPECT_NE(other.error().find("not found"), std::string::npos) << other.error();
}

// A backslash is an ordinary character of a Linux file name: a picture named with one (and with a
// double quote) is found and printed.
TEST(PdfOutput, APictureWhoseNameHoldsABackslashIsPrinted) {
  TempFolder temp("pdf-output-backslash");
  auto png = pictures::rgba_to_png(8, 8, std::string(8 * 8 * 4, '\x55'));
  ASSERT_TRUE(png);
  const fs::path file = temp.path / "sea\\shore \"two\".png";
  ASSERT_TRUE(tavlen::write_file_atomic(file, *png));
  run.build.picture_files.clear();
  auto resolved = typeset::resolve_title_image_path(run.build, file.string(), std::nullopt);
  ASSERT_EQ(resolved, file.string());
  auto pdf = typeset::compile_world_to_pdf(
      typeset::ProofWorld::make("#image(\"" + typeset::typst_escape_path(*resolved) + "\", width: 1in)", run.build, nullptr), tavlen::engine::shared_host());
  ASSERT_TRUE(pdf) << pdf.error();
  const std::string images = run_on_pdf("pdfimages", "-list", pdf->bytes, temp.path);
  // pdfimages lists a header of two lines, then the picture (and its transparency mask).
  EXPECT_GE(std::count(images.begin(), images.end(), '\n'), 3) << images;
}

// A book whose layout the free memory cannot hold is refused up front with what it needs; a
// novel, or a long book on a computer with room for it, is not.
TEST(PdfOutput, ABookTheFreeMemoryCannotHoldIsRefusedWithWhatItNeeds) {
  constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;
  const std::uint64_t novel = 800'000;          // the markup of 120,000 words
  const std::uint64_t omnibus = 13'000'000;     // of 2 million words
  EXPECT_EQ(typeset::engine_memory_refusal(novel, kGiB), std::nullopt);
  EXPECT_EQ(typeset::engine_memory_refusal(omnibus, 8 * kGiB), std::nullopt);
  auto refused = typeset::engine_memory_refusal(omnibus, kGiB);
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused,
            "This book needs about 1.8 GB of memory to typeset, and this computer has 1.0 GB free: close other "
            "programs and export again.");
  // What this computer has free is read from the system.
  auto free = typeset::free_memory_bytes();
  ASSERT_TRUE(free);
  EXPECT_GT(*free, 0u);
}
