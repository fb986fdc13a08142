// Importing codex entries from another book through tavlen-cmd: the preview, the import and its
// repeat, the refusals, a failure half-way, untrusted content and an old-format book. Both books
// are made by tavlen-cmd in the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "codex/tests/book_rows.h"
#include "common/digest.h"
#include "common/json.h"
#include "project/database.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

// A 1 x 1 PNG.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00"
    "\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\xda\x63\x64\x60\xf8\x5f\x0f\x00\x02\x87\x01\x80"
    "\xeb\x47\xba\x92\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    67);

void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Runs SQL on a closed book.
void run_sql(const fs::path& book, const std::string& sql) {
  auto db = tavlen::project::Database::open(book, {});
  ASSERT_TRUE(db.ok()) << db.error();
  auto done = db->exec(sql.c_str());
  ASSERT_TRUE(done.ok()) << sql << ": " << done.error();
}

// Two books in one sandbox whose temporary folder is its own: "Other", with two entries of a
// custom section (one with a portrait, further pictures, a template and a dropdown value) and
// an option of that section, and "Here", open in the session.
struct Books : tavlen::testing::CmdSandbox {
  fs::path tmp;
  fs::path other;
  fs::path here;
  std::string section, fireball, frost, portrait, field;

  Books() : CmdSandbox("codex-import") {
    tmp = root / "tmp";
    fs::create_directories(tmp);
    extra_environment.push_back("TMPDIR=" + tmp.string());
    tavlen::testing::CmdSession cmd(*this);
    other = cmd.ok("create_project", {{"name", "Other"}, {"parentDir", books}})["dbPath"].get<std::string>();
    section = cmd.ok("create_codex_section", {{"name", "Spells"}, {"icon", "wand"}})["id"].get<std::string>();
    fireball = cmd.ok("create_codex_entry", {{"entryType", section}, {"name", "Fireball"}})["id"].get<std::string>();
    frost = cmd.ok("create_codex_entry", {{"entryType", section}, {"name", "Frost"}})["id"].get<std::string>();
    write(root / "in" / "flame-art.png", kPng);
    portrait = cmd.ok("upload_image", {{"sourcePath", (root / "in" / "flame-art.png").string()}}).get<std::string>();
    std::string tmpl = cmd.ok("create_codex_template", {{"name", "Spell"}})["id"].get<std::string>();
    std::string tsec =
        cmd.ok("create_codex_template_section", {{"templateId", tmpl}, {"title", "Magic"}, {"position", 0}})["id"].get<std::string>();
    std::string tfield = cmd.ok("create_codex_template_field", {{"templateId", tmpl}, {"label", "School"},
                                                                {"fieldType", "dropdown"}, {"position", 0},
                                                                {"sectionId", tsec}})["id"].get<std::string>();
    // The template's propagation gave Fireball no layout (it was not made from it): one by hand.
    std::string esec = cmd.ok("create_codex_entry_section", {{"entryId", fireball}, {"title", "Magic"},
                                                             {"position", 0}, {"templateSectionId", tsec}})["id"].get<std::string>();
    field = cmd.ok("create_codex_entry_field", {{"sectionId", esec}, {"label", "School"}, {"fieldType", "dropdown"},
                                               {"options", "[]"}, {"position", 0}, {"templateFieldId", tfield}})["id"].get<std::string>();
    Json values = Json::object();
    values["summary"] = "hot";
    values[field] = " Fire ";
    values["media"] = Json::array({portrait, "", "missing.png"}).dump();
    cmd.ok("update_codex_entry", {{"id", fireball}, {"name", "Fireball"}, {"aliases", "[\"FB\"]"},
                                  {"portraitPath", "old/pictures/" + portrait}, {"fields", values.dump()},
                                  {"templateId", tmpl}});
    cmd.ok("create_codex_type_option", {{"category", "custom_category:" + section}, {"name", "Arcane"}, {"color", "#fff"}});
    cmd.ok("create_codex_type_option", {{"category", "item_type"}, {"name", "Relic"}, {"color", "#000"}});
    here = cmd.ok("create_project", {{"name", "Here"}, {"parentDir", books}})["dbPath"].get<std::string>();
    cmd.ok("close_project");
  }

