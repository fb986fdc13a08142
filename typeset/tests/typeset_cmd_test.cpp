// The print writer through tavlen-cmd: the statistics' page estimates and a PDF export that the
// printer's tools accept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/json.h"
#include "testing/cmd_session.h"
#include "typeset/tests/pdf_tools.h"

namespace fs = std::filesystem;
using tavlen::Json;
using tavlen::typeset::testing::run_tool;

namespace {

struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  Cmd() : CmdSandbox("typeset"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}

  void add_chapter(const std::string& name, int position, const std::string& text) {
    std::string draft = ok("get_system_folder_ids")["draftId"].get<std::string>();
    Json doc = ok("create_document", {{"parentId", draft}, {"name", name}, {"docType", "chapter"}, {"position", position}});
    Json content = {{"type", "doc"},
                    {"content", Json::array({Json{{"type", "paragraph"},
                                                  {"content", Json::array({Json{{"type", "text"}, {"text", text}}})}}})}};
    ok("update_document_content", {{"id", doc["id"]}, {"content", content.dump()}});
  }
};

}  // namespace

TEST(TypesetCommands, EstimatesAndAPdfOfTheDraft) {
  Cmd cmd;
  cmd.ok("create_project", {{"name", "Printed"}, {"parentDir", cmd.books}});
  cmd.add_chapter("One", 10, "The lamp was lit at dusk.");
  cmd.add_chapter("Two", 11, "The ship came in at dawn.");

  Json counts = cmd.ok("get_estimated_page_counts");
  ASSERT_TRUE(counts["printPages"].is_number_unsigned()) << counts;
  EXPECT_GE(counts["printPages"].get<int>(), 2);
  EXPECT_GE(counts["docxPages"].get<int>(), 2);

  const fs::path out = cmd.books / "Printed.pdf";
  Json request = {{"format", "pdf"}, {"target", "print"}, {"output_path", out.string()}};
  Json warnings = cmd.ok("compile_document", {{"request", request}});
  EXPECT_TRUE(warnings.is_array()) << warnings;
  std::string check = run_tool("qpdf --check '" + out.string() + "'");
  EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
  std::string info = run_tool("pdfinfo -box '" + out.string() + "'");
  EXPECT_NE(info.find("TrimBox:"), std::string::npos) << info;
}
