// Running the application's executable as a tool, the way a user runs it: a switch and its
// arguments, no display, the sandbox's own folders; and the shell commands the checks use.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "testing/cmd_session.h"
#include "testing/outside_program.h"

namespace tool_run {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

// A text as one argument of the shell.
inline std::string quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The standard output of a shell command (an outside reader of a file: run once more when it
// died), or "" when it fails.
inline std::string shell(const std::string& command) {
  const auto read = tavlen::testing::run_reader("(" + command + ") 2>/dev/null");
  return read.ok() ? read.output : std::string();
}

// Whether a shell command (an outside checker of a file: run once more when it died) succeeds.
inline bool check(const std::string& command) { return tavlen::testing::run_reader(command).ok(); }

// Runs the application in `folder` with `args`, `env` ("NAME=value ...") added to the sandbox's
// folders, without a display.
inline Outcome run(const tavlen::testing::CmdSandbox& box, const fs::path& folder, const std::vector<std::string>& args,
                   const std::string& env = "") {
  std::string command = "cd " + quote(folder.string()) + " && env -u DISPLAY -u WAYLAND_DISPLAY HOME=" +
                        quote(box.home.string()) + " XDG_CONFIG_HOME=" + quote((box.home / ".config").string()) +
                        " XDG_DATA_HOME=" + quote(box.data.string()) + " TAVLEN_CONFIG_DIR=" +
                        quote(box.config.string()) + " " + env + " " + quote(TAVLEN_BIN);
  for (const auto& a : args) command += " " + quote(a);
  const fs::path out = box.root / "stdout", err = box.root / "stderr";
  command += " >" + quote(out.string()) + " 2>" + quote(err.string());
  int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, tavlen::read_file(out).value_or(""),
          tavlen::read_file(err).value_or("")};
}

}  // namespace tool_run
