// tavlen-cmd as a black box: a script of calls on standard input, answer lines on standard
// output, in a sandbox of its own (settings folder, application data folder, home folder).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/atomic_file.h"
#include "common/json.h"

// These tests run tavlen-cmd as a separate process: each one builds a Sandbox, joins JSON calls
// into one script, and compares the parsed answer lines with what it expects, in call order. The
// sandbox's folders last as long as the Sandbox object, so a test can place settings files before
// a run, or start a second process on what the first one left. A refused call is expected to
// answer an error line and leave the exit status at 0, so many scripts end with a plain call that
// must still succeed.
extern char** environ;

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

// Owns its folder tree and removes it on destruction. Only `root` and `home` are created here;
// `data` and `config` are just paths until something writes there.
struct Sandbox {
  fs::path root, home, data, config;
  Sandbox() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tavlen-cmd-XXXXXX";
    root = ::mkdtemp(pattern);
    home = root / "home";
    data = root / "data";
    config = root / "config";
    fs::create_directories(home);
  }
  ~Sandbox() {
    // With an error_code a failed removal is ignored; the throwing form would end the test program
    // from inside a destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  struct Run {
    // Stays -1 when the program could not be started or was ended by a signal, so it can't be
    // mistaken for a real exit code, which is 0 to 255.
    int status = -1;
    std::vector<Json> lines;
    std::string output;
  };

  // Runs tavlen-cmd on `script` with the sandbox's folders in its environment.
  Run run(const std::string& script) const {
    // Both files lie in `root`, beside `home` and not in it, so that a test can still require an
    // empty home folder afterwards.
    fs::path input = root / "script.jsonl", output = root / "out.txt";
    EXPECT_TRUE(tavlen::write_file_atomic(input, script).ok());
    // This is the child's whole environment: nothing is inherited from the person running the
    // tests, so their own settings can't change an answer. The two configuration folders differ on
    // purpose: user-dirs.dirs belongs under XDG_CONFIG_HOME, config.json under TAVLEN_CONFIG_DIR.
    std::vector<std::string> env = {"HOME=" + home.string(), "XDG_DATA_HOME=" + data.string(),
                                    "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                    "TAVLEN_CONFIG_DIR=" + config.string(),
                                    "PATH=/usr/bin:/bin"};
    // posix_spawn takes an array of char pointers ended by a null one. They point into the strings
    // of `env`, which must stay unchanged until the spawn.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Input and output are files and not pipes, so the child never blocks on a full pipe while the
    // parent sits in waitpid, even with answers of ten megabytes.
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    // O_TRUNC drops the answers of an earlier run in the same sandbox, which would otherwise show
    // through behind a shorter output.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::string program = TAVLEN_CMD;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    Run result;
    // posix_spawn returns the error number itself, 0 for success.
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    // After a failed spawn `pid` names no child, so it must not reach waitpid.
    if (spawned != 0) return result;
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    // Read only once the child has ended, when its output is complete.
    std::ifstream in(output);
    std::string line;
    while (std::getline(in, line)) {
      result.output += line + "\n";
      // With exceptions off, a line that is not JSON becomes a discarded value. It still takes its
      // place in the list, so later answers keep their positions.
      result.lines.push_back(Json::parse(line, nullptr, false));
    }
    return result;
  }
};

// dump() escapes line breaks inside strings, so a call always fills exactly one line of the
// script.
std::string call(const std::string& cmd, const Json& args = Json::object()) {
  return Json{{"cmd", cmd}, {"args", args}}.dump() + "\n";
}

}  // namespace

TEST(TavlenCmd, AnswersOneLinePerCallInsideItsSandbox) {
  Sandbox box;
  // Six calls and one empty line give six answers: the empty line is skipped without one. Command
  // names are case-sensitive, so `Get_app_data_dir` is not found.
  auto run = box.run(call("get_app_data_dir") + call("get_current_file") +
                     call("open_external_url") +
                     call("open_external_url", {{"url", "file:///etc/passwd"}}) +
                     call("Get_app_data_dir") + "\n" + call("get_recent_projects"));
  EXPECT_EQ(run.status, 0);
  std::vector<Json> expected = {
      {{"ok", (box.data / "com.tavlen.app").string()}},
      {{"ok", nullptr}},
      {{"error",
        "invalid args `url` for command `open_external_url`: command open_external_url "
        "missing required key url"}},
      {{"error",
        "Tavlen only opens web links. This one points somewhere else: file:///etc/passwd"}},
      {{"error", "Command Get_app_data_dir not found"}},
      {{"ok", Json::array()}},
  };
  EXPECT_EQ(run.lines, expected) << run.output;

  // Settings were written to TAVLEN_CONFIG_DIR; the home folder stays untouched.
  EXPECT_TRUE(fs::exists(box.config / "config.json"));
  EXPECT_TRUE(fs::is_empty(box.home));
}

