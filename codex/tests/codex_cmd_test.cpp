// The codex's commands as a black box: one tavlen-cmd process per test, on a new book.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codex/tests/book_rows.h"
#include "common/json.h"
#include "testing/cmd_session.h"

using tavlen::Json;

namespace {

// Drives the codex commands from outside and checks both their JSON answers and the rows they
// leave in the book file. Each test builds its own Book, which creates a project and keeps the
// database path and the draft folder's id. Actions under test go through `ok` or `error`, while
// `sql` reaches the same file over a second connection, to set up unusual rows and to read stored
// text exactly.
struct Book : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  std::string db_path;
  std::string draft;

  // CmdSandbox comes first among the bases, so it is complete when CmdSession is built from it;
  // swapping the bases would hand over a sandbox not yet constructed.
  Book() : CmdSandbox("codex"), CmdSession(static_cast<const CmdSandbox&>(*this)) {
    Json created = ok("create_project", {{"name", "Codex"}, {"parentDir", books}});
    db_path = created["dbPath"].get<std::string>();
    draft = ok("get_system_folder_ids")["draftId"].get<std::string>();
  }

  std::string entry(const std::string& section, const std::string& name) {
    return ok("create_codex_entry", {{"entryType", section}, {"name", name}})["id"].get<std::string>();
  }

  // Runs SQL on the book through a second connection; answers the first column of each row.
  std::string sql(const std::string& query) { return codex_test::rows(db_path, query); }

  // "name@position" of the entries of one section, in list order.
  std::string section(const std::string& id) {
    std::string out;
    // The entries are not sorted here, so the expected strings also check the order in which the
    // command lists them.
    for (const Json& e : ok("get_codex_entries")) {
      if (e["entry_type"] != id) continue;
      if (!out.empty()) out += " ";
      // dump() prints a whole number as "0" and a real one as "0.0", so "A@0" also checks that the
      // position is an integer.
      out += e["name"].get<std::string>() + "@" + e["position"].dump();
    }
    return out;
  }
};

// The keys come out in the object's own order, and callers compare them as a list, so a reordered
// answer fails as well as a missing key.
std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  for (const auto& item : object.items()) out.push_back(item.key());
  return out;
}

}  // namespace

TEST(CodexCommands, EntriesAndSectionsAreAppended) {
  Book book;
  Json ann = book.ok("create_codex_entry", {{"entryType", "character"}, {"name", "Ann"}});
  EXPECT_EQ(keys(ann), (std::vector<std::string>{"id", "entry_type", "name", "aliases", "portrait_path", "fields",
                                                 "position", "created_at", "updated_at", "template_id"}));
  EXPECT_EQ(ann["aliases"], "[]");
  EXPECT_EQ(ann["fields"], "{}");
  EXPECT_EQ(ann["portrait_path"], nullptr);
  EXPECT_EQ(ann["template_id"], nullptr);
  EXPECT_EQ(ann["position"], 0);
  EXPECT_EQ(ann["created_at"], ann["updated_at"]);
  EXPECT_TRUE(ann["created_at"].get<std::string>().ends_with("+00:00"));
  EXPECT_EQ(ann["id"].get<std::string>().size(), 36u);

  book.entry("character", "Ben");
  const std::string cid = book.entry("character", "Cid");
  // Leaves positions 0, 1 and 5, so the next entry's 6 shows that appending takes the highest
  // position plus one, not the count of 3.
  book.sql("UPDATE codex_entries SET position = 5 WHERE id = '" + cid + "'");
  EXPECT_EQ(book.ok("create_codex_entry", {{"entryType", "character"}, {"name", "Dee"}})["position"], 6);
  // An entry type that names no section is accepted, and its numbering starts at 0.
  EXPECT_EQ(book.ok("create_codex_entry", {{"entryType", "nowhere"}, {"name", "Lost"}})["position"], 0);

  // With no section left, the loop below can expect positions from exactly 0.
  book.sql("DELETE FROM codex_sections");  // the built-in ones
  std::string last;
  for (int i = 0; i < 4; ++i) {
    Json section = book.ok("create_codex_section", {{"name", "S" + std::to_string(i)}, {"icon", ""}});
    EXPECT_EQ(section["position"], static_cast<double>(i));
    last = section["id"].get<std::string>();
  }
  // The four sections stand at 0, 1, 2 and 3; moving the last to 2.5 makes that the highest, so
  // the next one created lands at 3.5.
  book.ok("reorder_codex_section", {{"id", last}, {"newPosition", 2.5}});
  Json next = book.ok("create_codex_section", {{"name", ""}, {"icon", "gem"}});
  EXPECT_EQ(keys(next), (std::vector<std::string>{"id", "name", "icon", "position"}));
  EXPECT_EQ(next["position"], 3.5);
  book.ok("rename_codex_section", {{"id", last}, {"name", "Lore"}});
  book.ok("update_codex_section_icon", {{"id", last}, {"icon", "sparkles"}});
  // Renaming an unknown id answers null, not an error.
  EXPECT_EQ(book.ok("rename_codex_section", {{"id", "nobody"}, {"name", "x"}}), nullptr);
  Json sections = book.ok("get_codex_sections");
  ASSERT_EQ(sections.size(), 5u);
  EXPECT_EQ(sections[3], (Json{{"id", last}, {"name", "Lore"}, {"icon", "sparkles"}, {"position", 2.5}}));
}

