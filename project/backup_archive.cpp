// Backup archives: writing, naming and rotating the ZIP copies of a book, and its rescue archive.
#include "project/backup_archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <tuple>

#include "common/applog.h"
#include "common/atomic_file.h"
#include "common/clock.h"
#include "common/ids.h"
#include "common/number_text.h"
#include "common/text.h"
#include "project/book_entries.h"

namespace tavlen::project::backup {

using tavlen::debug_quoted;
using tavlen::err;
using tavlen::Result;
using tavlen::Status;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kTag = "backup";

void log(const std::string& message) { applog::log(kTag, message); }

void log_skipped(const std::string& entry_name, std::string_view reason) {
  log("warning: skipped " + debug_quoted(entry_name) + ", which could not be read: " + std::string(reason));
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string failure(const std::string& what, const fs::path& path, const std::error_code& ec) {
  return "Could not " + what + " " + tavlen::path_text(path) + ": " + ec.message() + ".";
}

// Entries carry the time they were written, in UTC, as the archive's readers expect of backups.
tavlen::ZipAddOptions stored_now() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  tavlen::ZipAddOptions options;
  options.method = tavlen::ZipMethod::stored;
  options.modified = tavlen::ZipTime{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                                     utc.tm_hour,        utc.tm_min,     utc.tm_sec};
  return options;
}

bool excluded(const fs::path& file, const std::vector<std::string>& extensions) {
  if (extensions.empty()) return false;
  std::string ext = file.extension().native();
  if (ext.empty()) return false;
  ext.erase(0, 1);
  if (!tavlen::is_valid_utf8(ext)) return false;
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](const std::string& e) { return equal_ignoring_ascii_case(ext, e); });
}

std::string seconds_text(Clock::duration elapsed) {
  return tavlen::fixed_f64(std::chrono::duration<double>(elapsed).count(), 2);
}

// The rows of the documents table in the book's database inside an archive; nothing when the
// archive or its database cannot be read. The copy is read in memory and never written.
std::optional<std::int64_t> documents_in_archive(const fs::path& archive, const std::string& stem) {
  tavlen::ZipReadOptions options;
  options.max_entry_size = 4ull << 30;  // a whole project file
  auto zip = tavlen::ZipReader::open_file(archive, options);
  if (!zip) return std::nullopt;
  auto bytes = zip->read(stem + ".tavlen");
  if (!bytes) bytes = zip->read(stem + ".db");
  if (!bytes || bytes->empty()) return std::nullopt;
  auto db = project::Database::open_image(*bytes);
  if (!db) return std::nullopt;
  auto stmt = db->prepare("SELECT COUNT(*) FROM documents");
  if (!stmt) return std::nullopt;
  auto row = stmt->step();
  if (!row || !*row) return std::nullopt;
  return stmt->int_at(0);
}

// The first component of a relative path without "..", when it is a plain name.
std::optional<std::string> first_component(const std::string& value) {
  fs::path path(value);
  if (path.empty() || !path.is_relative()) return std::nullopt;
  for (const fs::path& part : path) {
    if (part == "..") return std::nullopt;
  }
  fs::path first = *path.begin();
  if (first.empty() || first == "." || first == ".." || first.has_root_directory()) {
    return std::nullopt;
  }
  return tavlen::utf8_lossy(first.native());
}

// How old an archive counts as in rotation. After the clock was set back (a corrected clock, a dead
// battery), the archives made before hold times that are still to come: ordered by the file's time
// alone they stood as the newest, and each new backup deleted the one before it. So a file time in
// the future gives way to the time stamp of the archive's name, and an archive whose two times
// are both still to come counts as older than every other. Equal file times (copies made within
// one tick) are ordered by the name's stamp and then its counter " (n)".
struct ArchiveAge {
  bool from_the_future = false;
  std::chrono::system_clock::time_point when;
  std::chrono::system_clock::time_point named;
  unsigned long counter = 0;
  bool operator<(const ArchiveAge& other) const {
    if (from_the_future != other.from_the_future) return from_the_future;
    return std::tie(when, named, counter) < std::tie(other.when, other.named, other.counter);
  }
};

