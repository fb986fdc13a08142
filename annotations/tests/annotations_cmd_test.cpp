// The annotation commands as a black box: tavlen-cmd run on a script of calls, in a sandbox of
// its own, working on its stand-by database.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ids.h"
#include "json.h"

using tavlen::Json;
namespace fs = std::filesystem;

namespace {

// One tavlen-cmd process in a sandbox of its own (settings, application data and home folders),
// asked one call at a time, so that later calls can use the ids of earlier answers. Its stand-by
// database lives as long as the process.
class Session {
 public:
  Session() {
    fs::create_directories(box_ / "home");
    int to_child[2], from_child[2];
    EXPECT_EQ(::pipe(to_child), 0);
    EXPECT_EQ(::pipe(from_child), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    std::vector<std::string> env = {"HOME=" + (box_ / "home").string(), "XDG_DATA_HOME=" + (box_ / "data").string(),
                                    "TAVLEN_CONFIG_DIR=" + (box_ / "config").string(), "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = TAVLEN_CMD;
    char* argv[] = {program.data(), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    in_ = ::fdopen(to_child[1], "w");
    out_ = ::fdopen(from_child[0], "r");
  }
  ~Session() {
    std::fclose(in_);
    for (int c = std::fgetc(out_); c != EOF; c = std::fgetc(out_)) {
    }
    std::fclose(out_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::error_code ignored;
    fs::remove_all(box_, ignored);
  }

  // Sends one call and answers its line ({"ok": ...} or {"error": ...}).
  Json ask(const std::string& cmd, const Json& args = Json::object()) {
    std::string line = Json{{"cmd", cmd}, {"args", args}}.dump() + "\n";
    std::fputs(line.c_str(), in_);
    std::fflush(in_);
    std::string answer;
    for (int c = std::fgetc(out_); c != EOF && c != '\n'; c = std::fgetc(out_)) answer += static_cast<char>(c);
    return Json::parse(answer, nullptr, false);
  }

 private:
  fs::path box_ = fs::temp_directory_path() / ("tavlen-annotations-cmd-" + tavlen::new_uuid());
  pid_t pid_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
};

Json ok(Json value) { return Json{{"ok", std::move(value)}}; }
Json error(const std::string& text) { return Json{{"error", text}}; }

// The answer of a list read with the ids left out, which are new each run.
Json without_ids(Json answer) {
  for (auto& row : answer["ok"]) row.erase("id");
  return answer;
}

TEST(AnnotationsCommands, LabelsAndStatusesWithTheirColours) {
  Session cmd;
  Json label = cmd.ask("create_label", {{"name", "Flashback"}, {"color", "#6b9fd4"}});
  Json status = cmd.ask("create_status", {{"name", "Proofread"}, {"color", "#8a8578"}});
  const std::string label_id = label["ok"]["id"], status_id = status["ok"]["id"];
  EXPECT_EQ(label, ok({{"id", label_id}, {"name", "Flashback"}, {"color", "#6b9fd4"}, {"position", 6}}));
  EXPECT_EQ(status, ok({{"id", status_id}, {"name", "Proofread"}, {"color", "#8a8578"}, {"position", 5}}));

  EXPECT_EQ(cmd.ask("rename_label", {{"id", label_id}, {"name", "Backstory"}}), ok(nullptr));
  EXPECT_EQ(cmd.ask("update_label_color", {{"id", label_id}, {"color", "#123abc"}}), ok(nullptr));
  EXPECT_EQ(cmd.ask("rename_status", {{"id", status_id}, {"name", "Proofed"}}), ok(nullptr));
  EXPECT_EQ(cmd.ask("update_status_color", {{"id", status_id}, {"color", "#00ff00"}}), ok(nullptr));
  EXPECT_EQ(cmd.ask("get_labels")["ok"].back(),
            Json({{"id", label_id}, {"name", "Backstory"}, {"color", "#123abc"}, {"position", 6}}));
  EXPECT_EQ(cmd.ask("get_statuses")["ok"].back(),
            Json({{"id", status_id}, {"name", "Proofed"}, {"color", "#00ff00"}, {"position", 5}}));

  // Ids that match no row change nothing.
  EXPECT_EQ(cmd.ask("rename_label", {{"id", "nope"}, {"name", "x"}}), ok(nullptr));
  EXPECT_EQ(cmd.ask("delete_status", {{"id", "nope"}}), ok(nullptr));
  EXPECT_EQ(cmd.ask("delete_label", {{"id", label_id}}), ok(nullptr));
  EXPECT_EQ(cmd.ask("delete_status", {{"id", status_id}}), ok(nullptr));
  EXPECT_EQ(without_ids(cmd.ask("get_statuses")),
            ok(Json::array({{{"name", "To Do"}, {"color", "#8a8578"}, {"position", 0}},
                            {{"name", "In Progress"}, {"color", "#8a8578"}, {"position", 1}},
                            {{"name", "First Draft"}, {"color", "#8a8578"}, {"position", 2}},
                            {{"name", "Revised"}, {"color", "#8a8578"}, {"position", 3}},
                            {{"name", "Final"}, {"color", "#8a8578"}, {"position", 4}}})));
  EXPECT_EQ(cmd.ask("get_labels")["ok"].size(), 6u);

  EXPECT_EQ(cmd.ask("create_label", {{"name", "Flashback"}}),
            error("invalid args `color` for command `create_label`: command create_label missing required key color"));
  EXPECT_EQ(cmd.ask("create_status", {{"name", 7}, {"color", "#fff"}}),
            error("invalid args `name` for command `create_status`: expected text, found the number 7"));
}

TEST(AnnotationsCommands, CustomFieldDefinitions) {
  Session cmd;
  Json mood = cmd.ask("create_custom_field_def", {{"name", "Mood"}, {"fieldType", "dropdown"}, {"options", "[\"calm\"]"}});
  Json day = cmd.ask("create_custom_field_def", {{"name", "Day"}, {"fieldType", "date"}, {"options", "[]"}});
  Json note = cmd.ask("create_custom_field_def", {{"name", "Note"}, {"fieldType", "text"}, {"options", "[]"}});
  EXPECT_EQ(mood["ok"]["position"], 0.0);
  EXPECT_EQ(day["ok"]["position"], 1.0);
  EXPECT_EQ(note["ok"]["position"], 2.0);

  // Moved the way the outliner moves them: the second left (-1), the first right (1.5).
  EXPECT_EQ(cmd.ask("move_custom_field_def", {{"id", day["ok"]["id"]}, {"position", -1}}), ok(nullptr));
  EXPECT_EQ(cmd.ask("move_custom_field_def", {{"id", mood["ok"]["id"]}, {"position", 1.5}}), ok(nullptr));
  EXPECT_EQ(cmd.ask("rename_custom_field_def", {{"id", note["ok"]["id"]}, {"name", "Remark"}}), ok(nullptr));
  EXPECT_EQ(cmd.ask("update_custom_field_def_type", {{"id", mood["ok"]["id"]}, {"fieldType", "text"}, {"options", "[]"}}),
            ok(nullptr));
  EXPECT_EQ(without_ids(cmd.ask("get_custom_field_defs")),
            ok(Json::array({{{"name", "Day"}, {"position", -1.0}, {"field_type", "date"}, {"options", "[]"}},
                            {{"name", "Mood"}, {"position", 1.5}, {"field_type", "text"}, {"options", "[]"}},
                            {{"name", "Remark"}, {"position", 2.0}, {"field_type", "text"}, {"options", "[]"}}})));
  EXPECT_EQ(cmd.ask("delete_custom_field_def", {{"id", day["ok"]["id"]}}), ok(nullptr));
  EXPECT_EQ(cmd.ask("get_custom_field_defs")["ok"].size(), 2u);

  EXPECT_EQ(cmd.ask("move_custom_field_def", {{"id", "nope"}, {"position", "1"}}),
            error("invalid args `position` for command `move_custom_field_def`: expected a number, found a text"));
  EXPECT_EQ(cmd.ask("get_document_custom_field_values"), ok(Json::array()));
  EXPECT_EQ(cmd.ask("set_document_custom_field_value", {{"documentId", "nope"}, {"fieldDefId", "nope"}, {"value", ""}}),
            error("FOREIGN KEY constraint failed"));
}

TEST(AnnotationsCommands, NoteTemplates) {
  Session cmd;
  Json listed = cmd.ask("get_templates");
  ASSERT_EQ(listed["ok"].size(), 5u);
  EXPECT_EQ(listed["ok"][0]["name"], "Character Sheet");
  Json made = cmd.ask("create_template", {{"name", "Scene card"}, {"category", "Planning"}, {"content", "{}"}});
  EXPECT_EQ(made["ok"]["is_builtin"], false);
  EXPECT_EQ(made["ok"]["content"], "{}");
  EXPECT_EQ(cmd.ask("delete_template", {{"id", listed["ok"][0]["id"]}}), ok(nullptr));
  EXPECT_EQ(cmd.ask("get_templates")["ok"].size(), 6u);
  EXPECT_EQ(cmd.ask("delete_template", {{"id", made["ok"]["id"]}}), ok(nullptr));
  EXPECT_EQ(cmd.ask("get_templates")["ok"].size(), 5u);
  EXPECT_EQ(cmd.ask("create_template_from_note", {{"noteId", "nope"}, {"name", "x"}}),
            error("invalid args `category` for command `create_template_from_note`: command create_template_from_note "
                  "missing required key category"));
}

}  // namespace
