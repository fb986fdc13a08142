// Backup triggers and backup commands: when a book is backed up, and the locking that keeps
// backups one at a time and away from the other commands.
#include "project/backup_triggers.h"

#include <cstdio>
#include <exception>
#include <future>
#include <mutex>

#include "common/applog.h"
#include "common/text.h"
#include "project/prepared_folder.h"
#include "project/project_settings.h"

namespace tavlen::project::backup {

using project::AppState;
using tavlen::err;
using tavlen::Json;
using tavlen::Result;
using tavlen::Status;

namespace {

// Decides whether a book gets backed up and carries the backup out on a worker thread. Three paths
// lead here: a command that waits for the result, a check on how far the Draft has grown, and the
// opening of a project that was not closed cleanly. Each builds a BackupJob from the project path
// and the settings, then posts a run function that copies the database and hands the copy to
// finish_backup_unlocked. The run functions take backup_mutex first and db_mutex inside it, so
// nobody may wait for a backup while holding db_mutex.
constexpr const char* kTag = "backup";
constexpr const char* kTourFolder = "Tavlen Tour";

// The returned function keeps a reference to `app`, so `app` must outlive every task that was
// posted with it.
EmitEvent events_of(registry::AppHandle& app) {
  return [&app](const std::string& name, const tavlen::Json& payload) {
    app.events.emit(name, payload);
  };
}

// The book name of a project file: its stem, when that is UTF-8.
std::optional<std::string> book_stem(const fs::path& project_file) {
  std::string stem = project_file.stem().native();
  if (stem.empty() || !tavlen::is_valid_utf8(stem)) return std::nullopt;
  return stem;
}

// Whether the open database is the project file a task was started for. A task that waited may
// find another project (or none) open by then, which it must not archive under its own name.
bool is_open_project(project::Database& db, const fs::path& project_file) {
  const fs::path open_file = db.file_path();
  if (open_file.empty()) return false;
  std::error_code ec;
  // Compares the files on disk rather than the spelling of the paths, so a path through a link
  // still matches. A file that cannot be looked up counts as not open.
  return fs::equivalent(open_file, project_file, ec) && !ec;
}

// `project_gone` is kept apart from `failed` because the automatic backups end quietly on it,
// while the manual one reports it as an error.
enum class CopyState { made, project_gone, failed };
// `path` is filled only for `made` and `error` only for `failed`.
struct DatabaseCopy {
  CopyState state = CopyState::failed;
  fs::path path;
  std::string error;
};

// The database copy, taken under the database lock and nothing longer.
DatabaseCopy copy_database(AppState& state, const BackupJob& job) {
  // Released on return, so the slow writing of the ZIP does not keep other commands from the
  // database.
  std::lock_guard db_lock(state.db_mutex);
  if (!is_open_project(state.db, job.project_file)) return {CopyState::project_gone, {}, {}};
  auto copy = snapshot_db(state.db, job.backup_folder, job.stem);
  if (!copy) return {CopyState::failed, {}, copy.error()};
  return {CopyState::made, *copy, {}};
}

void log_trigger(const std::string& trigger) { applog::log(kTag, "trigger: " + trigger); }

void print_error(const std::string& line) { std::fprintf(stderr, "[backup] %s\n", line.c_str()); }

// What the commands read under the settings lock, one lock at a time.
struct FolderChoice {
  Result<fs::path> folder;
  std::uint32_t keep;
};
// Folder and count are read under one lock, so they come from the same state of the settings. The
// lock is gone on return, and no caller here holds db_mutex at the same time.
FolderChoice choose_folder(settings::ConfigState& config_state, const std::optional<std::string>& stem) {
  std::lock_guard lock(config_state.mutex);
  return {resolve_backup_dir(config_state.config, stem), config_state.config.backup_max_count};
}

}  // namespace

bool skips_backups(const fs::path& project_folder) {
  fs::path folder = project_folder;
  // A path with a trailing slash has no file name: "/books/Tavlen Tour/" first becomes
  // "/books/Tavlen Tour", so that the comparison below sees the folder's name.
  if (!folder.has_filename()) folder = folder.parent_path();
  std::string name = tavlen::utf8_lossy(folder.filename().native());
  return name == kTourFolder || name == project::kSampleTitle;
}

Status run_manual_backup(AppState& state, const EmitEvent& emit, const BackupJob& job,
                         std::vector<LeftOut>* left_out) {
  // Waits for a running backup: closing right after writing still gets its own archive.
  std::lock_guard backup_lock(state.backup_mutex);
  log_trigger("backup_project_now (pre-close or manual Back Up Now)");
  // Has to be sent here, since finish_backup_unlocked sends only the closing events.
  emit_status(emit, "started");
  DatabaseCopy copy = copy_database(state, job);
  if (copy.state != CopyState::made) {
    // Never answered as a finished backup: the author would be told it is safe when it is not.
    std::string error = copy.state == CopyState::failed
                            ? copy.error
                            : "The project was closed before its backup could begin, so it was "
                              "not backed up.";
    // finish_backup_unlocked is not reached on this path, so "finished" must be sent here to close
    // the "started" above.
    emit_status(emit, "finished");
    emit_backup_failed(emit, error);
    return err(error);
  }
  return finish_backup_unlocked(emit, copy.path, job.project_folder, job.stem, job.backup_folder,
                                job.keep, left_out);
}

void run_wordcount_backup(AppState& state, const EmitEvent& emit, const BackupJob& job,
                          const WordCounts& counts) {
  // Gives up instead of waiting, so an automatic backup does not hold a worker while another one
  // runs. No event has been sent yet at this point.
  std::unique_lock backup_lock(state.backup_mutex, std::try_to_lock);
  if (!backup_lock) return;  // the count stays, so the check after the next edit tries again
  log_trigger("word-count-idle (current=" + std::to_string(counts.current) +
              ", last_backup=" + std::to_string(counts.last_backup) +
              ", threshold=" + std::to_string(counts.threshold) + ")");
  emit_status(emit, "started");
  DatabaseCopy copy = copy_database(state, job);
  if (copy.state == CopyState::project_gone) {
    emit_status(emit, "finished");
    return;
  }
  if (copy.state == CopyState::failed) {
    emit_status(emit, "finished");
    emit_backup_failed(emit, copy.error);
    print_error("word-count backup failed: " + copy.error);
    return;
  }
  Status written = finish_backup_unlocked(emit, copy.path, job.project_folder, job.stem,
                                          job.backup_folder, job.keep);
  if (!written) {
    // The events for this failure were already sent by finish_backup_unlocked. The stored count
    // stays as it was, so a later check can trigger again.
    print_error("word-count backup failed: " + written.error());
    return;
  }
  // Taken anew because copy_database released it, and another project may have been opened while
  // the ZIP was written.
  std::lock_guard db_lock(state.db_mutex);
  // The count belongs to the project that was backed up, never to one opened since.
  if (!is_open_project(state.db, job.project_file)) return;
  // Stores the count measured before the copy, not a fresh one. If the check saw 5200 words and
  // the author has reached 5300 by now, 5200 is stored and the last 100 still count as growth
  // towards the next backup.
  Status stored = project::set_words_at_last_backup(state.db, counts.current);
  if (!stored) {
    print_error("failed to update words_at_last_backup: " + stored.error());
    applog::log(kTag, "failed to update words_at_last_backup: " + stored.error());
  }
}

void run_open_time_backup(AppState& state, const EmitEvent& emit, const BackupJob& job) {
  // When another backup is running this one is dropped, not queued.
  std::unique_lock backup_lock(state.backup_mutex, std::try_to_lock);
  if (!backup_lock) return;
  log_trigger("open-project (unclean previous shutdown)");
  emit_status(emit, "started");
  DatabaseCopy copy = copy_database(state, job);
  if (copy.state == CopyState::project_gone) {
    emit_status(emit, "finished");
    return;
  }
  // Gathers the text of either failure for the shared report below. Only a failed copy needs its
  // events sent here.
  std::string error;
  if (copy.state == CopyState::failed) {
    emit_status(emit, "finished");
    emit_backup_failed(emit, copy.error);
    error = copy.error;
  } else {
    Status written = finish_backup_unlocked(emit, copy.path, job.project_folder, job.stem,
                                            job.backup_folder, job.keep);
    if (written) return;
    error = written.error();
  }
  print_error("on-open backup failed: " + error);
  applog::log(kTag, "on-open backup failed: " + error);
}

Result<Json> backup_project_now(registry::AppHandle& app, AppState& state,
                                settings::ConfigState& config_state) {
  auto project_file = state.current_project_path();
  // With no project open an empty path goes in. The later uses of `*project_file` rely on
  // project_folder_of refusing it.
  auto found = project_folder_of(project_file.value_or(fs::path{}));
  if (!found) return found.take_error();
  const fs::path folder = std::move(*found);
  if (skips_backups(folder)) return Json(nullptr);
  auto stem = book_stem(*project_file);
  if (!stem) return err("Cannot resolve project name");
  FolderChoice choice = choose_folder(config_state, stem);
  if (!choice.folder) return choice.folder.take_error();
  if (!app.runtime) return err("Backups cannot run: the worker pool is not running.");

  BackupJob job{*project_file, folder, *stem, *choice.folder, choice.keep};
  std::promise<Status> done;
  std::future<Status> outcome = done.get_future();
  EmitEvent emit = events_of(app);
  std::vector<LeftOut> left_out;
  // `done` and `left_out` are locals captured by reference, which holds only because this function
  // blocks on `outcome` before it returns. The caller must not hold db_mutex or backup_mutex, as
  // the worker needs both.
  app.runtime->post_blocking([&state, &done, &left_out, job, emit] {
    // Every way out has to set the promise, or the waiting command would never wake.
    try {
      done.set_value(run_manual_backup(state, emit, job, &left_out));
    } catch (const std::exception& e) {
      done.set_value(err(std::string("The backup stopped unexpectedly: ") + e.what()));
    } catch (...) {
      done.set_value(err("The backup stopped unexpectedly."));
    }
  });
  if (Status written = outcome.get(); !written) return written.take_error();
  if (left_out.empty()) return Json(nullptr);
  return Json{{"leftOut", left_out}};
}

Status check_wordcount_backup(registry::AppHandle& app, AppState& state,
                              settings::ConfigState& config_state, const DraftWords& draft_words) {
  auto project_file = state.current_project_path();
  if (!project_file || !draft_words) return {};
  std::uint32_t threshold = 0;
  {
    std::lock_guard lock(config_state.mutex);
    threshold = config_state.config.backup_word_threshold;
  }
  WordCounts counts;
  counts.threshold = threshold;
  {
    // Both counts are read under one lock, so they belong to the same database.
    std::lock_guard db_lock(state.db_mutex);
    auto words = draft_words(state.db);
    if (!words) return words.take_error();
    counts.current = *words;
    counts.last_backup = project::get_words_at_last_backup(state.db);
  }
  // A Draft that shrank never triggers; the difference cannot overflow in 128 bits.
  __int128 growth = static_cast<__int128>(counts.current) - counts.last_backup;
  // With 5000 words at the last backup and a threshold of 500, 5499 words start nothing and 5500
  // start a backup.
  if (growth < static_cast<__int128>(threshold)) return {};

  fs::path folder = project_file->parent_path();
  auto stem = book_stem(*project_file);
  if (folder.empty() || !stem) return {};
  if (skips_backups(folder)) return {};
  FolderChoice choice = choose_folder(config_state, stem);
  // An automatic check answers success here, so an unusable folder does not turn into an error for
  // its caller.
  if (!choice.folder || !app.runtime) return {};

  BackupJob job{*project_file, folder, *stem, *choice.folder, choice.keep};
  EmitEvent emit = events_of(app);
  // Returns without waiting, so the job and counts are captured by value. `state` is captured by
  // reference and must outlive the task.
  app.runtime->post_blocking([&state, job, emit, counts] {
    try {
      run_wordcount_backup(state, emit, job, counts);
    } catch (const std::exception& e) {
      print_error(std::string("word-count backup failed: ") + e.what());
    }
  });
  return {};
}

Result<std::string> get_effective_backup_dir(AppState& state, settings::ConfigState& config_state) {
  std::optional<std::string> name;
  // With no project open, or a name that is not UTF-8, `name` stays empty and the folder is
  // resolved without a book name.
  if (auto project_file = state.current_project_path()) name = book_stem(*project_file);
  FolderChoice choice = choose_folder(config_state, name);
  if (!choice.folder) return choice.folder.take_error();
  return tavlen::path_text(*choice.folder);
}

void start_open_time_backup(registry::AppHandle& app, AppState& state,
                            settings::ConfigState& config_state, const fs::path& project_file,
                            bool closed_cleanly) {
  // Only a project whose last session did not close cleanly gets this backup. The early returns
  // here are silent, as the caller gets no result.
  if (closed_cleanly || !app.runtime) return;
  fs::path folder = project_file.parent_path();
  if (folder.empty() || skips_backups(folder)) return;
  auto stem = book_stem(project_file);
  if (!stem) return;
  FolderChoice choice = choose_folder(config_state, stem);
  if (!choice.folder) return;

  BackupJob job{project_file, folder, *stem, *choice.folder, choice.keep};
  EmitEvent emit = events_of(app);
  app.runtime->post_blocking([&state, job, emit] {
    try {
      run_open_time_backup(state, emit, job);
    } catch (const std::exception& e) {
      print_error(std::string("on-open backup failed: ") + e.what());
    }
  });
}

}  // namespace tavlen::project::backup
