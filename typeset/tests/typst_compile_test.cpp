// Every golden preamble, followed by a short book body that calls each function it defines,
// typesets to PDF through the engine host without an error; pdfinfo reads the page size that was
// passed in and pdffonts lists the body family.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "engine/engine_host.h"
#include "typeset/tests/typst_cases.h"

namespace fs = std::filesystem;

namespace tavlen::typeset {

using namespace style;
namespace {

// A body that uses every name the preamble gives the writer: two chapter openers (a picture above
// with a glyph ornament, a picture beside with an ornament picture), each element function, a
// two-message conversation, the section-end and folio-off markers.
constexpr std::string_view kBody = R"(
#chapter-header(page-mark: {_page-marks += 1; _page-marks}, num-str: "1", title: "The First Crossing", sink: 0.250, align-dir: "center", ornament: "❧", ornament-img: "", above: "ornamental_rule", num-above-title: true, chapter-label: "Chapter", restart-numbering: true, img-path: "/art.png", img-width: 40, img-pos: "above", title-hidden: false)

The caravan left before dawn, and the salt lay white along the road. Nobody spoke of the river until the second night, when the wind turned and carried its sound to them. طريق الملح

#verse-block[The road is long, the salt is white, \ and every well is far.]

#attribution-block[— A drover's song]

#inset-block[Distances are given in days of walking.]

#written-note[Meet me at the third well. — M.]

#conv-block[#conv-received(name: "Ada")[Is the river high?]
#conv-sent[Higher than last year.]]

#blockquote-block[Salt is the one cargo that pays its own way.]

#metadata("section-end") #_section-end-label#_mark-section-end({_page-marks += 1; _page-marks})
#pagebreak()
#chapter-header(page-mark: {_page-marks += 1; _page-marks}, num-str: "2", title: "The Well", ornament-img: "/art.png", above: "ornamental_rule", img-path: "/art.png", img-pos: "side", img-width: 30, num-above-title: false)

#_mark-folio-off
They reached the well at noon.
#_mark-folio-off
#metadata("section-end") #_section-end-label#_mark-section-end({_page-marks += 1; _page-marks})
)";

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[1024];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

// The font names pdffonts lists, subset tags removed ("EBGaramond-Regular").
std::vector<std::string> pdf_fonts(const fs::path& pdf) {
  std::vector<std::string> names;
  std::string listing = run("pdffonts '" + pdf.string() + "'");
  std::size_t at = 0;
  for (int row = 0; at < listing.size(); ++row) {
    auto end = listing.find('\n', at);
    std::string line = listing.substr(at, end - at);
    at = end == std::string::npos ? listing.size() : end + 1;
    if (row < 2 || line.empty()) continue;  // the heading and its rule
    std::string name = line.substr(0, line.find(' '));
    if (auto plus = name.find('+'); plus != std::string::npos) name = name.substr(plus + 1);
    names.push_back(name);
  }
  return names;
}

TEST(typst_compile, GoldenPreamblesTypesetWithTheirPageAndFonts) {
  const fs::path dir = fs::temp_directory_path() / ("tavlen-typst-preamble-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  engine::EngineHost host;
  for (const auto& variant : testing::preamble_variants()) {
    SCOPED_TRACE(variant.name);
    auto [style, input] = testing::variant_setup(variant);
    engine::CompileOptions job;
    job.world.source = to_typst_preamble_impl(style, input) + std::string(kBody);
    job.world.files["/art.png"] = fs::path(TAVLEN_TEST_DATA) / "typst" / "art.png";
    job.world.font_paths = {TAVLEN_FONTS_DIR};
    auto pdf = host.compile(job);
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    EXPECT_GE(pdf->page_count, 2);
    const fs::path file = dir / (variant.name + ".pdf");
    ASSERT_TRUE(write_file_atomic(file, pdf->bytes).ok());

    // 6.125 x 9.25 in: a 6 x 9 trim with 0.125 in bleed.
    const std::string info = run("pdfinfo '" + file.string() + "'");
    auto size = info.find("Page size:");
    ASSERT_NE(size, std::string::npos) << info;
    EXPECT_EQ(info.substr(size, info.find('\n', size) - size).substr(info.find_first_not_of(' ', size + 10) - size),
              "441 x 666 pts");

    bool body_font = false;
    for (const auto& name : pdf_fonts(file)) body_font |= name.rfind(variant.body_font_ps, 0) == 0;
    EXPECT_TRUE(body_font) << "pdffonts lists no " << variant.body_font_ps;
  }
  if (!std::getenv("TAVLEN_KEEP_PDFS")) fs::remove_all(dir);
}

// Titles and head texts that look like Typst syntax print as typed: in the document's metadata
// (a string literal) and in the running heads (content).
TEST(typst_compile, TextsThatLookLikeSyntaxPrintAsTyped) {
  const std::string title = "Price: $5 // #1 [draft] *x* _y_ <z> @w ~v `u` \\ \"q\"";
  // Straight quotes in content become curly ones, as in any paragraph; the head leaves them out.
  const std::string head = "= 1. Part - two + three // $5 #1 [draft] *x* _y_ <z> @w ~v `u` \\ end";
  ProjectStyleConfig style;
  style.print_specs.running_header_content = RunningHeaderContent::custom;
  style.print_specs.header_center_text = head;
  style.print_specs.header_italic = false;
  TypstPreambleInput input = testing::book_input();
  input.title = title;
  engine::CompileOptions job;
  job.world.source = to_typst_preamble_impl(style, input) + std::string(kBody);
  job.world.files["/art.png"] = fs::path(TAVLEN_TEST_DATA) / "typst" / "art.png";
  job.world.font_paths = {TAVLEN_FONTS_DIR};
  engine::EngineHost host;
  auto pdf = host.compile(job);
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  const fs::path file = fs::temp_directory_path() / ("tavlen-typst-syntax-" + std::to_string(::getpid()) + ".pdf");
  ASSERT_TRUE(write_file_atomic(file, pdf->bytes).ok());
  EXPECT_NE(run("pdfinfo '" + file.string() + "'").find("Title:           " + title + "\n"), std::string::npos);
  // Page 2 is the one page that is neither a chapter opener nor blank.
  const std::string page = run("pdftotext -f 2 -l 2 -layout '" + file.string() + "' -");
  EXPECT_NE(page.find(head), std::string::npos) << page;
  fs::remove(file);
}

}  // namespace
}  // namespace tavlen::typeset