  std::string other_sha() { return *tavlen::sha256_file_hex(other.string()); }
  // Whether a temporary copy of a book is left in the sandbox's temporary folder.
  bool copies_left() {
    for (const auto& entry : fs::directory_iterator(tmp)) {
      if (entry.path().filename().string().rfind("tavlen-codex-import-", 0) == 0) {
        ADD_FAILURE() << entry.path();
        return true;
      }
    }
    return false;
  }
  std::string rows(const fs::path& book, const std::string& query) { return codex_test::rows(book, query); }
};

}  // namespace

TEST(CodexImport, PreviewThenImportTwice) {
  Books b;
  const std::string sha = b.other_sha();
  tavlen::testing::CmdSession cmd(b);
  cmd.ok("open_project", {{"path", b.here.parent_path()}});

  Json preview = cmd.ok("preview_codex_import", {{"path", b.other}});
  EXPECT_EQ(preview, Json::parse(R"({"book":"Other","entries":[
      {"id":")" + b.fireball + R"(","name":"Fireball","section":"Spells","detail":"Fire","already_here":false},
      {"id":")" + b.frost + R"(","name":"Frost","section":"Spells","detail":"","already_here":false}]})"));
  EXPECT_FALSE(b.copies_left());

  // A copy under a name in capitals reads the same, shown by its file's name (the book has no title).
  fs::create_directories(b.books / "copy");
  fs::copy_file(b.other, b.books / "copy" / "OTHER.TAVLEN");
  Json copied = cmd.ok("preview_codex_import", {{"path", b.books / "copy" / "OTHER.TAVLEN"}});
  EXPECT_EQ(copied["book"], "OTHER");
  EXPECT_EQ(copied["entries"], preview["entries"]);

  const Json ids = Json::array({b.frost, "no-such-entry", b.fireball});
  EXPECT_EQ(cmd.ok("import_codex_entries", {{"path", b.other}, {"ids", ids}}), Json::parse(R"({"added":2,"updated":0})"));
  EXPECT_FALSE(b.copies_left());
  EXPECT_EQ(cmd.ok("preview_codex_import", {{"path", b.other}})["entries"][0]["already_here"], true);
  const std::string first_sections = b.rows(b.here, "SELECT id FROM codex_entry_sections");
  EXPECT_EQ(cmd.ok("import_codex_entries", {{"path", b.other}, {"ids", ids}}), Json::parse(R"({"added":0,"updated":2})"));
  cmd.ok("close_project");
  EXPECT_FALSE(b.copies_left());
  EXPECT_EQ(b.other_sha(), sha);

  // The section keeps the other book's id, name and icon; both entries keep their ids, in order.
  EXPECT_EQ(b.rows(b.here, "SELECT id || '|' || name || '|' || icon || '|' || position FROM codex_sections "
                           "WHERE name = 'Spells'"),
            b.section + "|Spells|wand|4.0");
  EXPECT_EQ(b.rows(b.here, "SELECT id || '|' || name || '|' || position FROM codex_entries ORDER BY position"),
            b.fireball + "|Fireball|0 " + b.frost + "|Frost|1");
  // Fresh entry sections, no duplicate; the template link held because the template came along.
  const std::string now_sections = b.rows(b.here, "SELECT id FROM codex_entry_sections");
  EXPECT_NE(now_sections, first_sections);
  EXPECT_EQ(b.rows(b.here, "SELECT COUNT(*) || '|' || MIN(template_section_id IS NOT NULL) FROM codex_entry_sections"),
            "1|1");
  EXPECT_EQ(b.rows(b.here, "SELECT name FROM codex_templates WHERE id IN (SELECT template_id FROM codex_entries)"),
            "Spell");

  // Values keyed by the new field id; "media" keeps the picture found; the portrait's bare name.
  const std::string new_field = b.rows(b.here, "SELECT id FROM codex_entry_fields");
  ASSERT_NE(new_field, b.field);
  Json values = Json::parse(b.rows(b.here, "SELECT fields FROM codex_entries WHERE id = '" + b.fireball + "'"));
  EXPECT_EQ(values, Json::parse(R"({"summary":"hot",")" + new_field + R"(":" Fire ","media":"[\")" + b.portrait +
                                R"(\"]"})"));
  EXPECT_EQ(b.rows(b.here, "SELECT portrait_path || '|' || aliases FROM codex_entries WHERE id = '" + b.fireball + "'"),
            b.portrait + "|[\"FB\"]");
  EXPECT_TRUE(fs::is_regular_file(b.here.parent_path() / ".tavlen-assets" / b.portrait));
  EXPECT_EQ(b.rows(b.here, "SELECT display_name FROM image_names"), "flame art");

  // Options: the section's under its id here, the built-in category's, each once.
  EXPECT_EQ(b.rows(b.here, "SELECT category || '=' || name FROM codex_type_options WHERE name IN ('Arcane', 'Relic')"
                           " ORDER BY name"),
            "custom_category:" + b.section + "=Arcane item_type=Relic");
}

