// The styler's two commands as a black box: one tavlen-cmd process per test, a book created in a
// sandbox of its own, and its stored style changed behind the process's back while it is closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/json.h"
#include "project/database.h"
#include "project/project_settings.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  Cmd() : CmdSandbox("style"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}

  // Creates a book and answers its project file.
  fs::path create_book(const std::string& name) {
    return ok("create_project", {{"name", name}, {"parentDir", books}})["dbPath"].get<std::string>();
  }
};

// Replaces the stored style of a closed project file, as another program could.
void store_style_text(const fs::path& file, const std::string& text) {
  auto db = tavlen::project::Database::open_bare(file);
  ASSERT_TRUE(db.ok()) << db.error();
  EXPECT_TRUE(tavlen::project::write_project_setting(*db, "project_style", text).ok());
}

std::string stored_style_text(const fs::path& file) {
  auto db = tavlen::project::Database::open_bare(file);
  if (!db) return "<none>";
  auto stored = tavlen::project::read_project_setting(*db, "project_style");
  return stored && *stored ? **stored : "<none>";
}

std::string default_compact() {
  std::ifstream in(std::string(TAVLEN_TEST_DATA) + "/default_style.compact.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
  return out;
}

TEST(StyleCommands, ANewBookAnswersTheDefaultWithItsParticularsAndASaveRoundTrips) {
  Cmd cmd;
  // No book open: the stand-by database answers the default style.
  EXPECT_EQ(cmd.ok("get_project_style").dump(), default_compact());

  cmd.create_book("Styled");
  Json style = cmd.ok("get_project_style");
  // The thirty keys in declaration order, the numbers as the styler shows them (1.72, 0.85).
  EXPECT_EQ(keys(style).size(), 30u);
  EXPECT_EQ(keys(style), keys(Json::parse(default_compact())));
  // The default, its particulars started from the book's name and the language the design shows.
  Json fresh = Json::parse(default_compact());
  fresh["book_metadata"]["title"] = "Styled";
  fresh["book_metadata"]["language"] = "en";
  EXPECT_EQ(style.dump(), fresh.dump());

  style["body_font"] = "lora";
  style["body_size_pt"] = 12;
  style["custom_header_font"] = {{"stem", "my-serif"}, {"display", "My Serif"}};
  style["special_pages"]["dedication"]["body_style"] = Json::object();
  style["book_metadata"]["author"] = "Ada Writer";
  style["unknown_key"] = {1, 2, 3};
  EXPECT_EQ(cmd.ok("save_project_style", {{"config", style}}), Json(nullptr));

  Json expected = style;
  expected.erase("unknown_key");
  expected["body_size_pt"] = 12.0;
  expected["special_pages"]["dedication"]["body_style"] = Json::parse(default_compact())["special_pages"]["toc"]["body_style"];
  EXPECT_EQ(cmd.ok("get_project_style"), expected);
}

// The style's numbers in the stored text and in the answer, each in the number form of the style's
// JSON (its shortest digits as a 32-bit float, plain from 1e-6 to 1e12), and read back equal.
TEST(StyleCommands, NumbersAreStoredAndAnsweredInTheirShortestForm) {
  Cmd cmd;
  const fs::path file = cmd.create_book("Numbers");
  const struct {
    double given;
    const char* written;
  } cases[] = {
      {123456789, "123456790.0"}, {1e13, "1e+13"},   {9.5e12, "9500000000000.0"}, {1.5e-6, "0.0000015"},
      {1.5e-7, "1.5e-7"},         {11.123456789, "11.123457"}, {1.72, "1.72"},      {-0.0, "-0.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    Json style = cmd.ok("get_project_style");
    style["body_size_pt"] = c.given;
    ASSERT_EQ(cmd.ok("save_project_style", {{"config", style}}), Json(nullptr));
    const std::string member = std::string("\"body_size_pt\":") + c.written + ",";
    const std::string answer = cmd.call_text("get_project_style");
    EXPECT_NE(answer.find(member), std::string::npos) << answer.substr(0, 300);
    EXPECT_EQ(Json::parse(answer)["ok"]["body_size_pt"].get<float>(), static_cast<float>(c.given));
    ASSERT_EQ(cmd.ok("close_project"), Json(nullptr));
    const std::string stored = stored_style_text(file);
    EXPECT_NE(stored.find(member), std::string::npos) << stored.substr(0, 300);
    cmd.ok("open_project", {{"path", file}});
    EXPECT_EQ(cmd.ok("get_project_style")["body_size_pt"].get<float>(), static_cast<float>(c.given));
  }
}

TEST(StyleCommands, ABadConfigIsRefusedBeforeTheSave) {
  Cmd cmd;
  const fs::path file = cmd.create_book("Refusals");
  Json style = cmd.ok("get_project_style");
  style["body_size_pt"] = 14;
  ASSERT_EQ(cmd.ok("save_project_style", {{"config", style}}), Json(nullptr));

  Json bad_size = style;
  bad_size["body_size_pt"] = "11";
  struct Case {
    Json args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{{"config", Json::object()}},
       "invalid args `config` for command `save_project_style`: missing field `body_font`"},
      {Json::object(),
       "invalid args `config` for command `save_project_style`: command save_project_style missing required key "
       "config"},
      {{{"config", bad_size}},
       "invalid args `config` for command `save_project_style`: at `body_size_pt`: invalid type: string \"11\", "
       "expected f32"},
      {{{"config", 5}},
       "invalid args `config` for command `save_project_style`: invalid type: integer `5`, expected struct "
       "ProjectStyleConfig"},
  };
  for (const auto& c : cases) EXPECT_EQ(cmd.error("save_project_style", c.args), c.error) << c.args.dump();
  EXPECT_EQ(cmd.ok("get_project_style")["body_size_pt"], 14.0);
  ASSERT_EQ(cmd.ok("close_project"), Json(nullptr));
  EXPECT_EQ(Json::parse(stored_style_text(file))["body_size_pt"], 14.0);
}

TEST(StyleCommands, StoredTextsThisVersionCannotReadWhole) {
  Cmd cmd;
  const fs::path file = cmd.create_book("Stored");
  ASSERT_EQ(cmd.ok("close_project"), Json(nullptr));

  store_style_text(file, "hello");
  cmd.ok("open_project", {{"path", file}});
  EXPECT_EQ(cmd.error("get_project_style"), "Invalid parameter name: expected value at line 1 column 1");
  ASSERT_EQ(cmd.ok("close_project"), Json(nullptr));

  // One unknown enumeration string deep inside: that member reads at its default, the rest as stored.
  Json stored = Json::parse(default_compact());
  stored["special_pages"]["about_author"]["photo_position"] = "below";
  stored["colors"]["text"] = "#101010";
  store_style_text(file, stored.dump());
  cmd.ok("open_project", {{"path", file}});
  Json style = cmd.ok("get_project_style");
  EXPECT_EQ(style["special_pages"]["about_author"]["photo_position"], "left");
  EXPECT_EQ(style["colors"]["text"], "#101010");

  // A save that leaves the member alone writes the stored string back; the change is kept.
  style["colors"]["accent"] = "#202020";
  ASSERT_EQ(cmd.ok("save_project_style", {{"config", style}}), Json(nullptr));
  ASSERT_EQ(cmd.ok("close_project"), Json(nullptr));
  Json saved = Json::parse(stored_style_text(file));
  EXPECT_EQ(saved["special_pages"]["about_author"]["photo_position"], "below");
  EXPECT_EQ(saved["colors"]["accent"], "#202020");
  EXPECT_EQ(saved["colors"]["text"], "#101010");
}

}  // namespace
