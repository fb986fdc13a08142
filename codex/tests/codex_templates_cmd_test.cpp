// Codex templates and entries' own sections and fields as a black box: what each template edit
// carries into the entries made from the template.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codex/tests/book_rows.h"
#include "common/json.h"
#include "testing/cmd_session.h"

using tavlen::Json;

namespace codex_templates_cmd_test {

// Drives the codex commands through a session and then reads the project's database file with SQL,
// so the checks cover both what a command answers and what it stores. Each test builds its own
// Book, whose constructor creates a project and keeps its database path. Tests usually make
// templates first, link entries to them while the templates are still empty, and then edit the
// templates, so any section or field found in an entry was put there by a later edit. Queries come
// back as text, which the expectations compare whole.
struct Book : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  std::string db_path;

  // Base classes are built in the order they are declared, so the sandbox already exists when the
  // session receives a reference to it.
  Book() : CmdSandbox("codex-templates"), CmdSession(static_cast<const CmdSandbox&>(*this)) {
    db_path = ok("create_project", {{"name", "Templates"}, {"parentDir", books}})["dbPath"].get<std::string>();
  }

  std::string id_of(const std::string& cmd, const Json& args) { return ok(cmd, args)["id"].get<std::string>(); }

  // An entry made from the template (or from none).
  std::string entry(const std::string& name, const std::string& template_id) {
    // The link is made in two steps: the entry is created without a template, and the update then
    // sets it together with the fields text. An empty template_id is sent as null, which leaves
    // the entry without one.
    const std::string id = id_of("create_codex_entry", {{"entryType", "character"}, {"name", name}});
    ok("update_codex_entry", {{"id", id},
                              {"name", name},
                              {"aliases", "[]"},
                              {"fields", "{\"k\":\"v\"}"},
                              {"templateId", template_id.empty() ? Json(nullptr) : Json(template_id)}});
    return id;
  }

  // The first column of each row of a query.
  std::string sql(const std::string& query) { return codex_test::rows(db_path, query); }

  // "title@position" of an entry's sections, by position.
  std::string sections_of(const std::string& entry) {
    return sql("SELECT title || '@' || position || CASE WHEN template_section_id IS NULL THEN '' ELSE '*' END FROM"
               " codex_entry_sections WHERE entry_id = '" + entry + "' ORDER BY position, title");
  }
};

TEST(CodexTemplates, EditsReachTheCopiesAndDeletingTheTemplateKeepsThem) {
  Book book;
  const std::string t = book.id_of("create_codex_template", {{"name", "T"}});
  // The entry of this second template is the control: edits to the first must leave it without
  // sections.
  const std::string other = book.id_of("create_codex_template", {{"name", "Other"}});
  const std::vector<std::string> made = {book.entry("A", t), book.entry("B", t), book.entry("C", t)};
  const std::string fourth = book.entry("D", other);

  Json section = book.ok("create_codex_template_section", {{"templateId", t}, {"title", "Looks"}, {"position", 2.5}});
  EXPECT_EQ(section, (Json{{"id", section["id"]}, {"template_id", t}, {"title", "Looks"}, {"position", 2.5}}));
  const std::string s = section["id"].get<std::string>();
  for (const std::string& e : made) EXPECT_EQ(book.sections_of(e), "Looks@2.5*") << e;
  EXPECT_EQ(book.sections_of(fourth), "");
  // Three distinct ids for three entries show that each copy is a row of its own and not one
  // shared section.
  EXPECT_EQ(book.sql("SELECT COUNT(DISTINCT id) FROM codex_entry_sections WHERE template_section_id = '" + s + "'"), "3");

  Json field = book.ok("create_codex_template_field", {{"templateId", t},
                                                       {"label", "Eyes"},
                                                       {"fieldType", "dropdown"},
                                                       {"position", 1},
                                                       {"sectionId", s},
                                                       {"options", "[\"blue\"]"}});
  const std::string f = field["id"].get<std::string>();
  EXPECT_EQ(book.sql("SELECT label || '|' || field_type || '|' || options || '|' || position FROM codex_entry_fields"
                     " WHERE template_field_id = '" + f + "'"),
            "Eyes|dropdown|[\"blue\"]|1.0 Eyes|dropdown|[\"blue\"]|1.0 Eyes|dropdown|[\"blue\"]|1.0");
  // Template fields become rows of codex_entry_fields. The older fields text of the entries is
  // untouched, so all four entries still collapse to the one value they were given.
  EXPECT_EQ(book.sql("SELECT DISTINCT fields FROM codex_entries"), "{\"k\":\"v\"}");

  // A rename overwrites a copy an author retitled; a move reaches nothing.
  const std::string copy = book.sql("SELECT id FROM codex_entry_sections WHERE entry_id = '" + made[0] + "'");
  book.ok("rename_codex_entry_section", {{"id", copy}, {"title", "Mine"}});
  book.ok("rename_codex_template_section", {{"id", s}, {"title", "Face"}});
  book.ok("move_codex_template_section", {{"id", s}, {"newPosition", 9}});
  // The title is "Face" and not "Mine", while the position stays 2.5 although the template section
  // now stands at 9. The star shows that retitling the copy did not cut its link.
  EXPECT_EQ(book.sections_of(made[0]), "Face@2.5*");

  // A field update overwrites every copy, an empty options text included.
  book.ok("update_codex_template_field", {{"id", f}, {"label", "Eye"}, {"fieldType", "text"}, {"options", ""}});
  // DISTINCT giving a single row proves that the three copies are alike. The text ends at the bar
  // because the options are now empty.
  EXPECT_EQ(book.sql("SELECT DISTINCT label || '|' || field_type || '|' || options FROM codex_entry_fields"), "Eye|text|");

  // Deleting the template keeps everything the entries hold, unlinked.
  const std::string s2 = book.id_of("create_codex_template_section", {{"templateId", t}, {"title", "Past"}, {"position", 3}});
  book.id_of("create_codex_template_field",
             {{"templateId", t}, {"label", "Born"}, {"fieldType", "text"}, {"position", 0}, {"sectionId", s2}});
  book.ok("delete_codex_template", {{"id", t}});
  // Both sections survive without a star, so only their links were cleared.
  EXPECT_EQ(book.sections_of(made[1]), "Face@2.5 Past@3.0");
  // Three entries with two fields each, "Eye" and "Born", make 6 unlinked rows.
  EXPECT_EQ(book.sql("SELECT COUNT(*) FROM codex_entry_fields WHERE template_field_id IS NULL"), "6");
  // Only the three entries of the deleted template lose their link; the fourth keeps its own,
  // otherwise this would be 4.
  EXPECT_EQ(book.sql("SELECT COUNT(*) FROM codex_entries WHERE template_id IS NULL"), "3");
  EXPECT_EQ(book.sql("SELECT COUNT(*) FROM codex_template_sections WHERE template_id = '" + t + "'"), "0");
  EXPECT_EQ(book.sql("SELECT DISTINCT fields FROM codex_entries"), "{\"k\":\"v\"}");
}

