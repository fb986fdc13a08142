// The tavlen-cmd process of the black-box tests.
#include "testing/cmd_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace tavlen::testing {

// Runs a child process inside a private folder tree and talks to it over two pipes, one JSON line
// per call. The sandbox supplies the folders, environment and launcher that the session reads
// once, when it spawns the child. A call is a write followed by a read that skips event lines, so
// answers pair with calls purely by order. Closing the input tells the child to end; every path
// that reaps it sets `pid_` to -1, so a later wait or kill does nothing.
CmdSandbox::CmdSandbox(const std::string& name) {
  std::string pattern = (fs::temp_directory_path() / ("tavlen-" + name + "-XXXXXX")).string();
  root = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  EXPECT_FALSE(root.empty()) << "no temporary folder for " << name;
  home = root / "home";
  data = root / "data";
  config = root / "config";
  books = root / "books";
  tmp = root / "tmp";
  fs::create_directories(home / "Documents");  // where the default backup folder goes
  fs::create_directories(books);
  fs::create_directories(tmp);
}

CmdSandbox::~CmdSandbox() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  if (!root.empty()) fs::remove_all(root, ignored);
}

std::vector<std::string> CmdSandbox::environment() const {
  std::vector<std::string> env = {"HOME=" + home.string(), "XDG_DATA_HOME=" + data.string(),
                                  "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                  "TAVLEN_CONFIG_DIR=" + config.string(), "TMPDIR=" + tmp.string(),
                                  "PATH=/usr/bin:/bin"};
  // An added variable takes the place of one of the same name (the first of two would count).
  for (const std::string& extra : extra_environment) {
    // The name keeps its "=", so "HOME=/x" replaces "HOME=..." but "HOMEPAGE=x" is added as a new
    // variable.
    const std::string name = extra.substr(0, extra.find('=') + 1);
    auto same = std::find_if(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    if (same != env.end()) *same = extra;
    else env.push_back(extra);
  }
  return env;
}

CmdSession::CmdSession(const CmdSandbox& box) {
  int to_child[2], from_child[2];
  // Close-on-exec, so that a later process does not keep this one's input open.
  EXPECT_EQ(::pipe2(to_child, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(from_child, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 lose close-on-exec, so the child keeps descriptors 0 and 1 while the
  // original pipe ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  if (!box.error_output.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, box.error_output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  }
  // `envp` and `argv` only point into these strings, so `env` and `words` must stay alive and
  // unchanged until the spawn returns.
  std::vector<std::string> env = box.environment();
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = box.launcher;
  words.push_back(TAVLEN_CMD);
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  EXPECT_EQ(posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
  // The parent then drops its copies of the child's ends; while it held the writing end of
  // `from_child`, reads would never reach end of file after the child ended.
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  in_ = ::fdopen(to_child[1], "w");
  out_ = ::fdopen(from_child[0], "r");
}

CmdSession::~CmdSession() {
  // The child is waited for before `out_` closes, so its last writes do not meet a broken pipe.
  finish();
  if (out_) std::fclose(out_);
}

void CmdSession::send(const std::string& cmd, const Json& args) {
  if (!in_) return;
  std::string line = Json{{"cmd", cmd}, {"args", args}}.dump() + "\n";
  std::fputs(line.c_str(), in_);
  // The stream to a pipe is buffered: without the flush the child might not see the call, and the
  // next read would wait forever.
  std::fflush(in_);
}

Json CmdSession::next_answer() {
  std::optional<std::string> line = next_answer_text();
  if (!line) return nullptr;
  return Json::parse(*line, nullptr, false);
}

std::optional<std::string> CmdSession::next_answer_text() {
  if (!out_) return std::nullopt;
  while (true) {
    char* text = nullptr;
    size_t size = 0;
    ssize_t read = ::getline(&text, &size, out_);
    // getline allocates the buffer and may do so even when it fails, so it is owned before the
    // result is tested.
    std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    if (read < 0) return std::nullopt;
    std::string line(text, static_cast<std::size_t>(read));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    Json answer = Json::parse(line, nullptr, false);
    // A line that is not JSON parses to a discarded value, not an object, and is therefore
    // returned to the caller as it stands.
    if (answer.is_object() && answer.contains("event")) continue;
    return line;
  }
}

std::string CmdSession::call_text(const std::string& cmd, const Json& args) {
  if (!in_) return "";
  send(cmd, args);
  return next_answer_text().value_or("");
}

Json CmdSession::call(const std::string& cmd, const Json& args) {
  // With the input closed nothing can be sent, and reading anyway would take the answer to an
  // earlier `send`.
  if (!in_) return nullptr;
  send(cmd, args);
  return next_answer();
}

void CmdSession::close_input() {
  if (in_) {
    std::fclose(in_);
    in_ = nullptr;
  }
}

Json CmdSession::ok(const std::string& cmd, const Json& args) {
  Json answer = call(cmd, args);
  EXPECT_TRUE(answer.is_object() && answer.contains("ok"))
      << cmd << " " << args.dump() << " -> " << answer.dump();
  // A failed expectation does not stop the function, and `value` throws on anything but an object,
  // hence the second test.
  return answer.is_object() ? answer.value("ok", Json()) : Json();
}

std::string CmdSession::error(const std::string& cmd, const Json& args) {
  Json answer = call(cmd, args);
  EXPECT_TRUE(answer.is_object() && answer.contains("error"))
      << cmd << " " << args.dump() << " -> " << answer.dump();
  return answer.is_object() ? answer.value("error", std::string()) : std::string();
}

int CmdSession::finish() {
  close_input();
  if (pid_ <= 0) return -1;
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int CmdSession::abandon(std::chrono::seconds within) {
  close_input();
  if (out_) {
    std::fclose(out_);
    out_ = nullptr;
  }
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + within;
  int status = 0;
  // With WNOHANG, 0 means the child is still running, so the loop polls every 50 ms until it ends
  // or the deadline passes.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill_hard();
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Leaves `in_` and `out_` open, so output written before the kill can still be read. The wait
// reaps the child and its status is dropped.
void CmdSession::kill_hard() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

// The sandbox is the first base, so its folders exist before the process starts and outlive it.
// The process starts here, so setting `launcher`, `extra_environment` or `error_output` afterwards
// does not affect it.
SandboxSession::SandboxSession(const std::string& name)
    : CmdSandbox(name), CmdSession(static_cast<const CmdSandbox&>(*this)) {}

// Expects to be the one that reaps the process: after an earlier `finish`, `abandon` or
// `kill_hard`, `finish` gives -1 and the expectation fails.
SandboxSession::~SandboxSession() { EXPECT_EQ(finish(), 0); }

}  // namespace tavlen::testing
