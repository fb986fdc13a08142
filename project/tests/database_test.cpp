// The project database handle: opening files and the in-memory stand-by, refusals that leave the
// disk alone, compacted copies, statements and their row walks, transactions and enforced foreign
// keys.
#include <gtest/gtest.h>

#include "project/database.h"
#include "project/sql_params.h"
#include "project/tests/scratch.h"

using namespace tavlen;
using namespace tavlen::project;
using scratch::one;
using scratch::rows;
namespace fs = std::filesystem;

// Exercises the database handle on scratch files and in-memory databases, then reads the outcome
// back through SQL, the file system or the handle's error text and result codes. Results are
// tested for success before they are dereferenced, so a failed open ends a test with its message
// instead of a crash. Each test opens its own handles, and where two share a file, the point is
// what one sees of the other's work. Expected counts such as 6 labels and 5 statuses come from the
// schema's seeds and must change with them.
TEST(Database, OpeningAMissingPathCreatesASeededProject) {
  scratch::Folder folder;
  auto file = folder / "new.tavlen";
  auto db = Database::open(file, {});
  ASSERT_TRUE(db) << db.error();
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(one(*db, "SELECT COUNT(*) FROM labels"), "6");
  EXPECT_EQ(one(*db, "SELECT COUNT(*) FROM documents"), "0");
}