TEST(TavlenCmd, DocumentsFolderAsTheUserDirsNameIt) {
  // What the XDG user dirs file says (none: no file), which folders exist under home, and the
  // folder answered.
  struct Case {
    const char* what;
    const char* user_dirs;
    std::vector<std::string> folders;
    // Relative to the home folder; empty means the home folder itself. A documents folder that is
    // named but missing falls back to home, even where a Documents folder exists.
    std::string expected;
  } cases[] = {
      {"named and there", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", {"Papers", "Documents"}, "Papers"},
      {"named but gone", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", {"Documents"}, ""},
      {"not named", nullptr, {"Documents"}, "Documents"},
      {"not named, no Documents", nullptr, {}, ""},
  };
  for (const auto& c : cases) {
    // A fresh sandbox for each case, so folders made for one case can't decide the next.
    Sandbox box;
    for (const auto& folder : c.folders) fs::create_directories(box.home / folder);
    if (c.user_dirs) {
      fs::create_directories(box.home / ".config");
      EXPECT_TRUE(tavlen::write_file_atomic(box.home / ".config" / "user-dirs.dirs", c.user_dirs).ok());
    }
    auto run = box.run(call("get_documents_dir"));
    // Joining an empty name would add a trailing slash, and the text compared below would then
    // differ from the plain home path.
    fs::path expected = c.expected.empty() ? box.home : box.home / c.expected;
    ASSERT_EQ(run.lines.size(), 1u) << c.what << run.output;
    EXPECT_EQ(run.lines[0], (Json{{"ok", expected.string()}})) << c.what;
  }
}

TEST(TavlenCmd, RecentProjectsAndBooksFromTheSettingsFile) {
  Sandbox box;
  // "/books/novel" is another folder than "/books/Novel", and another book on the shelf.
  Json settings = {{"recent_projects", {"/books/Novel", "/books/Novel/", "/books/novel", "/books/Essays"}},
                   {"theme", "ink-quill"},
                   {"editor_font", "Crimson Pro"},
                   {"drag_threshold", 6},
                   {"autosave_interval_ms", 300}};
  ASSERT_TRUE(tavlen::write_file_atomic(box.config / "config.json", settings.dump()).ok());

  // The list drops "/books/Novel/" as a repeat of "/books/Novel" but keeps "/books/novel". Removal
  // takes a project file path with backslashes, finds its folder "/books/Novel" and leaves the
  // lower-case one. The book list echoes each path as it was given, trailing slash included.
  auto run = box.run(call("get_recent_projects") +
                     call("get_recent_books", {{"paths", {"/books/Novel", "/books/Essays/"}}}) +
                     call("get_recent_books", {{"paths", "/books/Novel"}}) +
                     call("remove_recent_project", {{"path", "\\books\\Novel\\Novel.tavlen"}}) +
                     call("get_recent_projects"));
  EXPECT_EQ(run.status, 0);
  std::vector<Json> expected = {
      {{"ok", {"/books/Novel", "/books/novel", "/books/Essays"}}},
      {{"ok",
        {{{"path", "/books/Novel"}, {"title", "Novel"}, {"author", ""}, {"cover", nullptr},
          {"source", ""}},
         {{"path", "/books/Essays/"}, {"title", "Essays"}, {"author", ""}, {"cover", nullptr},
          {"source", ""}}}}},
      {{"error",
        "invalid args `paths` for command `get_recent_books`: expected a list, found a text"}},
      {{"ok", nullptr}},
      {{"ok", {"/books/novel", "/books/Essays"}}},
  };
  EXPECT_EQ(run.lines, expected) << run.output;

  // Read after the process has ended, to show that the removal reached the disk and not just the
  // running program.
  auto saved = Json::parse(std::ifstream(box.config / "config.json"), nullptr, false);
  EXPECT_EQ(saved["recent_projects"], Json({"/books/novel", "/books/Essays"}));
}

TEST(TavlenCmd, GlobalSettingsThroughTheRegistry) {
  Sandbox box;
  auto first = box.run(call("get_global_config"));
  ASSERT_EQ(first.lines.size(), 1u) << first.output;
  Json config = first.lines[0]["ok"];
  EXPECT_EQ(config["theme"], "ink-quill");

  // An update must carry the full set of keys, so both variants start from the settings the
  // program itself answered.
  Json changed = config;
  changed["theme"] = "custom:night";
  Json missing_key = config;
  missing_key.erase("autosave_interval_ms");
  auto run = box.run(call("update_global_config", {{"newConfig", missing_key}}) +
                     call("update_global_config", {{"newConfig", changed}}) +
                     call("get_global_config"));
  ASSERT_EQ(run.lines.size(), 3u) << run.output;
  std::string refusal = run.lines[0]["error"].get<std::string>();
  // rfind with position 0 tests for a prefix; the rest of the refusal is left open.
  EXPECT_EQ(refusal.rfind("invalid args `newConfig` for command `update_global_config`: ", 0), 0u)
      << refusal;
  EXPECT_EQ(run.lines[1], Json({{"ok", nullptr}}));
  EXPECT_EQ(run.lines[2]["ok"]["theme"], "custom:night");
}

TEST(TavlenCmd, ProjectSettingsWorkOnTheStandByDatabase) {
  Sandbox box;
  // No project is opened first. The title is null until it is set, `doc_id` is refused because the
  // key is `docId`, and the expansion comes back as the very text sent, space included.
  auto run = box.run(call("get_project_title") + call("set_project_title", {{"title", "Atlas"}}) +
                     call("get_project_title") + call("set_last_open_doc_id", {{"doc_id", "d"}}) +
                     call("set_binder_expansion", {{"expansion", R"({"a": true})"}}) +
                     call("get_binder_expansion") +
                     call("set_binder_expansion", {{"expansion", R"({"a": 1})"}}));
  std::vector<Json> expected = {
      {{"ok", nullptr}},
      {{"ok", nullptr}},
      {{"ok", "Atlas"}},
      {{"error",
        "invalid args `docId` for command `set_last_open_doc_id`: command set_last_open_doc_id "
        "missing required key docId"}},
      {{"ok", nullptr}},
      {{"ok", R"({"a": true})"}},
      {{"error", "binder expansion must be an object of id → true/false"}},
  };
  EXPECT_EQ(run.lines, expected) << run.output;
}

TEST(TavlenCmd, DeepArgumentsAnswerASentenceAndTheProcessLivesOn) {
  Sandbox box;
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "[";
  for (int i = 0; i < 100000; ++i) deep += "]";
  const std::string sentence = "The JSON text nests arrays and objects more than 512 levels deep.";
  // The depth limit is met in three places: inside an argument, where it is answered before the
  // unknown command name; as `args` itself; and inside a string, where the line is shallow and
  // only the text it carries is deep.
  auto run = box.run(R"({"cmd":"no_such_command","args":{"x":)" + deep + "}}\n" +
                     R"({"cmd":"set_project_title","args":)" + deep + "}\n" +
                     call("set_binder_expansion", {{"expansion", R"({"a":)" + deep + "}"}}) +
                     call("get_project_title"));
  EXPECT_EQ(run.status, 0);
  std::vector<Json> expected = {
      {{"error", sentence}}, {{"error", sentence}}, {{"error", sentence}}, {{"ok", nullptr}}};
  // Cut short, since a failure could otherwise print hundreds of kilobytes.
  EXPECT_EQ(run.lines, expected) << run.output.substr(0, 2000);
}

// A text that is not UTF-8 (a file named under an older system's encoding) is refused by the
// argument it was given as, not as a broken line, and the process goes on; only a path is to be
// renamed.
TEST(TavlenCmd, ATextThatIsNotUtf8IsRefusedByItsArgument) {
  Sandbox box;
  const std::string rename = "Rename the file or folder it names with letters in UTF-8 and try again.";
  const std::string resend = "Send it in UTF-8 and try again.";
  // The lines are written by hand because dump() throws on text that is not UTF-8. The lone byte
  // \xe9 comes back as one U+FFFD. In the last row the bad text is a key, so the answer has no
  // argument to name.
  struct Row {
    std::string line;
    std::string answer;
  } rows[] = {
      {"{\"cmd\":\"import_research_file\",\"args\":{\"sourcePath\":\"/tmp/Caf\xe9 notes.pdf\"}}",
       "The text “/tmp/Caf\uFFFD notes.pdf” given as `sourcePath` is not valid UTF-8, so Tavlen cannot use it. " + rename},
      {"{\"cmd\":\"create_project\",\"args\":{\"name\":\"Book\", \"parentDir\" : \"/tmp/\xe9\"}}",
       "The text “/tmp/\uFFFD” given as `parentDir` is not valid UTF-8, so Tavlen cannot use it. " + rename},
      {"{\"cmd\":\"create_document\",\"args\":{\"parentId\":null,\"name\":\"Caf\xe9\",\"docType\":\"chapter\"}}",
       "The text “Caf\uFFFD” given as `name` is not valid UTF-8, so Tavlen cannot use it. " + resend},
      {"{\"cmd\":\"create_document\",\"args\":{\"n\xe9\":1}}",
       "The text “n\uFFFD” is not valid UTF-8, so Tavlen cannot use it. " + resend},
  };
  std::string script;
  for (const Row& row : rows) script += row.line + "\n";
  auto run = box.run(script + call("get_project_title"));
  EXPECT_EQ(run.status, 0);
  std::vector<Json> expected;
  for (const Row& row : rows) expected.push_back({{"error", row.answer}});
  expected.push_back({{"ok", nullptr}});
  EXPECT_EQ(run.lines, expected) << run.output;
}

// A key given twice is refused for every command, by its name and inside the argument that holds
// it, before the command runs: nothing is written with either value.
TEST(TavlenCmd, AKeyGivenTwiceIsRefusedByName) {
  Sandbox box;
  const fs::path out = box.root / "codex.md";
  const std::string book = R"({"title":"A","title":"B","author":"","entries":[]})";
  // Raw lines, since a Json object can't hold one key twice. The second row has two repeats and
  // the earlier one, `outputPath`, is reported. In the third the repeat lies deep in `entries` but
  // is reported under the top-level argument `book`. A repeated `cmd` belongs to no argument, so
  // its answer has no prefix.
  struct Row {
    std::string line;
    std::string answer;
  } rows[] = {
      {R"({"cmd":"export_codex_markdown","args":{"outputPath":")" + out.string() + R"(","book":)" + book + "}}",
       "invalid args `book` for command `export_codex_markdown`: duplicate field `title`"},
      {R"({"cmd":"export_codex_markdown","args":{"outputPath":"a.md","outputPath":")" + out.string() +
           R"(","book":{"title":"A","entries":[{"name":"x","name":"y"}]}}})",
       "invalid args `outputPath` for command `export_codex_markdown`: duplicate field `outputPath`"},
      {R"({"cmd":"export_codex_markdown","args":{"outputPath":")" + out.string() +
           R"(","book":{"title":"A","entries":[{"name":"x","name":"y"}]}}})",
       "invalid args `book` for command `export_codex_markdown`: duplicate field `name`"},
      {R"({"cmd":"set_project_title","cmd":"get_project_title","args":{}})", "duplicate field `cmd`"},
  };
  std::string script;
  for (const Row& row : rows) script += row.line + "\n";
  auto run = box.run(script);
  EXPECT_EQ(run.status, 0);
  std::vector<Json> expected;
  for (const Row& row : rows) expected.push_back({{"error", row.answer}});
  EXPECT_EQ(run.lines, expected) << run.output;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(box.home / "a.md"));
}