TEST(CodexCommands, MovingRenumbersTheTargetSectionOnly) {
  Book book;
  const std::string a = book.entry("place", "A");
  book.entry("place", "B");
  const std::string c = book.entry("place", "C");
  const std::string x = book.entry("thing", "X");
  book.entry("thing", "Y");
  // The gap between X at 0 and Y at 7 makes the renumbering of the target section visible below.
  book.sql("UPDATE codex_entries SET position = 7 WHERE name = 'Y'");

  // A negative index counts as the front.
  book.ok("move_codex_entry", {{"id", c}, {"entryType", "place"}, {"newIndex", -5}});
  EXPECT_EQ(book.section("place"), "C@0 A@1 B@2");
  // An index past the end means last: A lands at 2, and Y closes up from 7 to 1.
  book.ok("move_codex_entry", {{"id", a}, {"entryType", "thing"}, {"newIndex", 1000}});
  EXPECT_EQ(book.section("thing"), "X@0 Y@1 A@2");
  EXPECT_EQ(book.section("place"), "C@0 B@2");  // the section it left keeps its gap
  // Index 3 in a section without entries becomes 0.
  book.ok("move_codex_entry", {{"id", x}, {"entryType", "empty"}, {"newIndex", 3}});
  EXPECT_EQ(book.section("empty"), "X@0");
  EXPECT_EQ(book.error("move_codex_entry", {{"id", "nobody"}, {"entryType", "place"}, {"newIndex", 0}}),
            "Query returned no rows");
}