// A new book's schema, seeds and first rows reach the file in one commit: while they are being
// written another handle sees nothing of them, and a failing row takes the schema with it.
TEST(Database, ANewProjectIsWrittenWithItsFirstRowsInOneTransaction) {
  scratch::Folder folder;
  // Opens read-only, so looking cannot create or change the file. An open failure returns its
  // message, which then shows up in the comparison instead of passing for a count.
  auto tables_seen_by_another = [](const fs::path& file) {
    auto other = Database::open_read_only(file);
    return other ? one(*other, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'") : other.error();
  };
  const fs::path file = folder / "new.tavlen";
  std::string seen_while_writing;
  auto db = Database::create(file, {}, [&](Database& fresh) -> Status {
    // Has to be asked inside the callback, while the creating transaction is still open. After
    // create() returns, the tables are committed and the answer would no longer be "0".
    seen_while_writing = tables_seen_by_another(file);
    // The insert relies on image_names, so the schema must already exist on this handle when the
    // callback runs.
    return fresh.exec("INSERT INTO image_names VALUES ('first.png', 'F')");
  });
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(seen_while_writing, "0");
  EXPECT_EQ(one(*db, "SELECT COUNT(*) FROM labels"), "6");
  EXPECT_EQ(rows(*db, "SELECT filename FROM image_names"), std::vector<std::string>{"first.png"});

  const fs::path failed = folder / "failed.tavlen";
  auto refused = Database::create(failed, {}, [](Database&) -> Status { return err("The rows could not be made."); });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The rows could not be made.");
  // "0" means the path still opens as a database, only without tables. If it could not be opened,
  // the helper would return an error text here.
  EXPECT_EQ(tables_seen_by_another(failed), "0");
}

TEST(Database, RefusedOpensLeaveTheDiskAlone) {
  scratch::Folder folder;
  auto text_file = folder / "notes.tavlen";
  // Long enough to fill SQLite's 100-byte header with bytes that do not match its signature, so
  // the refusal is about the content and not about a short file.
  const std::string bytes(4096, 'x');
  // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
  // open below reads them.
  std::ofstream(text_file, std::ios::binary) << bytes;

  DbCodes codes;
  auto not_a_db = Database::open(text_file, {}, &codes);
  ASSERT_FALSE(not_a_db);
  EXPECT_EQ(codes.primary, SQLITE_NOTADB);
  EXPECT_EQ(not_a_db.error(), "file is not a database");
  EXPECT_EQ(scratch::read_text(text_file), bytes);
  EXPECT_FALSE(fs::exists(folder / "notes.tavlen-journal"));

  // The length 9 is needed: built from the bare literal, the string would end at the NUL and the
  // path would simply be "a".
  auto with_nul = Database::open(fs::path((folder / "a").string() + std::string("\0b.tavlen", 9)), {});
  ASSERT_FALSE(with_nul);
  EXPECT_EQ(with_nul.error(), "The project path contains a NUL character.");
  // A C interface stops reading at the NUL and would have created "a", so its absence shows that
  // the path was refused before it reached SQLite.
  EXPECT_FALSE(fs::exists(folder / "a"));

  auto no_folder = Database::open(folder / "missing" / "book.tavlen", {}, &codes);
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(codes.primary, SQLITE_CANTOPEN);
  // Opening creates a missing file but not a missing parent folder.
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

// URI names are switched on for the connection, yet a relative path that happens to begin with
// "file:" names that very file, not a URI.
TEST(Database, RelativePathBeginningWithFileIsAPath) {
  scratch::Folder folder;
  // The working directory belongs to the whole process, so it is saved here and put back for the
  // tests that follow.
  auto previous = fs::current_path();
  fs::current_path(folder.path);
  {
    // Read as a URI, this name would ask for an in-memory database and leave nothing on disk. The
    // file found under the full name, question mark included, proves that it was taken as a path.
    auto db = Database::open("file:book.tavlen?mode=memory", {});
    ASSERT_TRUE(db) << db.error();
    // The target of a backup is a second place where a name reaches SQLite, so it needs the same
    // treatment as the name being opened.
    EXPECT_TRUE(db->backup_to("file:copy.tavlen?mode=memory"));
  }
  fs::current_path(previous);
  EXPECT_TRUE(fs::exists(folder / "file:book.tavlen?mode=memory"));
  EXPECT_TRUE(fs::exists(folder / "file:copy.tavlen?mode=memory"));
}

// The second database has its own seeds but not the first one's row, so neither the rows nor the
// setup are shared between the two.
TEST(Database, InMemoryDatabasesAreIndependent) {
  auto first = Database::open_memory({});
  auto second = Database::open_memory({});
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->exec("INSERT INTO image_names VALUES ('a.png', 'A')"));
  EXPECT_EQ(one(*first, "SELECT COUNT(*) FROM image_names"), "1");
  EXPECT_EQ(one(*second, "SELECT COUNT(*) FROM image_names"), "0");
  EXPECT_EQ(one(*second, "SELECT COUNT(*) FROM statuses"), "5");
}

TEST(Database, BackupWritesACompactedCopyOnlyToAFreshName) {
  scratch::Folder folder;
  auto db = Database::open(folder / "book.tavlen", {});
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->exec("INSERT INTO image_names VALUES ('a.png', 'Ünïcode')"));

  auto copy = folder / "copy.tavlen";
  ASSERT_TRUE(db->backup_to(copy));
  auto reopened = Database::open(copy, {});
  ASSERT_TRUE(reopened) << reopened.error();
  // Compares the contents, not the bytes, since a compacted copy may lay out its pages
  // differently.
  EXPECT_EQ(scratch::contents(*reopened), scratch::contents(*db));

  auto occupied = folder / "occupied.tavlen";
  // The occupied name holds plain text, not a database; the refusal must leave even that
  // untouched.
  std::ofstream(occupied) << "already here";
  auto refused = db->backup_to(occupied);
  EXPECT_FALSE(refused);
  EXPECT_EQ(scratch::read_text(occupied), "already here");
  // The source handle has to stay usable after a refused backup.
  EXPECT_EQ(one(*db, "SELECT display_name FROM image_names"), "Ünïcode");
}

TEST(Database, TwoHandlesOnOneFileSeeEachOthersCommits) {
  scratch::Folder folder;
  auto first = Database::open(folder / "book.tavlen", {});
  auto second = Database::open(folder / "book.tavlen", {});
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->exec("INSERT INTO image_names VALUES ('a.png', 'A')"));
  // The second handle was opened before the insert, so it must read the new commit without being
  // reopened.
  EXPECT_EQ(one(*second, "SELECT display_name FROM image_names"), "A");
}