TEST(TavlenCmd, ATenMegabyteObjectIsReadWhole) {
  // About 400,000 keys: insertion that searched the object would take minutes.
  Sandbox box;
  std::string expansion = "{";
  // Each entry adds 42 bytes, so the loop ends after about 238,000 entries. Counting from
  // 1000000000 keeps every key distinct and equally long.
  for (int i = 0; expansion.size() < 10'000'000; ++i) {
    expansion += "\"0b3c1f5e-6a1d-4c7e-9f00-" + std::to_string(1000000000 + i) + "\":true,";
  }
  // Turns the last comma into the closing brace.
  expansion.back() = '}';
  std::string bad = expansion;
  // The text ends in `true}`, so the four characters from size - 5 are exactly that `true`. With
  // the flaw in the last value, the whole object has to be read before it can be refused.
  bad.replace(bad.size() - 5, 4, "1234");  // the last value is no longer true/false
  auto run = box.run(call("set_binder_expansion", {{"expansion", expansion}}) +
                     call("set_binder_expansion", {{"expansion", bad}}) +
                     call("get_binder_expansion"));
  ASSERT_EQ(run.lines.size(), 3u) << run.output.substr(0, 2000);
  EXPECT_EQ(run.lines[0], Json({{"ok", nullptr}}));
  EXPECT_EQ(run.lines[1], Json({{"error", "binder expansion must be an object of id → true/false"}}));
  // The refused text must not replace the stored one: the first expansion comes back unchanged.
  EXPECT_EQ(run.lines[2], Json({{"ok", expansion}}));
}
