// The built-in codex of a new book, and the upgrades of older codex data when a book is opened,
// through tavlen-cmd. Older books are made from a new one with SQL.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "codex/tests/book_rows.h"
#include "common/json.h"
#include "project/database.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace codex_seeds_cmd_test {

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Book : tavlen::testing::CmdSandbox {
  fs::path folder;
  fs::path file;

  Book() : CmdSandbox("codex-seeds") {
    error_output = root / "stderr.txt";
    tavlen::testing::CmdSession cmd(*this);
    file = cmd.ok("create_project", {{"name", "Old"}, {"parentDir", books}})["dbPath"].get<std::string>();
    folder = file.parent_path();
  }

  // Runs SQL on the closed book.
  void run(const std::string& sql) {
    auto db = tavlen::project::Database::open(file, {});
    ASSERT_TRUE(db.ok()) << db.error();
    auto done = db->exec(sql.c_str());
    ASSERT_TRUE(done.ok()) << sql << ": " << done.error();
  }

  // The first column of each row.
  std::string rows(const std::string& query) { return codex_test::rows(file, query); }

  // Opens the book in a process of its own and closes it again.
  void open() {
    tavlen::testing::CmdSession cmd(*this);
    cmd.ok("open_project", {{"path", folder}});
    cmd.ok("close_project");
  }

  // The codex tables as sqlite3 writes them out.
  std::string dump() {
    std::string out;
    std::string command = "sqlite3 '" + file.string() + "' \".dump 'codex%'\"";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
      ::pclose(pipe);
    }
    return out;
  }

  // Every line of the sandbox's application logs.
  std::string app_log() {
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.path().filename() == "app.log") all += read_text(entry.path());
    }
    return all;
  }
  std::string errors() { return read_text(error_output); }

  // Takes the codex back to a book written before the seeds.
  void unseed() {
    run("DELETE FROM project_metadata WHERE key IN ('codex_sections_seeded', 'codex_builtin_templates_seeded',"
        " 'codex_categories_per_section'); DELETE FROM codex_templates; DELETE FROM codex_sections;");
  }
};

// "name@position" of the sections, or "name" of the templates, in list order.
std::string listed(const Json& list, const char* key) {
  std::string out;
  for (const Json& item : list) {
    if (!out.empty()) out += " ";
    out += item[key].get<std::string>();
  }
  return out;
}

TEST(CodexSeeds, NewBooksStartWithTheBuiltInCodex) {
  tavlen::testing::CmdSandbox box("codex-new");
  tavlen::testing::CmdSession cmd(box);
  cmd.ok("create_project", {{"name", "New"}, {"parentDir", box.books}});
  for (int round = 0; round < 2; ++round) {
    Json sections = cmd.ok("get_codex_sections");
    EXPECT_EQ(sections, Json::parse(R"([{"id":"character","name":"Characters","icon":"book-user","position":0.0},
      {"id":"location","name":"Locations","icon":"map-pin","position":1.0},
      {"id":"item","name":"Items","icon":"gem","position":2.0},
      {"id":"custom","name":"Custom / Lore","icon":"sparkles","position":3.0}])"));
    EXPECT_EQ(listed(cmd.ok("get_codex_templates"), "name"), "Character Item Location");

    std::string sections_of_character, fields_of_character;
    for (const Json& s : cmd.ok("get_codex_template_sections")) {
      if (s["template_id"] == "builtin_character_template") sections_of_character += s["title"].get<std::string>() + "|";
    }
    EXPECT_EQ(sections_of_character,
              "Appearance|Personality|Motivation & Goals|Flaw / Inner Conflict|The Lie They Believe|Arc|Backstory|");
    int text = 0, textarea = 0;
    for (const Json& f : cmd.ok("get_codex_template_fields")) {
      if (f["template_id"] != "builtin_character_template") continue;
      EXPECT_EQ(f["options"], "[]");
      (f["field_type"] == "text" ? text : textarea)++;
    }
    EXPECT_EQ(text, 4);
    EXPECT_EQ(textarea, 6);
    cmd.ok("new_project");  // the untitled project gets the same
  }
  cmd.ok("close_project");
  EXPECT_EQ(cmd.ok("get_codex_sections"), Json::array());  // the stand-by project has none
}

