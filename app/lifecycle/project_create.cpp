// Creating a book, the untitled in-memory project, closing, and discarding a book just created.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/commands/same_book_path.h"
#include "app/lifecycle/book_lock.h"
#include "app/lifecycle/lifecycle_steps.h"
#include "app/lifecycle/project_lifecycle.h"
#include "binder/root_folders.h"
#include "bookparts/bookparts_commands.h"
#include "codex/codex_upgrades.h"
#include "common/text.h"
#include "project/stored_style.h"

namespace tavlen::app::lifecycle {

namespace {

constexpr const char* kSideFileSuffixes[] = {"-wal", "-shm", "-journal"};

fs::path with_suffix(const fs::path& file, const char* suffix) {
  return fs::path(file.native() + suffix);
}

bool exists_here(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// What a creation made on disk, so that a failure can take it away again and a retry with the
// same name starts from where the user started.
struct MadeOnDisk {
  std::vector<fs::path> folders;  // deepest last
  std::vector<fs::path> files;

  // Notes every folder up to `folder` that does not exist yet, outermost first.
  void note_missing_folders(const fs::path& folder) {
    std::vector<fs::path> missing;
    for (fs::path p = folder; !p.empty() && !exists_here(p); p = p.parent_path()) {
      missing.push_back(p);
      if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      if (std::find(folders.begin(), folders.end(), *it) == folders.end()) folders.push_back(*it);
    }
  }

  void note_missing_file(const fs::path& file) {
    if (!exists_here(file)) files.push_back(file);
  }

  // Files first, then folders from the deepest; a folder that holds anything stays.
  void undo() const {
    std::error_code ec;
    for (const auto& file : files) fs::remove(file, ec);
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) fs::remove(*it, ec);
  }
};

std::string io_error_text(const std::error_code& ec) { return ec.message(); }

// Puts a fresh in-memory project in place of the open one: no project file, no book held and
// none created here; an untitled project to write in (`seed_codex`) gets the built-in codex. When
// that database cannot be made, nothing changes.
Status open_standby(project::AppState& state, bool seed_codex = false) {
  auto db = project::Database::open_memory(state.services);
  if (!db) return db.take_error();
  if (seed_codex) codex::seed_codex_for_new_book(*db);
  swap_database(state, std::move(*db));
  set_project_path(state, std::nullopt, /*untitled=*/seed_codex);
  app::book_lock::release();
  forget_created_here();
  return {};
}

// A new book's particulars start from its name and from the language the design shows for an
// empty one ("en"), so that the export's Metadata tab and the title page begin filled in.
Status seed_book_metadata(project::Database& db, const project::Services& services, const std::string& name) {
  auto style = project::load_project_style(db, services);
  if (!style) return style.take_error();
  Json& metadata = (*style)["book_metadata"];
  if (!metadata.is_object()) return err("The new book's design has no particulars.");
  metadata["title"] = name;
  if (metadata.value("language", std::string()).empty()) metadata["language"] = "en";
  return project::save_project_style_value(db, services, std::move(*style));
}

// What every new book starts with besides its root folders: a title page and a copyright page,
// its particulars and the built-in codex. A part that cannot be made is reported and left out;
// the book is made without it.
void seed_first_rows(project::Database& db, const project::Services& services, const std::string& draft_id,
                     const std::string& name) {
  std::int32_t position = 0;
  for (const char* doc_type : {"title_page", "copyright"}) {
    auto page = tavlen::bookparts::create_special_page(db, draft_id, doc_type, position++);
    if (!page) std::fprintf(stderr, "seeding %s failed: %s\n", doc_type, page.error().c_str());
  }
  if (auto seeded = seed_book_metadata(db, services, name); !seeded) {
    std::fprintf(stderr, "seeding the book's particulars failed: %s\n", seeded.error().c_str());
  }
  codex::seed_codex_for_new_book(db);
}

}  // namespace

Status check_book_name(const std::string& name) {
  if (name.empty()) return err("Project name cannot be empty.");
  if (name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    return err("A book can't be named \".\" or \"..\" or have \"/\" in its name. Choose another "
               "name.");
  }
  return {};
}

Result<Json> create_project(registry::AppHandle& app, project::AppState& state,
                            settings::ConfigState& settings, const std::string& name,
                            const std::string& parent_dir) {
  if (auto checked = check_book_name(name); !checked) return checked.take_error();
  if (auto checked = check_path_text(parent_dir); !checked) return checked.take_error();

  // A relative folder is taken from the working folder now: the recent list must still find the
  // book when the process runs elsewhere.
  std::error_code absolute_ec;
  const fs::path parent = fs::absolute(fs::path(parent_dir), absolute_ec);
  if (absolute_ec) return err(io_error_text(absolute_ec));
  const fs::path folder = parent / name;
  const fs::path project_file = folder / (name + ".tavlen");
  const fs::path research = folder / "research";

  std::error_code ec;
  if (fs::exists(project_file, ec)) {
    return err("There is already a book called \"" + name +
               "\" in that folder. Choose another name or folder.");
  }

  MadeOnDisk made;
  for (const fs::path& sub : {research / "images", research / "files"}) {
    made.note_missing_folders(sub);
    fs::create_directories(sub, ec);
    if (ec) {
      made.undo();
      return err(io_error_text(ec));
    }
  }

  made.note_missing_file(project_file);
  for (const char* suffix : kSideFileSuffixes) made.note_missing_file(with_suffix(project_file, suffix));
  // The schema and every first row of the book are committed together, in one transaction.
  binder::SystemFolderIds ids;
  auto db = project::Database::create(project_file, state.services, [&](project::Database& fresh) -> Status {
    auto roots = binder::seed_system_folders(fresh);
    if (!roots) return roots.take_error();
    ids = std::move(*roots);
    seed_first_rows(fresh, state.services, ids.draft_id, name);
    return {};
  });
  if (!db) {
    made.undo();
    return db.take_error();
  }
  // Closes the new file before taking away what was made.
  auto fail = [&](tavlen::Error error) -> Result<Json> {
    { project::Database closing = std::move(*db); }
    made.undo();
    return error;
  };
  // Reserved before the book becomes the open project, so that no other window can open the new
  // file in between.
  auto claim = app::book_lock::ensure_book_free(project_file);
  if (!claim) return fail(claim.take_error());

  swap_database(state, std::move(*db));
  set_project_path(state, project_file);
  const std::string unlocked = claim->unlocked;
  app::book_lock::claim_book(std::move(*claim));
  remember_created_here(project_file);
  record_recent_book(app, settings, project_file, folder);

  Json answer = Json::object();
  answer["projectFolder"] = tavlen::path_text(folder);
  answer["dbPath"] = tavlen::path_text(project_file);
  answer.update(Json(ids));
  if (!unlocked.empty()) answer["lockNotice"] = unlocked;
  return answer;
}

Status new_project(project::AppState& state) { return open_standby(state, true); }

Status close_project(project::AppState& state) { return open_standby(state); }

Status discard_new_project(project::AppState& state, settings::ConfigState& settings,
                           const std::string& db_path) {
  if (auto checked = check_path_text(db_path); !checked) return checked;
  const fs::path project_file(db_path);
  if (project_file.extension() != ".tavlen") return err("Not a Tavlen project.");
  if (!created_here_and_open(state, project_file)) {
    return err("Only a book that was just created in this window, and is still open, can be "
               "discarded.");
  }

  if (auto closed = open_standby(state); !closed) return closed;

  const fs::path folder = project_file.parent_path();
  if (folder.empty()) return {};

  std::error_code ec;
  fs::remove(project_file, ec);
  for (const char* suffix : kSideFileSuffixes) {
    fs::remove(fs::path(tavlen::path_text(project_file) + suffix), ec);
  }
  // Only empty folders go: whatever the user put into the book's folder stays, with the folders
  // that hold it.
  for (const fs::path& empty : {folder / "research" / "images", folder / "research" / "files",
                                folder / "research", folder / ".tavlen-assets", folder}) {
    fs::remove(empty, ec);
  }

  const std::string folder_text = tavlen::path_text(folder);
  auto forget = [&](settings::Config& config) {
    const auto removed = std::erase_if(config.recent_projects, [&](const std::string& entry) {
      return app::same_book_path::same(entry, folder_text);
    });
    const bool was_last = config.last_project_path == folder_text;
    if (was_last) config.last_project_path.reset();
    return removed > 0 || was_last;
  };
  auto changed = settings::change_config(settings, forget);
  if (changed) return {};
  // The discarded book leaves this window's list even when the settings cannot be written.
  std::lock_guard lock(settings.mutex);
  forget(settings.config);
  return changed.take_error();
}

}  // namespace tavlen::app::lifecycle
