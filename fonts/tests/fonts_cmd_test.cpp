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

TEST(FontsCommands, CustomFontsAreUploadedListedAndDeleted) {
  Cmd cmd;
  const fs::path custom = cmd.data / "com.tavlen.app" / "custom_fonts";
  EXPECT_TRUE(fs::equivalent(cmd.ok("get_custom_fonts_dir").get<std::string>(), custom));
  EXPECT_EQ(cmd.ok("get_custom_fonts"), Json::array());

  const std::string serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
  EXPECT_EQ(cmd.ok("read_font_name_from_binary", {{"path", serif}}), "DejaVu Serif");
  EXPECT_TRUE(cmd.ok("upload_custom_fonts",
                     {{"paths", {serif, "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"}}})
                  .is_null());
  const Json fonts = cmd.ok("get_custom_fonts");
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[0]["stem"], "dejavuserif");
  EXPECT_EQ(fonts[0]["display"], "DejaVu Serif");
  EXPECT_EQ(fonts[0]["variants"], Json({"regular", "bold"}));
  const std::string url = fonts[0]["asset_url"].get<std::string>();
  EXPECT_EQ(url.rfind("tavlen-asset://localhost/", 0), 0u) << url;
  EXPECT_NE(url.find("custom_fonts%2Fdejavuserif-regular.ttf"), std::string::npos) << url;

  // A file that is no font is refused by name; an unsafe variant names no file.
  EXPECT_NE(cmd.error("upload_custom_fonts", {{"paths", {std::string(TAVLEN_CMD)}}})
                .find("is not a font file"),
            std::string::npos);
  EXPECT_NE(cmd.error("upload_custom_font_variant", {{"stem", "../x"}, {"display", "DejaVu Serif"},
                                                     {"variant", "regular"}, {"srcPath", serif}})
                .find("names no font file"),
            std::string::npos);

  EXPECT_TRUE(cmd.ok("delete_custom_font", {{"stem", "dejavuserif"}}).is_null());
  EXPECT_EQ(cmd.ok("get_custom_fonts"), Json::array());
  EXPECT_FALSE(fs::exists(custom / "dejavuserif-regular.ttf"));
  EXPECT_FALSE(fs::exists(custom / "dejavuserif-bold.ttf"));
}

TEST(FontsCommands, StartUpLoadsTheInstalledCustomFonts) {
  tavlen::testing::CmdSandbox box("fonts-custom-startup");
  {
    tavlen::testing::CmdSession cmd(box);
    cmd.ok("upload_custom_fonts", {{"paths", {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"}}});
    EXPECT_EQ(cmd.finish(), 0);
  }
  size_t files = 1;  // the custom font's one file
  for (const auto& entry : fs::directory_iterator(TAVLEN_FONTS_DIR)) {
    files += entry.path().extension() == ".ttf";
  }
  EXPECT_EQ(startup_stderr(box), "[fonts] Cache built: 29 body families, " +
                                     std::to_string(files) + " Typst font slots\n");
}
