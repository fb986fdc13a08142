// The previews' commands on the compile side: the pages of a nested proof joined into the first
// one, and the checks of the book and the document before a writer is handed a section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binder/document_create.h"
#include "compile/preview_commands.h"
#include "project/app_state.h"
#include "style/project_style.h"

namespace tavlen::compile {
namespace {

// Written out, so the test holds the marker to its exact bytes.
const std::string kMarker =
    "<div class=\"tavlen-preview-next\" style=\"break-before: column; -webkit-column-break-before: always;\"></div>";

TEST(JoinProofPages, FollowingBodiesGoBeforeTheFirstPagesClosingBodyTag) {
  struct Case {
    std::vector<std::string> pages;
    std::string joined;
  };
  const std::string first = "<html><body class=\"a\"><p>one</p></body></html>";
  for (const Case& c : {
           Case{{}, ""},
           Case{{first}, first},
           Case{{first, "<html><body><p>two</p></body></html>", "<body style=\"x\">\n<p>three</p>\n</body>"},
                "<html><body class=\"a\"><p>one</p>" + kMarker + "<p>two</p>" + kMarker +
                    "\n<p>three</p>\n</body></html>"},
           // tags in capitals are found like lower-case ones; the body keeps its own letter case
           Case{{first, "<HTML><BODY Class=\"B\"><P>Two</P></BODY></HTML>"},
                "<html><body class=\"a\"><p>one</p>" + kMarker + "<P>Two</P></body></html>"},
           // a page without a body element goes in whole
           Case{{first, "<p>bare</p>"}, "<html><body class=\"a\"><p>one</p>" + kMarker + "<p>bare</p></body></html>"},
           // the last closing tag of a following page ends its body; the first one of the frame is passed
           Case{{"<body>a</body>b</BODY>", "<body>x</body>y</body>"}, "<body>a</body>b" + kMarker + "x</body>y</BODY>"},
           // a first page without a closing body tag takes the bodies at its end
           Case{{"<p>frame</p>", "<body>x</body>"}, "<p>frame</p>" + kMarker + "x"},
           // a closing tag before the opening one: the whole page
           Case{{first, "</body><body>"}, "<html><body class=\"a\"><p>one</p>" + kMarker + "</body><body></body></html>"},
       }) {
    EXPECT_EQ(join_proof_pages(c.pages), c.joined);
  }
}

// The stand-by database of a window without a project holds no documents, so only a document
// found there reaches the project-path checks.
TEST(ProofPreviewCommand, ProjectPathErrorsComeAfterTheDocumentIsFound) {
  auto state = project::AppState::create(project::Services{});
  ASSERT_TRUE(state) << state.error();
  binder::NewDocument doc;
  doc.name = "Loose";
  doc.doc_type = "interlude";
  auto created = binder::create_document_at((*state)->db, doc);
  ASSERT_TRUE(created) << created.error();

  // A stand-in for the e-book writer's proof: the section's title and the folder it was handed.
  ExportWriters writers;
  writers.engines = engine::process_hosts();
  writers.epub_preview = [](const PreviewInput& input) -> Result<std::vector<std::string>> {
    return std::vector<std::string>{"<h2>" + input.section.title + "</h2>" + input.project_folder};
  };
  ProofRequest request{"missing", style::ProjectStyleConfig{}, false, std::nullopt, std::nullopt, false};
  EXPECT_EQ(preview_section_proof(**state, request, writers).error(), "Document missing not found");
  request.doc_id = created->id;
  EXPECT_EQ(preview_section_proof(**state, request, writers).error(), "No project open");
  (*state)->project_path = "book.tavlen";
  EXPECT_EQ(preview_section_proof(**state, request, writers).error(), "Cannot resolve project folder");
  (*state)->project_path = "/tmp/nowhere/book.tavlen";
  auto page = preview_section_proof(**state, request, writers);
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(*page, "<h2>Loose</h2>/tmp/nowhere");

  // A build without the writer says so once the document is found.
  writers.epub_preview = nullptr;
  EXPECT_EQ(preview_section_proof(**state, request, writers).error(),
            "The e-book preview is not available: this build has no EPUB writer.");
}

TEST(PrintPreviewCommand, NeedsAnOpenProjectInAFolder) {
  auto state = project::AppState::create({});
  ASSERT_TRUE(state) << state.error();
  const auto style = style::default_project_style();
  ExportWriters writers;
  writers.engines = engine::process_hosts();
  auto preview = [&] { return preview_section_svg(**state, "c1", style, std::nullopt, false, 1.0f, writers); };
  ASSERT_FALSE(preview());
  EXPECT_EQ(preview().error(), "No project open");
  (*state)->project_path = "book.tavlen";
  EXPECT_EQ(preview().error(), "Cannot resolve project folder");
  (*state)->project_path = "/books/book.tavlen";
  EXPECT_EQ(preview().error(), "Document c1 not found");
}

}  // namespace
}  // namespace tavlen::compile