// A minute of leeway: the archive just written has its file's time of the moment.
constexpr auto kFutureLeeway = std::chrono::minutes(1);

// The age of the archive `name` (which matches the book's names) with its file's time.
ArchiveAge archive_age(std::string_view name, std::string_view stem,
                       std::chrono::system_clock::time_point modified,
                       std::chrono::system_clock::time_point now) {
  const std::string stamp(name.substr(stem.size() + 1, 19));
  std::tm local{};
  auto number = [&](std::size_t at, std::size_t count) { return std::stoi(stamp.substr(at, count)); };
  local.tm_year = number(0, 4) - 1900;
  local.tm_mon = number(5, 2) - 1;
  local.tm_mday = number(8, 2);
  local.tm_hour = number(11, 2);
  local.tm_min = number(14, 2);
  local.tm_sec = number(17, 2);
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  ArchiveAge age;
  // A stamp that names no time reads as the file's own.
  age.named = seconds == static_cast<std::time_t>(-1) ? modified : std::chrono::system_clock::from_time_t(seconds);
  // " ({digits})" between the stamp and ".zip"; a counter too long to read counts as none.
  const std::string_view rest = name.substr(stem.size() + 1 + 19);
  if (rest.size() > 4 + 3 && rest.size() < 4 + 3 + 19) {
    age.counter = std::stoul(std::string(rest.substr(2, rest.size() - 4 - 3)));
  }
  const auto latest = now + kFutureLeeway;
  if (modified <= latest) {
    age.when = modified;
  } else if (age.named <= latest) {
    age.when = age.named;
  } else {
    age.from_the_future = true;
    age.when = std::min(modified, age.named);
  }
  return age;
}

}  // namespace

void emit_status(const EmitEvent& emit, const std::string& status) {
  log("status: " + status);
  if (emit) emit("backup-status", tavlen::Json(status));
}

void emit_backup_failed(const EmitEvent& emit, const std::string& error) {
  log("error: " + error);
  if (emit) emit("backup-error", tavlen::Json(error));
}

Result<fs::path> resolve_backup_dir(const settings::Config& config,
                                    const std::optional<std::string>& book_name) {
  if (config.backup_dir) {
    const std::string& text = *config.backup_dir;
    bool blank = std::all_of(text.begin(), text.end(), [](char c) { return tavlen::is_ascii_space(c); });
    if (!blank) {
      fs::path candidate(text);
      std::error_code ec;
      if (fs::exists(fs::symlink_status(candidate, ec))) return candidate;
      fs::create_directories(candidate, ec);
      if (!ec) return candidate;
      std::fprintf(stderr,
                   "[backup] configured backup folder %s is inaccessible, falling back to default\n",
                   debug_quoted(text).c_str());
    }
  }
  return settings::default_backup_dir(book_name);
}

namespace {

// A copy of the database under a temporary name of "{stem}_copy.tavlen" in `folder`; the error is
// the reason alone.
Result<fs::path> copy_db_into(project::Database& db, const fs::path& folder, const std::string& stem) {
  fs::path target = tavlen::temporary_beside(folder / (stem + "_copy.tavlen"));
  // The copy holds the whole book: it is made private before SQLite writes into it (an empty
  // file is an allowed target of "VACUUM INTO").
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return err(std::strerror(errno));
  ::close(fd);
  Status copied = db.backup_to(target);
  if (!copied) {
    std::error_code ignored;
    fs::remove(target, ignored);
    return copied.take_error();
  }
  return target;
}

// About how many megabytes the book's file takes, rounded up, for a sentence.
std::string book_megabytes(project::Database& db) {
  std::error_code ec;
  const auto bytes = fs::file_size(db.file_path(), ec);
  constexpr std::uintmax_t mb = 1024 * 1024;
  return std::to_string(ec ? 1 : std::max<std::uintmax_t>(1, (bytes + mb - 1) / mb)) + " MB";
}

}  // namespace