// The detail beside an entry comes from the top level's text values of its values, the later of a
// repeated key winning; values of another shape show none.
TEST(CodexImport, TheDetailOfValuesOfEveryShape) {
  Books b;
  const std::pair<std::string, std::string> cases[] = {
      {R"({"role":" Mage ","role":"Seer"})", "Seer"},
      {R"({"role":" ","type":" Kind ","summary":"broken \udc00 escape"})", "Kind"},
      {R"({"role":{"type":"Inner"},"category":["Outer"]})", ""},
      {R"(["role","Seer"])", ""},
      {R"("Seer")", ""},
      {R"({"role":"Seer")", ""},
  };
  for (const auto& [fields, detail] : cases) {
    run_sql(b.other, "UPDATE codex_entries SET fields = '" + fields + "' WHERE name = 'Frost'");
    tavlen::testing::CmdSession cmd(b);
    cmd.ok("open_project", {{"path", b.here.parent_path()}});
    EXPECT_EQ(cmd.ok("preview_codex_import", {{"path", b.other}})["entries"][1]["detail"], detail) << fields;
    cmd.ok("close_project");
  }
}

TEST(CodexImport, RefusesWhatIsNotAnotherBook) {
  Books b;
  write(b.books / "notes.txt", "x");
  write(b.books / "x.tavlen", "just some text");
  fs::create_symlink(b.here, b.books / "alias.tavlen");
  tavlen::testing::CmdSession cmd(b);
  cmd.ok("open_project", {{"path", b.here.parent_path()}});
  const std::pair<fs::path, std::string> cases[] = {
      {b.books / "notes.txt", "Choose a Tavlen book (a .tavlen file)."},
      {b.books / "book.tavlen.bak", "Choose a Tavlen book (a .tavlen file)."},
      {b.books / "alias.tavlen", "That is the book you have open. Choose another book in the series."},
      {b.here.parent_path() / ".." / b.here.parent_path().filename() / b.here.filename(),
       "That is the book you have open. Choose another book in the series."},
      {b.books / "x.tavlen", "That file isn't a Tavlen book."},
      {b.books / "missing.tavlen", "Could not open that book: unable to open database file"},
  };
  for (const auto& [path, sentence] : cases) {
    EXPECT_EQ(cmd.error("preview_codex_import", {{"path", path}}), sentence) << path;
    EXPECT_EQ(cmd.error("import_codex_entries", {{"path", path}, {"ids", Json::array()}}), sentence) << path;
  }
  EXPECT_FALSE(b.copies_left());
}

TEST(CodexImport, AFailureHalfWayLeavesTheOpenBookAsItWas) {
  Books b;
  // The options are written last, after every entry: refusing them fails the import there.
  run_sql(b.here, "CREATE TRIGGER refuse BEFORE INSERT ON codex_type_options "
                  "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;");
  const std::string query =
      "SELECT (SELECT COUNT(*) FROM codex_sections) || '|' || (SELECT COUNT(*) FROM codex_entries) || '|' || "
      "(SELECT COUNT(*) FROM codex_templates) || '|' || (SELECT COUNT(*) FROM codex_entry_sections) || '|' || "
      "(SELECT COUNT(*) FROM codex_type_options) || '|' || (SELECT COUNT(*) FROM image_names)";
  const std::string before = b.rows(b.here, query);
  tavlen::testing::CmdSession cmd(b);
  cmd.ok("open_project", {{"path", b.here.parent_path()}});
  EXPECT_EQ(cmd.error("import_codex_entries", {{"path", b.other}, {"ids", Json::array({b.fireball, b.frost})}}),
            "forced failure");
  cmd.ok("close_project");
  EXPECT_EQ(b.rows(b.here, query), before);
  EXPECT_FALSE(b.copies_left());
}