TEST(CodexSeeds, OlderCodexDataIsUpgradedOnceAtOpen) {
  Book book;
  book.unseed();
  book.run(R"SQL(
    INSERT INTO codex_entries (id, entry_type, name, fields, created_at, updated_at) VALUES
      ('hero', 'character', 'Hero', '{"hair":"red","summary":"S","eyes":"green"}', 't', 't'),
      ('free', 'custom', 'Free',
       '{"Weapon":"sword","category":"Mage","notes":"n","__field_meta__":"{\"Weapon\":{\"type\":\"dropdown\",\"options\":[ \"sword\", \"bow\" ]}}","Plain":"p"}',
       't', 't'),
      ('bare', 'custom', 'Bare', '{"category":"Mage","notes":"n","summary":"s"}', 't', 't'),
      ('lore', 'lore', 'Lore', '{"category":"Mage"}', 't', 't');
    INSERT INTO codex_templates (id, name) VALUES ('oldtmpl', 'Old');
    INSERT INTO codex_template_fields (id, template_id, label, field_type, options, position) VALUES
      ('f1', 'oldtmpl', 'Rank', 'text', '[]', 0), ('f2', 'oldtmpl', 'Home', 'dropdown', '["a"]', 1);
    INSERT INTO codex_entries (id, entry_type, name, fields, created_at, updated_at, template_id) VALUES
      ('made', 'custom', 'Made', '{"f1":"captain","category":"Mage","summary":"s","notes":"x"}', 't', 't', 'oldtmpl');
    INSERT INTO codex_type_options (id, category, name, color) VALUES
      ('o1', 'custom_category', 'Mage', '#5a8c6e'), ('o2', 'custom_category', 'Unused', '#d4a853');
  )SQL");
  book.open();

  // The character: the whole layout, each moved value at its old key's place.
  EXPECT_EQ(book.rows("SELECT COUNT(*) FROM codex_entry_sections WHERE entry_id = 'hero'"), "7");
  EXPECT_EQ(book.rows("SELECT COUNT(*) FROM codex_entry_fields f JOIN codex_entry_sections s ON f.section_id = s.id"
                      " WHERE s.entry_id = 'hero'"),
            "10");
  const std::string hair = book.rows(
      "SELECT f.id FROM codex_entry_fields f JOIN codex_entry_sections s ON f.section_id = s.id WHERE s.entry_id = 'hero'"
      " AND f.label = 'Hair'");
  const std::string eyes = book.rows(
      "SELECT f.id FROM codex_entry_fields f JOIN codex_entry_sections s ON f.section_id = s.id WHERE s.entry_id = 'hero'"
      " AND f.label = 'Eyes'");
  EXPECT_EQ(book.rows("SELECT fields FROM codex_entries WHERE id = 'hero'"),
            "{\"" + hair + "\":\"red\",\"summary\":\"S\",\"" + eyes + "\":\"green\"}");

  // The free entry: a field per free key, described by its meta; the entry's own keys stay.
  EXPECT_EQ(book.rows("SELECT f.label || '|' || f.field_type || '|' || f.options || '|' || f.position FROM"
                      " codex_entry_fields f JOIN codex_entry_sections s ON f.section_id = s.id WHERE s.entry_id = 'free'"
                      " ORDER BY f.position"),
            "Weapon|dropdown|[\"sword\",\"bow\"]|0.0 Plain|text|[]|1.0");
  const std::string weapon = book.rows(
      "SELECT f.id FROM codex_entry_fields f JOIN codex_entry_sections s ON f.section_id = s.id WHERE s.entry_id = 'free'"
      " AND f.label = 'Weapon'");
  const Json free_fields = Json::parse(book.rows("SELECT fields FROM codex_entries WHERE id = 'free'"));
  std::vector<std::string> keys;
  for (const auto& item : free_fields.items()) keys.push_back(item.key());
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0], weapon);
  EXPECT_EQ(free_fields[weapon], "sword");
  EXPECT_EQ(keys[2], "category");
  EXPECT_EQ(keys[3], "notes");

  // An entry with only its own keys and values of itself is left as it was.
  EXPECT_EQ(book.rows("SELECT COUNT(*) FROM codex_entry_sections WHERE entry_id = 'bare'"), "0");
  EXPECT_EQ(book.rows("SELECT fields FROM codex_entries WHERE id = 'bare'"), R"({"category":"Mage","notes":"n","summary":"s"})");

  // The template-made entry: one field per template field, "category" gone, its own keys kept.
  const std::string made = book.rows("SELECT fields FROM codex_entries WHERE id = 'made'");
  const Json made_fields = Json::parse(made);
  EXPECT_EQ(made_fields.size(), 4u) << made;
  EXPECT_FALSE(made_fields.contains("category"));
  EXPECT_EQ(made_fields["summary"], "s");
  EXPECT_EQ(made_fields["notes"], "x");
  EXPECT_EQ(book.rows("SELECT COUNT(*) FROM codex_template_fields WHERE section_id IS NULL"), "0");

  // Two shared categories: three per-section options, logged.
  EXPECT_EQ(book.rows("SELECT category || '=' || name || '=' || color FROM codex_type_options ORDER BY category, name"),
            "custom_category:custom=Mage=#5a8c6e custom_category:custom=Unused=#d4a853 custom_category:lore=Mage=#5a8c6e");
  EXPECT_NE(book.app_log().find("[db-migrate] split 3 shared Codex category value(s) into per-section lists"),
            std::string::npos)
      << book.app_log();

  const std::string upgraded = book.dump();
  ASSERT_NE(upgraded.find("INSERT INTO codex_entries"), std::string::npos);
  book.open();
  EXPECT_EQ(book.dump(), upgraded);
}

