// Opening a book: the command, the finishing steps every opening shares, the repair of a damaged
// file, and the small commands of an open project's life.
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <mutex>
#include <string_view>
#include <utility>

#include "app/commands/project_path.h"
#include "app/lifecycle/book_lock.h"
#include "app/lifecycle/lifecycle_steps.h"
#include "app/lifecycle/project_lifecycle.h"
#include "binder/document_record.h"
#include "binder/root_folders.h"
#include "codex/codex_upgrades.h"
#include "common/chosen_file.h"
#include "common/text.h"
#include "common/zip_archive.h"
#include "project/backup_archive.h"
#include "project/backup_triggers.h"
#include "project/project_settings.h"
#include "project/recovery.h"

namespace tavlen::app::lifecycle {

namespace {

Json wal_recoverable_answer(const fs::path& project_file) {
  return Json{{"status", "wal_recoverable"}, {"path", tavlen::path_text(project_file)}};
}

Json opened_answer(const fs::path& project_file, const binder::SystemFolderIds& ids) {
  Json answer = Json{{"status", "ok"}, {"dbPath", tavlen::path_text(project_file)}};
  answer.update(Json(ids));
  return answer;
}

// A failed first read of a freshly opened file: a damaged file, or a row with a value of the
// wrong kind (which the repair mends row by row), is offered the repair; any other failure is
// SQLite's message.
Result<Json> first_read_failure(const project::Database& db, const std::string& message,
                                const fs::path& project_file) {
  if (project::recovery::is_damaged_file_error(db.last_codes()) || binder::is_row_damage(message)) {
    return wal_recoverable_answer(project_file);
  }
  return err(message);
}

// Moved, renamed or deleted since it was listed: opening must not create an empty book there.
bool is_missing(const fs::path& path) {
  std::error_code ec;
  return fs::status(path, ec).type() == fs::file_type::not_found;
}

// The name of the book a Tavlen backup archive holds: an entry "{name}.tavlen" at its top level.
std::optional<std::string> backed_up_book(const fs::path& archive) {
  auto zip = tavlen::ZipReader::open_file(archive);
  if (!zip) return std::nullopt;
  for (const auto& entry : zip->entries()) {
    const std::string& name = entry.name;
    if (name.find('/') == std::string::npos && name.size() > 7 && name.ends_with(".tavlen")) return name;
  }
  return std::nullopt;
}

// An archive is no damaged book, and the repair could not read it either: answers the sentence
// that says what it is. Any other file may be a book whose first page was damaged, which the
// repair may still rebuild from its backups.
std::optional<std::string> not_a_book(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char head[4] = {};
  in.read(head, sizeof head);
  if (std::string_view(head, static_cast<std::size_t>(in.gcount())) != std::string_view("PK\x03\x04", 4)) {
    return std::nullopt;
  }
  const std::string name = "“" + tavlen::utf8_lossy(file.filename().native()) + "”";
  if (auto book = backed_up_book(file)) {
    return name + " is a Tavlen backup archive, not a book. To open it, unzip it, then open the book “" +
           tavlen::utf8_lossy(*book) + "” inside.";
  }
  return name + " is a ZIP archive, not a Tavlen book.";
}

std::string missing_book_message(const fs::path& project_file) {
  std::string stem = tavlen::utf8_lossy(project_file.stem().native());
  return "Couldn't find " + (stem.empty() ? std::string("the book") : "“" + stem + "”") +
         ". It may have been moved, renamed or deleted.";
}

// Why the book cannot be written where it lies, or none. A book is written from its first moment
// open (its marks, its upgrades, every save beside its journal), so one that can only be read was
// met as SQLite's "attempt to write a readonly database", naming neither the book nor the cause.
std::optional<std::string> read_only_cause(const fs::path& project_file) {
  const fs::path folder = project_file.parent_path();
  struct statvfs disk {};
  if (::statvfs(folder.c_str(), &disk) == 0 && (disk.f_flag & ST_RDONLY)) {
    return "it lies on a disk or share that can only be read";
  }
  auto refused = [](const fs::path& path) {
    return ::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
  };
  if (refused(folder)) return "its folder " + tavlen::path_text(folder) + " can only be read";
  if (refused(project_file)) return "its file can only be read";
  return std::nullopt;
}

std::string read_only_message(const fs::path& project_file, const std::string& cause) {
  const std::string stem = tavlen::utf8_lossy(project_file.stem().native());
  return "“" + stem + "” cannot be opened for writing: " + cause +
         ". Copy the book's folder to a folder of your own (such as Documents), then open the copy.";
}

// The project file named by what the interface sent, which must exist.
Result<fs::path> existing_project_file(const std::string& path) {
  if (auto checked = check_path_text(path); !checked) return checked.take_error();
  // A relative path is taken from the working folder now, so that the recent list holds a path
  // that still finds the book from anywhere.
  std::error_code ec;
  const fs::path given = fs::absolute(fs::path(path), ec);
  if (ec) return err(ec.message());
  auto resolved = app::commands::resolve_project_path(given);
  if (!resolved) return resolved.take_error();
  if (is_missing(*resolved)) return err(missing_book_message(*resolved));
  // SQLite would wait for good on a named pipe in the book's place.
  if (Status regular = tavlen::check_regular_file(*resolved); !regular) return regular.take_error();
  if (auto other = not_a_book(*resolved)) return err(*other);
  if (auto cause = read_only_cause(*resolved)) return err(read_only_message(*resolved, *cause));
  return std::move(*resolved);
}

}  // namespace

bool is_wal_recoverable_result(const Json& value) {
  if (!value.is_object()) return false;
  auto status = value.find("status");
  return status != value.end() && status->is_string() && *status == "wal_recoverable";
}

Result<Json> open_project(registry::AppHandle& app, project::AppState& state,
                          settings::ConfigState& settings, const std::string& path) {
  auto project_file = existing_project_file(path);
  if (!project_file) return project_file.take_error();
  auto claim = app::book_lock::ensure_book_free(*project_file);
  if (!claim) return claim.take_error();
  // An emptied book file is refused untouched as a damaged one: only the repair may touch it.
  project::DbCodes codes;
  auto db = project::Database::open(*project_file, state.services, &codes);
  if (!db) {
    if (project::recovery::is_damaged_file_error(codes)) return wal_recoverable_answer(*project_file);
    return db.take_error();
  }
  return finish_opening_project(app, state, settings, std::move(*db), *project_file, *claim);
}

Result<Json> finish_opening_project(registry::AppHandle& app, project::AppState& state,
                                    settings::ConfigState& settings, project::Database db,
                                    const fs::path& project_file, app::book_lock::BookClaim& claim) {
  auto ids = binder::seed_system_folders(db);
  if (!ids) return first_read_failure(db, ids.error(), project_file);
  // Reading the whole binder proves that every document row can be read.
  if (auto read = binder::get_all_documents(db); !read) {
    return first_read_failure(db, read.error(), project_file);
  }

  binder::repair_parent_cycles_at_open(db, ids->draft_id);
  // Older codex data is brought up to date and the built-in codex seeded; a failing step is
  // reported and the opening goes on.
  codex::upgrade_codex_at_open(db);

  const fs::path folder = project_file.parent_path();
  if (folder.empty()) return err("Cannot resolve project folder");

  const bool was_clean = project::get_clean_shutdown(db);
  // A mark that cannot be written leaves the previous one; the next opening then sees that.
  (void)project::write_project_setting(db, "clean_shutdown", "0");

  // From here on the book is open and nothing fails.
  swap_database(state, std::move(db));
  forget_created_here();

  // After an unclean exit the book is backed up in the background; the opening does not wait.
  project::backup::start_open_time_backup(app, state, settings, project_file, was_clean);

  std::error_code ec;
  fs::create_directories(folder / "images", ec);  // the older picture folder; failure ignored

  set_project_path(state, project_file);
  const std::string unlocked = claim.unlocked;
  app::book_lock::claim_book(std::move(claim));
  record_recent_book(app, settings, project_file, folder);
  Json answer = opened_answer(project_file, *ids);
  if (!unlocked.empty()) answer["lockNotice"] = unlocked;
  return answer;
}

std::optional<project::Database> open_requested_book(const fs::path& project_file,
                                                  const project::Services& services) {
  if (!tavlen::check_regular_file(project_file)) return std::nullopt;
  auto claim = app::book_lock::ensure_book_free(project_file);
  if (!claim) return std::nullopt;
  auto db = project::Database::open(project_file, services);
  if (!db) return std::nullopt;
  (void)binder::seed_system_folders(*db);
  app::book_lock::claim_book(std::move(*claim));
  return std::move(*db);
}

Result<Json> repair_and_open_project(registry::AppHandle& app, project::AppState& state,
                                     settings::ConfigState& settings, const std::string& path) {
  auto project_file = existing_project_file(path);
  if (!project_file) return project_file.take_error();
  // Held for the whole repair, so no other window opens the book while it is being mended.
  auto claim = app::book_lock::ensure_book_free(*project_file);
  if (!claim) return claim.take_error();

  const fs::path folder = project_file->parent_path();
  if (folder.empty()) return err("Cannot resolve project folder");
  const std::string stem = project_file->stem().native();
  if (stem.empty() || !tavlen::is_valid_utf8(stem)) return err("Cannot resolve project name");

  // Whether the backup folder was there before the repair (a configured one is made when missing).
  std::error_code ec;
  Result<fs::path> backup_folder = err("");
  std::optional<fs::path> configured;
  bool configured_existed = false;
  {
    std::lock_guard lock(settings.mutex);
    if (settings.config.backup_dir) {
      configured = fs::path(*settings.config.backup_dir);
      configured_existed = fs::exists(*configured, ec);
    }
    backup_folder = project::backup::resolve_backup_dir(settings.config, stem);
  }
  if (!backup_folder) return backup_folder.take_error();
  const bool had_backup_folder = configured == *backup_folder ? configured_existed : fs::exists(*backup_folder, ec);
  auto rescue = project::backup::raw_rescue_zip(folder, stem, *backup_folder);
  if (!rescue) return rescue.take_error();

  // The side files go, so the rescue archive is all that holds them; a repair that fails with
  // none removed has changed nothing, and takes its archive (and a folder it made) away again.
  bool side_files_removed = fs::remove(fs::path(project_file->native() + "-wal"), ec);
  side_files_removed = fs::remove(fs::path(project_file->native() + "-shm"), ec) || side_files_removed;
  const auto failed = [&](std::string why) -> Result<Json> {
    if (side_files_removed) {
      return err(why + " A backup of the broken project folder was saved to " + tavlen::path_text(*rescue) +
                 " before anything was changed.");
    }
    std::error_code ignored;
    fs::remove(*rescue, ignored);
    if (!had_backup_folder) fs::remove(*backup_folder, ignored);  // only when empty
    return err(why + " Nothing was changed.");
  };

  // Reopened without its side files; any failure of that (not only a damaged file) goes on to
  // the rebuild. An emptied file is refused by the opening, untouched.
  if (auto db = project::Database::open(*project_file, state.services)) {
    auto answer = finish_opening_project(app, state, settings, std::move(*db), *project_file, *claim);
    if (answer && !is_wal_recoverable_result(*answer)) return answer;
  }

  auto rebuilt = project::recovery::deep_recover(*project_file, *backup_folder, stem);
  if (!rebuilt) {
    return failed("Repair failed. The project file itself is damaged beyond the automatic recovery (" +
                  rebuilt.error() + ").");
  }
  if (rebuilt->nothing_recovered()) {
    std::error_code ignored;
    fs::remove(rebuilt->repaired_path, ignored);
    return failed("Nothing could be recovered: the project file holds no readable documents and no "
                  "backup archive of the book was found in " + tavlen::path_text(*backup_folder) +
                  ". The file was left as it is.");
  }
  fs::rename(rebuilt->repaired_path, *project_file, ec);
  if (ec) return err(ec.message());

  auto db = project::Database::open(*project_file, state.services);
  if (!db) return db.take_error();
  auto answer = finish_opening_project(app, state, settings, std::move(*db), *project_file, *claim);
  if (answer && answer->is_object()) {
    (*answer)["recoveredDocs"] = Json(rebuilt->recovered);
    if (!rebuilt->restored_from.empty()) (*answer)["restoredFromBackup"] = rebuilt->restored_from;
  }
  return answer;
}

std::optional<std::string> get_pending_file_to_open(project::AppState& state) {
  std::lock_guard lock(state.pending_mutex);
  return std::exchange(state.pending_file, std::nullopt);
}

Status allow_project_scope(registry::AppHandle& app, project::AppState& state,
                           const std::string& path) {
  if (auto checked = check_path_text(path); !checked) return checked;
  const fs::path asked(path);
  std::optional<fs::path> open = state.current_project_path();
  std::error_code ec;
  if (!open || (*open != asked && !fs::equivalent(*open, asked, ec))) {
    return err("Only the folder of the open project can be shown in Tavlen.");
  }
  const fs::path folder = open->parent_path();
  if (folder.empty() || !app.allow_asset_folder) return {};
  app.allow_asset_folder(folder, true);
  app.allow_asset_folder(folder / ".tavlen-assets", false);
  return {};
}

Status mark_project_closed_cleanly(project::AppState& state) {
  std::lock_guard lock(state.db_mutex);
  return project::write_project_setting(state.db, "clean_shutdown", "1");
}

}  // namespace tavlen::app::lifecycle
