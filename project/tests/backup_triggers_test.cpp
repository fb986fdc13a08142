// Backup triggers and commands on a real open book: "Back Up Now" through the registry, the
// word-count threshold, the open-time backup, one backup at a time, and exempt projects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "project/backup_triggers.h"
#include "project/project_commands.h"
#include "project/project_settings.h"
#include "project/tests/book_fixture.h"

namespace fs = std::filesystem;
using book::Book;

namespace {

// Runs the backup code against a copied project file and judges it by three traces: archives in
// the backup folder, emitted events, and the stored word count. SetUp ties state, configuration
// and runtime into one AppHandle. Tests enter through call(), which dispatches a command and
// blocks for its reply, or call the backup functions directly with emitter() and job_for(). Both
// routes end in record(), so the expected event lists look alike. Tests that start background work
// point the handle at a pool of their own and join it before counting archives.
class BackupTriggers : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so root has to stay ahead of book and backups, which
  // build their paths from it.
  scratch::Folder root;
  Book book{root.path};
  fs::path backups = root / "backups";
  std::unique_ptr<tavlen::project::AppState> state;
  tavlen::settings::ConfigState config_state{tavlen::settings::Config{}};
  tavlen::registry::AppHandle app;
  tavlen::registry::Registry commands;

  // Events can arrive from pool threads and from threads a test starts, so record() and seen()
  // hold this lock while they touch the list.
  std::mutex events_mutex;
  std::vector<std::string> events;
  std::function<void(const std::string&)> on_event;

  // Declared last: its threads are joined before anything above goes away.
  tavlen::registry::TaskRuntime runtime{1, 2};

  // What the services record's Draft count answers; the statistics' own count is tested with them.
  std::int64_t draft_words = 0;

  // The state must exist before open_project() runs, because that takes the state's own mutex. The
  // handle then keeps plain pointers to fixture members, which is why a test can redirect it to
  // another pool.
  void SetUp() override {
    tavlen::project::Services services;
    // Captures the fixture, not the number, so a test may set draft_words after SetUp and the next
    // count returns the new value.
    services.draft_words = [this](tavlen::project::Database&) -> tavlen::Result<std::int64_t> { return draft_words; };
    auto created = tavlen::project::AppState::create(std::move(services));
    ASSERT_TRUE(created.ok());
    state = std::move(*created);
    open_project(book.file);
    config_state.config.backup_dir = backups.string();
    app.app_state = state.get();
    app.config_state = &config_state;
    app.runtime = &runtime;
    // Flattens an event to "name:payload". A string payload is taken unquoted, giving
    // "backup-status:started"; dump() would put quotation marks around the word.
    app.events.sink = [this](const std::string&, const std::string& name, const tavlen::Json& payload) {
      record(name + ":" + (payload.is_string() ? payload.get<std::string>() : payload.dump()));
    };
    tavlen::project::register_project_commands(commands);
  }

  // The hook is copied under the lock but called after it is released. A hook that recorded an
  // event itself would otherwise lock the same non-recursive mutex twice.
  void record(const std::string& event) {
    std::function<void(const std::string&)> hook;
    {
      std::lock_guard lock(events_mutex);
      events.push_back(event);
      hook = on_event;
    }
    if (hook) hook(event);
  }
  std::vector<std::string> seen() {
    std::lock_guard lock(events_mutex);
    return events;
  }

  // The file is opened before the state is touched, so a failed open leaves the earlier project in
  // place.
  void open_project(const fs::path& file) {
    auto db = tavlen::project::Database::open(file, {});
    ASSERT_TRUE(db.ok()) << db.error();
    std::lock_guard lock(state->db_mutex);
    state->db = std::move(*db);
    state->project_path = file;
  }

  tavlen::project::backup::EmitEvent emitter() {
    return [this](const std::string& name, const tavlen::Json& payload) {
      record(name + ":" + payload.get<std::string>());
    };
  }

  // A job names its book by value and does not look at what is open in the state. That lets a test
  // run a job for one book while another is open.
  tavlen::project::backup::BackupJob job_for(const Book& b) {
    return tavlen::project::backup::BackupJob{b.file, b.folder, b.stem, backups, 20};
  }

  // Turns the asynchronous reply into a return value. The callback refers to the local promise,
  // which stays alive because get() blocks until the answer has been set.
  tavlen::registry::Reply call(const std::string& name) {
    std::promise<tavlen::registry::Reply> answered;
    auto reply = answered.get_future();
    tavlen::registry::Invocation invocation;
    invocation.name = name;
    invocation.respond = [&answered](tavlen::registry::Reply r) { answered.set_value(std::move(r)); };
    EXPECT_TRUE(commands.dispatch(std::move(invocation), app));
    return reply.get();
  }

