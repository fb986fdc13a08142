// The pipeline around a writer: what the writer is handed, the order of the warnings, and formats
// without a writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "compile/run_compile.h"
#include "compile/tests/cited_book.h"
#include "compile/tests/walk_fixture.h"

namespace tavlen::compile {
namespace {

namespace fs = std::filesystem;

// Runs run_compile() on small in-memory books with a writer that makes no file and records what it
// was handed. recording() ties a Seen to the Word writer's slot, run_compile() walks the book and
// calls that writer, and the test then reads the copies and the returned warnings. The Seen must
// outlive the writers made from it, since they hold it by reference. A repeated export overwrites
// the copies but adds to calls.
struct Seen {
  std::vector<Section> sections;
  style::ProjectStyleConfig style;
  std::optional<citations::CitationPlan> plan;
  int calls = 0;
};

ExportWriters recording(Seen& seen) {
  ExportWriters writers;
  writers.engines = engine::process_hosts();
  writers.docx = [&seen](const WriterInput& input) -> Result<std::vector<ExportWarning>> {
    seen.sections = input.sections;
    seen.style = input.style;
    seen.plan = input.citation_plan;
    ++seen.calls;
    // A fixed warning that marks the writer's place in the answer, so a test can see which
    // warnings the pipeline put before it.
    return std::vector<ExportWarning>{{"proof_required", "from the writer", std::nullopt}};
  };
  return writers;
}

CompileRequest docx_request() {
  CompileRequest request;
  request.format = ExportFormat::docx;
  // Nothing is created here, because the recording writer leaves the path alone, but an export
  // without an output path is refused.
  request.output_path = "/tmp/never-written.docx";
  return request;
}

// Three words as stored, one once the struck run is left out.
const std::string kStruck =
    R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"kept "},)"
    R"({"type":"text","text":"struck out","marks":[{"type":"strike"}]}]}]})";

TEST(RunCompile, FormatsWithoutAWriterSaySoAndTouchNothing) {
  testing::Book b = testing::Book::make();
  b.add("", "One", "chapter", testing::body({testing::para("x")}));
  const fs::path folder = fs::temp_directory_path() / ("tavlen-nowriter-" + std::to_string(::getpid()));
  for (ExportFormat format : {ExportFormat::pdf, ExportFormat::pdfa, ExportFormat::epub, ExportFormat::docx}) {
    CompileRequest request = docx_request();
    request.format = format;
    // A folder that does not exist yet. Its absence after the loop shows that the refusal comes
    // before any picture folder is made.
    request.project_images_dir = folder.string();
    auto answer = run_compile(request, b.db, nullptr);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), writer_missing_sentence(format));
  }
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_NE(writer_missing_sentence(ExportFormat::epub).find("EPUB"), std::string::npos);
}

TEST(RunCompile, TheWriterGetsTheWalkedStyledSectionsAndItsWarningsComeLast) {
  testing::Book b = testing::Book::make();
  b.add("", "One", "chapter", kStruck);
  b.add("", "Two", "chapter", testing::body({testing::para("two words")}));
  Seen seen;
  CompileRequest request = docx_request();
  request.options.omit_struck_text = true;
  // Leaves out chapter Two, so a single section must reach the writer.
  request.include_ids = std::vector<std::string>{b.ids["One"]};
  style::ProjectStyleConfig chosen;
  chosen.body_font = style::BodyFont::lora;
  request.theme_config = chosen;
  // A custom body font with only its regular file: three faces are missing.
  const fs::path fonts = fs::temp_directory_path() / ("tavlen-fonts-" + std::to_string(::getpid()));
  fs::create_directories(fonts);
  // One byte is no real font, yet the regular face draws no warning: the check goes by the file
  // being there.
  std::ofstream(fonts / "myfont-regular.ttf") << "x";
  // Set on the request's own copy of the style, after chosen was copied in; changing chosen at
  // this point would have no effect on the export.
  request.theme_config->custom_body_font = style::CustomFontSpec{"myfont", "My Font"};
  request.custom_fonts_dir = fonts.string();

  auto answer = run_compile(request, b.db, nullptr, recording(seen));
  ASSERT_TRUE(answer.ok()) << answer.error();
  ASSERT_EQ(seen.calls, 1);
  ASSERT_EQ(seen.sections.size(), 1u);
  EXPECT_EQ(seen.sections[0].title, "One");
  EXPECT_EQ(seen.sections[0].content.find("struck"), std::string::npos);
  // The count follows the text: "kept " is one word, where the stored body had three.
  EXPECT_EQ(seen.sections[0].word_count, 1u);
  EXPECT_EQ(seen.style.body_font, style::BodyFont::lora);

  std::vector<std::string> kinds;
  for (const ExportWarning& w : *answer) kinds.push_back(w.kind);
  // Three font warnings for the italic, bold and bold italic faces, then the writer's own.
  EXPECT_EQ(kinds, (std::vector<std::string>{"font", "font", "font", "proof_required"}));
  EXPECT_NE((*answer)[0].message.find("\"My Font\" has no italic face"), std::string::npos) << (*answer)[0].message;
  EXPECT_NE((*answer)[2].message.find("bold italic"), std::string::npos);
  fs::remove_all(fonts);
}