TEST(CodexCommands, DeletedEntriesLeaveEveryTagList) {
  Book book;
  const std::string a = book.entry("character", "A");
  const std::string c = book.entry("character", "C");
  const std::string chapter =
      book.ok("create_document", {{"parentId", book.draft}, {"name", "One"}, {"docType", "chapter"}, {"position", 0}})["id"];
  const std::string other =
      book.ok("create_document", {{"parentId", book.draft}, {"name", "Two"}, {"docType", "chapter"}, {"position", 1}})["id"];
  // The id of A appears twice, so the sweep has to drop each copy and not just the first.
  const std::string tagged = "[\"" + a + "\",\"b\",\"" + a + "\",\"" + c + "\"]";
  // The extra blanks would vanish if this list were rewritten, which tells an untouched list from
  // one stored again with the same ids.
  const std::string spaced = "[ \"b\", \"" + c + "\" ]";
  book.ok("update_document_linked_entries", {{"id", chapter}, {"linkedEntryIds", tagged}});
  book.ok("update_document_linked_entries", {{"id", other}, {"linkedEntryIds", spaced}});
  // Kept to check that the sweep does not count as an edit of the document.
  const std::string updated = book.sql("SELECT updated_at FROM documents WHERE id = '" + chapter + "'");
  book.ok("create_timeline_event", {{"title", "E"},
                                    {"description", ""},
                                    {"storyDateLabel", ""},
                                    {"storySortKey", 1},
                                    {"linkedEntryIds", "[\"" + a + "\"]"}});

  book.ok("delete_codex_entry", {{"id", a}});
  EXPECT_EQ(book.sql("SELECT linked_entry_ids FROM documents WHERE id = '" + chapter + "'"), "[\"b\",\"" + c + "\"]");
  EXPECT_EQ(book.sql("SELECT linked_entry_ids FROM documents WHERE id = '" + other + "'"), spaced);
  EXPECT_EQ(book.sql("SELECT updated_at FROM documents WHERE id = '" + chapter + "'"), updated);
  EXPECT_EQ(book.ok("get_timeline_events")[0]["linked_entry_ids"], "[]");
  EXPECT_EQ(book.ok("delete_codex_entry", {{"id", a}}), nullptr);

  // A failing sweep leaves the section, its entries and every tag list as they were.
  book.sql("CREATE TRIGGER refuse_sweep BEFORE UPDATE OF linked_entry_ids ON documents BEGIN"
           " SELECT RAISE(ABORT, 'sweep refused'); END");
  const std::string section = book.ok("create_codex_section", {{"name", "People"}, {"icon", "book-user"}})["id"];
  book.ok("move_codex_entry", {{"id", c}, {"entryType", section}, {"newIndex", 0}});
  // Deleting the section also deletes C, whose id is in both documents, so the sweep must update
  // them and hits the trigger.
  EXPECT_EQ(book.error("delete_codex_section", {{"id", section}}), "sweep refused");
  EXPECT_EQ(book.section(section), "C@0");
  // The four sections a new book has, plus "People".
  EXPECT_EQ(book.ok("get_codex_sections").size(), 5u);
  EXPECT_EQ(book.sql("SELECT linked_entry_ids FROM documents WHERE id = '" + chapter + "'"), "[\"b\",\"" + c + "\"]");

  book.sql("DROP TRIGGER refuse_sweep");
  book.ok("delete_codex_section", {{"id", section}});
  EXPECT_EQ(book.section(section), "");
  EXPECT_EQ(book.ok("get_codex_sections").size(), 4u);
  EXPECT_EQ(book.sql("SELECT linked_entry_ids FROM documents WHERE id = '" + chapter + "'"), "[\"b\"]");
  // This list held C, so it is now rewritten and loses its blanks.
  EXPECT_EQ(book.sql("SELECT linked_entry_ids FROM documents WHERE id = '" + other + "'"), "[\"b\"]");
}

TEST(CodexCommands, UpdatesAndUnreadableRows) {
  Book book;
  const std::string ann = book.entry("character", "Ann");
  book.entry("character", "Bea");
  // The whole list is kept, so the comparison after the refused update covers every answered
  // column, the time stamps included.
  const Json before = book.ok("get_codex_entries");
  EXPECT_EQ(book.error("update_codex_entry", {{"id", ann},
                                              {"name", "Anna"},
                                              {"aliases", "[]"},
                                              {"fields", "{}"},
                                              {"templateId", "nobody"}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(book.ok("get_codex_entries"), before);
  // The aliases are stored as given, without a check that they are JSON.
  book.ok("update_codex_entry",
          {{"id", ann}, {"name", "Anna"}, {"aliases", "not json"}, {"portraitPath", "p.png"}, {"fields", "{\"a\":1}"}});
  Json anna = book.ok("get_codex_entries")[0];
  EXPECT_EQ(anna["aliases"], "not json");
  EXPECT_EQ(anna["portrait_path"], "p.png");
  EXPECT_NE(anna["updated_at"], anna["created_at"]);
  EXPECT_EQ(book.ok("update_codex_entry", {{"id", "nobody"}, {"name", "x"}, {"aliases", "[]"}, {"fields", "{}"}}),
            nullptr);

  // An entry whose position is not a whole number, or whose name is not UTF-8, is left out.
  book.sql("UPDATE codex_entries SET position = 2.5 WHERE name = 'Bea'");
  // The cast keeps the bytes but types the value as text, so the row fails on its encoding and not
  // for being binary data.
  book.sql("INSERT INTO codex_entries (id, entry_type, name, created_at, updated_at)"
           " VALUES ('bad', 'character', CAST(X'C328' AS TEXT), 't', 't')");
  EXPECT_EQ(book.section("character"), "Anna@0");

  book.ok("create_codex_section", {{"name", "Fine"}, {"icon", "gem"}});
  // Unlike the entry list, which skips unreadable rows, the section list fails as a whole, even
  // though "Fine" can be read.
  book.sql("INSERT INTO codex_sections (id, name) VALUES ('blob', X'00')");
  EXPECT_EQ(book.error("get_codex_sections"), "The stored value of name is binary data where text belongs.");
}
