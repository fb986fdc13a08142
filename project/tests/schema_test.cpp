// The schema of a project file: a new file's tables, columns, keys and indexes, the upgrade of an
// older file with its data kept, the seeds, and the counting steps run at every open.
#include <gtest/gtest.h>

#include <algorithm>

#include "project/database.h"
#include "project/project_settings.h"
#include "project/schema.h"
#include "project/tests/scratch.h"

using namespace tavlen;
using namespace tavlen::project;
using scratch::one;
using scratch::rows;

namespace {

// Describes one table as text, so that a mismatch is readable in the test output. A column reads
// as name, type, NOT NULL and DEFAULT where present, then PK with its place in the primary key:
// doc_day_baseline has PK1 on date and PK2 on doc_id. A foreign key reads as column, target and
// delete action.
struct TableShape {
  // Also the key for looking up the actual columns and foreign keys, so it has to be spelled
  // exactly as in the database.
  const char* name;
  std::vector<std::string> columns;       // in the order a new file holds them
  std::vector<std::string> foreign_keys;  // sorted by column
};

// The schema of a file created by this version, written out independently of the code.
const std::vector<TableShape>& expected_schema() {
  // Built at the first call and shared afterwards. The tables stand in byte order of their names,
  // because the name list is compared element by element: "codex_template_sections" precedes
  // "codex_templates", as "_" sorts before "s". A new table has to go into its sorted place.
  static const std::vector<TableShape> shapes = {
      {"codex_entries",
       {"id TEXT PK1", "entry_type TEXT NOT NULL", "name TEXT NOT NULL", "aliases TEXT NOT NULL DEFAULT '[]'",
        "portrait_path TEXT", "fields TEXT NOT NULL DEFAULT '{}'", "position INTEGER NOT NULL DEFAULT 0",
        "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL", "template_id TEXT"},
       {"template_id -> codex_templates(id) ON DELETE SET NULL"}},
      {"codex_entry_fields",
       {"id TEXT PK1", "section_id TEXT NOT NULL", "label TEXT NOT NULL", "field_type TEXT NOT NULL DEFAULT 'text'",
        "options TEXT NOT NULL DEFAULT '[]'", "position REAL NOT NULL DEFAULT 0", "template_field_id TEXT"},
       {"section_id -> codex_entry_sections(id) ON DELETE CASCADE",
        "template_field_id -> codex_template_fields(id) ON DELETE SET NULL"}},
      {"codex_entry_sections",
       {"id TEXT PK1", "entry_id TEXT NOT NULL", "title TEXT NOT NULL DEFAULT ''",
        "position REAL NOT NULL DEFAULT 0", "template_section_id TEXT"},
       {"entry_id -> codex_entries(id) ON DELETE CASCADE",
        "template_section_id -> codex_template_sections(id) ON DELETE SET NULL"}},
      {"codex_sections",
       {"id TEXT PK1", "name TEXT NOT NULL", "icon TEXT NOT NULL DEFAULT 'sparkles'",
        "position REAL NOT NULL DEFAULT 0"},
       {}},
      {"codex_template_fields",
       {"id TEXT PK1", "template_id TEXT NOT NULL", "label TEXT NOT NULL", "field_type TEXT NOT NULL DEFAULT 'text'",
        "options TEXT NOT NULL DEFAULT '[]'", "position REAL NOT NULL DEFAULT 0", "section_id TEXT"},
       {"section_id -> codex_template_sections(id) ON DELETE CASCADE",
        "template_id -> codex_templates(id) ON DELETE CASCADE"}},
      {"codex_template_sections",
       {"id TEXT PK1", "template_id TEXT NOT NULL", "title TEXT NOT NULL DEFAULT ''",
        "position REAL NOT NULL DEFAULT 0"},
       {"template_id -> codex_templates(id) ON DELETE CASCADE"}},
      {"codex_templates", {"id TEXT PK1", "name TEXT NOT NULL"}, {}},
      {"codex_type_options", {"id TEXT PK1", "category TEXT NOT NULL", "name TEXT NOT NULL", "color TEXT"}, {}},
      {"comments",
       {"id TEXT PK1", "document_id TEXT NOT NULL", "anchor_id TEXT NOT NULL", "content TEXT NOT NULL DEFAULT ''",
        "author TEXT NOT NULL DEFAULT ''", "created_at TEXT NOT NULL", "is_resolved INTEGER NOT NULL DEFAULT 0"},
       {"document_id -> documents(id) ON DELETE CASCADE"}},
      {"custom_field_defs",
       {"id TEXT PK1", "name TEXT NOT NULL", "position REAL NOT NULL DEFAULT 0",
        "field_type TEXT NOT NULL DEFAULT 'text'", "options TEXT NOT NULL DEFAULT '[]'"},
       {}},
      {"doc_day_baseline",
       {"date TEXT NOT NULL PK1", "doc_id TEXT NOT NULL PK2", "words INTEGER NOT NULL",
        "pasted_start INTEGER NOT NULL DEFAULT 0", "pasted_now INTEGER NOT NULL DEFAULT 0"},
       {}},
      {"document_custom_field_values",
       {"document_id TEXT NOT NULL PK1", "field_def_id TEXT NOT NULL PK2", "value TEXT NOT NULL DEFAULT ''"},
       {"document_id -> documents(id) ON DELETE CASCADE",
        "field_def_id -> custom_field_defs(id) ON DELETE CASCADE"}},
      {"document_stats",
       {"doc_id TEXT PK1", "word_count INTEGER NOT NULL DEFAULT 0", "char_count INTEGER NOT NULL DEFAULT 0"},
       {}},
      {"document_targets", {"doc_id TEXT PK1", "words INTEGER NOT NULL"},
       {"doc_id -> documents(id) ON DELETE CASCADE"}},
      {"documents",
       {"id TEXT PK1", "parent_id TEXT", "name TEXT NOT NULL", "content TEXT NOT NULL DEFAULT ''",
        "doc_type TEXT NOT NULL", "position INTEGER NOT NULL DEFAULT 0", "created_at TEXT NOT NULL",
        "updated_at TEXT NOT NULL", "synopsis TEXT NOT NULL DEFAULT ''", "notes TEXT NOT NULL DEFAULT ''",
        "label_id TEXT", "status_id TEXT", "system_role TEXT", "original_parent_id TEXT",
        "original_position INTEGER", "title_image_path TEXT", "show_heading INTEGER NOT NULL DEFAULT 1",
        "file_path TEXT NOT NULL DEFAULT ''", "file_type TEXT NOT NULL DEFAULT ''",
        "mime_type TEXT NOT NULL DEFAULT ''", "source_url TEXT", "folder_color TEXT",
        "linked_entry_ids TEXT NOT NULL DEFAULT '[]'", "recovery_note TEXT",
        "excluded_from_compile INTEGER NOT NULL DEFAULT 0", "is_book INTEGER NOT NULL DEFAULT 0",
        "chapter_kind TEXT", "pov_entry_id TEXT"},
       {"label_id -> labels(id) ON DELETE SET NULL", "pov_entry_id -> codex_entries(id) ON DELETE SET NULL",
        "status_id -> statuses(id) ON DELETE SET NULL"}},
      {"image_names", {"filename TEXT PK1", "display_name TEXT NOT NULL"}, {}},
      {"labels",
       {"id TEXT PK1", "name TEXT NOT NULL", "color TEXT NOT NULL DEFAULT '#6b5d4f'",
        "position INTEGER NOT NULL DEFAULT 0"},
       {}},
      {"project_metadata", {"key TEXT PK1", "value TEXT NOT NULL"}, {}},
      {"research_files",
       {"id TEXT PK1", "project_db_path TEXT NOT NULL", "filename TEXT NOT NULL", "stored_filename TEXT NOT NULL",
        "file_type TEXT NOT NULL", "file_path TEXT NOT NULL", "created_at TEXT NOT NULL"},
       {}},
      {"research_items",
       {"id TEXT PK1", "parent_id TEXT NOT NULL", "name TEXT NOT NULL", "file_path TEXT NOT NULL DEFAULT ''",
        "file_type TEXT NOT NULL", "mime_type TEXT NOT NULL DEFAULT ''", "item_type TEXT NOT NULL DEFAULT 'file'",
        "position INTEGER NOT NULL DEFAULT 0", "created_at TEXT NOT NULL"},
       {}},
      {"snapshots",
       {"id TEXT PK1", "document_id TEXT NOT NULL", "content TEXT NOT NULL", "message TEXT NOT NULL",
        "created_at TEXT NOT NULL", "title_image TEXT"},
       {"document_id -> documents(id) ON DELETE CASCADE"}},
      {"statuses",
       {"id TEXT PK1", "name TEXT NOT NULL", "color TEXT NOT NULL DEFAULT '#8a8578'",
        "position INTEGER NOT NULL DEFAULT 0"},
       {}},
      {"templates",
       {"id TEXT PK1", "name TEXT NOT NULL", "category TEXT NOT NULL DEFAULT 'General'",
        "content TEXT NOT NULL DEFAULT ''", "is_builtin INTEGER NOT NULL DEFAULT 0", "created_at TEXT NOT NULL"},
       {}},
      {"timeline_events",
       {"id TEXT PK1", "title TEXT NOT NULL", "description TEXT NOT NULL DEFAULT ''",
        "story_date_label TEXT NOT NULL DEFAULT ''", "story_sort_key REAL NOT NULL DEFAULT 0", "end_sort_key REAL",
        "parent_event_id TEXT", "is_uncertain INTEGER NOT NULL DEFAULT 0", "plotline_id TEXT", "document_id TEXT",
        "linked_entry_ids TEXT NOT NULL DEFAULT '[]'", "linked_research_ids TEXT NOT NULL DEFAULT '[]'",
        "tags TEXT NOT NULL DEFAULT '[]'", "custom_properties TEXT NOT NULL DEFAULT '{}'",
        "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL", "title_follows_doc INTEGER NOT NULL DEFAULT 1"},
       {"document_id -> documents(id) ON DELETE SET NULL",
        "parent_event_id -> timeline_events(id) ON DELETE CASCADE",
        "plotline_id -> timeline_plotlines(id) ON DELETE SET NULL"}},
      {"timeline_markers",
       {"id TEXT PK1", "label TEXT NOT NULL", "start_key REAL NOT NULL", "end_key REAL", "color TEXT NOT NULL",
        "draw_band INTEGER NOT NULL DEFAULT 0", "created_at TEXT NOT NULL"},
       {}},
      {"timeline_plotlines",
       {"id TEXT PK1", "name TEXT NOT NULL", "color TEXT NOT NULL DEFAULT '#6b5d4f'",
        "position INTEGER NOT NULL DEFAULT 0", "codex_entry_id TEXT", "icon TEXT", "created_at TEXT NOT NULL"},
       {"codex_entry_id -> codex_entries(id) ON DELETE SET NULL"}},
      {"writing_activity",
       {"date TEXT PK1", "words_written INTEGER NOT NULL DEFAULT 0", "pasted_words_written INTEGER NOT NULL DEFAULT 0",
        "words_carried INTEGER NOT NULL DEFAULT 0", "words_reckoned INTEGER",
        "pasted_carried INTEGER NOT NULL DEFAULT 0"},
       {}},
      {"writing_events",
       {"id INTEGER PK1", "at TEXT NOT NULL", "doc_id TEXT NOT NULL DEFAULT ''", "doc_name TEXT NOT NULL DEFAULT ''",
        "kind TEXT NOT NULL DEFAULT 'edit'", "words_added INTEGER NOT NULL DEFAULT 0",
        "words_removed INTEGER NOT NULL DEFAULT 0", "chars_added INTEGER NOT NULL DEFAULT 0",
        "chars_removed INTEGER NOT NULL DEFAULT 0", "app_version TEXT NOT NULL DEFAULT ''",
        "prev_hash TEXT NOT NULL DEFAULT ''", "hash TEXT NOT NULL DEFAULT ''",
        "pasted_words INTEGER NOT NULL DEFAULT 0", "pasted_chars INTEGER NOT NULL DEFAULT 0",
        "place TEXT NOT NULL DEFAULT 'draft'"},
       {}},
      {"writing_time_activity", {"date TEXT PK1", "minutes_written INTEGER NOT NULL DEFAULT 0"}, {}},
  };
  return shapes;
}

// Sorted by index name and compared as a whole list, so both an extra and a missing index fail.
// The indexes that SQLite makes by itself for primary keys are not part of it.
const std::vector<std::string> expected_indexes = {
    "idx_codex_type ON codex_entries(entry_type)",
    "idx_comments_doc ON comments(document_id)",
    "idx_doc_parent ON documents(parent_id)",
    "idx_research_parent ON research_items(parent_id)",
    "idx_snap_doc ON snapshots(document_id)",
    "idx_timeline_events_plotline ON timeline_events(plotline_id)",
    "idx_writing_events_at ON writing_events(at)",
};

// Takes its argument by value, so the caller's list keeps its order and can still be compared in
// that order elsewhere.
std::vector<std::string> sorted(std::vector<std::string> items) {
  std::sort(items.begin(), items.end());
  return items;
}

// Compares a database with the expected schema; an upgraded older file may hold a table's columns
// in another order, so `same_order` is only asked of new files.
void expect_current_schema(Database& db, bool same_order) {
  std::vector<std::string> names;
  for (const TableShape& shape : expected_schema()) names.push_back(shape.name);
  // A second, separate statement of the table count: adding or dropping a table in the list above
  // has to be confirmed here. A failed ASSERT leaves this helper only; the calling test goes on.
  ASSERT_EQ(names.size(), 29u);
  EXPECT_EQ(scratch::table_names(db), names);
  for (const TableShape& shape : expected_schema()) {
    auto actual = scratch::columns(db, shape.name);
    // Sorting both sides loosens the order of the columns but nothing else. Type, default and key
    // are part of each string, so an upgraded column that lacks its default still fails.
    if (same_order)
      EXPECT_EQ(actual, shape.columns) << shape.name;
    else
      EXPECT_EQ(sorted(actual), sorted(shape.columns)) << shape.name;
    // Compared in list order for new and upgraded files alike, which is why the expected keys have
    // to be sorted by column.
    EXPECT_EQ(scratch::foreign_keys(db, shape.name), shape.foreign_keys) << shape.name;
  }
  EXPECT_EQ(scratch::indexes(db), expected_indexes);
  // The version is the same for a new file and for an upgraded one, so it shows that the upgrade
  // has also recorded its result.
  EXPECT_EQ(one(db, "PRAGMA user_version"), "1");
}

// The seeds every opened database holds once.
void expect_seeds(Database& db) {
  // The metadata key is the table's primary key, so a single value is all there can be; a missing
  // seed would show up as a different answer.
  EXPECT_EQ(one(db, "SELECT value FROM project_metadata WHERE key = 'project_mode'"), "fiction");
  EXPECT_EQ(rows(db, "SELECT name || ' ' || color FROM labels ORDER BY position"),
            (std::vector<std::string>{"Red #c9566b", "Orange #b06840", "Yellow #d4a853", "Green #5a8c6e",
                                      "Blue #5a7a94", "Purple #8b7db8"}));
  // The position is part of the compared text, so the statuses have to be numbered from 0 without
  // gaps, not merely stand in the right order.
  EXPECT_EQ(rows(db, "SELECT position || ' ' || name || ' ' || color FROM statuses ORDER BY position"),
            (std::vector<std::string>{"0 To Do #8a8578", "1 In Progress #8a8578", "2 First Draft #8a8578",
                                      "3 Revised #8a8578", "4 Final #8a8578"}));
  // Templates have no position column, so the order of insertion, given by rowid, is what is
  // checked. The filter on is_builtin keeps a user's own templates out of the comparison, even one
  // that shares a built-in name.
  EXPECT_EQ(rows(db, "SELECT name || ' / ' || category FROM templates WHERE is_builtin = 1 ORDER BY rowid"),
            (std::vector<std::string>{"Character Sheet / Characters", "Location / World-building",
                                      "World-building / Lore / World-building", "Chapter Outline / Planning",
                                      "General Note / General"}));
  // The built-in templates have to share one creation time, so it must be read once for the whole
  // set and not again for each template.
  EXPECT_EQ(one(db, "SELECT COUNT(DISTINCT created_at) FROM templates WHERE is_builtin = 1"), "1");
}

// A new file has to reach the full schema in a single open. Column order is checked strictly here,
// since no later ALTER TABLE has taken part.
TEST(Schema, NewFileHoldsTheCurrentSchemaAndSeedsOnce) {
  scratch::Folder folder;
  auto db = Database::open(folder / "book.tavlen", {});
  ASSERT_TRUE(db) << db.error();
  expect_current_schema(*db, true);
  expect_seeds(*db);
  // Seeding covers settings, labels, statuses and templates but adds no document, and the counts
  // therefore start empty too.
  EXPECT_EQ(one(*db, "SELECT COUNT(*) FROM documents"), "0");
  EXPECT_EQ(one(*db, "SELECT COUNT(*) FROM document_stats"), "0");
  EXPECT_EQ(one(*db, "PRAGMA journal_mode"), "truncate");
  // SQLite keeps this setting per connection and usually starts with it off. Without it the ON
  // DELETE rules in the expected schema would have no effect.
  EXPECT_EQ(one(*db, "PRAGMA foreign_keys"), "1");
}

// Runs the same checks without a file. The journal mode is left out, because a database in memory
// cannot use the truncate mode that files get.
TEST(Schema, InMemoryDatabaseHasTheSameSchemaAndSeeds) {
  auto db = Database::open_memory({});
  ASSERT_TRUE(db) << db.error();
  expect_current_schema(*db, true);
  expect_seeds(*db);
  EXPECT_EQ(one(*db, "PRAGMA foreign_keys"), "1");
}

// Checks the exact markup of two templates in full and the others at telling places: a title in
// h2, sections in h3, fields in bold, joined by newlines with none at the end.
TEST(Schema, BuiltInNoteTemplatesAreHtmlLines) {
  auto db = Database::open_memory({});
  ASSERT_TRUE(db);
  EXPECT_EQ(one(*db, "SELECT content FROM templates WHERE name = 'General Note'"), "<h2>Note</h2>\n<p> </p>");
  // The ampersand in "Look & Feel" and "People & Culture" has to arrive escaped, as the text is
  // stored as HTML.
  EXPECT_EQ(one(*db, "SELECT content FROM templates WHERE name = 'Location'"),
            "<h2>Location</h2>\n"
            "<h3>Overview</h3>\n<p><strong>Name:</strong> </p>\n<p><strong>Type:</strong> </p>\n"
            "<p><strong>Region / Country:</strong> </p>\n<p><strong>Climate:</strong> </p>\n"
            "<h3>Appearance</h3>\n<p><strong>General Look &amp; Feel:</strong> </p>\n"
            "<p><strong>Key Landmarks:</strong> </p>\n<p><strong>Sounds / Smells / Atmosphere:</strong> </p>\n"
            "<h3>People &amp; Culture</h3>\n<p><strong>Population:</strong> </p>\n"
            "<p><strong>Dominant Culture / Religion:</strong> </p>\n<p><strong>Language / Dialect:</strong> </p>\n"
            "<p><strong>Economy:</strong> </p>\n"
            "<h3>History</h3>\n<p><strong>Founded / Origin:</strong> </p>\n"
            "<p><strong>Key Historical Events:</strong> </p>\n<p><strong>Current Political Status:</strong> </p>\n"
            "<h3>Story Relevance</h3>\n<p><strong>What Happens Here:</strong> </p>\n"
            "<p><strong>Why It Matters:</strong> </p>\n"
            "<h3>Notes</h3>\n<p> </p>");
  // Fields may come before the first section, and sections may hold only an empty paragraph.
  std::string outline = one(*db, "SELECT content FROM templates WHERE name = 'Chapter Outline'");
  // A match at position 0 means that the outline starts with this text, so its first field follows
  // the title directly, with no section heading between them.
  EXPECT_EQ(outline.rfind("<h2>Chapter Outline</h2>\n<p><strong>Chapter Number / Title:</strong> </p>\n", 0), 0u);
  std::string lore = one(*db, "SELECT content FROM templates WHERE name = 'World-building / Lore'");
  // The two headings with one empty paragraph between them show that a section without fields
  // still gets a line to write in.
  EXPECT_NE(lore.find("\n<h3>Rules &amp; Limitations</h3>\n<p> </p>\n<h3>Impact on the World</h3>\n"),
            std::string::npos);
  std::string sheet = one(*db, "SELECT content FROM templates WHERE name = 'Character Sheet'");
  // The last line has no newline after it, so the number of newlines is one less than the number
  // of lines.
  EXPECT_EQ(std::count(sheet.begin(), sheet.end(), '\n'), 27);  // 28 lines
}

// Opens an older file three times. The first open upgrades it, the second must leave the contents
// exactly as they were, and the third follows edits that would expose a one-time step running
// again.
TEST(Schema, OlderFileIsUpgradedWithItsDataAndASecondOpenChangesNothing) {
  scratch::Folder folder;
  auto file = folder / "old.tavlen";
  // The older layout is built from a stored SQL script, with no upgrade step involved, so the
  // first Database::open below is the one that meets it.
  scratch::run_raw_sql(file, scratch::read_text(std::string(TAVLEN_TEST_DATA) + "/old_layout.sql"));

  // Declared outside the block, since the contents have to outlive the first connection for the
  // comparison after the second open.
  std::map<std::string, std::vector<std::string>> first;
  {
    auto db = Database::open(file, {});
    ASSERT_TRUE(db) << db.error();
    // Columns added with ALTER TABLE go to the end of a table, so an upgraded table may hold the
    // right columns in another order than a new one.
    expect_current_schema(*db, false);

    // Old rows are kept; added columns carry their defaults.
    EXPECT_EQ(rows(*db, "SELECT id || ' ' || name || ' ' || synopsis || '|' || show_heading || ' ' ||"
                        " linked_entry_ids || ' ' || is_book FROM documents WHERE doc_type <> 'imported'"
                        " AND doc_type <> 'folder' ORDER BY id"),
              (std::vector<std::string>{"chap-1 Chapter One |1 [] 0", "draft-1 Draft |1 [] 0",
                                        "research-1 Research |1 [] 0"}));
    // The old research tree joined the binder under the same parents and positions; the research
    // row whose id was already a document was skipped.
    EXPECT_EQ(rows(*db, "SELECT id || ' ' || parent_id || ' ' || doc_type || ' ' || position || ' ' ||"
                        " file_path || ' ' || mime_type || ' ' || (updated_at = created_at)"
                        " FROM documents WHERE doc_type IN ('imported', 'folder') ORDER BY id"),
              (std::vector<std::string>{"res-folder research-1 folder 0   1",
                                        "res-pdf res-folder imported 1 files/a.pdf  1"}));
    EXPECT_EQ(one(*db, "SELECT name FROM documents WHERE id = 'chap-1'"), "Chapter One");
    // Labels were there, so none were seeded; statuses and built-in templates were missing.
    EXPECT_EQ(rows(*db, "SELECT name FROM labels"), std::vector<std::string>{"Mine"});
    // Each seed table is judged separately: the file's own label stopped the label seeds, yet the
    // empty statuses table still received its five.
    EXPECT_EQ(one(*db, "SELECT COUNT(*) FROM statuses"), "5");
    EXPECT_EQ(one(*db, "SELECT COUNT(*) FROM templates WHERE is_builtin = 1"), "5");
    // One of the two is the built-in template and the other the user's own. A matching name
    // neither blocks the seed nor lets it replace the user's row.
    EXPECT_EQ(one(*db, "SELECT COUNT(*) FROM templates WHERE name = 'Character Sheet'"), "2");
    // Settings kept, project mode added.
    EXPECT_EQ(one(*db, "SELECT value FROM project_metadata WHERE key = 'project_title'"), "The Old Book");
    EXPECT_EQ(one(*db, "SELECT value FROM project_metadata WHERE key = 'project_mode'"), "fiction");
    // The older counts table was discarded; each day's pasted words start the carried ones.
    EXPECT_EQ(one(*db, "SELECT COUNT(*) FROM document_stats"), "0");
    // On the first day 5 pasted words give 5 carried ones, and on the second 0 give 0, so the new
    // column starts from the old value and not from its default.
    EXPECT_EQ(rows(*db, "SELECT date || ' ' || pasted_words_written || ' ' || pasted_carried FROM writing_activity"
                        " ORDER BY date"),
              (std::vector<std::string>{"2023-03-01 5 5", "2023-03-02 0 0"}));
    // The image column is new to this snapshot and stays NULL, shown here as "∅" because joining
    // with NULL would otherwise blank the whole answer.
    EXPECT_EQ(one(*db, "SELECT message || ' ' || COALESCE(title_image, '∅') FROM snapshots"), "First take ∅");
    EXPECT_EQ(one(*db, "SELECT content || '|' || author FROM comments"), "Check this|");
    // The event's added columns took their defaults: 1 for following the document's title and an
    // empty object for the custom properties.
    EXPECT_EQ(one(*db, "SELECT title || ' ' || title_follows_doc || ' ' || custom_properties FROM timeline_events"),
              "Arrival 1 {}");
    // Taken last, when upgrade, copying and seeding are done, so it is the state that a further
    // open has to reproduce.
    first = scratch::contents(*db);
  }

  {
    auto db = Database::open(file, {});
    ASSERT_TRUE(db) << db.error();
    // Comparing all tables at once would reveal seeds added twice, research rows copied again or
    // carried words counted a second time.
    EXPECT_EQ(scratch::contents(*db), first);
    expect_current_schema(*db, false);
  }

  // The one-time moves do not run again: neither the research copy (the old table still has its
  // rows) nor the start of the carried pasted words.
  scratch::run_raw_sql(file, "DELETE FROM documents WHERE id = 'res-pdf';"
                             "UPDATE writing_activity SET pasted_words_written = 7 WHERE date = '2023-03-01';");
  auto db = Database::open(file, {});
  ASSERT_TRUE(db) << db.error();
  // If the copy ran whenever a research row has no matching document, a document the user deleted
  // would come back at the next open.
  EXPECT_EQ(one(*db, "SELECT COUNT(*) FROM documents WHERE id = 'res-pdf'"), "0");
  // Three research rows are still there although two became documents: the upgrade copies them and
  // leaves the old table as it was.
  EXPECT_EQ(one(*db, "SELECT COUNT(*) FROM research_items"), "3");
  // The day now has 7 pasted words, so a repeated start would have turned the carried value from 5
  // into 7.
  EXPECT_EQ(one(*db, "SELECT pasted_carried FROM writing_activity WHERE date = '2023-03-01'"), "5");
}

// The same demand as for an upgraded file, made on a file that was new: opening it once more must
// leave rows and schema alone.
TEST(Schema, SecondOpenOfACurrentFileChangesNoRow) {
  scratch::Folder folder;
  auto file = folder / "book.tavlen";
  std::map<std::string, std::vector<std::string>> first;
  std::vector<std::string> first_sql;
  {
    auto db = Database::open(file, {});
    ASSERT_TRUE(db) << db.error();
    first = scratch::contents(*db);
    // The stored CREATE statements are kept next to the rows, because a table rebuilt with the
    // same data would otherwise go unnoticed.
    first_sql = rows(*db, "SELECT sql FROM sqlite_master ORDER BY name");
  }
  auto db = Database::open(file, {});
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(scratch::contents(*db), first);
  EXPECT_EQ(rows(*db, "SELECT sql FROM sqlite_master ORDER BY name"), first_sql);
}

// Seeding depends on what the tables hold at each open, not on whether the file is new. Emptied
// tables are filled again, including the project mode in the metadata.
TEST(Schema, EmptiedSeedTablesAreSeededAgainAtTheNextOpen) {
  scratch::Folder folder;
  auto file = folder / "book.tavlen";
  // The database is a temporary here and is closed at the end of the statement, so the raw SQL
  // that follows works on a file nobody else has open.
  ASSERT_TRUE(Database::open(file, {}));
  // A user template with a built-in name does not count as built in.
  scratch::run_raw_sql(file,
                       "DELETE FROM labels; DELETE FROM statuses; DELETE FROM templates WHERE name <> 'Location';"
                       "UPDATE templates SET is_builtin = 0; DELETE FROM project_metadata;");
  auto db = Database::open(file, {});
  ASSERT_TRUE(db) << db.error();
  expect_seeds(*db);
  // The five built-in templates were added again beside the kept "Location", which is no longer
  // marked as built in: 5 + 1 = 6.
  EXPECT_EQ(one(*db, "SELECT COUNT(*) FROM templates"), "6");
}

// Follows the recount service through the open: what it is told, that it runs once, that it may be
// absent, and that its error becomes the error of the open.
TEST(Schema, RecountIsToldTheFootnoteChoiceAndARecountFailureFailsTheOpen) {
  // The service below writes into this list by reference, so the list has to exist for as long as
  // the service may be called.
  std::vector<std::string> calls;
  Services services;
  services.recount = [&](Database& db, bool count_footnotes) -> Status {
    calls.push_back(count_footnotes ? "on" : "off");
    // The recount runs after the counting tables exist.
    if (one(db, "SELECT COUNT(*) FROM document_stats") != "0") return err("unexpected counts");
    return {};
  };
  scratch::Folder folder;
  auto file = folder / "book.tavlen";
  // Creates the file for the cases. This open calls the service too; the entry it leaves is
  // cleared before each case is measured.
  ASSERT_TRUE(Database::open(file, services));
  // Only the exact text "0" turns footnotes off. A missing row, another word and even " 0" with a
  // leading space leave them on, so the value is compared as text and not read as a number.
  struct Case {
    const char* stored;  // nullptr: no row
    const char* told;
  } cases[] = {{nullptr, "on"}, {"0", "off"}, {"1", "on"}, {"no", "on"}, {" 0", "on"}};
  for (const Case& c : cases) {
    // The row of the previous case has to go first: the key is the primary key, and the plain
    // INSERT below would fail on a second one.
    scratch::run_raw_sql(file, "DELETE FROM project_metadata WHERE key = 'count_footnotes';");
    if (c.stored)
      scratch::run_raw_sql(file, std::string("INSERT INTO project_metadata VALUES ('count_footnotes', '") + c.stored + "');");
    calls.clear();
    ASSERT_TRUE(Database::open(file, services)) << (c.stored ? c.stored : "none");
    // Comparing the whole list checks the number of calls along with the value: one open has to
    // cause exactly one recount.
    EXPECT_EQ(calls, (std::vector<std::string>{c.told})) << (c.stored ? c.stored : "none");
  }

  calls.clear();
  ASSERT_TRUE(Database::open_memory(services));
  // A database in memory has no stored choice at all, so it takes the same default as a file
  // without the row.
  EXPECT_EQ(calls, (std::vector<std::string>{"on"}));
  // Without the service the step is skipped.
  calls.clear();
  // Default-made services hold no recount function, and the open has to succeed without calling
  // one.
  ASSERT_TRUE(Database::open(file, {}));
  EXPECT_TRUE(calls.empty());

  // The assignment replaces the recording service with one that fails, as a recount over a damaged
  // database might.
  services.recount = [](Database&, bool) -> Status { return err("database disk image is malformed"); };
  auto failed = Database::open_memory(services);
  ASSERT_FALSE(failed);
  // The message has to pass through unchanged, with nothing put in front of it, so that callers
  // see what the recount reported.
  EXPECT_EQ(failed.error(), "database disk image is malformed");
}

}  // namespace
