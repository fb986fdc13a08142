// The font commands and the start-up line of tavlen-cmd, as a black box over the staged folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/json.h"
#include "style/font_refs.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

// The sandbox is the first base, so it exists before the session that runs in it and is destroyed
// after it. The cast selects the sandbox part of this object; a bare *this would also match the
// session's copy constructor and be ambiguous.
struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  Cmd() : CmdSandbox("fonts"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}
};

// What a tavlen-cmd run with no calls writes to standard error.
std::string startup_stderr(const tavlen::testing::CmdSandbox& box) {
  // Starts from an empty environment, so that only the sandbox's settings reach the program and
  // nothing from the shell running the tests. The settings are put in single quotes and so must
  // contain none themselves.
  std::string command = "env -i";
  for (const std::string& setting : box.environment()) command += " '" + setting + "'";
  // The order of the redirections matters: standard error is first pointed at the pipe, then
  // standard output is discarded. The other way round, both would be lost. Input from /dev/null
  // ends at once, so the program receives no calls.
  command += " '" + std::string(TAVLEN_CMD) + "' 2>&1 >/dev/null </dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[512];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (pipe) {
    // pclose waits for the program and returns its status, so a start-up that prints the right
    // line but exits with an error still fails.
    EXPECT_EQ(::pclose(pipe), 0);
  }
  return out;
}

}  // namespace

TEST(FontsCommands, ListTheBuiltInFamiliesInOrderWithTheirStagedStyles) {
  Cmd cmd;
  const Json fonts = cmd.ok("get_available_fonts");
  const auto& families = tavlen::style::body_font_families();
  // The sizes must match before the loop, which uses one index for both lists; the command has to
  // keep the order of the style table.
  ASSERT_EQ(fonts.size(), families.size());
  for (size_t i = 0; i < families.size(); ++i) {
    EXPECT_EQ(fonts[i]["id"], families[i].stem);
    EXPECT_EQ(fonts[i]["display"], families[i].typst);
  }
  EXPECT_EQ(fonts[10].dump(),
            R"({"id":"ebgaramond","display":"EB Garamond","asset_url":"/fonts/ebgaramond-regular.ttf",)"
            R"("css_stack":"'EB Garamond', serif","variants":["regular","italic","bold","bold-italic"]})");
  // A style without a staged file is simply absent from the list: Cardo has no bold italic, Bebas
  // Neue only its regular.
  EXPECT_EQ(fonts[4]["variants"], Json({"regular", "italic", "bold"}));  // Cardo
  EXPECT_EQ(fonts[1]["variants"], Json({"regular"}));                    // Bebas Neue

  const std::string dir = cmd.ok("get_fonts_dir").get<std::string>();
  // Asks whether both paths lead to the same folder, so a different spelling or a symbolic link
  // does not matter.
  EXPECT_TRUE(fs::equivalent(dir, TAVLEN_FONTS_DIR)) << dir;
}

TEST(FontsCommands, StartUpAnnouncesTheCacheOnStandardError) {
  tavlen::testing::CmdSandbox box("fonts-startup");
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(TAVLEN_FONTS_DIR)) {
    // The comparison adds 1 for a .ttf file and 0 for others such as the licence texts, so the
    // expected count follows whatever was staged.
    files += entry.path().extension() == ".ttf";
  }
  // The whole output is compared, so any further line on standard error at start-up fails this
  // test as well.
  EXPECT_EQ(startup_stderr(box), "[fonts] Cache built: 29 body families, " +
                                     std::to_string(files) + " Typst font slots\n");
}

TEST(FontsCommands, CustomFontsAreUploadedListedAndDeleted) {
  Cmd cmd;
  const fs::path custom = cmd.data / "com.tavlen.app" / "custom_fonts";
  EXPECT_TRUE(fs::equivalent(cmd.ok("get_custom_fonts_dir").get<std::string>(), custom));
  EXPECT_EQ(cmd.ok("get_custom_fonts"), Json::array());

  const std::string serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
  // Reading a name takes the file where it lies and installs nothing; the listing further down
  // holds only what the upload adds.
  EXPECT_EQ(cmd.ok("read_font_name_from_binary", {{"path", serif}}), "DejaVu Serif");
  EXPECT_TRUE(cmd.ok("upload_custom_fonts",
                     {{"paths", {serif, "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"}}})
                  .is_null());
  const Json fonts = cmd.ok("get_custom_fonts");
  // Two files uploaded together become one family, joined under the stem "dejavuserif", with one
  // variant for each file.
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[0]["stem"], "dejavuserif");
  EXPECT_EQ(fonts[0]["display"], "DejaVu Serif");
  EXPECT_EQ(fonts[0]["variants"], Json({"regular", "bold"}));
  const std::string url = fonts[0]["asset_url"].get<std::string>();
  EXPECT_EQ(url.rfind("tavlen-asset://localhost/", 0), 0u) << url;
  // The slash before the file name is encoded as %2F, so the file's path travels inside the
  // address as one piece.
  EXPECT_NE(url.find("custom_fonts%2Fdejavuserif-regular.ttf"), std::string::npos) << url;

  // A file that is no font is refused by name, one larger than any font by its size; an unsafe
  // variant names no file.
  const fs::path no_font = cmd.root / "notes.ttf";
  std::ofstream(no_font) << "These are notes, not a font.";
  EXPECT_NE(cmd.error("upload_custom_fonts", {{"paths", {no_font.string()}}}).find("is not a font file"),
            std::string::npos);
  const fs::path huge = cmd.root / "huge.ttf";
  std::ofstream(huge).close();
  // 65 MB is 68,157,440 bytes, just over the limit of 67,108,864. The file has to be created
  // first, because resize_file works only on an existing one.
  fs::resize_file(huge, 65 * 1024 * 1024);  // sparse: no disk is spent on it
  EXPECT_NE(cmd.error("upload_custom_fonts", {{"paths", {huge.string()}}})
                .find("it is larger than 64 MB, the most a font file may have."),
            std::string::npos);
  // As part of a file name, this stem would lead out of the custom fonts folder, so the call must
  // fail before anything is written.
  EXPECT_NE(cmd.error("upload_custom_font_variant", {{"stem", "../x"}, {"display", "DejaVu Serif"},
                                                     {"variant", "regular"}, {"srcPath", serif}})
                .find("names no font file"),
            std::string::npos);

  // One call with the stem removes the whole family; the checks below look for both variants on
  // disk as well as in the listing.
  EXPECT_TRUE(cmd.ok("delete_custom_font", {{"stem", "dejavuserif"}}).is_null());
  EXPECT_EQ(cmd.ok("get_custom_fonts"), Json::array());
  EXPECT_FALSE(fs::exists(custom / "dejavuserif-regular.ttf"));
  EXPECT_FALSE(fs::exists(custom / "dejavuserif-bold.ttf"));
}