TEST(CodexTemplates, DeletingASectionTakesItsCopiesWithHandAddedFields) {
  Book book;
  const std::string t = book.id_of("create_codex_template", {{"name", "T"}});
  const std::string a = book.entry("A", t);
  const std::string s = book.id_of("create_codex_template_section", {{"templateId", t}, {"title", "S"}, {"position", 0}});
  const std::string copy = book.sql("SELECT id FROM codex_entry_sections WHERE entry_id = '" + a + "'");
  // This field is added to the entry's copy and not to the template. Its unknown type and its
  // options that are no JSON are accepted as sent.
  Json own = book.ok("create_codex_entry_field", {{"sectionId", copy},
                                                  {"label", "Own"},
                                                  {"fieldType", "odd"},
                                                  {"options", "not json"},
                                                  {"position", 4}});
  EXPECT_EQ(own["template_field_id"], nullptr);
  EXPECT_EQ(own["options"], "not json");
  // Unlike deleting a whole template, deleting one section removes its copies, and the hand-added
  // field goes with the copy that held it.
  book.ok("delete_codex_template_section", {{"id", s}});
  EXPECT_EQ(book.ok("get_codex_entry_sections"), Json::array());
  EXPECT_EQ(book.ok("get_codex_entry_fields"), Json::array());
}

