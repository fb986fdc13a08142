// Deep recovery of real damaged copies of a book: truncated files, overwritten pages, removed or
// damaged side files, unreadable rows; the rebuilt documents and where their text came from.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <fstream>
#include <functional>

#include "project/backup_archive.h"
#include "project/recovery.h"
#include "project/tests/book_fixture.h"
#include "testing/temporary_folder.h"

namespace fs = std::filesystem;
using book::Book;
using tavlen::project::recovery::RecoveredDoc;
using tavlen::project::recovery::RecoveryKind;

namespace recovery_test {

// The temporary copies that recovery takes out of archives, to show none is left behind: counted in
// this test's own temporary folder (`PrivateTemporaryFolder`), since tests running beside it
// recover books of their own.
size_t temporary_copies() {
  size_t n = 0;
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
    // Searching backwards from position 0 can match at the very start only, so this is a prefix
    // test: a name that holds the text further along is not counted.
    if (entry.path().filename().string().rfind("tavlen-recover-", 0) == 0) ++n;
  }
  return n;
}

// Every table's rows except SQLite's own counter table.
std::map<std::string, std::vector<std::string>> user_rows(const fs::path& file) {
  auto db = tavlen::project::Database::open(file, {});
  // A function that returns a value cannot use gtest's ASSERT macros, so a failed open is recorded
  // here and the next line leaves with an empty map. The test is marked as failed even if two
  // empty maps then compare equal.
  EXPECT_TRUE(db.ok()) << db.error();
  if (!db.ok()) return {};
  auto all = scratch::contents(*db);
  all.erase("sqlite_sequence");
  return all;
}

// A plain read of a file that must not upgrade or otherwise touch it.
std::vector<std::string> read_only_rows(const fs::path& file, const std::string& sql) {
  // A file that cannot be opened gives an empty list, the same answer as a query without rows.
  // Callers that depend on finding something have to check the size themselves.
  auto db = tavlen::project::Database::open_read_only(file);
  if (!db) return {};
  return scratch::rows(*db, sql);
}

// Whether opening the file, then reading every document, fails with a damaged-file error: what
// offers repair. The open upgrades the file it opens, so a copy is probed.
bool damaged_on_open(const fs::path& file) {
  scratch::Folder probe;
  fs::path copy = probe / "Probe.tavlen";
  fs::copy_file(file, copy);
  // The codes are filled through a pointer because a failed open leaves no database to ask. Once
  // the open has succeeded, later failures are read from last_codes() instead.
  tavlen::project::DbCodes codes;
  auto db = tavlen::project::Database::open(copy, {}, &codes);
  if (!db.ok()) return tavlen::project::recovery::is_damaged_file_error(codes);
  // Selecting all columns makes SQLite follow the long cells onto their overflow pages; counting
  // rows or reading ids could finish without touching a damaged page.
  auto read = db->prepare("SELECT * FROM documents");
  if (!read.ok()) return tavlen::project::recovery::is_damaged_file_error(db->last_codes());
  for (;;) {
    auto more = read->step();
    if (!more.ok()) return tavlen::project::recovery::is_damaged_file_error(db->last_codes());
    // A step that succeeds without a row marks the end of the table. Reaching it means that every
    // document could be read, so the file does not count as damaged.
    if (!*more) return false;
  }
}

// Gives each test its own book, backup folder and temporary folder, all below one scratch root.
// Tests usually damage a copy or the book itself, take a checksum after the damage, run
// deep_recover and then open the repaired file to look at the result.
class DeepRecovery : public ::testing::Test {
 protected:
  // Must stay the first member: the book, the backup path and the temporary folder are initialised
  // from it in declaration order, and are destroyed before it.
  scratch::Folder root;
  Book book{root.path};
  fs::path backups = root / "backups";
  tavlen::testing::PrivateTemporaryFolder temporary{root / "tmp"};

  // A real backup archive of the book as it is now; answers its label (name without ".zip").
  std::string back_up() {
    fs::path copy;
    {
      // The inner block closes the database before the archive is finished, so only the path of
      // the snapshot copy outlives it.
      auto db = tavlen::project::Database::open(book.file, {});
      EXPECT_TRUE(db.ok());
      copy = *tavlen::project::backup::snapshot_db(*db, backups, book.stem);
    }
    EXPECT_TRUE(tavlen::project::backup::finish_backup_unlocked(nullptr, copy, book.folder, book.stem, backups, 20).ok());
    std::string label;
    // The label is read back from the folder because the name is chosen while the backup is made.
    // If several archives matched, the last one in the unspecified directory order would win, so
    // call this while no other archive of the book is there.
    for (const auto& entry : fs::directory_iterator(backups)) {
      std::string name = entry.path().filename().string();
      if (tavlen::project::backup::matches_backup_name(name, book.stem)) label = entry.path().stem().string();
    }
    return label;
  }
};