TEST(CodexImport, UntrustedContentOfTheOtherBook) {
  Books b;
  // A picture name that climbs out of its folder is taken by its last part only.
  write(b.books / "Other" / ".tavlen-assets" / "escape.png", kPng);
  run_sql(b.other, "UPDATE codex_entries SET portrait_path = '../../../../escape.png' WHERE name = 'Frost'");
  {
    tavlen::testing::CmdSession cmd(b);
    cmd.ok("open_project", {{"path", b.here.parent_path()}});
    EXPECT_EQ(cmd.ok("import_codex_entries", {{"path", b.other}, {"ids", Json::array({b.frost})}})["added"], 1);
    cmd.ok("close_project");
  }
  EXPECT_EQ(b.rows(b.here, "SELECT portrait_path FROM codex_entries"), "escape.png");
  EXPECT_TRUE(fs::is_regular_file(b.here.parent_path() / ".tavlen-assets" / "escape.png"));
  EXPECT_FALSE(fs::exists(b.root.parent_path() / "escape.png"));

  // A value of the wrong kind fails the read with a sentence; nothing is imported.
  run_sql(b.other, "UPDATE codex_entries SET name = x'00ff' WHERE name = 'Fireball'");
  tavlen::testing::CmdSession cmd(b);
  cmd.ok("open_project", {{"path", b.here.parent_path()}});
  EXPECT_FALSE(cmd.error("preview_codex_import", {{"path", b.other}}).empty());
  EXPECT_FALSE(cmd.error("import_codex_entries", {{"path", b.other}, {"ids", Json::array({b.fireball})}}).empty());
  cmd.ok("close_project");
  EXPECT_EQ(b.rows(b.here, "SELECT COUNT(*) FROM codex_entries"), "1");
  EXPECT_FALSE(b.copies_left());
}

TEST(CodexImport, AnOldFormatBookReadsWithTheCurrentLayout) {
  Books b;
  run_sql(b.other,
          "DELETE FROM project_metadata WHERE key IN ('codex_sections_seeded', 'codex_builtin_templates_seeded',"
          " 'codex_categories_per_section'); DELETE FROM codex_entries; DELETE FROM codex_templates;"
          " DELETE FROM codex_sections;"
          " INSERT INTO codex_entries (id, entry_type, name, fields, created_at, updated_at) VALUES"
          " ('hero', 'character', 'Hero', '{\"hair\":\"red\",\"role\":\" Mentor \"}', 't', 't');");
  const std::string sha = b.other_sha();
  tavlen::testing::CmdSession cmd(b);
  cmd.ok("open_project", {{"path", b.here.parent_path()}});
  EXPECT_EQ(cmd.ok("preview_codex_import", {{"path", b.other}})["entries"],
            Json::parse(R"([{"id":"hero","name":"Hero","section":"Characters","detail":"Mentor","already_here":false}])"));
  EXPECT_EQ(cmd.ok("import_codex_entries", {{"path", b.other}, {"ids", Json::array({"hero"})}})["added"], 1);
  cmd.ok("close_project");
  EXPECT_EQ(b.rows(b.here, "SELECT COUNT(*) FROM codex_entry_sections WHERE entry_id = 'hero'"), "7");
  EXPECT_EQ(b.rows(b.here, "SELECT COUNT(*) FROM codex_entry_fields f JOIN codex_entry_sections s ON f.section_id = s.id"
                           " WHERE s.entry_id = 'hero'"),
            "10");
  EXPECT_EQ(b.other_sha(), sha);
  EXPECT_FALSE(b.copies_left());
}