Result<fs::path> snapshot_db(project::Database& db, const fs::path& backup_folder, const std::string& stem) {
  // Beside the archives rather than in the system's temporary folder, which may be missing,
  // read-only or full while the backup folder has room; a copy left by a crash is swept with the
  // archives' own temporaries. When the backup folder has no room for it, the temporary folder may
  // have: the archive itself is written only once the copy has gone.
  std::error_code ec;
  fs::create_directories(backup_folder, ec);
  if (ec) return err(failure("create the backup folder", backup_folder, ec));
  auto beside = copy_db_into(db, backup_folder, stem);
  if (beside) return beside;
  const fs::path temporary = fs::temp_directory_path(ec);
  if (!ec && !temporary.empty()) {
    tavlen::sweep_left_temporaries(temporary, stem + "_copy.tavlen");
    if (auto elsewhere = copy_db_into(db, temporary, stem)) return elsewhere;
  }
  return err("Could not back up the book: it needs about " + book_megabytes(db) + " free in " +
             tavlen::path_text(backup_folder) + " for a copy of the book while the archive is made (" +
             beside.error() + ").");
}

fs::path unique_zip_path(const fs::path& folder, const std::string& base) {
  auto taken = [](const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
  };
  fs::path plain = folder / (base + ".zip");
  if (!taken(plain)) return plain;
  for (unsigned n = 1;; ++n) {
    fs::path numbered = folder / (base + " (" + std::to_string(n) + ").zip");
    if (!taken(numbered)) return numbered;
  }
}

bool matches_backup_name(std::string_view name, std::string_view stem) {
  if (name.size() < stem.size() + 1 + 19 + 4) return false;
  if (name.substr(0, stem.size()) != stem || name[stem.size()] != '_') return false;
  if (name.substr(name.size() - 4) != ".zip") return false;
  std::string_view middle = name.substr(stem.size() + 1, name.size() - stem.size() - 1 - 4);
  std::string_view stamp = middle.substr(0, 19);
  // DDDD-DD-DD_DD-DD-DD
  for (size_t i = 0; i < 19; ++i) {
    char c = stamp[i];
    bool want_digit = !(i == 4 || i == 7 || i == 10 || i == 13 || i == 16);
    if (want_digit && !(c >= '0' && c <= '9')) return false;
    if (!want_digit && c != (i == 10 ? '_' : '-')) return false;
  }
  std::string_view rest = middle.substr(19);
  if (rest.empty()) return true;
  if (rest.size() < 4 || rest.substr(0, 2) != " (" || rest.back() != ')') return false;
  return all_digits(rest.substr(2, rest.size() - 3));
}