// Pins the two written forms of a recovery source, JSON and log text. A kind without detail leaves
// the "detail" key out altogether, and quotes and backslashes in a detail are escaped in both
// forms.
TEST(RecoveryRecords, JsonAndLogForms) {
  struct Case {
    tavlen::project::recovery::RecoverySource source;
    const char* json;
    const char* log;
  } cases[] = {
      {{RecoveryKind::snapshot, "2024-02-20T09:30:00+00:00"},
       R"({"kind":"Snapshot","detail":"2024-02-20T09:30:00+00:00"})",
       R"(Snapshot("2024-02-20T09:30:00+00:00"))"},
      {{RecoveryKind::backup, "My \"Book\"\\_2024"}, R"({"kind":"Backup","detail":"My \"Book\"\\_2024"})",
       R"(Backup("My \"Book\"\\_2024"))"},
      {{RecoveryKind::partial_repair, ""}, R"({"kind":"PartialRepair"})", "PartialRepair"},
      {{RecoveryKind::unrecoverable, ""}, R"({"kind":"Unrecoverable"})", "Unrecoverable"},
  };
  for (const Case& c : cases) {
    // The dumped text is compared as a string, so key order counts too: "kind" has to come before
    // "detail".
    EXPECT_EQ(tavlen::Json(c.source).dump(), c.json);
    EXPECT_EQ(tavlen::project::recovery::debug_text(c.source), c.log);
    // Reading the JSON back has to give an equal source, which for the two kinds without detail
    // means that a missing key is read as an empty detail.
    EXPECT_EQ(tavlen::Json::parse(c.json).get<tavlen::project::recovery::RecoverySource>(), c.source);
  }
  RecoveredDoc doc{"d1", "Chapter", {RecoveryKind::partial_repair, ""}};
  EXPECT_EQ(tavlen::Json(doc).dump(), R"({"id":"d1","name":"Chapter","source":{"kind":"PartialRepair"}})");
}

// Corruption and "not a database" count as damage by their primary code. An I/O error depends on
// the extended code: a short read or trouble with the shared-memory file counts, while
// SQLITE_IOERR_READ does not, nor do busy, full or cannot-open errors.
TEST(RecoveryRecords, DamagedFileCodes) {
  struct Case {
    int primary;
    int extended;
    bool damaged;
  } cases[] = {
      {SQLITE_CORRUPT, SQLITE_CORRUPT, true},
      {SQLITE_CORRUPT, SQLITE_CORRUPT_INDEX, true},
      {SQLITE_NOTADB, SQLITE_NOTADB, true},
      {SQLITE_IOERR, SQLITE_IOERR_SHORT_READ, true},
      {SQLITE_IOERR, SQLITE_IOERR_SHMOPEN, true},
      {SQLITE_IOERR, SQLITE_IOERR_SHMSIZE, true},
      {SQLITE_IOERR, SQLITE_IOERR_SHMLOCK, true},
      {SQLITE_IOERR, SQLITE_IOERR_SHMMAP, true},
      {SQLITE_IOERR, SQLITE_IOERR_READ, false},
      {SQLITE_CANTOPEN, SQLITE_CANTOPEN, false},
      {SQLITE_BUSY, SQLITE_BUSY, false},
      {SQLITE_FULL, SQLITE_FULL, false},
  };
  for (const Case& c : cases) {
    // The cases share primary codes, so the extended code is printed to tell which one failed.
    EXPECT_EQ(tavlen::project::recovery::is_damaged_file_error({c.primary, c.extended}), c.damaged) << c.extended;
  }
}

// An accepted name has 1 to 128 characters and starts with a letter or underscore; digits may
// follow, as in "_x9", but not lead, as in "9a". The pair of 128 and 129 letters marks the upper
// limit. Spaces, hyphens, quotes and the non-ASCII "é" are refused.
TEST(RecoveryRecords, SafeIdentifiers) {
  struct Case {
    std::string name;
    bool safe;
  } cases[] = {
      {"documents", true}, {"_x9", true},          {"A", true},   {std::string(128, 'a'), true},
      {"", false},         {std::string(129, 'a'), false},      {"9a", false},
      {"a-b", false},      {"a b", false},         {"a\"b", false}, {"é", false},
  };
  for (const Case& c : cases) EXPECT_EQ(tavlen::project::recovery::is_safe_ident(c.name), c.safe) << c.name;
}