TEST(CodexSeeds, AFailingStepIsReportedAndTheBookOpens) {
  Book book;
  book.unseed();
  book.run("INSERT INTO project_metadata (key, value) VALUES ('codex_sections_seeded', '0');"
           "CREATE TRIGGER no_templates BEFORE INSERT ON codex_templates BEGIN SELECT RAISE(ABORT, 'refused'); END");
  {
    tavlen::testing::CmdSession cmd(book);
    cmd.ok("open_project", {{"path", book.folder}});
    EXPECT_EQ(cmd.ok("get_codex_sections"), Json::array());  // the flag counts whatever its value
    EXPECT_EQ(cmd.ok("get_codex_templates"), Json::array());
  }
  EXPECT_NE(book.errors().find("seed_builtin_codex_templates failed: refused\n"), std::string::npos) << book.errors();
  EXPECT_NE(book.app_log().find("[db-migrate] seed_builtin_codex_templates failed: refused\n"), std::string::npos)
      << book.app_log();
}

// Entries made with "create_codex_entry" have no sections; the next opening gives each its layout,
// all of them in one transaction (one commit of its own per entry made the first opening of a book
// of 2,000 new entries take seconds). A failure part of the way leaves no entry upgraded, is
// reported, and the opening after it upgrades them all.
TEST(CodexSeeds, NewEntriesGetTheirLayoutsAtTheNextOpeningAllOrNone) {
  Book book;
  {
    tavlen::testing::CmdSession cmd(book);
    cmd.ok("open_project", {{"path", book.folder}});
    for (const char* section : {"character", "character", "location", "item", "custom"}) {
      cmd.ok("create_codex_entry", {{"entryType", section}, {"name", std::string("New ") + section}});
    }
  }
  const std::string layouts =
      "SELECT e.entry_type || ':' || COUNT(DISTINCT s.id) || '/' || COUNT(f.id) FROM codex_entries e"
      " LEFT JOIN codex_entry_sections s ON s.entry_id = e.id LEFT JOIN codex_entry_fields f ON f.section_id = s.id"
      " GROUP BY e.id ORDER BY e.entry_type, e.name";
  EXPECT_EQ(book.rows(layouts), "character:0/0 character:0/0 custom:0/0 item:0/0 location:0/0");
  // The twelfth field of the opening fails: the first character's ten fields went in before it.
  book.run("CREATE TRIGGER full BEFORE INSERT ON codex_entry_fields WHEN (SELECT COUNT(*) FROM codex_entry_fields) >= 11"
           " BEGIN SELECT RAISE(ABORT, 'full'); END");
  book.open();
  EXPECT_EQ(book.rows(layouts), "character:0/0 character:0/0 custom:0/0 item:0/0 location:0/0");
  EXPECT_NE(book.errors().find("migrate_builtin_codex_entries_to_sections failed: full\n"), std::string::npos)
      << book.errors();
  book.run("DROP TRIGGER full");
  book.open();
  EXPECT_EQ(book.rows(layouts), "character:7/10 character:7/10 custom:0/0 item:2/3 location:2/3");
}

TEST(CodexSeeds, ATemplateLeftByAnEarlierAttemptCountsAsSeeded) {
  Book book;
  book.run("DELETE FROM project_metadata WHERE key = 'codex_builtin_templates_seeded';"
           "DELETE FROM codex_templates WHERE id IN ('builtin_location_template', 'builtin_item_template');"
           "UPDATE codex_templates SET name = 'Person' WHERE id = 'builtin_character_template'");
  book.open();
  EXPECT_EQ(book.rows("SELECT name FROM codex_templates ORDER BY name"), "Item Location Person");
  EXPECT_EQ(book.rows("SELECT COUNT(*) FROM codex_template_sections"), "11");
  EXPECT_EQ(book.rows("SELECT value FROM project_metadata WHERE key = 'codex_builtin_templates_seeded'"), "1");
}

}  // namespace codex_seeds_cmd_test