Status rotate_backups(const fs::path& backup_folder, const std::string& stem, std::uint32_t keep,
                      const fs::path& protect) {
  // A hand-edited settings file may ask to keep none; the archive just written always stays.
  std::size_t wanted = keep < 1 ? 1 : keep;
  std::error_code ec;
  fs::directory_iterator it(backup_folder, ec);
  if (ec) return err(failure("list the backup folder", backup_folder, ec));

  struct Archive {
    fs::path path;
    ArchiveAge age;
  };
  const auto now = std::chrono::system_clock::now();
  std::vector<Archive> archives;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    const std::string name = tavlen::utf8_lossy(path.filename().native());
    if (!matches_backup_name(name, stem)) continue;
    std::error_code time_ec;
    auto modified = fs::last_write_time(path, time_ec);
    if (time_ec) continue;
    archives.push_back({path, archive_age(name, stem, std::chrono::time_point_cast<std::chrono::system_clock::duration>(fs::file_time_type::clock::to_sys(modified)), now)});
  }
  std::stable_sort(archives.begin(), archives.end(),
                   [](const Archive& a, const Archive& b) { return a.age < b.age; });
  // What was made since the archive just written (another window's backup) is as new as it.
  std::optional<ArchiveAge> written_age;
  for (const Archive& archive : archives) {
    std::error_code same_ec;
    if (!protect.empty() && fs::equivalent(archive.path, protect, same_ec)) written_age = archive.age;
  }

  auto is_protected = [&](const fs::path& path) {
    std::error_code same_ec;
    return !protect.empty() && fs::equivalent(path, protect, same_ec);
  };
  // A book emptied by damage still gets archives; the newest one that held more documents than
  // the archive just written is what a repair needs, so it is kept whatever its age.
  std::optional<fs::path> fuller;
  if (archives.size() > wanted && !protect.empty()) {
    if (auto written = documents_in_archive(protect, stem)) {
      for (auto it = archives.rbegin(); it != archives.rend(); ++it) {
        if (is_protected(it->path)) continue;
        auto held = documents_in_archive(it->path, stem);
        if (held && *held > *written) {
          fuller = it->path;
          break;
        }
      }
    }
  }

  // The fuller archive is kept besides the `keep` newest, not in place of one of them.
  std::size_t remaining = archives.size() - (fuller ? 1 : 0);
  for (const Archive& archive : archives) {
    if (remaining <= wanted) break;
    if (archive.path == fuller) continue;
    if (is_protected(archive.path)) continue;
    if (written_age && !(archive.age < *written_age)) continue;
    std::error_code ignored;
    fs::remove(archive.path, ignored);
    --remaining;
  }
  return {};
}

std::vector<std::string> db_referenced_subdirs(const fs::path& db_file) {
  std::vector<std::string> names;
  // Read-only: reading the file references must never change the database it reads.
  auto db = project::Database::open_read_only(db_file);
  if (!db) return names;
  const char* queries[] = {
      "SELECT DISTINCT file_path FROM documents WHERE file_path IS NOT NULL AND file_path <> ''",
      "SELECT DISTINCT file_path FROM research_items WHERE file_path IS NOT NULL AND file_path <> ''",
  };
  for (const char* sql : queries) {
    auto stmt = db->prepare(sql);
    if (!stmt) continue;
    for (auto row = stmt->step(); row && *row; row = stmt->step()) {
      if (stmt->type_at(0) != SQLITE_TEXT) continue;
      auto first = first_component(stmt->text_at(0));
      if (!first) continue;
      bool known = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
        return equal_ignoring_ascii_case(n, *first);
      });
      if (!known) names.push_back(*first);
    }
  }
  return names;
}

std::vector<OwnedDir> existing_owned_dirs(const fs::path& project_folder, const fs::path& db_file,
                                          std::vector<OwnedDir>* links) {
  std::vector<std::string> names = {".tavlen-assets", "research", "Images", "images"};
  for (const std::string& name : db_referenced_subdirs(db_file)) {
    bool known = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
      return equal_ignoring_ascii_case(n, name);
    });
    if (!known) names.push_back(name);
  }

  auto canonical_of = [](const fs::path& path) {
    std::error_code ec;
    fs::path canonical = fs::canonical(path, ec);
    return ec ? path : canonical;
  };
  std::vector<OwnedDir> kept;
  std::vector<OwnedDir> linked;
  std::vector<fs::path> kept_canonical;
  for (const std::string& name : names) {
    fs::path candidate = project_folder / name;
    std::error_code ec;
    if (!fs::is_directory(candidate, ec)) continue;
    if (entry_kind(candidate) == EntryKind::link) {
      linked.push_back({name, candidate});
      continue;
    }
    // Names that reach one folder (as "Images" and "images" do where letter case is ignored).
    fs::path canonical = canonical_of(candidate);
    if (std::find(kept_canonical.begin(), kept_canonical.end(), canonical) != kept_canonical.end()) {
      continue;
    }
    kept_canonical.push_back(canonical);
    kept.push_back({name, candidate});
  }
  if (links) {
    for (OwnedDir& link : linked) {
      fs::path canonical = canonical_of(link.path);
      if (std::find(kept_canonical.begin(), kept_canonical.end(), canonical) == kept_canonical.end()) {
        links->push_back(std::move(link));
      }
    }
  }
  return kept;
}