// With nothing damaged, recovery has to act as a plain copy: same tables, indexes and rows, no
// document listed as rebuilt, and the source file unchanged byte for byte.
TEST_F(DeepRecovery, AnIntactProjectIsCopiedWhole) {
  std::string before = book::checksum(book.file);
  auto outcome = tavlen::project::recovery::deep_recover(book.file, backups, book.stem);
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  // The repaired project is put beside the source, with ".repaired" between the stem and the
  // extension.
  EXPECT_EQ(outcome->repaired_path, book.folder / "My Book.repaired.tavlen");
  EXPECT_TRUE(outcome->recovered.empty());
  EXPECT_EQ(book::checksum(book.file), before);

  // Opened only after the checksum comparison, since a normal open may upgrade the file and so
  // change its bytes.
  auto original = tavlen::project::Database::open(book.file, {});
  auto copy = tavlen::project::Database::open(outcome->repaired_path, {});
  ASSERT_TRUE(original.ok() && copy.ok());
  EXPECT_EQ(scratch::table_names(*copy), scratch::table_names(*original));
  EXPECT_EQ(scratch::indexes(*copy), scratch::indexes(*original));
  EXPECT_EQ(user_rows(outcome->repaired_path), user_rows(book.file));
  EXPECT_EQ(scratch::one(*copy, "PRAGMA integrity_check"), "ok");
}

