// A tavlen-cmd process for black-box tests: a sandbox of its own (home, application data,
// configuration and settings folders), calls written as JSON lines and answers read back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"

namespace tavlen::testing {

// A fresh temporary folder holding the folders a tavlen-cmd process uses; removed at the end.
struct CmdSandbox {
  std::filesystem::path root, home, data, config, books;
  // The processes' temporary folder (TMPDIR), so that whatever they leave behind shows here.
  std::filesystem::path tmp;

  explicit CmdSandbox(const std::string& name = "cmd");
  ~CmdSandbox();
  CmdSandbox(const CmdSandbox&) = delete;
  CmdSandbox& operator=(const CmdSandbox&) = delete;

  // Variables added to the environment, such as a locale ("LANG=de_DE.UTF-8").
  std::vector<std::string> extra_environment;

  // A program and its arguments that the processes started afterwards run under, tavlen-cmd
  // named last ("strace", "-f", ...); empty: tavlen-cmd itself.
  std::vector<std::string> launcher;

  // A file that the standard error of the processes started afterwards is appended to; empty:
  // the test's own.
  std::filesystem::path error_output;

  // The environment a process of this sandbox runs with: nothing of the user's own folders.
  std::vector<std::string> environment() const;
};

// One tavlen-cmd process, talked to line by line like a window would be.
class CmdSession {
 public:
  explicit CmdSession(const CmdSandbox& box);
  ~CmdSession();
  CmdSession(const CmdSession&) = delete;
  CmdSession& operator=(const CmdSession&) = delete;

  // Sends one call and answers its answer line ({"ok": ...} or {"error": ...}); event lines in
  // between are skipped. Null when the process has gone.
  Json call(const std::string& cmd, const Json& args = Json::object());
  // The same, answering the answer line as the process printed it ("" when it has gone).
  std::string call_text(const std::string& cmd, const Json& args = Json::object());
  // The value of an answer expected to succeed, or of one expected to fail (a test failure
  // otherwise).
  Json ok(const std::string& cmd, const Json& args = Json::object());
  std::string error(const std::string& cmd, const Json& args = Json::object());

  // Sends one call without waiting; `next_answer` reads the answers in order (null when the
  // process has gone).
  void send(const std::string& cmd, const Json& args = Json::object());
  Json next_answer();
  std::optional<std::string> next_answer_text();
  // Ends the input and keeps the answers coming, as `printf ... | tavlen-cmd` does.
  void close_input();

  // Ends the input and waits for the process, which finishes its work first; answers its exit
  // status (-1 when it did not exit normally or was already gone).
  int finish();
  // Closes both ends, as the program driving the process does when it ends, and waits at most
  // `within` for the process to end; answers its exit status, -1 when it did not exit normally,
  // or -2 when it still ran (it is then killed).
  int abandon(std::chrono::seconds within);
  // The process id, or -1 once it has been waited for.
  pid_t pid() const { return pid_; }
  // Ends the process at once, as a crash would.
  void kill_hard();

 private:
  pid_t pid_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
};

// A sandbox and its one tavlen-cmd process, as most black-box tests want them; the process is
// expected to end cleanly when the test is done.
struct SandboxSession : CmdSandbox, CmdSession {
  explicit SandboxSession(const std::string& name);
  ~SandboxSession();
};

}  // namespace tavlen::testing
