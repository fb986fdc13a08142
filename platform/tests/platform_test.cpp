// System services: detached processes, the opener's argument and its failure, revealing a file, this executable
// and locale names.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include <glib.h>
#include <unistd.h>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder holding a stand-in "xdg-open" that records its arguments, first on PATH.
struct FakeOpener {
  // The process id keeps test programs running at once apart. Openers within one process share
  // this folder, so each must be destroyed before the next is made.
  fs::path dir = fs::temp_directory_path() / ("tavlen-platform-" + std::to_string(::getpid()));
  // Read while PATH is still untouched, since member initialisers run before the constructor's
  // body.
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  FakeOpener() {
    fs::create_directories(dir);
    std::ofstream script(dir / "xdg-open");
    // One argument per line, so an argument split in two would show as two lines. The list is
    // written under another name and then renamed, so a reader that sees "args" sees all of it.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << (dir / "args").string()
           << ".tmp\"\nmv \"" << (dir / "args").string() << ".tmp\" \"" << (dir / "args").string() << "\"\n";
    // Closed before anything runs it: the text must be on file, and Linux refuses to execute a
    // file still open for writing.
    script.close();
    // A stream creates its file without the execute bit, and the opener has to be executable to be
    // started.
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    ::setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);
  }
  ~FakeOpener() {
    ::setenv("PATH", old_path.c_str(), 1);
    fs::remove_all(dir);
  }
  // Polls for at most 200 times 10 ms, about two seconds, because a detached opener gives no sign
  // of its end. If the file never comes the result is empty, so the caller's comparison fails
  // instead of hanging.
  std::string wait_for_args() {
    for (int i = 0; i < 200 && !fs::exists(dir / "args"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(dir / "args");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

}  // namespace

TEST(Platform, OpenerGetsAnAbsolutePathAsOneArgument) {
  FakeOpener opener;
  // A relative path is resolved against the current folder, so this fixes the expected result.
  fs::current_path(opener.dir);
  ASSERT_TRUE(tavlen::platform::open_path_with_system("-rf my book.tavlen").ok());
  EXPECT_EQ(opener.wait_for_args(), (opener.dir / "-rf my book.tavlen").string() + "\n");
}

// Opens `path` and runs the main loop, as the window's does, until the answer comes.
tavlen::Status open_and_wait(const fs::path& path) {
  std::optional<tavlen::Status> answer;
  // Capturing by reference holds because the loop below does not leave this function before the
  // callback has run. An opener that cannot start answers inside this call, and the loop is then
  // skipped.
  tavlen::platform::open_path_with_system_then(path, [&](tavlen::Status opened) { answer = std::move(opened); });
  while (!answer) g_main_context_iteration(nullptr, TRUE);
  return std::move(*answer);
}

TEST(Platform, AnOpenReportsAnOpenerThatFails) {
  FakeOpener opener;
  // The desktop's opener when nothing can open the path: it says so and ends with status 3.
  {
    // Rewriting the file keeps its execute permission; the inner block closes it before it is run.
    std::ofstream script(opener.dir / "xdg-open");
    script << "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
  }
  auto opened = open_and_wait(opener.dir);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "This desktop could not open " + opener.dir.string() + ".");
}

TEST(Platform, AnOpenAnswersWhatTheOpenerSaysHoweverLongItTakesWithNoThreadWaiting) {
  FakeOpener opener;
  // The book does not exist: only the opener's exit status decides the answer.
  EXPECT_TRUE(open_and_wait(opener.dir / "book.pdf").ok());
  EXPECT_EQ(opener.wait_for_args(), (opener.dir / "book.pdf").string() + "\n");
  // A slow opener that fails in the end (a busy machine's): its failure is the answer. It waits
  // until the test lets it go; meanwhile the call has returned and this thread goes on.
  const fs::path go = opener.dir / "go";
  {
    std::ofstream script(opener.dir / "xdg-open");
    script << "#!/bin/sh\ntouch '" << (opener.dir / "started").string() << "'\nwhile [ ! -e '" << go.string()
           << "' ]; do sleep 0.05; done\nexit 3\n";
  }
  std::optional<tavlen::Status> answer;
  tavlen::platform::open_path_with_system_then(opener.dir, [&](tavlen::Status opened) { answer = std::move(opened); });
  // The iteration must not block: the opener ends only once "go" exists, which this thread creates
  // later. Running the loop still lets a premature answer arrive and be caught below.
  while (!fs::exists(opener.dir / "started")) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(answer) << "answered before the opener ended";
  std::ofstream(go) << "";
  while (!answer) g_main_context_iteration(nullptr, TRUE);
  ASSERT_FALSE(answer->ok());
  EXPECT_EQ(answer->error(), "This desktop could not open " + opener.dir.string() + ".");
}

TEST(Platform, RevealWithoutAFileManagerOpensTheFolder) {
  FakeOpener opener;
  // Copied below because changing the variable may invalidate this pointer, which afterwards only
  // tells unset from set.
  const char* old_bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::string saved = old_bus ? old_bus : "";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (opener.dir / "no-bus").string()).c_str(), 1);
  // With no socket at that address the bus connection fails, so the parent folder goes to the
  // opener.
  ASSERT_TRUE(tavlen::platform::reveal_path_in_file_manager(opener.dir / "picture.png").ok());
  EXPECT_EQ(opener.wait_for_args(), opener.dir.string() + "\n");
  if (old_bus) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  } else {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

TEST(Platform, OpenerRefusesAnAddressThatReadsAsAnOption) {
  EXPECT_FALSE(tavlen::platform::open_url_with_system("--help").ok());
  EXPECT_FALSE(tavlen::platform::open_url_with_system("").ok());
  EXPECT_FALSE(tavlen::platform::open_path_with_system("").ok());
}

TEST(Platform, SpawnReportsAProgramThatCannotStart) {
  auto started = tavlen::platform::spawn_detached({"/nonexistent/tavlen-no-such-program"});
  ASSERT_FALSE(started.ok());
  // Only the system's wording for a missing file is matched, not GLib's text around it.
  EXPECT_NE(started.error().find("No such file"), std::string::npos) << started.error();
}

TEST(Platform, ExecutablePathIsThisTest) {
  auto path = tavlen::platform::executable_path();
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(path->filename(), "platform_tests");
}

TEST(Platform, PaperLocaleTakesTheFirstSetVariable) {
  // A null pointer means unset and "" means set but empty, which the lookup passes over: {"",
  // "en_GB.UTF-8", nullptr} gives "en_GB".
  struct Case {
    const char* lc_all;
    const char* lc_paper;
    const char* lang;
    const char* expected;
  } cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", "en_US"},
      {nullptr, "de_DE.UTF-8@euro", "en_US.UTF-8", "de_DE"},
      {"fr_CA", "de_DE.UTF-8", "en_US.UTF-8", "fr_CA"},
      {"", "en_GB.UTF-8", nullptr, "en_GB"},
      {nullptr, nullptr, "C.UTF-8", ""},
      {nullptr, nullptr, "POSIX", ""},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    const char* names[] = {"LC_ALL", "LC_PAPER", "LANG"};
    const char* values[] = {c.lc_all, c.lc_paper, c.lang};
    for (int i = 0; i < 3; ++i) {
      // All three are set or cleared for each case, so nothing carries over from the previous case
      // or the caller's environment.
      if (values[i]) ::setenv(names[i], values[i], 1); else ::unsetenv(names[i]);
    }
    EXPECT_EQ(tavlen::platform::paper_locale(), c.expected) << (c.lang ? c.lang : "(none)");
  }
}
