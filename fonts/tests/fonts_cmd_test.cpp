// The font commands and the start-up line of tavlen-cmd, as a black box over the staged folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cmd_session.h"
#include "json.h"
#include "style/font_refs.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  Cmd() : CmdSandbox("fonts"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}
};

// What a tavlen-cmd run with no calls writes to standard error.
std::string startup_stderr(const tavlen::testing::CmdSandbox& box) {
  std::string command = "env -i";
  for (const std::string& setting : box.environment()) command += " '" + setting + "'";
  command += " '" + std::string(TAVLEN_CMD) + "' 2>&1 >/dev/null </dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[512];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (pipe) {
    EXPECT_EQ(::pclose(pipe), 0);
  }
  return out;
}

}  // namespace

TEST(FontsCommands, ListTheBuiltInFamiliesInOrderWithTheirStagedStyles) {
  Cmd cmd;
  const Json fonts = cmd.ok("get_available_fonts");
  const auto& families = tavlen::style::body_font_families();
  ASSERT_EQ(fonts.size(), families.size());
  for (size_t i = 0; i < families.size(); ++i) {
    EXPECT_EQ(fonts[i]["id"], families[i].stem);
    EXPECT_EQ(fonts[i]["display"], families[i].typst);
  }
  EXPECT_EQ(fonts[10].dump(),
            R"({"id":"ebgaramond","display":"EB Garamond","asset_url":"/fonts/ebgaramond-regular.ttf",)"
            R"("css_stack":"'EB Garamond', serif","variants":["regular","italic","bold","bold-italic"]})");
  EXPECT_EQ(fonts[4]["variants"], Json({"regular", "italic", "bold"}));  // Cardo
  EXPECT_EQ(fonts[1]["variants"], Json({"regular"}));                    // Bebas Neue

  const std::string dir = cmd.ok("get_fonts_dir").get<std::string>();
  EXPECT_TRUE(fs::equivalent(dir, TAVLEN_FONTS_DIR)) << dir;
}

TEST(FontsCommands, StartUpAnnouncesTheCacheOnStandardError) {
  tavlen::testing::CmdSandbox box("fonts-startup");
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(TAVLEN_FONTS_DIR)) {
    files += entry.path().extension() == ".ttf";
  }
  EXPECT_EQ(startup_stderr(box), "[fonts] Cache built: 29 body families, " +
                                     std::to_string(files) + " Typst font slots\n");
}