// Damages four documents in different ways so that each ends with a different source: the row's
// own text, a snapshot, an archive, or a placeholder. It also checks the log, the notes left in
// the rows and that no temporary copy remains.
TEST_F(DeepRecovery, UnreadableDocumentRowsAreRebuiltFromTheBestSource) {
  // An older archive holds chapter 3; a newer one was written without it.
  std::string older = back_up();
  // Both archives are made within moments of each other, so the first is aged by two hours. The
  // second is then newer by file time, and its name carries a 2030 date.
  fs::last_write_time(backups / (older + ".zip"), fs::file_time_type::clock::now() - std::chrono::hours(2));
  {
    fs::path without = root / "without" / "My Book.tavlen";
    book.copy_to(without.parent_path(), "My Book");
    // Without this row the newer archive cannot help with chapter 3, so the search has to go on to
    // the older one.
    scratch::run_raw_sql(without, "DELETE FROM documents WHERE id = 'ch-3'");
    tavlen::ZipWriter zip;
    ASSERT_TRUE(zip.add_file("My Book.tavlen", scratch::read_text(without)).ok());
    ASSERT_TRUE(zip.write_to(backups / "My Book_2030-01-01_00-00-00.zip").ok());
  }

  // The damage: text cells that are not UTF-8 cannot be read, so their rows cannot be read whole.
  scratch::run_raw_sql(book.file,
                       "INSERT INTO documents (id, parent_id, name, content, doc_type, position, created_at,"
                       " updated_at) VALUES ('ch-new', 'draft', 'Chapter 7', 'x', 'scene', 6, 'c', 'u');"
                       "UPDATE documents SET name = CAST(x'4368ff' AS TEXT) WHERE id = 'ch-1';"
                       "UPDATE documents SET content = CAST(x'7bff' AS TEXT) WHERE id IN ('ch-2', 'ch-3', 'ch-new');"
                       "UPDATE comments SET content = CAST(x'ff' AS TEXT) WHERE id = 'c-5';");
  // Taken after the damage was written, so any difference later on comes from the recovery itself.
  std::string before = book::checksum(book.file);
  size_t copies_before = temporary_copies();
  book::log_text();

  auto outcome = tavlen::project::recovery::deep_recover(book.file, backups, book.stem);
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(book::checksum(book.file), before) << "the damaged original is never written";
  EXPECT_EQ(temporary_copies(), copies_before);

  // In ch-1 just the name is unreadable, so its own text stays. The other three lost their text:
  // ch-2 has snapshots in the book, ch-3 has none but is in the older archive, and ch-new was
  // added after that archive was made and has neither. The comparison also fixes the order of the
  // list.
  std::vector<RecoveredDoc> expected = {
      {"ch-1", "Recovered Document", {RecoveryKind::partial_repair, ""}},
      {"ch-2", "Chapter 2", {RecoveryKind::snapshot, "2024-02-20T09:30:00+00:00"}},
      {"ch-3", "Chapter 3", {RecoveryKind::backup, older}},
      {"ch-new", "Chapter 7", {RecoveryKind::unrecoverable, ""}},
  };
  EXPECT_EQ(outcome->recovered, expected);
  std::string log = book::log_text();
  // The number after "#" is not the one in the id: ch-1 is documents#2 and ch-2 is documents#3, as
  // the draft folder is stored in the same table.
  for (const char* line : {"[recovery] documents#3 (Chapter 2) reconstructed: Snapshot(\"2024-02-20T09:30:00+00:00\")",
                           "[recovery] documents#2 (Recovered Document) reconstructed: PartialRepair",
                           "[recovery] comments#5: unreadable row dropped"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }

  auto copy = tavlen::project::Database::open(outcome->repaired_path, {});
  ASSERT_TRUE(copy.ok());
  // Joins the cells of one document into a single string for comparison. In SQL, joining with NULL
  // gives NULL, so a missing recovery note is replaced by "∅"; otherwise an untouched row would
  // come out as NULL instead of showing its other cells.
  auto row = [&](const std::string& id) {
    return scratch::one(*copy, "SELECT name || '|' || content || '|' || doc_type || '|' || position || '|' ||"
                               " created_at || '|' || COALESCE(recovery_note, '∅') FROM documents WHERE id = '" + id + "'");
  };
  // The text is the damaged book's own, not the archive's, because it was still readable; the note
  // records a partial repair.
  EXPECT_EQ(row("ch-1"), "Recovered Document|" + book::doc_json("Words of chapter 1.") +
                             "|chapter|0|2024-02-01T10:00:00+00:00|" +
                             tavlen::project::recovery::recovery_note({RecoveryKind::partial_repair, ""}));
  EXPECT_EQ(row("ch-2"), "Chapter 2|" + book::doc_json("Snapshot words of chapter 2.") +
                             "|chapter|1|2024-02-01T10:00:00+00:00|" +
                             tavlen::project::recovery::recovery_note({RecoveryKind::snapshot, "2024-02-20T09:30:00+00:00"}));
  EXPECT_EQ(row("ch-3"), "Chapter 3|" + book::doc_json("Words of chapter 3.") +
                             "|chapter|2|2024-02-01T10:00:00+00:00|" +
                             tavlen::project::recovery::recovery_note({RecoveryKind::backup, older}));
  // Cells that can be read are kept even when the text is lost: the type "scene", position 6 and
  // the creation value "c" are those of the inserted row, and the content alone is a placeholder.
  EXPECT_EQ(row("ch-new"), std::string("Chapter 7|") + tavlen::project::recovery::kPlaceholderDocument + "|scene|6|c|" +
                               tavlen::project::recovery::recovery_note({RecoveryKind::unrecoverable, ""}));
  // A row that was never damaged passes through without a note, which is how a reader tells it
  // from a rebuilt one.
  EXPECT_EQ(row("ch-4"), "Chapter 4|" + book::doc_json("Words of chapter 4.") +
                             "|chapter|3|2024-02-01T10:00:00+00:00|∅");
  // The unreadable comment is dropped; every other row came across.
  EXPECT_EQ(scratch::rows(*copy, "SELECT id FROM comments ORDER BY id"),
            (std::vector<std::string>{"c-1", "c-2", "c-3", "c-4", "c-6"}));
  EXPECT_EQ(scratch::one(*copy, "SELECT count(*) FROM snapshots"), "2");
  EXPECT_EQ(scratch::one(*copy, "PRAGMA integrity_check"), "ok");
}

// Checks that losing the overflow pages of one long cell affects a single document, and that cells
// stored before the lost text are still used while those behind it are filled in.
TEST_F(DeepRecovery, OverwrittenPagesOfADocumentCostOnlyItsText) {
  // Chapter 2's text is long enough to live on overflow pages of its own.
  std::string long_text(30000, 'w');
  scratch::run_raw_sql(book.file, "UPDATE documents SET content = '" + book::doc_json(long_text) +
                                      "' WHERE id = 'ch-2'");
  fs::path damaged = book.copy_to(book.folder, "Damaged");
  // The dbstat table tells which pages hold what. Asking for overflow pages of "documents" leaves
  // out the pages that hold the rows themselves, so the other documents stay readable. With
  // 4096-byte pages, 30000 characters need about seven of them.
  auto pages = read_only_rows(damaged, "SELECT pageno FROM dbstat WHERE name = 'documents' AND pagetype = 'overflow'");
  ASSERT_GE(pages.size(), 3u) << "SQLite was built without dbstat, or the text did not overflow";
  // An overflow page starts with the number of the next one, so the overwriting breaks the chain
  // as well as the text. SQLite then reports corruption instead of returning wrong characters.
  for (const auto& page : pages) book::overwrite_pages(damaged, std::stoll(page), 1, '\xa5');

  // Opening it and reading every document fails with a damaged-file error: what offers repair.
  EXPECT_TRUE(damaged_on_open(damaged));

  std::string before = book::checksum(damaged);
  auto outcome = tavlen::project::recovery::deep_recover(damaged, backups, "Damaged");
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(book::checksum(damaged), before);
  ASSERT_EQ(outcome->recovered.size(), 1u);
  // The name is still known because it is stored ahead of the content in the row. The replacement
  // text comes from the snapshots table of the damaged file itself; no archive was made in this
  // test.
  EXPECT_EQ(outcome->recovered[0],
            (RecoveredDoc{"ch-2", "Chapter 2", {RecoveryKind::snapshot, "2024-02-20T09:30:00+00:00"}}));
  auto copy = tavlen::project::Database::open(outcome->repaired_path, {});
  ASSERT_TRUE(copy.ok());
  // Cells stored after the text were on the lost pages too: they are filled in.
  EXPECT_EQ(scratch::one(*copy, "SELECT parent_id || '|' || content || '|' || doc_type || '|' || created_at"
                                " FROM documents WHERE id = 'ch-2'"),
            "draft|" + book::doc_json("Snapshot words of chapter 2.") + "|chapter|2024-02-20T09:30:00+00:00");
  EXPECT_EQ(scratch::one(*copy, "SELECT count(*) FROM documents"), "7");
  EXPECT_EQ(scratch::one(*copy, "PRAGMA integrity_check"), "ok");
}

// Cuts off the last quarter of a larger book, then compares the repaired rows one by one with the
// uncut book. Damage may cost rows, but a row that is kept must not be altered.
TEST_F(DeepRecovery, ATruncatedFileKeepsEveryReadableRowAndEveryDocument) {
  Book big(root / "big", 60);
  // SQLite's printf repeats the character 900 times, so the 61 documents carry about 55000 bytes
  // of synopsis. The table then spreads over many pages, and the cut reaches some of them.
  scratch::run_raw_sql(big.file, "UPDATE documents SET synopsis = printf('%.*c', 900, 's')");
  fs::path damaged = big.copy_to(big.folder, "Cut");
  // Multiplying before dividing keeps the integer arithmetic exact to the byte: 400000 bytes, for
  // instance, become 300000.
  fs::resize_file(damaged, fs::file_size(damaged) * 3 / 4);
  EXPECT_TRUE(damaged_on_open(damaged));

  std::string before = book::checksum(damaged);
  auto outcome = tavlen::project::recovery::deep_recover(damaged, backups, "Cut");
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(book::checksum(damaged), before);

  auto copy = tavlen::project::Database::open(outcome->repaired_path, {});
  ASSERT_TRUE(copy.ok());
  EXPECT_EQ(scratch::one(*copy, "PRAGMA integrity_check"), "ok");
  // The documents on the lost pages are still listed by the table's index: each keeps a place in
  // the binder, with a placeholder, since neither its id nor its text can be read.
  EXPECT_EQ(scratch::one(*copy, "SELECT count(*) FROM documents"), "61");
  ASSERT_FALSE(outcome->recovered.empty());
  // The placeholder rows have ids that the uncut book does not know, so they are collected here to
  // be left out of the comparison below.
  std::set<std::string> rebuilt;
  for (const RecoveredDoc& doc : outcome->recovered) {
    EXPECT_EQ(doc.name, "Recovered Document");
    EXPECT_EQ(doc.source.kind, RecoveryKind::unrecoverable);
    rebuilt.insert(doc.id);
  }
  // Every other row is exactly as the book held it.
  auto original = user_rows(big.file);
  size_t kept = 0;
  for (const auto& [table, rows] : user_rows(outcome->repaired_path)) {
    for (const auto& r : rows) {
      // Each row is text with its cells joined by "|", and a document's first cell is its id. For
      // "ab12|draft|Chapter 1" the part before the first bar is "ab12".
      if (table == "documents" && rebuilt.count(r.substr(0, r.find('|')))) continue;
      ++kept;
      // Binary search needs the rows of each table in sorted order, so this line depends on the
      // order in which contents() gives them. A table unknown to the book yields an empty list
      // here, and its rows are reported as failures.
      EXPECT_TRUE(std::binary_search(original[table].begin(), original[table].end(), r)) << table << ": " << r;
    }
  }
  // Guards against an empty success: if hardly any row had survived, the loop above would have had
  // nothing to complain about.
  EXPECT_GT(kept, 50u);
}

// Covers the two refusals, a file whose header is gone and a path that does not exist. In both,
// the call has to fail without writing anything.
TEST_F(DeepRecovery, AFileThatIsNotADatabaseIsRefusedUntouched) {
  fs::path damaged = book.copy_to(book.folder, "Garbled");
  // The first page begins with the text by which SQLite recognises its files. Once that is
  // overwritten the file is rejected outright, and the error text checked below is SQLite's own
  // message for this.
  book::overwrite_pages(damaged, 1, 1, 'G');
  EXPECT_TRUE(damaged_on_open(damaged));
  std::string before = book::checksum(damaged);
  auto outcome = tavlen::project::recovery::deep_recover(damaged, backups, "Garbled");
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), "file is not a database");
  EXPECT_EQ(book::checksum(damaged), before);

  auto missing = tavlen::project::recovery::deep_recover(root / "nowhere" / "Gone.tavlen", backups, "Gone");
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(fs::exists(root / "nowhere")) << "a missing file is not created";
}

