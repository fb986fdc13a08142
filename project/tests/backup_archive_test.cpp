// Backup archives of a real book: names, contents read back with the ZIP reader, rotation to the
// number kept, incomplete and rescue archives, the backup folder, and failures.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "project/backup_archive.h"
#include "project/recovery.h"
#include "project/tests/book_fixture.h"

namespace fs = std::filesystem;
using book::Book;

namespace backup_archive_test {

// Every event a backup sends, as "name:payload".
struct Events {
  std::mutex mutex;
  std::vector<std::string> seen;
  tavlen::project::backup::EmitEvent emitter() {
    return [this](const std::string& name, const tavlen::Json& payload) {
      std::lock_guard lock(mutex);
      seen.push_back(name + ":" + payload.get<std::string>());
    };
  }
};

std::vector<fs::path> zips_in(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> names_of(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.filename().string());
  return out;
}

std::vector<std::string> complete_archives(const fs::path& folder, const std::string& stem) {
  std::vector<std::string> out;
  for (const auto& name : names_of(zips_in(folder))) {
    if (tavlen::project::backup::matches_backup_name(name, stem)) out.push_back(name);
  }
  return out;
}

class BackupArchive : public ::testing::Test {
 protected:
  scratch::Folder root;
  Book book{root.path};
  fs::path backups = root / "backups";
  Events events;

  // The two halves of a backup, as the triggers run them: the copy, then the archive.
  tavlen::Status back_up(std::uint32_t keep) {
    fs::path copy;
    {
      auto db = tavlen::project::Database::open(book.file, {});
      EXPECT_TRUE(db.ok());
      auto made = tavlen::project::backup::snapshot_db(*db, backups, book.stem);
      EXPECT_TRUE(made.ok()) << made.error();
      copy = *made;
    }
    return tavlen::project::backup::finish_backup_unlocked(events.emitter(), copy, book.folder, book.stem, backups,
                                          keep);
  }