  // Counts just the names accepted for the stem "My Book", the fixture's default. The existence
  // check comes first because directory_iterator throws on a missing folder, and no folder means
  // no archives.
  size_t archive_count() {
    size_t n = 0;
    if (!fs::exists(backups)) return 0;
    for (const auto& entry : fs::directory_iterator(backups)) {
      if (tavlen::project::backup::matches_backup_name(entry.path().filename().string(), "My Book")) ++n;
    }
    return n;
  }

  // An empty result means that the key is absent. A failed read also returns empty, but it fails
  // the test as well, so the two cannot be confused.
  std::optional<std::string> stored_count() {
    std::lock_guard lock(state->db_mutex);
    auto value = tavlen::project::read_project_setting(state->db, "words_at_last_backup");
    EXPECT_TRUE(value.ok());
    return value.ok() ? *value : std::nullopt;
  }
};

// The folder's own full name decides. A trailing slash changes nothing, a longer name such as
// "Tavlen Tour Notes" does not match, and a book inside an exempt folder is still backed up.
TEST(BackupExemption, OnlyTheTourAndSampleFoldersThemselves) {
  struct Case {
    const char* folder;
    bool skipped;
  } cases[] = {
      {"/home/a/Tavlen Tour", true},
      {"/home/a/Tavlen Tour/", true},
      {"/home/a/Tavlen Demo - The Cartographer's Daughter", true},
      {"/home/a/Tavlen Tour/My Novel", false},
      {"/home/a/Tavlen Tour Notes", false},
      {"/home/a/Tavlen Demo notes", false},
      {"/home/Tavlen Demo - The Cartographer's Daughter/My Novel", false},
      {"/home/a/My Novel", false},
  };
  for (const Case& c : cases) EXPECT_EQ(tavlen::project::backup::skips_backups(c.folder), c.skipped) << c.folder;
}

TEST_F(BackupTriggers, BackUpNowAnswersNullOnlyWhenTheBackupWasWritten) {
  auto reply = call("backup_project_now");
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  EXPECT_TRUE(reply.value.is_null());
  EXPECT_EQ(archive_count(), 1u);
  EXPECT_EQ(seen(), (std::vector<std::string>{"backup-status:started", "backup-status:finished"}));

  // A backup folder that cannot be made: the answer is the failure, never a success.
  book::write(root / "not-a-folder", "x");
  // The configured path is now an ordinary file, so no directory can be made there, whatever
  // rights the test runs with.
  config_state.config.backup_dir = (root / "not-a-folder").string();
  events.clear();
  reply = call("backup_project_now");
  EXPECT_FALSE(reply.ok);
  ASSERT_TRUE(reply.value.is_string());
  // The reply and the error event must carry the same text. Only the last event is compared, so
  // what came before it is left open.
  EXPECT_EQ(seen().back(), "backup-error:" + reply.value.get<std::string>());
}

TEST_F(BackupTriggers, BackUpNowRefusalsAndExemptProjects) {
  Book tour(root / "elsewhere", 1, "Tavlen Tour");
  struct Case {
    const char* what;
    fs::path project;  // empty: no project open
    bool ok;
    const char* error;
  } cases[] = {
      {"no project", {}, false, "No project open"},
      {"name not UTF-8", root / "\xff\xfe.tavlen", false, "Cannot resolve project name"},
      {"tour project", tour.file, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard lock(state->project_path_mutex);
      // Only the path changes; the database opened in SetUp stays in place. The outcome of each
      // case therefore depends on the path alone.
      state->project_path = c.project;
    }
    auto reply = call("backup_project_now");
    EXPECT_EQ(reply.ok, c.ok);
    // An exempt project answers null, just as a written backup does. The empty event list checked
    // after the loop is what tells the two apart.
    EXPECT_EQ(reply.value, c.ok ? tavlen::Json(nullptr) : tavlen::Json(c.error));
  }
  EXPECT_EQ(archive_count(), 0u);
  EXPECT_TRUE(seen().empty());
}