TEST(CodexTemplates, FieldOptionsAndListOrders) {
  Book book;
  const std::string t = book.id_of("create_codex_template", {{"name", "T"}});
  // Missing, null and blank options are all stored as an empty list, while text with any content
  // keeps even its outer spaces.
  struct Case {
    Json options;  // absent when the key is not sent
    const char* stored;
  } cases[] = {
      {Json(), "[]"}, {Json(nullptr), "[]"}, {"", "[]"}, {"   ", "[]"}, {"\t\xE2\x80\x83\n", "[]"},
      {" [\"a\"] ", " [\"a\"] "},
  };
  int n = 0;
  for (const Case& c : cases) {
    Json args = {{"templateId", t}, {"label", "L"}, {"fieldType", "text"}, {"position", n++}};
    // n was already raised above, so it is 1 in the first round and the key is left out there. The
    // second round sends an explicit null, which keeps the two cases apart.
    if (n > 1) args["options"] = c.options;
    EXPECT_EQ(book.ok("create_codex_template_field", args)["options"], c.stored) << c.options.dump();
  }
  Json fields = Json::array();
  // The command takes no template id, so the fields of this test's template are picked out by
  // hand.
  for (const Json& f : book.ok("get_codex_template_fields")) {
    if (f["template_id"] == t) fields.push_back(f);
  }
  // A fatal check, because the next line indexes into the array.
  ASSERT_EQ(fields.size(), 6u);
  EXPECT_EQ(fields[0]["section_id"], nullptr);

  for (const char* name : {"beta", "Alpha", "alpha", "Zeta"}) book.ok("create_codex_template", {{"name", name}});
  std::string names;
  for (const Json& tmpl : book.ok("get_codex_templates")) names += tmpl["name"].get<std::string>() + " ";
  // Capitals sort before small letters, so "Zeta" comes before "alpha"; an order that ignored case
  // would put it last.
  EXPECT_EQ(names, "Alpha Character Item Location T Zeta alpha beta ");  // with the built-in ones

  // Entry sections of every entry, by position alone; unknown links store nothing.
  const std::string a = book.entry("A", "");
  const std::string b = book.entry("B", "");
  book.ok("create_codex_entry_section", {{"entryId", a}, {"title", "A1"}, {"position", 0}});
  book.ok("create_codex_entry_section", {{"entryId", a}, {"title", "A2"}, {"position", 1}});
  // Position 0.5 falls between A1 at 0 and A2 at 1, so this section of another entry lands between
  // them in the list. The spaces around its title are kept.
  Json b1 = book.ok("create_codex_entry_section", {{"entryId", b}, {"title", " B1 "}, {"position", 0.5}});
  EXPECT_EQ(b1["template_section_id"], nullptr);
  std::string titles;
  for (const Json& s : book.ok("get_codex_entry_sections")) titles += s["title"].get<std::string>() + "|";
  EXPECT_EQ(titles, "A1| B1 |A2|");
  EXPECT_EQ(book.error("create_codex_entry_section", {{"entryId", "nobody"}, {"title", "x"}, {"position", 0}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(book.error("create_codex_entry_section",
                       {{"entryId", a}, {"title", "x"}, {"position", 0}, {"templateSectionId", "nobody"}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(book.error("create_codex_template_section", {{"templateId", "nobody"}, {"title", "x"}, {"position", 0}}),
            "FOREIGN KEY constraint failed");
  // Still the three sections made above, so the refused calls added no row.
  EXPECT_EQ(book.ok("get_codex_entry_sections").size(), 3u);
  // Moving an unknown id is no error: the command answers null.
  EXPECT_EQ(book.ok("move_codex_entry_field", {{"id", "nobody"}, {"newPosition", 1}}), nullptr);
}

TEST(CodexTemplates, ACopyThatFailsPartWayLeavesNothing) {
  Book book;
  const std::string t = book.id_of("create_codex_template", {{"name", "T"}});
  const std::string first = book.entry("A", t);
  book.entry("B", t);
  // The trigger lets the first copy in, when the count is 0, and aborts the second, when it is 1.
  // Two linked entries are therefore needed for the failure to come midway.
  book.sql("CREATE TRIGGER refuse_second BEFORE INSERT ON codex_entry_sections WHEN"
           " (SELECT COUNT(*) FROM codex_entry_sections) >= 1 BEGIN SELECT RAISE(ABORT, 'copy refused'); END");
  EXPECT_EQ(book.error("create_codex_template_section", {{"templateId", t}, {"title", "S"}, {"position", 0}}),
            "copy refused");
  // The template section and the copies succeed or fail together: the refusal of one copy also
  // takes back the template's own row.
  EXPECT_EQ(book.sql("SELECT COUNT(*) FROM codex_template_sections WHERE template_id = '" + t + "'"), "0");
  EXPECT_EQ(book.sections_of(first), "");
}

TEST(CodexTypeOptions, StoredAsSentInTheOrderCreated) {
  Book book;
  EXPECT_EQ(book.ok("get_codex_type_options"), Json::array());
  Json first = book.ok("create_codex_type_option", {{"category", "character_role"}, {"name", "Zealot"}, {"color", "#ABC"}});
  EXPECT_EQ(first["color"], "#ABC");
  // Same category and name as the first option, yet it is stored as a second one with its own id.
  Json second = book.ok("create_codex_type_option", {{"category", "character_role"}, {"name", "Zealot"}, {"color", "#8a7a63"}});
  book.ok("create_codex_type_option", {{"category", "custom_category:nowhere"}, {"name", "Alpha"}, {"color", ""}});
  EXPECT_NE(first["id"], second["id"]);
  const Json before = book.ok("get_codex_type_options");
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[0], first);
  EXPECT_EQ(before[2]["name"], "Alpha");  // creation order, not names

  EXPECT_EQ(book.ok("update_codex_type_option_color", {{"id", "nobody"}, {"color", "#000000"}}), nullptr);
  EXPECT_EQ(book.ok("delete_codex_type_option", {{"id", "nobody"}}), nullptr);
  // Neither call with an unknown id may alter a row, so the whole list is compared with the one
  // taken before.
  EXPECT_EQ(book.ok("get_codex_type_options"), before);
  book.ok("update_codex_type_option_color", {{"id", first["id"]}, {"color", "#c9566b"}});
  EXPECT_EQ(book.ok("get_codex_type_options")[0]["color"], "#c9566b");
  // Inserted directly to get a row with no colour at all, which the list must answer as null and
  // not as empty text.
  book.sql("INSERT INTO codex_type_options (id, category, name) VALUES ('old', 'item_type', 'Rune')");
  EXPECT_EQ(book.ok("get_codex_type_options")[3]["color"], nullptr);
  book.ok("delete_codex_type_option", {{"id", second["id"]}});
  // Three created options plus the inserted one, less the deleted one, leave 3.
  EXPECT_EQ(book.ok("get_codex_type_options").size(), 3u);
}

}  // namespace codex_templates_cmd_test