  // The one archive that the last backup added.
  fs::path newest_after(const std::vector<std::string>& before) {
    for (const auto& path : zips_in(backups)) {
      if (std::find(before.begin(), before.end(), path.filename().string()) == before.end()) {
        return path;
      }
    }
    ADD_FAILURE() << "no new archive";
    return {};
  }
};

TEST(BackupNames, OnlyCompleteArchivesOfTheBookMatch) {
  struct Case {
    const char* name;
    bool matches;
  } cases[] = {
      {"My Book_2024-05-01_14-03-09.zip", true},
      {"My Book_2024-05-01_14-03-09 (1).zip", true},
      {"My Book_2024-05-01_14-03-09 (12).zip", true},
      {"My Book_9999-99-99_99-99-99.zip", true},
      {"My Book_2024-05-01.zip", false},
      {"My Book_2024-05-01_14-03-09.ZIP", false},
      {"My Book_2024-05-01_14-03-09 (x).zip", false},
      {"My Book_2024-05-01_14-03-09 ().zip", false},
      {"My Book_2024-05-01_14-03-09(1).zip", false},
      {"My Book_2024-05-01_14-03-09_incomplete.zip", false},
      {"My Book_pre-repair_2024-05-01_14-03-09.zip", false},
      {"My Book 2_2024-05-01_14-03-09.zip", false},
      {"my book_2024-05-01_14-03-09.zip", false},
      {"Other_2024-05-01_14-03-09.zip", false},
      {"My Book_2024/05/01_14-03-09.zip", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tavlen::project::backup::matches_backup_name(c.name, "My Book"), c.matches) << c.name;
  }
}

TEST(BackupNames, ATakenNameGetsTheNextFreeCounter) {
  scratch::Folder dir;
  EXPECT_EQ(tavlen::project::backup::unique_zip_path(dir.path, "B_1"), dir / "B_1.zip");
  book::write(dir / "B_1.zip", "");
  book::write(dir / "B_1 (1).zip", "");
  EXPECT_EQ(tavlen::project::backup::unique_zip_path(dir.path, "B_1"), dir / "B_1 (2).zip");
}

TEST_F(BackupArchive, HoldsTheDatabaseCopyAndTheBooksOwnFolders) {
  // A folder the database refers to is carried; paths outside the project add nothing; a folder
  // that is not the book's stays out; "images" reaching the same folder as "Images" counts once.
  book::write(book.folder / "Sources" / "a.pdf", "source bytes");
  book::write(book.folder / "Other" / "x.txt", "not the book's");
  book::write(root / "escape" / "b.pdf", "outside");
  fs::create_directory_symlink("Images", book.folder / "images");
  scratch::run_raw_sql(book.file,
                       "UPDATE documents SET file_path = 'Sources/a.pdf' WHERE id = 'ch-1';"
                       "INSERT INTO research_items (id, parent_id, name, file_path, file_type, created_at)"
                       " VALUES ('r1', 'x', 'up', '../escape/b.pdf', 'pdf', 'now'),"
                       " ('r2', 'x', 'abs', '" + (root / "escape" / "b.pdf").string() + "', 'pdf', 'now'),"
                       " ('r3', 'x', 'deep', 'research/files/notes.pdf', 'pdf', 'now');");
  // One link to nothing must not cost the author the whole backup.
  fs::create_symlink(book.folder / "research" / "gone.pdf", book.folder / "research" / "dangling.pdf");

  book::log_text();  // the log is written from here on
  fs::path copy;
  {
    auto db = tavlen::project::Database::open(book.file, {});
    ASSERT_TRUE(db.ok());
    auto made = tavlen::project::backup::snapshot_db(*db, backups, book.stem);
    ASSERT_TRUE(made.ok()) << made.error();
    copy = *made;
  }
  // Beside the archives, under a temporary name their sweep knows, not in the system's temporary
  // folder, which may be missing or full.
  EXPECT_EQ(copy.parent_path(), backups);
  EXPECT_EQ(copy.filename().string().rfind(book.stem + "_copy.tavlen.tmp.", 0), 0u);
  struct stat info {};
  ASSERT_EQ(::stat(copy.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the full copy of the book is private";

  auto done = tavlen::project::backup::finish_backup_unlocked(events.emitter(), copy, book.folder, book.stem, backups, 20);
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(events.seen, std::vector<std::string>{"backup-status:finished"});
  EXPECT_FALSE(fs::exists(copy)) << "the database copy is deleted";
  std::string log = book::log_text();
  for (const std::string& line :
       {"[backup] zip: starting for \"" + book.folder.string() + "\"",
        std::string("[backup] warning: skipped \"research/dangling.pdf\", which could not be read"),
        std::string("[backup] zip: finished after "), std::string("[backup] status: finished")}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }

  auto archives = complete_archives(backups, book.stem);
  ASSERT_EQ(archives.size(), 1u);
  auto zip = tavlen::ZipReader::open_file(backups / archives[0]);
  ASSERT_TRUE(zip.ok()) << zip.error();
  EXPECT_EQ(book::entry_names(*zip),
            (std::vector<std::string>{".tavlen-assets/3f2a.png", "Images/cover.jpg", "My Book.tavlen",
                                      "Sources/a.pdf", "research/files/notes.pdf"}));
  EXPECT_EQ(zip->entries().front().name, "My Book.tavlen");
  for (const auto& entry : zip->entries()) EXPECT_EQ(entry.method, 0) << entry.name;
  EXPECT_EQ(*zip->read("research/files/notes.pdf"), "pdf bytes");

  // The database entry is a whole project file.
  auto extracted = tavlen::project::recovery::extract_tavlen_entry(backups / archives[0], "My Book.tavlen");
  ASSERT_TRUE(extracted);
  ASSERT_EQ(::stat(extracted->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  {
    auto db = tavlen::project::Database::open(*extracted, {});
    ASSERT_TRUE(db.ok()) << db.error();
    EXPECT_EQ(scratch::one(*db, "SELECT name FROM documents WHERE id = 'ch-3'"), "Chapter 3");
  }
  fs::remove(*extracted);
}

// A backup folder on a disk with room for the archive but not for the archive and the book's copy
// beside it backs up; one without room for either, with the system's temporary folder as full,
// says how much room the backup needs and where.
TEST_F(BackupArchive, NeedsRoomForTheArchiveOrTheCopyAtATimeAndSaysHowMuch) {
  if (::geteuid() != 0) GTEST_SKIP() << "small disks need mounts, which only root may make";
  // A book of about a megabyte, most of it text that the archive stores as it is.
  scratch::run_raw_sql(book.file, "UPDATE documents SET content = '" + book::doc_json(std::string(1 << 20, 'w')) +
                                      "' WHERE id = 'ch-1'; VACUUM;");
  const auto size = fs::file_size(book.file);
  const fs::path temporary = root / "temporary";
  fs::create_directories(backups);
  fs::create_directories(temporary);
  const auto mount_disk = [](const fs::path& at, std::uintmax_t bytes) {
    return ::mount("tavlen-test", at.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
  };
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      !mount_disk(backups, size * 3 / 2) || !mount_disk(temporary, size / 2)) {
    GTEST_SKIP() << "no mount namespace of our own here: " << std::strerror(errno);
  }
  const char* kept_tmpdir = std::getenv("TMPDIR");
  const std::string kept = kept_tmpdir ? kept_tmpdir : "";
  ::setenv("TMPDIR", temporary.c_str(), 1);

  tavlen::Status done = back_up(3);
  EXPECT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(complete_archives(backups, book.stem).size(), 1u);
  EXPECT_EQ(zips_in(backups).size(), 1u) << "the copy is gone";

  // A backup folder on a disk of half the book, and the temporary folder as small.
  ::umount2(backups.c_str(), MNT_DETACH);
  ASSERT_TRUE(mount_disk(backups, size / 2));
  auto db = tavlen::project::Database::open(book.file, {});
  ASSERT_TRUE(db.ok());
  auto made = tavlen::project::backup::snapshot_db(*db, backups, book.stem);
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error().rfind("Could not back up the book: it needs about " + std::to_string((size + (1 << 20) - 1) >> 20) +
                                   " MB free in " + backups.string() + " for a copy of the book while the archive is made (",
                               0),
            0u)
      << made.error();
  EXPECT_TRUE(fs::is_empty(backups) && fs::is_empty(temporary)) << "nothing half-made is left";

  if (kept_tmpdir) ::setenv("TMPDIR", kept.c_str(), 1);
  else ::unsetenv("TMPDIR");
  ::umount2(backups.c_str(), MNT_DETACH);
  ::umount2(temporary.c_str(), MNT_DETACH);
}

TEST_F(BackupArchive, AProjectWithoutItsFoldersGivesTheDatabaseAlone) {
  fs::remove_all(book.folder / ".tavlen-assets");
  fs::remove_all(book.folder / "research");
  fs::remove_all(book.folder / "Images");
  ASSERT_TRUE(back_up(20).ok());
  auto archives = complete_archives(backups, book.stem);
  ASSERT_EQ(archives.size(), 1u);
  auto zip = tavlen::ZipReader::open_file(backups / archives[0]);
  ASSERT_TRUE(zip.ok());
  EXPECT_EQ(book::entry_names(*zip), std::vector<std::string>{"My Book.tavlen"});
}

TEST_F(BackupArchive, RotationKeepsTheNewestArchivesOfTheBookOnly) {
  // Files that rotation must never touch: incomplete and rescue archives, other books, and names
  // that only look like backups.
  std::vector<std::string> bystanders = {
      "My Book_2020-01-01_00-00-00_incomplete.zip", "My Book_pre-repair_2020-01-01_00-00-00.zip",
      "Other_2020-01-01_00-00-00.zip", "My Book_2020-01-01.zip", "My Book_2020-01-01_00-00-00.ZIP"};
  auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  for (const auto& name : bystanders) {
    book::write(backups / name, "x");
    fs::last_write_time(backups / name, long_ago);
  }

  // Five backups with a keep-count of 3. Each archive is then dated an hour after the previous
  // one (all in the past), so the order of modification times is the order of writing.
  auto base = fs::file_time_type::clock::now() - std::chrono::hours(24);
  std::vector<std::string> written;
  for (int i = 0; i < 5; ++i) {
    auto before = names_of(zips_in(backups));
    ASSERT_TRUE(back_up(3).ok());
    fs::path made = newest_after(before);
    fs::last_write_time(made, base + std::chrono::hours(i));
    written.push_back(made.filename().string());
  }
  std::vector<std::string> expected = {written[2], written[3], written[4]};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(complete_archives(backups, book.stem), expected);
  for (const auto& name : bystanders) EXPECT_TRUE(fs::exists(backups / name)) << name;
}

TEST_F(BackupArchive, AKeepCountBelowOneNeverDeletesTheArchiveJustWritten) {
  // An archive dated in the future (a clock that was wrong) is "newer" than the one written now.
  std::string future = "My Book_2099-01-01_00-00-00.zip";
  book::write(backups / future, "x");
  fs::last_write_time(backups / future, fs::file_time_type::clock::now() + std::chrono::hours(24));

  auto before = names_of(zips_in(backups));
  ASSERT_TRUE(back_up(0).ok());
  fs::path made = newest_after(before);
  EXPECT_EQ(complete_archives(backups, book.stem), std::vector<std::string>{made.filename().string()});
}

TEST_F(BackupArchive, ASelfNestedFolderGivesAnIncompleteArchiveOutsideRotation) {
  // Folders nested 70 deep with a file in each, and a link from the research folder to itself,
  // which is not followed.
  fs::path deep = book.folder / "research" / "deep";
  for (int i = 0; i < 70; ++i) {
    deep /= "d";
    book::write(deep / "f.txt", "level");
  }
  fs::create_directory_symlink(".", book.folder / "research" / "loop");
  book::write(backups / "My Book_2020-01-01_00-00-00.zip", "older complete archive");

  ASSERT_TRUE(back_up(1).ok());
  auto names = names_of(zips_in(backups));
  ASSERT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
  EXPECT_EQ(names[0], "My Book_2020-01-01_00-00-00.zip") << "an incomplete archive does not count";
  const std::string& incomplete = names[1];
  EXPECT_EQ(incomplete.size(), std::string("My Book__incomplete.zip").size() + 19) << incomplete;
  EXPECT_NE(incomplete.find("_incomplete.zip"), std::string::npos) << incomplete;

  auto zip = tavlen::ZipReader::open_file(backups / incomplete);
  ASSERT_TRUE(zip.ok());
  // Folders down to 64 levels below "research" are written: "research/deep" and 63 "d" below it.
  std::string allowed = "research/deep";
  for (int i = 0; i < 63; ++i) allowed += "/d";
  EXPECT_TRUE(zip->index_of(allowed + "/f.txt"));
  EXPECT_FALSE(zip->index_of(allowed + "/d/f.txt"));
  EXPECT_TRUE(zip->index_of("research/files/notes.pdf"));
  EXPECT_FALSE(zip->index_of("research/loop/files/notes.pdf"));
}

TEST_F(BackupArchive, AnArchiveACrashCutShortIsSweptByTheBooksNextBackup) {
  // The id of a process that has ended: no archive under its temporary name is being written.
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = std::to_string(child);
  const std::string cut = "My Book_2020-01-01_00-00-00.zip.tmp." + dead;
  const std::string others = "Other_2020-01-01_00-00-00.zip.tmp." + dead;
  const std::string writing = "My Book_2020-01-01_00-00-01.zip.tmp." + std::to_string(::getpid());
  for (const std::string& name : {cut, others, writing}) book::write(backups / name, "half");
  ASSERT_TRUE(back_up(20).ok());
  EXPECT_FALSE(fs::exists(backups / cut));
  EXPECT_TRUE(fs::exists(backups / others)) << "another book's backup is its own to sweep";
  EXPECT_TRUE(fs::exists(backups / writing)) << "a running process may be writing it";
}

TEST_F(BackupArchive, AFailedBackupSaysSoAndLeavesNoArchive) {
  struct Case {
    const char* what;
    bool folder_is_a_file;
    bool copy_missing;
  } cases[] = {
      {"backup folder cannot be created", true, false},
      {"database copy cannot be read", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch::Folder place;
    fs::path folder = place / "backups";
    if (c.folder_is_a_file) book::write(folder, "a file");
    fs::path copy = place / "copy.tavlen";
    if (!c.copy_missing) fs::copy_file(book.file, copy);
    Events seen;
    auto done = tavlen::project::backup::finish_backup_unlocked(seen.emitter(), copy, book.folder, book.stem, folder, 3);
    ASSERT_FALSE(done.ok());
    EXPECT_FALSE(done.error().empty());
    EXPECT_EQ(seen.seen, (std::vector<std::string>{"backup-status:finished",
                                                   "backup-error:" + done.error()}));
    EXPECT_FALSE(fs::exists(copy));
    if (fs::is_directory(folder)) {
      EXPECT_TRUE(fs::is_empty(folder));
    }
  }
}

TEST(BackupFolder, ConfiguredFolderOrTheDefault) {
  scratch::Folder home;
  fs::create_directories(home / "Documents");
  const char* old_home = std::getenv("HOME");
  std::string saved = old_home ? old_home : "";
  ::setenv("HOME", home.path.c_str(), 1);

  book::write(home / "a-file", "x");
  fs::create_directories(home / "existing");
  fs::path fallback = home / "Documents" / "My Book Backups";
  struct Case {
    std::optional<std::string> configured;
    fs::path expected;
    bool created;
  } cases[] = {
      {std::nullopt, fallback, false},
      {"   ", fallback, false},
      {(home / "existing").string(), home / "existing", false},
      {(home / "new" / "deeper").string(), home / "new" / "deeper", true},
      {(home / "a-file").string(), home / "a-file", false},              // used as it stands
      {(home / "a-file" / "below").string(), fallback, false},          // cannot be made
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configured.value_or("(none)"));
    tavlen::settings::Config config;
    config.backup_dir = c.configured;
    auto folder = tavlen::project::backup::resolve_backup_dir(config, std::string("My Book"));
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(*folder, c.expected);
    if (c.created) {
      EXPECT_TRUE(fs::is_directory(*folder));
    }
  }
  EXPECT_FALSE(fs::exists(fallback)) << "the default folder is made by the archive writer";

  if (old_home) ::setenv("HOME", saved.c_str(), 1);
  else ::unsetenv("HOME");
}

TEST_F(BackupArchive, TheRescueArchiveTakesEverythingBelowTheProjectFolder) {
  book::write(book.folder / "My Book.tavlen-wal", "wal bytes");
  book::write(book.folder / "Other" / "x.txt", "anything");
  auto rescue = tavlen::project::backup::raw_rescue_zip(book.folder, book.stem, backups);
  ASSERT_TRUE(rescue.ok()) << rescue.error();
  std::string name = rescue->filename().string();
  EXPECT_EQ(name.rfind("My Book_pre-repair_", 0), 0u) << name;
  EXPECT_FALSE(tavlen::project::backup::matches_backup_name(name, book.stem));
  auto zip = tavlen::ZipReader::open_file(*rescue);
  ASSERT_TRUE(zip.ok());
  EXPECT_EQ(book::entry_names(*zip),
            (std::vector<std::string>{".tavlen-assets/3f2a.png", "Images/cover.jpg", "My Book.tavlen",
                                      "My Book.tavlen-wal", "Other/x.txt", "research/files/notes.pdf"}));
  EXPECT_EQ(*zip->read("My Book.tavlen"), scratch::read_text(book.file));
}

TEST_F(BackupArchive, RotationKeepsTheNewestArchiveThatHeldMoreDocuments) {
  auto base = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::create_directories(backups);
  auto before = names_of(zips_in(backups));
  ASSERT_TRUE(back_up(2).ok());
  fs::path full = newest_after(before);
  fs::last_write_time(full, base);

  // The book loses its chapters (an emptied file opened again and again): each backup holds
  // fewer documents than the one that had them all.
  scratch::run_raw_sql(book.file, "DELETE FROM documents WHERE id LIKE 'ch-%'");
  std::vector<std::string> emptied;
  for (int i = 1; i <= 4; ++i) {
    before = names_of(zips_in(backups));
    ASSERT_TRUE(back_up(2).ok());
    fs::path made = newest_after(before);
    fs::last_write_time(made, base + std::chrono::hours(i));
    emptied.push_back(made.filename().string());
  }
  std::vector<std::string> expected = {full.filename().string(), emptied[2], emptied[3]};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(complete_archives(backups, book.stem), expected);

  // Once the book holds as much again, the old archive rotates away like any other.
  for (int i = 5; i <= 6; ++i) {
    scratch::run_raw_sql(book.file, "INSERT INTO documents (id, parent_id, name, content, doc_type, position, "
                                    "created_at, updated_at) VALUES ('n-" + std::to_string(i) +
                                    "', 'draft', 'N', '', 'chapter', 0, 'c', 'u')");
  }
  for (int i = 0; i < 7; ++i) {
    scratch::run_raw_sql(book.file, "INSERT INTO documents (id, parent_id, name, content, doc_type, position, "
                                    "created_at, updated_at) VALUES ('m-" + std::to_string(i) +
                                    "', 'draft', 'M', '', 'chapter', 0, 'c', 'u')");
  }
  before = names_of(zips_in(backups));
  ASSERT_TRUE(back_up(2).ok());
  fs::path refilled = newest_after(before);
  EXPECT_EQ(complete_archives(backups, book.stem).size(), 2u);
  EXPECT_FALSE(fs::exists(full));
  EXPECT_TRUE(fs::exists(refilled));
}

}  // namespace backup_archive_test
