// Backup triggers and backup commands: backing a book up on request, before closing, after the
// Draft grew by a number of words and on opening after an unclean end; one backup per process at
// a time under `AppState`'s backup lock.
//
// Commands (see project_commands.cpp):
//   "backup_project_now"        -> backup_project_now (a task; answers when the backup ended)
//   "check_wordcount_backup"    -> check_wordcount_backup (answers at once; the backup runs after)
//   "get_effective_backup_dir"  -> get_effective_backup_dir
// The opening of a project calls start_open_time_backup.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"
#include "project/app_state.h"
#include "project/backup_archive.h"
#include "project/database.h"
#include "registry/app_handle.h"
#include "settings/config.h"

namespace tavlen::project::backup {

// The guided tour's project and the sample project are never backed up. Only the project
// folder's own name counts: "Tavlen Tour", or the sample project's folder name.
bool skips_backups(const fs::path& project_folder);

// What a backup task is fixed with when it starts.
struct BackupJob {
  fs::path project_file;    // the project the copy must be of; another open project is not copied
  fs::path project_folder;  // the folder that holds the project file
  std::string stem;         // the project file's name without extension
  fs::path backup_folder;   // where the archive goes
  std::uint32_t keep = 20;  // complete archives of the book to keep
};

// The three tasks, each run on the blocking worker pool. The manual one waits for a running
// backup and answers the outcome; the automatic ones give up at once, without a trace, while
// another backup runs.
tavlen::Status run_manual_backup(project::AppState& state, const EmitEvent& emit, const BackupJob& job,
                                 std::vector<LeftOut>* left_out = nullptr);
struct WordCounts {
  std::int64_t current = 0;       // the Draft's words now
  std::int64_t last_backup = 0;   // "words_at_last_backup" when the check ran
  std::uint32_t threshold = 500;  // `backup_word_threshold`
};
void run_wordcount_backup(project::AppState& state, const EmitEvent& emit, const BackupJob& job,
                          const WordCounts& counts);
void run_open_time_backup(project::AppState& state, const EmitEvent& emit, const BackupJob& job);

// "backup_project_now": backs the open project up on the blocking pool and waits for it. Null when
// the backup finished whole or the project is exempt; {"leftOut": [{"entry", "reason"}...]} when
// it finished without entries of the book's folder that it does not take (links, pipes, files
// that cannot be read), so the author hears of them; otherwise the error sentence.
tavlen::Result<tavlen::Json> backup_project_now(registry::AppHandle& app, project::AppState& state,
                                                settings::ConfigState& config_state);

// The Draft's word count of the open project, read under the database lock. The command uses
// the one of the services record (`Services::draft_words`, the statistics' count).
using DraftWords = std::function<tavlen::Result<std::int64_t>(project::Database&)>;

// "check_wordcount_backup": when the Draft grew by at least `backup_word_threshold` words since
// the last word-count backup, starts one on the blocking pool. Answers at once; only a failure to
// read the Draft's count is an error. Without a count (`draft_words` empty) it never fires.
tavlen::Status check_wordcount_backup(registry::AppHandle& app, project::AppState& state,
                                      settings::ConfigState& config_state,
                                      const DraftWords& draft_words);

// "get_effective_backup_dir": the folder a backup would use now, as text.
tavlen::Result<std::string> get_effective_backup_dir(project::AppState& state,
                                                     settings::ConfigState& config_state);

// Called by the opening of a project once the opened database is in `AppState`: unless the
// project was closed cleanly last time (its "clean_shutdown" mark as read, before it was set to
// "0"), starts a backup on the blocking pool without waiting.
void start_open_time_backup(registry::AppHandle& app, project::AppState& state,
                            settings::ConfigState& config_state, const fs::path& project_file,
                            bool closed_cleanly);

}  // namespace tavlen::project::backup