// A change mark stays while nothing is written and moves with a write through this handle, a
// write through another handle on the file, and a write rolled back; a handle opened later never
// repeats an earlier handle's mark, not even a reopened one on the same file.
TEST(Database, ChangeMarksMoveWithEveryWriteToTheFile) {
  scratch::Folder folder;
  const auto file = folder / "book.tavlen";
  auto first = Database::open(file, {});
  auto second = Database::open(file, {});
  ASSERT_TRUE(first && second);
  // Refers to the handle variable, not to one connection, so after the reassignment further down
  // it takes marks from the reopened handle. A failed read fails the test and yields an empty
  // mark.
  const auto mark = [&] {
    auto taken = first->change_mark();
    EXPECT_TRUE(taken) << taken.error();
    return taken ? *taken : Database::ChangeMark{};
  };
  const Database::ChangeMark opened = mark();
  // Taking a mark must not move it, or two marks could never be compared.
  EXPECT_EQ(mark(), opened);
  EXPECT_EQ(one(*first, "SELECT COUNT(*) FROM image_names"), "0");
  EXPECT_EQ(mark(), opened) << "a read is no change";

  ASSERT_TRUE(first->exec("INSERT INTO image_names VALUES ('a.png', 'A')"));
  const Database::ChangeMark own = mark();
  EXPECT_NE(own, opened);
  // Writes from another connection are checked apart from own writes because SQLite tracks them
  // differently: its data_version, for example, does not move for a connection's own commits.
  ASSERT_TRUE(second->exec("UPDATE image_names SET display_name = 'B'"));
  const Database::ChangeMark other = mark();
  EXPECT_NE(other, own);
  // The rows end up as they were, yet the mark moves. A changed mark therefore means that
  // something may differ, while an equal one means that nothing was written.
  ASSERT_TRUE(first->exec("BEGIN; DELETE FROM image_names; ROLLBACK;"));
  EXPECT_NE(mark(), other);

  auto taken = second->change_mark();
  ASSERT_TRUE(taken);
  // The connection part differs even between two handles open on the same file, so marks from
  // different handles never compare equal.
  EXPECT_NE(taken->connection, opened.connection);
  const Database::ChangeMark before_closing = mark();
  first = Database::open(file, {});
  ASSERT_TRUE(first);
  EXPECT_NE(mark().connection, before_closing.connection);
}

TEST(Database, StatementsBindAndReadEveryKind) {
  auto db = Database::open_memory({});
  ASSERT_TRUE(db);
  auto stmt = db->prepare("SELECT ?1, ?2, ?3, ?4, ?5");
  ASSERT_TRUE(stmt);
  // The text has a NUL in the middle, so it survives only if its length is passed along. The
  // integer is -(2^53 + 1), which a double cannot hold: a detour through one would return ...992.
  // 0.25 is exact in binary, so plain equality works.
  stmt->bind_text(1, std::string_view("a\0b", 3)).bind_int(2, -9007199254740993LL).bind_real(3, 0.25);
  stmt->bind_null(4).bind_optional_text(5, std::nullopt);
  auto row = stmt->step();
  // A step has two answers: the outer one says whether it succeeded, the inner one whether there
  // is a row. The end of the rows is a success with false inside.
  ASSERT_TRUE(row && *row);
  // Columns count from 0 but parameters from 1, so parameter 1 comes back in column 0.
  EXPECT_EQ(stmt->text_at(0), std::string("a\0b", 3));
  EXPECT_EQ(stmt->int_at(1), -9007199254740993LL);
  EXPECT_EQ(stmt->real_at(2), 0.25);
  EXPECT_TRUE(stmt->is_null(3));
  EXPECT_EQ(stmt->optional_text_at(4), std::nullopt);
  // The plain reader turns NULL into empty text; only the optional reader can tell NULL from a
  // stored empty string.
  EXPECT_EQ(stmt->text_at(4), "");
  row = stmt->step();
  ASSERT_TRUE(row);
  EXPECT_FALSE(*row);

  auto bad = db->prepare("SELEC 1");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "near \"SELEC\": syntax error");

  auto out_of_range = db->prepare("SELECT ?1");
  ASSERT_TRUE(out_of_range);
  // The statement has one parameter, so index 2 is wrong. Binding calls are chained and return no
  // error, so the failure is kept and comes out at the next step.
  out_of_range->bind_int(2, 1);
  EXPECT_EQ(out_of_range->step().error(), "column index out of range");

  auto constraint = db->prepare("INSERT INTO labels (id, name) VALUES ('x', NULL)");
  ASSERT_TRUE(constraint);
  EXPECT_EQ(constraint->run().error(), "NOT NULL constraint failed: labels.name");
  // The extended code names the kind of constraint that failed, which the primary code alone does
  // not.
  EXPECT_EQ(db->last_codes().extended, SQLITE_CONSTRAINT_NOTNULL);
}

