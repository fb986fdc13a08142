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

// The picture export takes what the PDF export takes: bytes that are no PNG (a JPEG, a PNG cut
// short, text) are refused by both in the same words and nothing is written; a PNG is written as
// it came.
TEST(TimelineExportCmd, ThePictureExportRefusesWhatIsNoPng) {
  Cmd cmd;
  cmd.ok("create_project", {{"name", "Storm"}, {"parentDir", cmd.books}});
  auto bytes = [](const std::string& raw) {
    Json list = Json::array();
    for (unsigned char c : raw) list.push_back(c);
    return list;
  };
  const std::string png = picture_fixtures::make_picture("png", 200, 100);
  const Json spec = {{"paper", "fit"}, {"landscape", true}, {"margin_mm", 10}};
  const std::pair<const char*, std::string> refused[] = {
      {"a JPEG", picture_fixtures::make_picture("jpg", 200, 100)},
      {"a PNG cut short", png.substr(0, png.size() / 2)},
      {"text", "not a picture"},
  };
  for (const auto& [what, raw] : refused) {
    const fs::path out = cmd.root / "Timeline.png";
    const std::string as_png = cmd.error("export_timeline_png", {{"outputPath", out.string()}, {"png", bytes(raw)}});
    const std::string as_pdf =
        cmd.error("export_timeline_pdf",
                  {{"outputPath", (cmd.root / "Timeline.pdf").string()}, {"png", bytes(raw)}, {"spec", spec}});
    EXPECT_EQ(as_png.rfind("Could not read the exported image: ", 0), 0u) << what << ": " << as_png;
    EXPECT_EQ(as_pdf.rfind("Could not read the exported image: ", 0), 0u) << what << ": " << as_pdf;
    EXPECT_FALSE(fs::exists(out)) << what;
  }
  const fs::path out = cmd.root / "Timeline.png";
  EXPECT_EQ(cmd.ok("export_timeline_png", {{"outputPath", out.string()}, {"png", bytes(png)}}), nullptr);
  EXPECT_EQ(run_tool("file -b '" + out.string() + "'").rfind("PNG image data, 200 x 100", 0), 0u);
  cmd.finish();
}

}  // namespace timeline_export_cmd_test