// The "-wal" file holds committed changes that are not yet in the project file, whereas "-shm" is
// an index that SQLite can rebuild from it. Losing the first therefore costs the late comment,
// losing the second costs nothing.
TEST_F(DeepRecovery, ARemovedOrDamagedWalStillGivesASoundProject) {
  // A book last written in WAL mode, as a crash leaves it: the file, its "-wal" holding a later
  // comment, and its "-shm". The writer stays open so nothing is folded back into the file.
  fs::path live = book.copy_to(root / "live", "Wal");
  auto writer = tavlen::project::Database::open_bare(live);
  ASSERT_TRUE(writer) << writer.error();
  // Switching automatic checkpoints off keeps the inserted comment in the "-wal" file, so that
  // removing or damaging that file makes a visible difference.
  ASSERT_TRUE(writer->exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                           "INSERT INTO comments (id, document_id, anchor_id, content, created_at)"
                           " VALUES ('c-wal', 'ch-1', 'a', 'late', 'now');"));

  // Writes over the first 64 bytes in place; opening for both reading and writing keeps the length
  // and the rest. In a "-wal" file this destroys the 32-byte header, without which SQLite ignores
  // the frames behind it.
  auto garble = [](const fs::path& file) {
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    io.write(std::string(64, '\x5a').data(), 64);
  };
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;  // given the copied project file
    bool keeps_late_comment;
  } cases[] = {
      {"-wal removed", [](const fs::path& f) { fs::remove(f.string() + "-wal"); }, false},
      {"-wal damaged", [&](const fs::path& f) { garble(f.string() + "-wal"); }, false},
      {"-shm removed", [](const fs::path& f) { fs::remove(f.string() + "-shm"); }, true},
      {"-shm damaged", [&](const fs::path& f) { garble(f.string() + "-shm"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case keeps the side files and the repaired project of one case away from
    // the next.
    fs::path folder = root / "crash" / c.what;
    fs::create_directories(folder);
    fs::path file = folder / "Wal.tavlen";
    // The empty suffix stands for the project file itself. SQLite finds the side files by name, so
    // all three have to take the new stem together.
    for (const char* side : {"", "-wal", "-shm"}) {
      fs::copy_file(live.string() + side, file.string() + side);
    }
    c.damage(file);
    std::string before = book::checksum(file);
    auto outcome = tavlen::project::recovery::deep_recover(file, backups, "Wal");
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(book::checksum(file), before);
    EXPECT_TRUE(outcome->recovered.empty());
    auto copy = tavlen::project::Database::open(outcome->repaired_path, {});
    ASSERT_TRUE(copy.ok());
    auto comments = scratch::rows(*copy, "SELECT id FROM comments ORDER BY id");
    std::vector<std::string> expected = {"c-1", "c-2", "c-3", "c-4", "c-5", "c-6"};
    // Appending keeps the expected list in the order of the query, since "c-wal" sorts after
    // "c-6".
    if (c.keeps_late_comment) expected.push_back("c-wal");
    EXPECT_EQ(comments, expected);
    EXPECT_EQ(scratch::one(*copy, "SELECT count(*) FROM documents"), "7");
    EXPECT_EQ(scratch::one(*copy, "PRAGMA integrity_check"), "ok");
  }
}

// The schema of a damaged file is text that recovery has to run again to build the new file. This
// checks that an entry is replayed just when it is a single CREATE TABLE or CREATE INDEX
// statement.
TEST_F(DeepRecovery, OnlySingleCreateStatementsOfTheDamagedSchemaAreReplayed) {
  // Text in a damaged file's schema is not to be trusted: a table entry carrying a second
  // statement is refused whole, and the table's rows with it; everything else is copied.
  scratch::run_raw_sql(book.file,
                       "CREATE TABLE extra(a); INSERT INTO extra VALUES (1);"
                       "CREATE VIEW chapters AS SELECT name FROM documents;"
                       "PRAGMA writable_schema=ON;"
                       "UPDATE sqlite_master SET sql = 'CREATE TABLE extra(a); CREATE TABLE sneaky(b)'"
                       " WHERE name = 'extra';");
  book::log_text();
  auto outcome = tavlen::project::recovery::deep_recover(book.file, backups, book.stem);
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  auto copy = tavlen::project::Database::open(outcome->repaired_path, {});
  ASSERT_TRUE(copy.ok());
  // The view is absent as well as the two tables, since a CREATE VIEW is neither of the two
  // accepted statements.
  EXPECT_EQ(scratch::rows(*copy, "SELECT name FROM sqlite_master WHERE name IN ('extra', 'sneaky', 'chapters')"),
            std::vector<std::string>{});
  EXPECT_EQ(scratch::one(*copy, "SELECT count(*) FROM documents"), "7");
  EXPECT_EQ(scratch::one(*copy, "SELECT count(*) FROM comments"), "6");
  EXPECT_NE(book::log_text().find("[recovery] schema statement for extra failed, skipped: not a single "
                                  "CREATE TABLE or CREATE INDEX statement"),
            std::string::npos);
}

// SQLite lets a cell hold another type than its column declares. Recovery has to turn such cells
// into the declared type or replace them, and list the document so that the change is not silent.
TEST_F(DeepRecovery, CellsOfTheWrongKindBecomeTheirColumnsDefaultAndAreListed) {
  scratch::run_raw_sql(book.file,
                       "UPDATE documents SET name = x'4368617074657220c3a9' WHERE id = 'ch-1';"
                       "UPDATE documents SET name = x'ff00fe' WHERE id = 'ch-2';"
                       "UPDATE documents SET position = 'third' WHERE id = 'ch-3';"
                       "UPDATE documents SET show_heading = x'01' WHERE id = 'ch-4';");
  auto outcome = tavlen::project::recovery::deep_recover(book.file, backups, book.stem);
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  // A blob that is valid UTF-8 is taken as text, hence "Chapter é"; one that is not becomes
  // "Untitled". All four count as partial repairs because their contents could still be read.
  std::vector<RecoveredDoc> expected = {
      {"ch-1", "Chapter é", {RecoveryKind::partial_repair, ""}},
      {"ch-2", "Untitled", {RecoveryKind::partial_repair, ""}},
      {"ch-3", "Chapter 3", {RecoveryKind::partial_repair, ""}},
      {"ch-4", "Chapter 4", {RecoveryKind::partial_repair, ""}},
  };
  EXPECT_EQ(outcome->recovered, expected);
  EXPECT_TRUE(outcome->restored_from.empty());
  auto copy = tavlen::project::Database::open(outcome->repaired_path, {});
  ASSERT_TRUE(copy.ok());
  // The types are queried along with the values, because the number 1 and a text "1" would look
  // alike once joined. Chapter 3 shows the fallback: its unusable position becomes 0 instead of
  // the 2 it had before.
  EXPECT_EQ(scratch::rows(*copy, "SELECT id || '|' || typeof(name) || '|' || name || '|' || typeof(position) || '|' ||"
                                 " position || '|' || typeof(show_heading) || show_heading FROM documents"
                                 " WHERE id IN ('ch-1','ch-2','ch-3','ch-4') ORDER BY id"),
            (std::vector<std::string>{"ch-1|text|Chapter é|integer|0|integer1", "ch-2|text|Untitled|integer|1|integer1",
                                      "ch-3|text|Chapter 3|integer|0|integer1", "ch-4|text|Chapter 4|integer|3|integer1"}));
  // The contents are untouched.
  EXPECT_EQ(scratch::one(*copy, "SELECT content FROM documents WHERE id = 'ch-2'"),
            book::doc_json("Words of chapter 2."));
}

// Here whole documents are gone, not single cells. They have to come back from the archive with
// their comments and snapshots, and the result has to name that archive.
TEST_F(DeepRecovery, DocumentsTheDamagedFileLostComeBackFromTheNewestBackup) {
  const std::string label = back_up();
  ASSERT_FALSE(label.empty());
  // After the archive a chapter was added; it is in the damaged file only.
  scratch::run_raw_sql(book.file,
                       "INSERT INTO documents (id, parent_id, name, content, doc_type, position, created_at,"
                       " updated_at) VALUES ('ch-late', 'draft', 'Late', 'x', 'chapter', 9, 'c', 'u');");
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;
  } cases[] = {
      {"cut to its first page", [](const fs::path& file) { fs::resize_file(file, 4096); }},
      {"schema page overwritten after the header",
       [](const fs::path& file) {
         std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
         // The first 100 bytes of a database are its header. Leaving them alone lets SQLite still
         // accept the file, while the remaining 3996 bytes of the page, which list the tables, are
         // lost.
         io.seekp(100);
         std::string bytes(4096 - 100, '\x5a');
         io.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
       }},
      {"every documents page overwritten",
       [](const fs::path& file) {
         // The page numbers are read completely before the first page is overwritten. The name
         // matches the table's own pages; its indexes are stored under names of their own and stay
         // as they are.
         for (const auto& page :
              read_only_rows(file, "SELECT pageno FROM dbstat WHERE name = 'documents'")) {
           book::overwrite_pages(file, std::stoll(page), 1, '\0');
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The copy keeps the book's stem, because the archives are looked up by that stem.
    fs::path damaged = book.copy_to(book.folder / "cases", book.stem);
    c.damage(damaged);
    const std::string before = book::checksum(damaged);
    auto outcome = tavlen::project::recovery::deep_recover(damaged, backups, book.stem);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(book::checksum(damaged), before);
    EXPECT_EQ(outcome->restored_from, label);
    EXPECT_FALSE(outcome->nothing_recovered());
    std::set<std::string> from_backup;
    for (const RecoveredDoc& doc : outcome->recovered) {
      // Kind and label are both compared, so a document taken from some other archive would not be
      // counted.
      if (doc.source.kind == RecoveryKind::backup && doc.source.detail == label) from_backup.insert(doc.id);
    }
    for (const char* id : {"ch-1", "ch-6"}) EXPECT_TRUE(from_backup.count(id)) << id;
    EXPECT_FALSE(from_backup.count("draft")) << "system folders are not listed";

    auto copy = tavlen::project::Database::open(outcome->repaired_path, {});
    ASSERT_TRUE(copy.ok()) << copy.error();
    EXPECT_EQ(scratch::one(*copy, "PRAGMA integrity_check"), "ok");
    for (int n = 1; n <= 6; ++n) {
      const std::string id = "ch-" + std::to_string(n);
      // The parent is checked too: the draft folder is left out of the reported list, yet the
      // chapters still have to hang below it.
      EXPECT_EQ(scratch::one(*copy, "SELECT name || '|' || parent_id FROM documents WHERE id = '" + id + "'"),
                "Chapter " + std::to_string(n) + "|draft");
      // The rows that belong to the document come with it.
      EXPECT_EQ(scratch::one(*copy, "SELECT count(*) FROM comments WHERE document_id = '" + id + "'"), "1");
    }
    EXPECT_EQ(scratch::one(*copy, "SELECT count(*) FROM snapshots WHERE document_id = 'ch-2'"), "2");
    // Placeholders of which nothing could be read stood for what the archive gave back.
    EXPECT_EQ(scratch::one(*copy, "SELECT count(*) FROM documents WHERE name = 'Recovered Document'"), "0");
    for (const RecoveredDoc& doc : outcome->recovered) EXPECT_NE(doc.source.kind, RecoveryKind::unrecoverable);
    // Putting another database into the variable closes the repaired file, which some systems
    // require before it can be deleted.
    copy = tavlen::project::Database::open_memory({});
    fs::remove(outcome->repaired_path);
    fs::remove_all(book.folder / "cases");
  }

  // Without any archive, a file that yields no document is no success.
  fs::path cut = book.copy_to(book.folder / "alone", book.stem);
  fs::resize_file(cut, 4096);
  auto alone = tavlen::project::recovery::deep_recover(cut, root / "no-backups", book.stem);
  // A file without any recoverable document still gives an ok() outcome with a repaired path.
  // Callers have to ask nothing_recovered() as well before they report success.
  ASSERT_TRUE(alone.ok()) << alone.error();
  EXPECT_TRUE(alone->nothing_recovered());
  EXPECT_TRUE(alone->restored_from.empty());
}

}  // namespace recovery_test