namespace {

// A row reader for read_rows that accepts 1 and 2 and rejects anything larger, so a test can
// choose whether a walk fails.
Result<std::int64_t> read_small(const Statement& row) {
  if (row.int_at(0) > 2) return err("Row " + std::to_string(row.int_at(0)) + " is too large.");
  return row.int_at(0);
}

}  // namespace

TEST(Database, RowWalksEndAtTheFirstFailure) {
  auto db = Database::open_memory({});
  ASSERT_TRUE(db);
  const char* three = "SELECT value FROM (SELECT 1 AS value UNION ALL SELECT 2 UNION ALL SELECT 3) ORDER BY value";

  auto stmt = db->prepare(three);
  ASSERT_TRUE(stmt);
  std::vector<std::int64_t> seen;
  EXPECT_TRUE(stmt->each_row([&] { seen.push_back(stmt->int_at(0)); }));
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));

  // Rewinds the statement to its first row; the same prepared query is walked several times here.
  stmt->reset();
  seen.clear();
  // A callback that returns a Status can end the walk. It fails on 2, so 3 is never visited and
  // the callback's own error becomes the result.
  Status stopped = stmt->each_row([&]() -> Status {
    seen.push_back(stmt->int_at(0));
    if (stmt->int_at(0) == 2) return err("Stopped at two.");
    return {};
  });
  EXPECT_EQ(stopped.error(), "Stopped at two.");
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2}));

  auto small = db->prepare("SELECT value FROM (SELECT 1 AS value UNION ALL SELECT 2) ORDER BY value");
  ASSERT_TRUE(small);
  auto read = read_rows(*small, read_small);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (std::vector<std::int64_t>{1, 2}));
  // The stopped walk left the statement on row 2, so it has to be rewound before it is read again.
  stmt->reset();
  // Rows 1 and 2 were accepted before 3 failed, but the caller gets just the error and no partial
  // list.
  EXPECT_EQ(read_rows(*stmt, read_small).error(), "Row 3 is too large.");

  auto failing = db->prepare("SELECT ?1");
  ASSERT_TRUE(failing);
  failing->bind_int(2, 1);
  // The kept binding error comes out of the walk itself, before the reader has seen a row.
  EXPECT_EQ(read_rows(*failing, read_small).error(), "column index out of range");
}