// The growth since the stored count must reach the threshold: 10499 - 10000 = 499 does nothing,
// while 10500 - 10000 = 500 starts a backup. The stored count moves only when a backup is made, so
// growth below the threshold keeps adding up.
TEST_F(BackupTriggers, TheWordCountBackupFollowsTheThreshold) {
  struct Case {
    std::optional<std::int64_t> stored;
    std::int64_t draft;
    bool backed_up;
    std::optional<std::string> stored_after;
  } cases[] = {
      {10000, 10499, false, "10000"},
      {10000, 10500, true, "10500"},
      {10000, 8000, false, "10000"},   // a Draft that shrank never triggers
      {std::nullopt, 499, false, std::nullopt},
      {std::nullopt, 500, true, "500"},  // never backed up: counts from 0
  };
  config_state.config.backup_word_threshold = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draft);
    // Old archives go first, so the count after each case is 0 or 1 for that case alone.
    fs::remove_all(backups);
    {
      std::lock_guard lock(state->db_mutex);
      if (c.stored) ASSERT_TRUE(tavlen::project::set_words_at_last_backup(state->db, *c.stored).ok());
      else ASSERT_TRUE(tavlen::project::delete_project_setting(state->db, "words_at_last_backup").ok());
    }
    tavlen::registry::TaskRuntime pool(1, 1);
    app.runtime = &pool;
    auto answer = tavlen::project::backup::check_wordcount_backup(app, *state, config_state,
                                                 [&](tavlen::project::Database&) -> tavlen::Result<std::int64_t> {
                                                   return c.draft;
                                                 });
    EXPECT_TRUE(answer.ok());
    // The archive and the stored count are written by a pool task, so neither is final until the
    // pool has been joined.
    pool.join();
    EXPECT_EQ(archive_count(), c.backed_up ? 1u : 0u);
    EXPECT_EQ(stored_count(), c.stored_after);
  }

  // A Draft count that cannot be read is the answer.
  auto failed = tavlen::project::backup::check_wordcount_backup(
      app, *state, config_state,
      [](tavlen::project::Database&) -> tavlen::Result<std::int64_t> { return tavlen::err("no such table: x"); });
  ASSERT_FALSE(failed.ok());
  // The counting error comes back word for word, with no text added around it.
  EXPECT_EQ(failed.error(), "no such table: x");
  app.runtime = &runtime;
}

TEST_F(BackupTriggers, AutomaticBackupsGiveWayAndTheManualOneWaits) {
  std::unique_lock running(state->backup_mutex);  // another backup of this process is running

  // Both calls have to return while the lock is still held; if either waited for it, the test
  // would hang here.
  tavlen::project::backup::run_wordcount_backup(*state, emitter(), job_for(book), {20000, 0, 500});
  tavlen::project::backup::run_open_time_backup(*state, emitter(), job_for(book));
  EXPECT_TRUE(seen().empty()) << "skipped without a trace";
  EXPECT_EQ(archive_count(), 0u);
  EXPECT_EQ(stored_count(), std::nullopt);

  // Starts as a failure, so the check below cannot pass unless the thread really stored a result.
  tavlen::Status manual = tavlen::err("not run");
  std::thread waiting([&] { manual = tavlen::project::backup::run_manual_backup(*state, emitter(), job_for(book)); });
  // A marker placed in the list before the lock is released. A manual backup that did not wait
  // could put its "started" ahead of it.
  record("released");
  running.unlock();
  waiting.join();
  EXPECT_TRUE(manual.ok()) << manual.error();
  EXPECT_EQ(seen(), (std::vector<std::string>{"released", "backup-status:started",
                                              "backup-status:finished"}));
  EXPECT_EQ(archive_count(), 1u);
}

TEST_F(BackupTriggers, BackUpNowDuringAnAutomaticBackupWritesASecondArchive) {
  // As soon as the word-count backup has started, the author asks for "Back Up Now".
  std::thread manual;
  tavlen::Status manual_outcome = tavlen::err("not run");
  on_event = [&](const std::string& event) {
    // The manual backup emits "started" too. Without the joinable check the hook would assign to a
    // running std::thread, which ends the program.
    if (event == "backup-status:started" && !manual.joinable()) {
      manual = std::thread([&] { manual_outcome = tavlen::project::backup::run_manual_backup(*state, emitter(), job_for(book)); });
    }
  };
  tavlen::registry::TaskRuntime pool(1, 1);
  app.runtime = &pool;
  // The threshold is left at the configuration's default and nothing is stored yet, so the growth
  // is 900 - 0 = 900. A default above 900 would stop this test from starting any backup.
  ASSERT_TRUE(tavlen::project::backup::check_wordcount_backup(app, *state, config_state,
                                             [](tavlen::project::Database&) -> tavlen::Result<std::int64_t> {
                                               return 900;
                                             })
                  .ok());
  // The hook assigns the thread object on the pool's thread, so the pool is joined before the
  // object is inspected here.
  pool.join();
  ASSERT_TRUE(manual.joinable());
  manual.join();
  app.runtime = &runtime;
  EXPECT_TRUE(manual_outcome.ok()) << manual_outcome.error();
  // Two unbroken pairs show that the second backup began after the first had finished. Overlapping
  // runs would put two "started" events side by side.
  EXPECT_EQ(seen(), (std::vector<std::string>{"backup-status:started", "backup-status:finished",
                                              "backup-status:started", "backup-status:finished"}));
  // Both archives belong to the same book and are made moments apart, so their names must differ
  // or one would replace the other.
  EXPECT_EQ(archive_count(), 2u);
  EXPECT_EQ(stored_count(), "900");
}