TEST(RunCompile, WithoutARequestStyleTheStoredOneIsUsed) {
  testing::Book b = testing::Book::make();
  b.add("", "One", "chapter", testing::body({testing::para("x")}));
  Seen seen;
  auto answer = run_compile(docx_request(), b.db, nullptr, recording(seen));
  ASSERT_TRUE(answer.ok()) << answer.error();
  // Nothing was stored in this new book, so the stored style reads as the default one.
  EXPECT_EQ(seen.style, style::default_project_style());
  EXPECT_EQ(seen.sections.size(), 1u);
}

// A walk that leaves nothing never reaches the writer.
TEST(RunCompile, AnExportWithNothingInItNeverReachesTheWriter) {
  testing::Book b = testing::Book::make();
  b.add("", "One", "chapter", testing::body({testing::para("x")}));
  Seen seen;
  CompileRequest request = docx_request();
  // An empty list is not the same as no list: without include_ids the whole draft is exported,
  // with an empty one nothing is chosen.
  request.include_ids = std::vector<std::string>{};
  auto answer = run_compile(request, b.db, nullptr, recording(seen));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), kNothingToExport);
  EXPECT_EQ(seen.calls, 0);
}

// The Word writer is handed the export's one plan, as the print and e-book writers are; without an
// engine host the citations are given up with a warning and the book is still written.
TEST(RunCompile, TheWordWriterTakesTheExportsOneCitationPlan) {
  testing::Book b = testing::Book::make();
  for (const testing::CitedChapter& chapter : testing::cited_chapters()) b.add("", chapter.title, "chapter", chapter.content);
  CompileRequest request = docx_request();
  request.citation_sources = testing::cited_sources();
  request.theme_config = style::default_project_style();
  request.theme_config->citations.enabled = true;

  Seen seen;
  // The shared host lives as long as the process and other tests may have used it, so the
  // difference is checked and not the total.
  const std::size_t before = engine::shared_host().plan_calls();
  auto answer = run_compile(request, b.db, nullptr, recording(seen));
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(engine::shared_host().plan_calls() - before, 1u);
  ASSERT_TRUE(seen.plan);
  EXPECT_EQ(seen.plan->citations.size(), 3u);

  ExportWriters no_host = recording(seen);
  // Takes away the engines but records into the same Seen, so this second run replaces the first
  // plan with none and brings calls to 2.
  no_host.engines = {};
  answer = run_compile(request, b.db, nullptr, no_host);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_FALSE(seen.plan);
  // The citations warning and the writer's own; giving up the citations does not stop the export.
  ASSERT_EQ(answer->size(), 2u);
  EXPECT_EQ((*answer)[0].kind, "citations");
  EXPECT_EQ((*answer)[0].message, engine::kNoHost);
  EXPECT_EQ(seen.calls, 2);
}

TEST(RunCompile, AnExportNeedsAPlaceToGo) {
  testing::Book b = testing::Book::make();
  Seen seen;
  CompileRequest request = docx_request();
  request.output_path.clear();
  auto answer = run_compile(request, b.db, nullptr, recording(seen));
  ASSERT_FALSE(answer.ok());
  // Zero calls show that the request is turned down before the writer is reached.
  EXPECT_EQ(seen.calls, 0);
}

}  // namespace
}  // namespace tavlen::compile