TEST(Database, ShortStatementsBindTheirParametersInOrder) {
  auto db = Database::open_memory({});
  ASSERT_TRUE(db);
  // List positions map to ?1 through ?5. typeof shows that a null pointer and an empty optional
  // are both bound as real NULLs, which reading them back as text could not prove.
  auto stmt = tavlen::project::sql::prepare(*db, "SELECT typeof(?1), ?2, ?3, ?4, typeof(?5)",
                           {nullptr, std::string_view("text"), std::int64_t{-7}, 0.5,
                            tavlen::project::sql::optional_text(std::nullopt)});
  ASSERT_TRUE(stmt);
  auto row = stmt->step();
  ASSERT_TRUE(row && *row);
  EXPECT_EQ(stmt->text_at(0), "null");
  EXPECT_EQ(stmt->text_at(1), "text");
  EXPECT_EQ(stmt->int_at(2), -7);
  EXPECT_EQ(stmt->real_at(3), 0.5);
  EXPECT_EQ(stmt->text_at(4), "null");

  const char* insert = "INSERT INTO labels (id, name) VALUES (?1, ?2)";
  EXPECT_TRUE(tavlen::project::sql::run(*db, insert, {std::string_view("l1"), std::string_view("Red")}));
  EXPECT_EQ(one(*db, "SELECT name FROM labels WHERE id = 'l1'"), "Red");
  EXPECT_EQ(tavlen::project::sql::run(*db, insert, {std::string_view("l2"), nullptr}).error(), "NOT NULL constraint failed: labels.name");
  EXPECT_EQ(tavlen::project::sql::prepare(*db, "SELEC 1").error(), "near \"SELEC\": syntax error");
}

TEST(Database, TransactionsRollBackUnlessCommitted) {
  auto db = Database::open_memory({});
  ASSERT_TRUE(db);
  {
    // No commit follows, so leaving the block rolls the insert back. The object has to stay named
    // and in scope for as long as the work should last.
    auto tx = Transaction::begin(*db);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(db->exec("INSERT INTO image_names VALUES ('dropped.png', 'D')"));
  }
  {
    auto tx = Transaction::begin(*db);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(db->exec("INSERT INTO image_names VALUES ('kept.png', 'K')"));
    ASSERT_TRUE(tx->commit());
    // A commit ends the transaction for good, so a second one reports failure instead of passing
    // silently.
    EXPECT_FALSE(tx->commit());
  }
  EXPECT_EQ(rows(*db, "SELECT filename FROM image_names"), std::vector<std::string>{"kept.png"});

  // Inside another transaction one is a savepoint: its rollback keeps the outer work, and the
  // outer rollback takes what it committed.
  {
    auto outer = Transaction::begin(*db);
    ASSERT_TRUE(outer);
    ASSERT_TRUE(db->exec("INSERT INTO image_names VALUES ('outer.png', 'O')"));
    {
      // SQLite refuses BEGIN inside an open transaction, so a nested begin() can succeed only by
      // way of a savepoint.
      auto inner = Transaction::begin(*db);
      ASSERT_TRUE(inner) << inner.error();
      ASSERT_TRUE(db->exec("INSERT INTO image_names VALUES ('inner-dropped.png', 'I')"));
    }
    {
      auto inner = Transaction::begin(*db);
      ASSERT_TRUE(inner) << inner.error();
      ASSERT_TRUE(db->exec("INSERT INTO image_names VALUES ('inner-kept.png', 'I')"));
      // This hands the row to the outer transaction; nothing is permanent until the outer one
      // commits.
      ASSERT_TRUE(inner->commit());
    }
    // Read while the outer transaction is still open: the dropped inner row is gone, while the
    // outer row and the committed inner row are visible.
    EXPECT_EQ(rows(*db, "SELECT filename FROM image_names ORDER BY filename"),
              (std::vector<std::string>{"inner-kept.png", "kept.png", "outer.png"}));
  }
  // The outer block ended without a commit, so the inner row that was committed goes with it.
  EXPECT_EQ(rows(*db, "SELECT filename FROM image_names"), std::vector<std::string>{"kept.png"});
}

