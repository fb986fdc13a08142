// The account's own files as the start of a window meets them through tavlen-cmd: a pipe or a
// device in a file's place, and the temporary files of a process that did not end cleanly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/json.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// search.
std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The id of a process that has ended: nothing owns temporary files named after it.
pid_t ended_process() {
  // The child leaves through _exit, which runs none of the exit handlers and flushes none of the
  // buffers it inherited from the test. The parent then waits for it, so the id no longer belongs
  // to a process when it is returned.
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

}  // namespace

// Opening a pipe for reading blocks until a writer comes, and /dev/zero never ends, so a plain
// read of either would hang or fill the memory. The commands must still answer with their
// defaults.
TEST(AccountFiles, APipeOrADeviceInAnAccountFilesPlaceGivesTheDefaultsAndALogLine) {
  struct Case {
    std::string what;
    fs::path (*where)(const tavlen::testing::CmdSandbox&);
    bool pipe;  // else a link to /dev/zero
  };
  auto settings = [](const tavlen::testing::CmdSandbox& box) { return box.config / "config.json"; };
  auto font_list = [](const tavlen::testing::CmdSandbox& box) {
    return box.data / "com.tavlen.app" / "custom_fonts" / "manifest.json";
  };
  const std::vector<Case> cases = {
      {"settings, pipe", settings, true},
      {"settings, /dev/zero", settings, false},
      {"font list, pipe", font_list, true},
      {"font list, /dev/zero", font_list, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new sandbox for each case, so that the log searched below holds nothing from the case
    // before.
    tavlen::testing::CmdSandbox box("account");
    const fs::path file = c.where(box);
    fs::create_directories(file.parent_path());
    if (c.pipe) {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      fs::create_symlink("/dev/zero", file);
    }
    // Started once the pipe or link is in place, so that the session meets it from its start.
    tavlen::testing::CmdSession cmd(box);
    EXPECT_EQ(cmd.ok("get_global_config")["theme"], "ink-quill");
    EXPECT_EQ(cmd.ok("get_custom_fonts"), Json::array());
    EXPECT_EQ(cmd.finish(), 0);
    const std::string log = read_text(box.data / "com.tavlen.app" / "logs" / "app.log");
    // The link to the device has to give the same message as the pipe, with the path of the
    // account file and not of the link's target.
    EXPECT_NE(log.find("Could not read " + file.string() + ": it is not a regular file"), std::string::npos) << log;
  }
}

// The process id after ".tmp." decides: files named after an ended process go, with or without a
// further number, and one named after a running process stays. This test's own id plays the
// running one.
TEST(AccountFiles, WhatAnEndedProcessLeftUnderTemporaryNamesIsSweptAtTheStart) {
  tavlen::testing::CmdSandbox box("account-sweep");
  const fs::path app_data = box.data / "com.tavlen.app";
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(::getpid());
  const std::vector<fs::path> left = {
      box.config / ("config.json.tmp." + dead),
      app_data / ("style_presets.json.tmp." + dead + ".3"),
      app_data / "custom_fonts" / ("manifest.json.tmp." + dead),
      app_data / "custom_fonts" / ("serif-regular.ttf.tmp." + dead),
  };
  const std::vector<fs::path> kept = {
      box.config / ("config.json.tmp." + alive),  // another window writing just now
      app_data / "custom_fonts" / "notes.tmp.txt",
  };
  for (const fs::path& file : left) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "cut short";
  }
  // No folders are made here, because the loop above has already created both of the ones these
  // files go in.
  for (const fs::path& file : kept) std::ofstream(file) << "kept";
  tavlen::testing::CmdSession cmd(box);
  EXPECT_EQ(cmd.ok("get_custom_fonts"), Json::array());
  // Checked while the session is still open, so the files must have gone by the first answer and
  // not at its end.
  for (const fs::path& file : left) EXPECT_FALSE(fs::exists(file)) << file;
  for (const fs::path& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_EQ(cmd.finish(), 0);
}
