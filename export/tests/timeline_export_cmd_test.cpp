// The timeline's PDF export as the timeline view calls it, through tavlen-cmd: the page setup comes
// under "spec", and poppler reads the page it asked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/json.h"
#include "pictures/tests/picture_fixtures.h"
#include "testing/cmd_session.h"
#include "typeset/tests/pdf_tools.h"

namespace fs = std::filesystem;
using tavlen::Json;
using tavlen::typeset::testing::run_tool;

namespace timeline_export_cmd_test {

struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  Cmd() : CmdSandbox("timeline-export"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}
};

TEST(TimelineExportCmd, ThePdfTakesItsPageSetupAsSpec) {
  Cmd cmd;
  cmd.ok("create_project", {{"name", "Storm"}, {"parentDir", cmd.books}});
  Json png = Json::array();
  for (unsigned char c : picture_fixtures::make_picture("png", 200, 100)) png.push_back(c);
  const fs::path pdf = cmd.root / "Timeline.pdf";
  EXPECT_EQ(cmd.ok("export_timeline_pdf",
                   {{"outputPath", pdf.string()},
                    {"png", png},
                    {"spec", {{"paper", "a4"}, {"landscape", true}, {"margin_mm", 10}}}}),
            nullptr);
  EXPECT_EQ(run_tool("qpdf --check '" + pdf.string() + "' >/dev/null"), "");
  const std::string info = run_tool("pdfinfo '" + pdf.string() + "'");
  EXPECT_NE(info.find("841.89 x 595.276 pts (A4)"), std::string::npos) << info;
  cmd.finish();
}

}  // namespace timeline_export_cmd_test