TEST(FontsCommands, StartUpLoadsTheInstalledCustomFonts) {
  tavlen::testing::CmdSandbox box("fonts-custom-startup");
  {
    // The inner block ends this session before the program is started again. Both runs use the
    // same sandbox, so the second finds the font that the first installed.
    tavlen::testing::CmdSession cmd(box);
    cmd.ok("upload_custom_fonts", {{"paths", {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"}}});
    EXPECT_EQ(cmd.finish(), 0);
  }
  size_t files = 1;  // the custom font's one file
  for (const auto& entry : fs::directory_iterator(TAVLEN_FONTS_DIR)) {
    files += entry.path().extension() == ".ttf";
  }
  // The custom font raises the slot count by its one file, while the number of body families stays
  // at 29.
  EXPECT_EQ(startup_stderr(box), "[fonts] Cache built: 29 body families, " +
                                     std::to_string(files) + " Typst font slots\n");
}

TEST(FontsCommands, SavingAStyleWithAFontInstalledSinceStartUpPreparesItOnce) {
  Cmd cmd;  // started with no custom fonts
  cmd.ok("upload_custom_fonts", {{"paths", {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"}}});
  // The full style is fetched and only one field changed, since saving sends a whole configuration
  // back.
  Json style = cmd.ok("get_project_style");
  style["custom_body_font"] = {{"stem", "dejavuserif"}, {"display", "DejaVu Serif"}};
  EXPECT_TRUE(cmd.ok("save_project_style", {{"config", style}}).is_null());

  const fs::path log = cmd.data / "com.tavlen.app" / "logs" / "app.log";
  const std::string prepared = "[custom_fonts] Prepared dejavuserif\n";
  // Opens the log afresh on each call, so it sees lines added since the last one. A log that does
  // not exist yet reads as empty text and counts 0, which lets the wait below begin early.
  auto count = [&] {
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t n = 0;
    for (size_t at = text.find(prepared); at != std::string::npos; at = text.find(prepared, at + 1)) {
      ++n;
    }
    return n;
  };
  // The preparation runs beside the commands; wait for its line (the test's own timeout bounds it).
  while (count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The font is known now: saving again prepares nothing.
  EXPECT_TRUE(cmd.ok("save_project_style", {{"config", style}}).is_null());
  // The session is finished before the last count, so that a line from the second save would not
  // be missed by reading the log too soon.
  EXPECT_EQ(cmd.finish(), 0);
  EXPECT_EQ(count(), 1u);
}

TEST(FontsCommands, ThreeWindowsUploadingAtOnceKeepEveryFamily) {
  tavlen::testing::CmdSandbox box("fonts-three-windows");
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
  const std::vector<std::string> files = {dejavu + "DejaVuSerif.ttf", dejavu + "DejaVuSans.ttf",
                                          dejavu + "DejaVuSansMono.ttf"};
  std::vector<std::unique_ptr<tavlen::testing::CmdSession>> windows;
  // All three sessions share one sandbox and so one custom fonts folder, which is what brings
  // their uploads into conflict.
  for (std::size_t i = 0; i < files.size(); ++i) windows.push_back(std::make_unique<tavlen::testing::CmdSession>(box));
  // A few rounds, each of the three uploads sent at once.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Sends without waiting, so the three uploads can overlap; the answers are collected in a
    // second loop. Waiting for each answer here would run the uploads one after another.
    for (std::size_t i = 0; i < files.size(); ++i) windows[i]->send("upload_custom_fonts", {{"paths", {files[i]}}});
    for (auto& window : windows) EXPECT_TRUE(window->next_answer().contains("ok"));
    std::vector<std::string> stems;
    // The first window uploaded only DejaVu Serif, so its list must also take in what the other
    // two installed.
    for (const Json& font : windows[0]->ok("get_custom_fonts")) stems.push_back(font["stem"]);
    // Sorted so that the comparison does not depend on the order of the listing.
    std::sort(stems.begin(), stems.end());
    EXPECT_EQ(stems, (std::vector<std::string>{"dejavusans", "dejavusansmono", "dejavuserif"}));
    // Empties the folder for the next round; a family left over from this one would hide an upload
    // lost in the next.
    for (const std::string& stem : stems) windows[0]->ok("delete_custom_font", {{"stem", stem}});
  }
  for (auto& window : windows) EXPECT_EQ(window->finish(), 0);
}