TEST_F(BackupTriggers, ATaskNeverArchivesAProjectOpenedInPlaceOfItsOwn) {
  // This book has the same stem, "My Book", in a different folder. A match by name would not
  // notice the swap, and a wrongly made archive would still be counted.
  Book other(root / "other");
  open_project(other.file);  // the book the tasks were started for is no longer open

  auto manual = tavlen::project::backup::run_manual_backup(*state, emitter(), job_for(book));
  ASSERT_FALSE(manual.ok());
  // "finished" marks the end of the run, not its success: it is sent even though the backup
  // failed, and the error follows it.
  EXPECT_EQ(seen(), (std::vector<std::string>{"backup-status:started", "backup-status:finished",
                                              "backup-error:" + manual.error()}));
  events.clear();
  // The automatic backup meets the same mismatch but sends no error event; only the manual one
  // reports it.
  tavlen::project::backup::run_wordcount_backup(*state, emitter(), job_for(book), {20000, 0, 500});
  EXPECT_EQ(seen(), (std::vector<std::string>{"backup-status:started", "backup-status:finished"}));
  EXPECT_EQ(archive_count(), 0u);
  EXPECT_EQ(stored_count(), std::nullopt) << "the other book's count is left alone";
}

TEST_F(BackupTriggers, OpeningAfterAnUncleanEndBacksUpInTheBackground) {
  Book tour(root / "elsewhere", 1, "Tavlen Tour");
  struct Case {
    const char* what;
    fs::path project;
    bool closed_cleanly;
    size_t archives;
  } cases[] = {
      {"closed cleanly", book.file, true, 0},
      {"exempt", tour.file, false, 0},
      {"unclean end", book.file, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_project(c.project);
    tavlen::registry::TaskRuntime pool(1, 1);
    app.runtime = &pool;
    tavlen::project::backup::start_open_time_backup(app, *state, config_state, c.project, c.closed_cleanly);
    pool.join();
    // Archives are not cleared between cases, so the expected numbers are running totals. The one
    // case that writes comes last.
    EXPECT_EQ(archive_count(), c.archives);
  }
  app.runtime = &runtime;
  // Checked once for the whole loop: a single pair means the clean and exempt openings emitted
  // nothing.
  EXPECT_EQ(seen(), (std::vector<std::string>{"backup-status:started", "backup-status:finished"}));
}

TEST_F(BackupTriggers, TheEffectiveBackupFolder) {
  fs::path configured = root / "chosen" / "folder";
  config_state.config.backup_dir = configured.string();
  auto reply = call("get_effective_backup_dir");
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value, configured.string());
  EXPECT_TRUE(fs::is_directory(configured)) << "a configured folder is made when missing";

  scratch::Folder home;
  fs::create_directories(home / "Downloads");
  const char* old_home = std::getenv("HOME");
  // Copied at once, because setenv may invalidate the pointer from getenv. The null pointer is
  // kept apart from an empty value so that an unset HOME can be unset again.
  std::string saved = old_home ? old_home : "";
  ::setenv("HOME", home.path.c_str(), 1);
  // With no folder configured, the answer is built from HOME's Downloads folder and the project's
  // stem, or from "Tavlen Backups" when no project is open.
  config_state.config.backup_dir.reset();
  reply = call("get_effective_backup_dir");
  EXPECT_EQ(reply.value, (home / "Downloads" / "My Book Backups").string());
  {
    std::lock_guard lock(state->project_path_mutex);
    state->project_path.clear();
  }
  reply = call("get_effective_backup_dir");
  EXPECT_EQ(reply.value, (home / "Downloads" / "Tavlen Backups").string());
  // The environment belongs to the whole process, so later tests would otherwise look for
  // Downloads in this scratch home.
  if (old_home) ::setenv("HOME", saved.c_str(), 1);
  else ::unsetenv("HOME");
}

TEST_F(BackupTriggers, TheCommandCountsTheDraftWithTheServicesRecord) {
  draft_words = 24;
  // Nothing is stored yet, so the growth is 24 - 0 = 24, which just reaches the threshold. One
  // word fewer would write no archive.
  config_state.config.backup_word_threshold = 24;
  tavlen::registry::TaskRuntime pool(1, 1);
  app.runtime = &pool;
  auto reply = call("check_wordcount_backup");
  // The reply alone does not show that the archive exists; joining the pool makes sure the
  // background task has ended before the checks.
  pool.join();
  app.runtime = &runtime;
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  EXPECT_TRUE(reply.value.is_null());
  EXPECT_EQ(archive_count(), 1u);
  EXPECT_EQ(stored_count(), "24");
}

}  // namespace
