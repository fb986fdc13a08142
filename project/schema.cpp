// The schema of a project file: creation, column additions, the one-time research copy, the seeds
// and the counting steps of every open, in the order older files need them.
#include "project/schema.h"

#include <string>
#include <utility>

#include "common/clock.h"
#include "common/ids.h"
#include "project/internal/seeds.h"

namespace tavlen::project {

namespace {

// Adds a column that older files lack. On a current file the column exists and the addition
// fails; every failure of an addition is ignored, whatever its cause.
bool add_column(Database& db, const char* table, const char* declaration) {
  // SQLite cannot bind a table name or a column definition, so both are pasted into the statement
  // as they stand. Every call in this file passes string literals; text from a project or a user
  // must not reach this point.
  std::string sql = std::string("ALTER TABLE ") + table + " ADD COLUMN " + declaration;
  // True means that this very call added the column, false that it was there already or the
  // addition failed. create_daily_statistics relies on the difference to fill a new column only
  // once.
  return db.exec(sql.c_str()).ok();
}

// Each addition runs on its own, so one that fails because its column exists does not keep the
// next from being tried. SQLite appends an added column at the end, which makes the order of the
// list the order of the columns in the file.
void add_columns(Database& db, const char* table, std::initializer_list<const char*> declarations) {
  for (const char* declaration : declarations) add_column(db, table, declaration);
}

// Answers the first column of the first row, and 0 when the query yields no row. A failed prepare
// or step comes back as an error instead of 0, so that the seeding steps cannot take an unreadable
// table for an empty one and fill it.
Result<std::int64_t> count_rows(Database& db, const char* sql) {
  auto stmt = db.prepare(sql);
  if (!stmt) return stmt.take_error();
  auto row = stmt->step();
  if (!row) return row.take_error();
  return *row ? stmt->int_at(0) : 0;
}

// Every CREATE below holds the columns a file of this version is created with; the columns that
// reach older files only through an addition follow in the addition lists, in the same order, so
// that a new file ends with the column order of the schema.

Status create_early_tables(Database& db) {
  // IF NOT EXISTS looks at the table's name alone: a table from an older file stays as it is, even
  // when it lacks columns named here. That is why a column can stand both in a CREATE and in an
  // addition. On a new file the addition of color below fails as a duplicate and is ignored.
  Status made = db.exec(
      "CREATE TABLE IF NOT EXISTS research_files ("
      " id TEXT PRIMARY KEY, project_db_path TEXT NOT NULL, filename TEXT NOT NULL,"
      " stored_filename TEXT NOT NULL, file_type TEXT NOT NULL, file_path TEXT NOT NULL,"
      " created_at TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS labels ("
      " id TEXT PRIMARY KEY, name TEXT NOT NULL, color TEXT NOT NULL DEFAULT '#6b5d4f',"
      " position INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE IF NOT EXISTS statuses ("
      " id TEXT PRIMARY KEY, name TEXT NOT NULL, color TEXT NOT NULL DEFAULT '#8a8578',"
      " position INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE IF NOT EXISTS codex_type_options ("
      " id TEXT PRIMARY KEY, category TEXT NOT NULL, name TEXT NOT NULL, color TEXT);");
  if (!made) return made;
  add_column(db, "codex_type_options", "color TEXT");
  return {};
}

Status create_documents(Database& db) {
  Status made = db.exec(
      "CREATE TABLE IF NOT EXISTS image_names ("
      " filename TEXT PRIMARY KEY, display_name TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS documents ("
      " id TEXT PRIMARY KEY, parent_id TEXT, name TEXT NOT NULL, content TEXT NOT NULL DEFAULT '',"
      " doc_type TEXT NOT NULL, position INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL,"
      " updated_at TEXT NOT NULL, synopsis TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '',"
      " label_id TEXT REFERENCES labels(id) ON DELETE SET NULL,"
      " status_id TEXT REFERENCES statuses(id) ON DELETE SET NULL,"
      " system_role TEXT, original_parent_id TEXT, original_position INTEGER,"
      " title_image_path TEXT, show_heading INTEGER NOT NULL DEFAULT 1,"
      " file_path TEXT NOT NULL DEFAULT '', file_type TEXT NOT NULL DEFAULT '',"
      " mime_type TEXT NOT NULL DEFAULT '', source_url TEXT);");
  if (!made) return made;
  // SQLite accepts an added NOT NULL column only with a default that is not NULL, and, while
  // foreign keys are enforced, an added REFERENCES column only when it defaults to NULL. A new
  // entry must keep to both, because add_column would swallow the refusal and the column would
  // simply be absent. On a new file synopsis is refused as a duplicate, while folder_color is
  // added.
  add_columns(db, "documents",
              {"synopsis TEXT NOT NULL DEFAULT ''",
               "label_id TEXT REFERENCES labels(id) ON DELETE SET NULL",
               "status_id TEXT REFERENCES statuses(id) ON DELETE SET NULL",
               "system_role TEXT",
               "original_parent_id TEXT",
               "original_position INTEGER",
               "title_image_path TEXT",
               "notes TEXT NOT NULL DEFAULT ''",
               "show_heading INTEGER NOT NULL DEFAULT 1",
               "file_path TEXT NOT NULL DEFAULT ''",
               "file_type TEXT NOT NULL DEFAULT ''",
               "mime_type TEXT NOT NULL DEFAULT ''",
               "folder_color TEXT",
               "source_url TEXT",
               "linked_entry_ids TEXT NOT NULL DEFAULT '[]'",
               "recovery_note TEXT",
               "excluded_from_compile INTEGER NOT NULL DEFAULT 0",
               "is_book INTEGER NOT NULL DEFAULT 0",
               "chapter_kind TEXT"});
  return {};
}

Status create_fields_targets_and_research(Database& db) {
  Status made = db.exec(
      "CREATE TABLE IF NOT EXISTS custom_field_defs ("
      " id TEXT PRIMARY KEY, name TEXT NOT NULL, position REAL NOT NULL DEFAULT 0);");
  if (!made) return made;
  // Neither column is in the CREATE above, so new files get them here too. Definitions that exist
  // already become 'text' fields with an empty option list.
  add_columns(db, "custom_field_defs",
              {"field_type TEXT NOT NULL DEFAULT 'text'", "options TEXT NOT NULL DEFAULT '[]'"});
  // The pair of document_id and field_def_id as key allows one value per document and field, and
  // doc_id as key allows one target per document. research_items is made on new files as well,
  // because copy_old_research_tree selects from it and a later step puts an index on it.
  made = db.exec(
      "CREATE TABLE IF NOT EXISTS document_custom_field_values ("
      " document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,"
      " field_def_id TEXT NOT NULL REFERENCES custom_field_defs(id) ON DELETE CASCADE,"
      " value TEXT NOT NULL DEFAULT '', PRIMARY KEY (document_id, field_def_id));"
      "CREATE TABLE IF NOT EXISTS document_targets ("
      " doc_id TEXT PRIMARY KEY REFERENCES documents(id) ON DELETE CASCADE,"
      " words INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS research_items ("
      " id TEXT PRIMARY KEY, parent_id TEXT NOT NULL, name TEXT NOT NULL,"
      " file_path TEXT NOT NULL DEFAULT '', file_type TEXT NOT NULL,"
      " mime_type TEXT NOT NULL DEFAULT '', item_type TEXT NOT NULL DEFAULT 'file',"
      " position INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL);");
  if (!made) return made;
  // The research copy, which is the next step, reads both columns. In a file without them its
  // SELECT would fail and end init_schema with an error.
  add_columns(db, "research_items",
              {"mime_type TEXT NOT NULL DEFAULT ''", "item_type TEXT NOT NULL DEFAULT 'file'"});
  return {};
}

// Older projects kept research in a tree of their own; it joins the binder once, marked by
// user_version 1. A research id that is already a document is skipped.
Status copy_old_research_tree(Database& db) {
  // SQLite reports user_version 0 for a file in which it was never set. A version that cannot be
  // read also stays 0 here and leads to the copy.
  std::int64_t version = 0;
  if (auto stmt = db.prepare("PRAGMA user_version")) {
    if (auto row = stmt->step(); row && *row) version = stmt->int_at(0);
  }
  if (version > 0) return {};
  // Ids and parent ids are kept, so the nesting of the old tree survives. An item_type of 'folder'
  // stays a folder, anything else becomes 'imported', and created_at serves for both times. The
  // COALESCE calls matter because OR IGNORE also skips rows that break a NOT NULL rule: without
  // them an item with a NULL mime_type would be left out silently. The version is set after the
  // insert, so that the mark does not precede the rows. On a new file the copy finds nothing and
  // only the mark is set.
  return db.exec(
      "INSERT OR IGNORE INTO documents (id, parent_id, name, content, doc_type, position,"
      " created_at, updated_at, synopsis, notes, system_role, original_parent_id,"
      " original_position, title_image_path, show_heading, file_path, file_type, mime_type)"
      " SELECT id, parent_id, name, '',"
      " CASE WHEN item_type = 'folder' THEN 'folder' ELSE 'imported' END,"
      " position, created_at, created_at, '', '', NULL, NULL, NULL, NULL, 1,"
      " COALESCE(file_path, ''), COALESCE(file_type, ''), COALESCE(mime_type, '')"
      " FROM research_items;"
      "PRAGMA user_version = 1;");
}

Status create_snapshots_and_comments(Database& db) {
  Status made = db.exec(
      "CREATE TABLE IF NOT EXISTS snapshots ("
      " id TEXT PRIMARY KEY, document_id TEXT NOT NULL, content TEXT NOT NULL,"
      " message TEXT NOT NULL, created_at TEXT NOT NULL,"
      " FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE);");
  if (!made) return made;
  add_column(db, "snapshots", "title_image TEXT");
  // Two of these indexes lie on documents and research_items, and CREATE INDEX fails on a missing
  // table, so this step has to follow the ones that make them.
  made = db.exec(
      "CREATE INDEX IF NOT EXISTS idx_doc_parent ON documents(parent_id);"
      "CREATE INDEX IF NOT EXISTS idx_snap_doc ON snapshots(document_id);"
      "CREATE INDEX IF NOT EXISTS idx_research_parent ON research_items(parent_id);"
      "CREATE TABLE IF NOT EXISTS comments ("
      " id TEXT PRIMARY KEY,"
      " document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,"
      " anchor_id TEXT NOT NULL, content TEXT NOT NULL DEFAULT '',"
      " author TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL,"
      " is_resolved INTEGER NOT NULL DEFAULT 0);");
  if (!made) return made;
  add_column(db, "comments", "author TEXT NOT NULL DEFAULT ''");
  return db.exec("CREATE INDEX IF NOT EXISTS idx_comments_doc ON comments(document_id);");
}

Status seed_project_mode(Database& db) {
  Status made = db.exec(
      "CREATE TABLE IF NOT EXISTS project_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL);");
  if (!made) return made;
  // key is the primary key, so OR IGNORE leaves a stored mode alone, and only a file without one
  // becomes 'fiction'. The table made here is also the one count_with_project_choice reads later.
  return db.exec("INSERT OR IGNORE INTO project_metadata (key, value) VALUES ('project_mode', 'fiction')");
}

// The built-in note templates come back, all of them, once none is left; user templates that
// carry a built-in name do not count.
Status seed_note_templates(Database& db) {
  Status made = db.exec(
      "CREATE TABLE IF NOT EXISTS templates ("
      " id TEXT PRIMARY KEY, name TEXT NOT NULL, category TEXT NOT NULL DEFAULT 'General',"
      " content TEXT NOT NULL DEFAULT '', is_builtin INTEGER NOT NULL DEFAULT 0,"
      " created_at TEXT NOT NULL);");
  if (!made) return made;
  // Only rows with is_builtin = 1 are counted. One remaining built-in template is enough to stop
  // the seeding, so a single deleted one stays deleted while others are left.
  auto builtin = count_rows(db, "SELECT COUNT(*) FROM templates WHERE is_builtin = 1");
  if (!builtin) return builtin.take_error();
  if (*builtin > 0) return {};
  auto insert = db.prepare(
      "INSERT INTO templates (id, name, category, content, is_builtin, created_at)"
      " VALUES (?1, ?2, ?3, ?4, 1, ?5)");
  if (!insert) return insert.take_error();
  // Taken once before the loop, so that all templates of one seeding carry the same created_at.
  const std::string now = now_rfc3339();
  for (const NoteTemplateSeed& seed : builtin_note_templates()) {
    // One prepared statement serves every seed. SQLite refuses new bindings on a statement that
    // has been stepped until it is reset, so the reset has to come before the binds.
    insert->reset();
    insert->bind_text(1, new_uuid()).bind_text(2, seed.name).bind_text(3, seed.category);
    insert->bind_text(4, seed.content).bind_text(5, now);
    if (Status done = insert->run(); !done) return done;
  }
  return {};
}

Status seed_labels(Database& db) {
  // Any row counts here, whoever made it: one label of the user's own keeps the defaults out, and
  // a project whose labels were all deleted gets the defaults again at the next run of
  // init_schema.
  auto labels = count_rows(db, "SELECT COUNT(*) FROM labels");
  if (!labels) return labels.take_error();
  if (*labels > 0) return {};
  auto insert = db.prepare("INSERT INTO labels (id, name, color, position) VALUES (?1, ?2, ?3, ?4)");
  if (!insert) return insert.take_error();
  std::int64_t position = 0;
  for (const LabelSeed& seed : default_labels()) {
    insert->reset();
    insert->bind_text(1, new_uuid()).bind_text(2, seed.name).bind_text(3, seed.color);
    // Positions run 0, 1, 2 and so on in the order of default_labels().
    insert->bind_int(4, position++);
    if (Status done = insert->run(); !done) return done;
  }
  return {};
}

Status seed_statuses(Database& db) {
  auto statuses = count_rows(db, "SELECT COUNT(*) FROM statuses");
  if (!statuses) return statuses.take_error();
  if (*statuses > 0) return {};
  // The color is left out on purpose of the column list's reach: an older statuses table may have
  // no such column until create_codex_tables adds it, and naming it would make the prepare fail.
  // The seeded rows take the column's default, either now or when the column arrives.
  auto insert = db.prepare("INSERT INTO statuses (id, name, position) VALUES (?1, ?2, ?3)");
  if (!insert) return insert.take_error();
  std::int64_t position = 0;
  for (const char* name : default_statuses()) {
    insert->reset();
    insert->bind_text(1, new_uuid()).bind_text(2, name).bind_int(3, position++);
    if (Status done = insert->run(); !done) return done;
  }
  return {};
}

// Tables and additions alternate so that a referenced table is made before the column that points
// to it. The delete rules separate ownership from links: a template takes its sections and fields
// with it, and an entry does the same, but an entry made from a deleted template stays and only
// its link becomes NULL. SQLite acts on these rules only while foreign_keys is on for the
// connection.
Status create_codex_tables(Database& db) {
  Status made = db.exec(
      "CREATE TABLE IF NOT EXISTS codex_entries ("
      " id TEXT PRIMARY KEY, entry_type TEXT NOT NULL, name TEXT NOT NULL,"
      " aliases TEXT NOT NULL DEFAULT '[]', portrait_path TEXT, fields TEXT NOT NULL DEFAULT '{}',"
      " position INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
      "CREATE INDEX IF NOT EXISTS idx_codex_type ON codex_entries(entry_type);"
      "CREATE TABLE IF NOT EXISTS codex_templates (id TEXT PRIMARY KEY, name TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS codex_template_fields ("
      " id TEXT PRIMARY KEY,"
      " template_id TEXT NOT NULL REFERENCES codex_templates(id) ON DELETE CASCADE,"
      " label TEXT NOT NULL, field_type TEXT NOT NULL DEFAULT 'text',"
      " options TEXT NOT NULL DEFAULT '[]', position REAL NOT NULL DEFAULT 0);");
  if (!made) return made;
  add_column(db, "codex_entries", "template_id TEXT REFERENCES codex_templates(id) ON DELETE SET NULL");
  made = db.exec(
      "CREATE TABLE IF NOT EXISTS codex_template_sections ("
      " id TEXT PRIMARY KEY,"
      " template_id TEXT NOT NULL REFERENCES codex_templates(id) ON DELETE CASCADE,"
      " title TEXT NOT NULL DEFAULT '', position REAL NOT NULL DEFAULT 0);");
  if (!made) return made;
  add_column(db, "codex_template_fields",
             "section_id TEXT REFERENCES codex_template_sections(id) ON DELETE CASCADE");
  made = db.exec(
      "CREATE TABLE IF NOT EXISTS codex_entry_sections ("
      " id TEXT PRIMARY KEY,"
      " entry_id TEXT NOT NULL REFERENCES codex_entries(id) ON DELETE CASCADE,"
      " title TEXT NOT NULL DEFAULT '', position REAL NOT NULL DEFAULT 0);"
      "CREATE TABLE IF NOT EXISTS codex_entry_fields ("
      " id TEXT PRIMARY KEY,"
      " section_id TEXT NOT NULL REFERENCES codex_entry_sections(id) ON DELETE CASCADE,"
      " label TEXT NOT NULL, field_type TEXT NOT NULL DEFAULT 'text',"
      " options TEXT NOT NULL DEFAULT '[]', position REAL NOT NULL DEFAULT 0);");
  if (!made) return made;
  add_column(db, "codex_entry_sections",
             "template_section_id TEXT REFERENCES codex_template_sections(id) ON DELETE SET NULL");
  add_column(db, "codex_entry_fields",
             "template_field_id TEXT REFERENCES codex_template_fields(id) ON DELETE SET NULL");
  made = db.exec(
      "CREATE TABLE IF NOT EXISTS codex_sections ("
      " id TEXT PRIMARY KEY, name TEXT NOT NULL, icon TEXT NOT NULL DEFAULT 'sparkles',"
      " position REAL NOT NULL DEFAULT 0);");
  if (!made) return made;
  add_column(db, "statuses", "color TEXT NOT NULL DEFAULT '#8a8578'");
  // Added here and not with the other columns of documents because it refers to codex_entries,
  // which this step makes. On a new file it therefore comes after chapter_kind.
  add_column(db, "documents", "pov_entry_id TEXT REFERENCES codex_entries(id) ON DELETE SET NULL");
  return {};
}

// An older document_stats was keyed differently; it is dropped with its counts, which the
// statistics subsystem refills when it next needs them.
Status create_document_stats(Database& db) {
  auto keyed = count_rows(db, "SELECT COUNT(*) FROM pragma_table_info('document_stats') WHERE name='doc_id'");
  if (!keyed || *keyed <= 0) db.exec("DROP TABLE IF EXISTS document_stats");
  return db.exec(
      "CREATE TABLE IF NOT EXISTS document_stats ("
      " doc_id TEXT PRIMARY KEY, word_count INTEGER NOT NULL DEFAULT 0,"
      " char_count INTEGER NOT NULL DEFAULT 0);");
}

Status create_daily_statistics(Database& db) {
  Status made = db.exec(
      "CREATE TABLE IF NOT EXISTS writing_activity ("
      " date TEXT PRIMARY KEY, words_written INTEGER NOT NULL DEFAULT 0,"
      " pasted_words_written INTEGER NOT NULL DEFAULT 0);");
  if (!made) return made;
  // words_reckoned has neither NOT NULL nor a default, so days already in the file hold NULL
  // there, which stays distinct from a count of 0.
  add_columns(db, "writing_activity",
              {"pasted_words_written INTEGER NOT NULL DEFAULT 0",
               "words_carried INTEGER NOT NULL DEFAULT 0", "words_reckoned INTEGER"});
  // A file that gains pasted_carried starts it from each day's pasted words, once.
  if (add_column(db, "writing_activity", "pasted_carried INTEGER NOT NULL DEFAULT 0")) {
    // This may run only when the column has just been added; on a later open it would overwrite
    // what pasted_carried has come to hold. A day with 120 pasted words starts at 120, and at the
    // next open the addition fails and the value is left alone. pasted_words_written is read here,
    // so its own addition has to come first.
    if (Status copied = db.exec("UPDATE writing_activity SET pasted_carried = pasted_words_written"); !copied)
      return copied;
  }
  made = db.exec(
      "CREATE TABLE IF NOT EXISTS doc_day_baseline ("
      " date TEXT NOT NULL, doc_id TEXT NOT NULL, words INTEGER NOT NULL,"
      " PRIMARY KEY (date, doc_id));");
  if (!made) return made;
  add_columns(db, "doc_day_baseline",
              {"pasted_start INTEGER NOT NULL DEFAULT 0", "pasted_now INTEGER NOT NULL DEFAULT 0"});
  return {};
}

// The recount counts with this project's own footnote choice.
Status count_with_project_choice(Database& db, const Services& services) {
  // Without a recount service the step succeeds and leaves the counts as they are.
  if (!services.recount) return {};
  auto stmt = db.prepare("SELECT value FROM project_metadata WHERE key = 'count_footnotes'");
  if (!stmt) return stmt.take_error();
  auto row = stmt->step();
  if (!row) return row.take_error();
  // Only the stored text "0" turns footnotes off. A project without the key counts them, and so
  // does one holding any other value.
  const bool count_footnotes = !(*row && stmt->text_at(0) == "0");
  return services.recount(db, count_footnotes);
}

Status create_writing_log(Database& db) {
  // AUTOINCREMENT keeps SQLite from giving out an id again, even after the newest rows were
  // deleted, so a higher id means a later insert.
  Status made = db.exec(
      "CREATE TABLE IF NOT EXISTS writing_events ("
      " id INTEGER PRIMARY KEY AUTOINCREMENT, at TEXT NOT NULL, doc_id TEXT NOT NULL DEFAULT '',"
      " doc_name TEXT NOT NULL DEFAULT '', kind TEXT NOT NULL DEFAULT 'edit',"
      " words_added INTEGER NOT NULL DEFAULT 0, words_removed INTEGER NOT NULL DEFAULT 0,"
      " chars_added INTEGER NOT NULL DEFAULT 0, chars_removed INTEGER NOT NULL DEFAULT 0,"
      " app_version TEXT NOT NULL DEFAULT '', prev_hash TEXT NOT NULL DEFAULT '',"
      " hash TEXT NOT NULL DEFAULT '');");
  if (!made) return made;
  // Events logged before these columns existed read as 0 pasted words and characters, and as
  // written in 'draft'.
  add_columns(db, "writing_events",
              {"pasted_words INTEGER NOT NULL DEFAULT 0", "pasted_chars INTEGER NOT NULL DEFAULT 0",
               "place TEXT NOT NULL DEFAULT 'draft'"});
  return db.exec(
      "CREATE INDEX IF NOT EXISTS idx_writing_events_at ON writing_events(at);"
      "CREATE TABLE IF NOT EXISTS writing_time_activity ("
      " date TEXT PRIMARY KEY, minutes_written INTEGER NOT NULL DEFAULT 0);");
}

Status create_timeline(Database& db) {
  Status made = db.exec(
      "CREATE TABLE IF NOT EXISTS timeline_plotlines ("
      " id TEXT PRIMARY KEY, name TEXT NOT NULL, color TEXT NOT NULL DEFAULT '#6b5d4f',"
      " position INTEGER NOT NULL DEFAULT 0,"
      " codex_entry_id TEXT REFERENCES codex_entries(id) ON DELETE SET NULL,"
      " icon TEXT, created_at TEXT NOT NULL);");
  if (!made) return made;
  add_column(db, "timeline_plotlines", "icon TEXT");
  // An event outlives its plotline and its document, since both links become NULL when their
  // target goes. Deleting a parent event, however, removes its children, and theirs in turn.
  made = db.exec(
      "CREATE TABLE IF NOT EXISTS timeline_events ("
      " id TEXT PRIMARY KEY, title TEXT NOT NULL, description TEXT NOT NULL DEFAULT '',"
      " story_date_label TEXT NOT NULL DEFAULT '', story_sort_key REAL NOT NULL DEFAULT 0,"
      " end_sort_key REAL,"
      " parent_event_id TEXT REFERENCES timeline_events(id) ON DELETE CASCADE,"
      " is_uncertain INTEGER NOT NULL DEFAULT 0,"
      " plotline_id TEXT REFERENCES timeline_plotlines(id) ON DELETE SET NULL,"
      " document_id TEXT REFERENCES documents(id) ON DELETE SET NULL,"
      " linked_entry_ids TEXT NOT NULL DEFAULT '[]', linked_research_ids TEXT NOT NULL DEFAULT '[]',"
      " tags TEXT NOT NULL DEFAULT '[]', custom_properties TEXT NOT NULL DEFAULT '{}',"
      " created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
      "CREATE INDEX IF NOT EXISTS idx_timeline_events_plotline ON timeline_events(plotline_id);");
  if (!made) return made;
  // title_follows_doc is not in the CREATE, so new files get it here as well. Its default of 1
  // switches it on for the events an older file already holds.
  add_columns(db, "timeline_events",
              {"end_sort_key REAL",
               "parent_event_id TEXT REFERENCES timeline_events(id) ON DELETE CASCADE",
               "is_uncertain INTEGER NOT NULL DEFAULT 0",
               "linked_research_ids TEXT NOT NULL DEFAULT '[]'",
               "custom_properties TEXT NOT NULL DEFAULT '{}'",
               "title_follows_doc INTEGER NOT NULL DEFAULT 1"});
  return db.exec(
      "CREATE TABLE IF NOT EXISTS timeline_markers ("
      " id TEXT PRIMARY KEY, label TEXT NOT NULL, start_key REAL NOT NULL, end_key REAL,"
      " color TEXT NOT NULL, draw_band INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL);");
}

}  // namespace

// Meant to be run again on a file that is already complete, so each step must bear repetition:
// tables and indexes use IF NOT EXISTS, repeated additions fail unnoticed, seeds look at what is
// there, and the research copy checks user_version. The first error ends the run and is returned.
// The steps here open no transaction, so work done before an error is undone only if the caller
// has opened one.
Status init_schema(Database& db, const Services& services) {
  using Step = Status (*)(Database&);
  // The order matters: columns are added before the research copy reads them, the seeds follow
  // their tables, and the counts are recounted once their tables exist.
  static constexpr Step before_count[] = {
      create_early_tables,       create_documents,        create_fields_targets_and_research,
      copy_old_research_tree,    create_snapshots_and_comments, seed_project_mode,
      seed_note_templates,       seed_labels,             seed_statuses,
      create_codex_tables,       create_document_stats,   create_daily_statistics,
  };
  // These tables do not exist yet in a new file when the recount runs, so a recount service must
  // not depend on them. A step that makes a table the recount needs belongs in before_count.
  static constexpr Step after_count[] = {create_writing_log, create_timeline};
  for (Step step : before_count) {
    if (Status done = step(db); !done) return done;
  }
  if (Status counted = count_with_project_choice(db, services); !counted) return counted;
  for (Step step : after_count) {
    if (Status done = step(db); !done) return done;
  }
  return {};
}

}  // namespace tavlen::project