void to_json(tavlen::Json& json, const LeftOut& left_out) {
  json = tavlen::Json{{"entry", left_out.entry}, {"reason", left_out.reason}};
}

Status add_dir_to_zip_inner(tavlen::ZipWriter& zip, const fs::path& folder,
                            const std::string& prefix,
                            const std::vector<std::string>& excluded_extensions, int depth,
                            Clock::time_point deadline, bool& complete, std::vector<LeftOut>* left_out) {
  // Told to the author and the log as UTF-8, with what is not shown as U+FFFD.
  auto skip = [&](const std::string& entry_name, std::string_view reason) {
    const std::string shown = tavlen::utf8_lossy(entry_name);
    log_skipped(shown, reason);
    if (left_out) left_out->push_back({shown, std::string(reason)});
  };
  std::string folder_text = tavlen::path_text(folder);
  if (depth > kMaxWalkDepth) {
    log("Folder nesting too deep under " + debug_quoted(folder_text) + " (over " +
        std::to_string(kMaxWalkDepth) +
        " levels). This looks like a corrupted, self-nested folder rather than real project "
        "content. Skipping it in this backup.");
    complete = false;
    return {};
  }
  if (Clock::now() > deadline) {
    log("Backup walk exceeded " + std::to_string(kWalkBudgetSeconds) + "s while still under " +
        debug_quoted(folder_text) +
        ", so stopping here rather than running indefinitely. Backup may be incomplete.");
    complete = false;
    return {};
  }
  tavlen::ZipAddOptions options = stored_now();

  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return err(failure("list the folder", folder, ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return err(failure("read the folder", folder, ec));
    const fs::path& path = it->path();
    // The name's own bytes, also when they are not UTF-8 (a file named under another encoding):
    // the archive gives the file back under the name it had.
    const std::string name = path.filename().native();
    std::string entry_name = prefix.empty() ? name : prefix + "/" + name;

    // Judged without following links: a link in the book's folder may lead anywhere (a private
    // file, a system folder, a device), and a pipe would hold the read for good. Neither is the
    // book's own content, so both are left out with a line in the log, and the archive stays whole.
    const EntryKind kind = entry_kind(path);
    if (kind == EntryKind::folder) {
      Status walked = add_dir_to_zip_inner(zip, path, entry_name, excluded_extensions, depth + 1,
                                           deadline, complete, left_out);
      if (!walked) return walked;
      continue;
    }
    if (kind != EntryKind::file) {
      skip(entry_name, not_taken_reason(kind));
      continue;
    }
    if (excluded(path, excluded_extensions)) continue;
    // One file that cannot be read (no permission, gone since the listing) must not cost the
    // author every later backup either.
    auto bytes = read_book_file(path);
    if (!bytes) {
      skip(entry_name, bytes.error());
      continue;
    }
    Status added = zip.add_file(entry_name, *bytes, options);
    if (!added) return added;
  }
  if (ec) return err(failure("read the folder", folder, ec));
  return {};
}

Result<bool> add_dir_to_zip(tavlen::ZipWriter& zip, const fs::path& folder,
                            const std::string& prefix,
                            const std::vector<std::string>& excluded_extensions) {
  bool complete = true;
  Status walked = add_dir_to_zip_inner(zip, folder, prefix, excluded_extensions, 0,
                                       Clock::now() + std::chrono::seconds(kWalkBudgetSeconds),
                                       complete);
  if (!walked) return walked.take_error();
  return complete;
}

Status finish_backup_unlocked(const EmitEvent& emit, const fs::path& db_copy,
                              const fs::path& project_folder, const std::string& stem,
                              const fs::path& backup_folder, std::uint32_t keep,
                              std::vector<LeftOut>* left_out) {
  log("zip: starting for " + debug_quoted(tavlen::path_text(project_folder)));
  Clock::time_point started = Clock::now();

  auto write = [&]() -> Status {
    std::error_code ec;
    fs::create_directories(backup_folder, ec);
    if (ec) return err(failure("create the backup folder", backup_folder, ec));
    // An archive a crash cut short in the middle of its writing is no backup of anyone's.
    tavlen::sweep_left_temporaries(backup_folder, stem + "_");

    std::string base = stem + "_" + tavlen::local_backup_stamp();
    fs::path final_path = unique_zip_path(backup_folder, base);

    tavlen::ZipWriter zip;
    // The folders the copy's documents name are read from it first; then its bytes, and it goes
    // before the archive is written, so that the backup folder needs room for one of the two at a
    // time rather than both.
    std::vector<OwnedDir> links;
    std::vector<OwnedDir> owned = existing_owned_dirs(project_folder, db_copy, &links);
    auto database = tavlen::read_file(db_copy);
    if (!database) return database.take_error();
    std::error_code gone;
    fs::remove(db_copy, gone);
    Status added = zip.add_file(stem + ".tavlen", *database, stored_now());
    if (!added) return added;
    database->clear();
    database->shrink_to_fit();

    // The database entry does not count against the walk's time budget.
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(kWalkBudgetSeconds);
    bool complete = true;
    for (const OwnedDir& link : links) {
      log_skipped(link.name, not_taken_reason(EntryKind::link));
      if (left_out) left_out->push_back({link.name, std::string(not_taken_reason(EntryKind::link))});
    }
    for (const OwnedDir& dir : owned) {
      Status walked = add_dir_to_zip_inner(zip, dir.path, dir.name, {}, 0, deadline, complete, left_out);
      if (!walked) return walked;
    }

    fs::path target = final_path;
    if (!complete) {
      target = unique_zip_path(backup_folder, base + "_incomplete");
      log("Saved as " + tavlen::utf8_lossy(target.filename().native()) +
          ". The folder walk did not finish, so this archive may be missing Images/research "
          "content. It is excluded from backup rotation so it cannot replace a complete backup.");
    }
    // Written whole through a temporary file beside it, so the folder never holds half an archive.
    Status written = zip.write_to(target);
    if (!written) return written;
    return rotate_backups(backup_folder, stem, keep, target);
  };
  Status outcome = write();

  log(std::string("zip: ") + (outcome ? "finished" : "errored") + " after " +
      seconds_text(Clock::now() - started) + "s");
  std::error_code ignored;
  fs::remove(db_copy, ignored);
  emit_status(emit, "finished");
  if (!outcome) emit_backup_failed(emit, outcome.error());
  return outcome;
}

Result<fs::path> raw_rescue_zip(const fs::path& project_folder, const std::string& stem,
                                const fs::path& backup_folder) {
  std::error_code ec;
  fs::create_directories(backup_folder, ec);
  if (ec) return err(failure("create the backup folder", backup_folder, ec));
  fs::path final_path =
      unique_zip_path(backup_folder, stem + "_pre-repair_" + tavlen::local_backup_stamp());

  // A walk cut short by depth or time still counts: its own log lines say what is missing.
  tavlen::ZipWriter zip;
  bool complete = true;
  Status walked = add_dir_to_zip_inner(zip, project_folder, "", {}, 0,
                                       Clock::now() + std::chrono::seconds(kWalkBudgetSeconds),
                                       complete);
  if (!walked) return walked.take_error();
  Status written = zip.write_to(final_path);
  if (!written) return written.take_error();
  return final_path;
}

}  // namespace tavlen::project::backup
