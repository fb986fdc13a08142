// Pictures cut short, sent through one tavlen-cmd to every command that decodes picture bytes from
// outside (uploads, backgrounds, title pictures, web pictures, the timeline's exports): each is
// refused every time and nothing is stored or written, while the whole ones beside them are taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/json.h"
#include "pictures/tests/picture_fixtures.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace cut_pictures_cmd_test {

// The web pictures come from a server of the test's own on this computer.
struct LocalSandbox : tavlen::testing::CmdSandbox {
  LocalSandbox() : CmdSandbox("cut-pictures") { extra_environment.push_back("TAVLEN_ALLOW_LOCAL_FETCH=1"); }
};

struct Cmd : LocalSandbox, tavlen::testing::CmdSession {
  Cmd() : CmdSession(static_cast<const CmdSandbox&>(*this)) {}
};

Json byte_list(const std::string& raw) {
  Json list = Json::array();
  for (unsigned char c : raw) list.push_back(c);
  return list;
}

struct Picture {
  std::string name;  // what the case is, for the failure message
  std::string extension;
  std::string bytes;
  bool whole;
};

std::vector<Picture> pictures_and_cuts() {
  std::vector<Picture> cases;
  for (const auto& [format, extension] : std::vector<std::pair<const char*, std::string>>{
           {"png", "png"}, {"png[interlace]", "png"}, {"jpg", "jpg"}, {"webp", "webp"}, {"gif", "gif"}, {"heic", "heic"}}) {
    const std::string bytes = picture_fixtures::noisy_picture(format);
    EXPECT_GT(bytes.size(), 100u) << format;
    cases.push_back({std::string(format) + " whole", extension, bytes, true});
    cases.push_back({std::string(format) + " cut at a half", extension, bytes.substr(0, bytes.size() / 2), false});
    cases.push_back({std::string(format) + " cut at three quarters", extension, bytes.substr(0, bytes.size() * 3 / 4), false});
    cases.push_back({std::string(format) + " 20 bytes short", extension, bytes.substr(0, bytes.size() - 20), false});
  }
  return cases;
}

TEST(CutPicturesCmd, EveryCommandThatDecodesOutsidePicturesRefusesThemEveryTime) {
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"}) ::unsetenv(name);
  const std::vector<Picture> cases = pictures_and_cuts();
  tavlen::testing::LocalServer server([&](int fd, const std::string& path) {
    const std::size_t index = std::stoul(path.substr(1, path.find('.') - 1));
    picture_fixtures::answer(fd, "200 OK", "application/octet-stream", cases.at(index).bytes);
  });
  Cmd cmd;
  const Json created = cmd.ok("create_project", {{"name", "Cut"}, {"parentDir", cmd.books}});
  const Json chapter = cmd.ok("create_document", {{"parentId", created["draftId"]}, {"name", "One"}, {"docType", "chapter"}, {"position", 0}});
  const fs::path in = cmd.root / "in";
  fs::create_directories(in);
  const fs::path timeline_png = cmd.root / "Timeline.png", timeline_pdf = cmd.root / "Timeline.pdf";
  const Json spec = {{"paper", "fit"}, {"landscape", true}, {"margin_mm", 10}};

  // Each command with the case's bytes: true when it took them.
  struct Command {
    const char* name;
    bool png_only;  // takes PNG bytes alone, as the timeline's exports do
    std::function<Json(std::size_t, const Picture&, const fs::path&)> args;
  };
  const std::vector<Command> commands = {
      {"upload_image_bytes", false,
       [&](std::size_t, const Picture& p, const fs::path&) { return Json{{"bytes", byte_list(p.bytes)}, {"extension", p.extension}}; }},
      {"upload_image", false, [&](std::size_t, const Picture&, const fs::path& file) { return Json{{"sourcePath", file.string()}}; }},
      {"set_project_bg_image", false, [&](std::size_t, const Picture&, const fs::path& file) { return Json{{"sourcePath", file.string()}}; }},
      {"set_bg_image", false, [&](std::size_t, const Picture&, const fs::path& file) { return Json{{"sourcePath", file.string()}}; }},
      {"upload_document_title_image", false,
       [&](std::size_t, const Picture&, const fs::path& file) { return Json{{"documentId", chapter["id"]}, {"sourcePath", file.string()}}; }},
      {"fetch_and_upload_image", false,
       [&](std::size_t i, const Picture& p, const fs::path&) { return Json{{"url", server.url("/" + std::to_string(i) + "." + p.extension)}}; }},
      {"export_timeline_png", true,
       [&](std::size_t, const Picture& p, const fs::path&) { return Json{{"outputPath", timeline_png.string()}, {"png", byte_list(p.bytes)}}; }},
      {"export_timeline_pdf", true, [&](std::size_t, const Picture& p, const fs::path&) {
         return Json{{"outputPath", timeline_pdf.string()}, {"png", byte_list(p.bytes)}, {"spec", spec}};
       }},
  };

  // A wrong answer came about one time in three: three rounds in one process, and the test run
  // again and again by ctest's --repeat.
  std::map<std::string, int> wrong;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Picture& picture = cases[i];
      const fs::path file = in / ("picture-" + std::to_string(i) + "." + picture.extension);
      std::ofstream(file, std::ios::binary | std::ios::trunc) << picture.bytes;
      for (const Command& command : commands) {
        fs::remove(timeline_png);
        fs::remove(timeline_pdf);
        const Json answer = cmd.call(command.name, command.args(i, picture, file));
        const bool taken = answer.contains("ok");
        const bool should_take = picture.whole && (!command.png_only || picture.extension == "png");
        if (taken != should_take) ++wrong[std::string(command.name) + " answered " + answer.dump().substr(0, 120) + " for " + picture.name];
        if (!taken && command.png_only) {
          EXPECT_EQ(answer.value("error", "").rfind("Could not read the exported image: ", 0), 0u) << answer << picture.name;
          EXPECT_FALSE(fs::exists(timeline_png) || fs::exists(timeline_pdf)) << command.name << " wrote " << picture.name;
        }
      }
    }
  }
  for (const auto& [what, times] : wrong) ADD_FAILURE() << what << " (" << times << " of 3 rounds)";

  // Only the whole pictures reached the store.
  std::set<std::string> stored;
  for (const Json& name : cmd.ok("list_images")) stored.insert(name.get<std::string>());
  EXPECT_EQ(stored.size(), 6u) << cmd.ok("list_images");
  cmd.finish();
}

}  // namespace cut_pictures_cmd_test