TEST(Database, TheCodesOfAFailedStepOutliveTheStatementAndLaterCalls) {
  auto db = Database::open_memory({});
  ASSERT_TRUE(db);
  {
    auto stmt = db->prepare("INSERT INTO labels (id, name) VALUES ('l9', NULL)");
    ASSERT_TRUE(stmt);
    EXPECT_FALSE(stmt->run());
  }  // finalized: SQLite's own last code is reset here
  // A successful call in between must not clear the stored codes, so a caller can still ask for
  // the reason after clean-up work.
  ASSERT_TRUE(db->exec("SELECT 1"));
  EXPECT_EQ(db->last_codes().primary, SQLITE_CONSTRAINT);
  // The extended code contains the primary one in its low byte: 1299 is 19 + 5 * 256, and 19 is
  // SQLITE_CONSTRAINT.
  EXPECT_EQ(db->last_codes().extended, SQLITE_CONSTRAINT_NOTNULL);
}

TEST(Database, ForeignKeysActOnEveryHandle) {
  scratch::Folder folder;
  // SQLite leaves foreign keys off for a new connection by default, so opening the handle has to
  // switch them on for the deletes below to have any effect.
  auto db = Database::open(folder / "book.tavlen", {});
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->exec(
      "INSERT INTO documents (id, parent_id, name, doc_type, created_at, updated_at, label_id, status_id)"
      " VALUES ('doc', NULL, 'Doc', 'chapter', 't', 't', (SELECT id FROM labels LIMIT 1),"
      " (SELECT id FROM statuses LIMIT 1)),"
      " ('child', 'doc', 'Child', 'scene', 't', 't', NULL, NULL);"
      "INSERT INTO snapshots (id, document_id, content, message, created_at) VALUES ('s', 'doc', '', '', 't');"
      "INSERT INTO comments (id, document_id, anchor_id, created_at) VALUES ('c', 'doc', 'a', 't');"
      "INSERT INTO custom_field_defs (id, name) VALUES ('f', 'Mood');"
      "INSERT INTO document_custom_field_values (document_id, field_def_id, value) VALUES ('doc', 'f', 'v');"
      "INSERT INTO document_targets VALUES ('doc', 100);"
      "INSERT INTO document_stats VALUES ('doc', 3, 12);"
      "INSERT INTO timeline_events (id, title, document_id, created_at, updated_at) VALUES ('e', 'E', 'doc', 't', 't');"));

  ASSERT_TRUE(db->exec("DELETE FROM labels; DELETE FROM statuses;"));
  // Joining NULL to text gives NULL in SQL, so both columns are replaced by a visible sign first.
  // Two signs mean that the document survived and lost both references.
  EXPECT_EQ(one(*db, "SELECT COALESCE(label_id, '∅') || COALESCE(status_id, '∅') FROM documents WHERE id='doc'"),
            "∅∅");

  ASSERT_TRUE(db->exec("DELETE FROM documents WHERE id = 'doc'"));
  // Four counts joined as text, one digit for each table. "0000" means the dependent rows went
  // with the document; a leftover comment alone would give "0100".
  EXPECT_EQ(one(*db, "SELECT (SELECT COUNT(*) FROM snapshots) || (SELECT COUNT(*) FROM comments) ||"
                     " (SELECT COUNT(*) FROM document_custom_field_values) || (SELECT COUNT(*) FROM document_targets)"),
            "0000");
  // The timeline event outlives its document and only loses the reference to it.
  EXPECT_EQ(one(*db, "SELECT COALESCE(document_id, '∅') FROM timeline_events"), "∅");
  // Statistics are not removed along with the document, so code that deletes documents cannot
  // count on a cascade here.
  EXPECT_EQ(one(*db, "SELECT word_count FROM document_stats WHERE doc_id = 'doc'"), "3");
  // The child keeps the id of a parent that no longer exists: deleting a document neither deletes
  // nor detaches its children.
  EXPECT_EQ(one(*db, "SELECT parent_id FROM documents WHERE id = 'child'"), "doc");

  // Enforcement also works on insert: a comment for an unknown document is refused.
  auto orphan = db->exec("INSERT INTO comments (id, document_id, anchor_id, created_at) VALUES ('x', 'none', 'a', 't')");
  EXPECT_EQ(orphan.error(), "FOREIGN KEY constraint failed");
}
