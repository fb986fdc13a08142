// The research commands: decoding, locking, and the handing over to the binder's operations and
// to the file import.
#include "import/research_commands.h"

#include <cstdint>
#include <mutex>
#include <optional>

#include "binder/document_create.h"
#include "binder/document_move.h"
#include "binder/document_properties.h"
#include "binder/root_folders.h"
#include "binder/trash.h"
#include "common/chosen_file.h"
#include "common/clock.h"
#include "common/ids.h"
#include "common/text.h"
#include "import/research_files.h"

namespace tavlen::import {

namespace fs = std::filesystem;
using project::AppState;
using registry::app_state;
using registry::arg;
using registry::Runs;

namespace {

using Text = std::string;

// Which root the file goes into: the Research root folder, or a folder the caller names.
struct ImportTarget {
  std::optional<std::string> parent_id;  // none: the Research root folder
};

// The source is tried before either lock is taken, so one that cannot be opened is refused without
// holding up other commands. From there on both locks stay held until the document is inserted,
// which is what import_file_as_document expects of its caller.
Result<binder::Document> import_research_file(AppState& state, const Text& source_path,
                                              const ImportTarget& target) {
  // Only a regular file is copied: a pipe would hold the copy, and every command after it, for
  // good, and a folder or a missing file would otherwise reach the author as the system's bare words.
  if (auto opened = tavlen::open_regular_file(source_path); !opened) {
    return err("Could not import " + path_text(fs::path(source_path)) + " into Research: " + opened.error() + ".");
  }
  // Code that needs both locks must take them in this order, the path first; the reverse on
  // another thread could leave the two waiting for each other.
  std::lock_guard path_lock(state.project_path_mutex);
  std::lock_guard db_lock(state.db_mutex);
  auto found = project::project_folder_of(state.project_path);
  if (!found) return found.take_error();
  const fs::path folder = std::move(*found);
  std::string parent_id;
  if (target.parent_id) {
    parent_id = *target.parent_id;
  } else {
    // The seeding answers the ids of the root folders, so a caller that names no parent need not
    // know the id of Research.
    auto roots = binder::seed_system_folders(state.db);
    if (!roots) return roots.take_error();
    parent_id = roots->research_id;
  }
  // Must come before the copy: a refused parent then leaves no file behind in the project.
  if (Status placed = check_research_parent(state.db, parent_id); !placed) return placed.take_error();
  return import_file_as_document(state.db, folder, fs::path(source_path), parent_id);
}

}  // namespace

// The caller holds the database lock, as the command below does: the position is read first and
// used by a later insert, and another insert in between could be given the same one.
Result<binder::Document> create_research_folder(project::Database& db, const std::string& parent_id,
                                                const std::string& name) {
  auto position = binder::next_child_position(db, parent_id);
  if (!position) return position.take_error();
  binder::Document doc;
  doc.id = new_uuid();
  doc.parent_id = parent_id;
  doc.name = name;
  doc.doc_type = "folder";
  doc.position = *position;
  doc.created_at = now_rfc3339();
  // Copied, not asked of the clock again, so that a new folder has two equal times.
  doc.updated_at = doc.created_at;
  if (auto created = binder::create_document(db, doc); !created) return created.take_error();
  return doc;
}

// The check looks only at the parts of the path and never at the disk, so links are not followed
// and a missing file still gets an answer.
Result<std::string> research_file_path(AppState& state, const std::string& relative_path) {
  std::lock_guard path_lock(state.project_path_mutex);
  auto found = project::project_folder_of(state.project_path);
  if (!found) return found.take_error();
  const fs::path folder = std::move(*found);
  const fs::path relative(relative_path);
  // On Windows a path such as "\x" or "C:x" is not absolute, yet joining it to the folder would
  // replace part or all of the folder; has_root_path catches these.
  bool outside = relative.is_absolute() || relative.has_root_path();
  // Whole parts are compared: "images/../a.png" is refused, while "images/a..b.png" passes.
  for (const auto& part : relative) outside = outside || part == "..";
  if (outside) return err("That file lies outside the project.");
  return path_text(folder / relative);
}

// The app_state() and arg entries after each lambda stand in the order of its parameters, so a
// change to one needs the same change to the other. The names in quotes are what callers send.
void register_research_commands(registry::Registry& r) {
  r.add("get_research_items", Runs::main,
        [](AppState& state, const Text& parent_id) {
          std::lock_guard lock(state.db_mutex);
          return binder::get_documents_by_parent(state.db, parent_id);
        },
        app_state(), arg<Text>("parentId"));
  r.add("get_all_research_items", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return binder::get_all_documents(state.db);
        },
        app_state());
  r.add("move_research_item", Runs::main,
        [](AppState& state, const Text& id, const Text& new_parent_id, std::int32_t position) {
          std::lock_guard lock(state.db_mutex);
          return binder::move_document(state.db, id, new_parent_id, position);
        },
        app_state(), arg<Text>("id"), arg<Text>("newParentId"), arg<std::int32_t>("position"));
  r.add("rename_research_item", Runs::main,
        [](AppState& state, const Text& id, const Text& name) {
          std::lock_guard lock(state.db_mutex);
          return binder::update_document_name(state.db, id, name);
        },
        app_state(), arg<Text>("id"), arg<Text>("name"));
  r.add("delete_research_item", Runs::main,
        [](AppState& state, const Text& id) {
          std::lock_guard lock(state.db_mutex);
          return binder::delete_document_recursive(state.db, state.services, id);
        },
        app_state(), arg<Text>("id"));
  r.add("create_research_folder", Runs::main,
        [](AppState& state, const Text& parent_id, const Text& name) {
          std::lock_guard lock(state.db_mutex);
          return create_research_folder(state.db, parent_id, name);
        },
        app_state(), arg<Text>("parentId"), arg<Text>("name"));
  // Takes no lock itself, unlike the commands above: import_research_file takes both, and holding
  // the database here would turn their order round.
  r.add("import_research_file", Runs::main,
        [](AppState& state, const Text& source_path) {
          return import_research_file(state, source_path, {std::nullopt});
        },
        app_state(), arg<Text>("sourcePath"));
  r.add("import_research_file_to", Runs::main,
        [](AppState& state, const Text& source_path, const Text& parent_id) {
          return import_research_file(state, source_path, {parent_id});
        },
        app_state(), arg<Text>("sourcePath"), arg<Text>("parentId"));
  // Answers a plain file path, not a URL, whatever the command's name says; the database is not
  // touched, so its lock is not taken.
  r.add("get_research_file_url", Runs::main,
        [](AppState& state, const Text& relative_path) { return research_file_path(state, relative_path); },
        app_state(), arg<Text>("relativePath"));
}

}  // namespace tavlen::import
