// Registration of the binder's commands: each decodes its arguments, locks the project database
// and hands over to the operation of this folder that does the work.
#include "binder/binder_commands.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "binder/document_body.h"
#include "binder/document_create.h"
#include "binder/document_move.h"
#include "binder/document_properties.h"
#include "binder/document_record.h"
#include "binder/duplicate.h"
#include "binder/internal/tree_steps.h"
#include "binder/root_folders.h"
#include "binder/trash.h"
#include "project/app_state.h"
#include "project/sql_params.h"

namespace tavlen::binder {

using registry::app_state;
using registry::arg;
using registry::opt;
using registry::Runs;
using project::AppState;
using tavlen::Result;
using tavlen::Status;

namespace {

using Text = std::string;
using OptText = std::optional<std::string>;

// A handler's parameters are filled in the order of the decoders listed after it, so a parameter
// and its decoder must move together. The quoted names are what callers send: changing one breaks
// them, whatever the parameter is called.
void register_reads_and_tree(registry::Registry& r) {
  r.add("get_all_documents", Runs::main,
        [](AppState& state) {
          // The guard is released after the return value has been built, so the whole read happens
          // under the lock.
          std::lock_guard lock(state.db_mutex);
          return get_all_documents(state.db);
        },
        app_state());
  // The return type is spelled out because the early returns give an error and the last one a
  // body, from which a lambda could deduce no single type.
  r.add("get_document_content", Runs::main,
        [](AppState& state, const Text& id) -> Result<Text> {
          std::lock_guard lock(state.db_mutex);
          auto exists = document_exists(state.db, id);
          if (!exists) return exists.take_error();
          if (!*exists) return no_rows();
          // This read also notes the body's digest if this connection has none for the document
          // yet. A later save_document compares the stored body with that digest to notice a
          // change made by another window.
          return get_document_content(state.db, id);
        },
        app_state(), arg<Text>("id"));
  r.add("update_document_content", Runs::in_order,
        [](const Text& id, const Text& content, const std::optional<std::int64_t>&, const std::optional<std::int64_t>&,
           const std::optional<std::int64_t>&, AppState& state) -> Result<Json> {
          // The save has a lambda of its own so that its lock is released before the check below,
          // which locks again.
          Result<Json> saved = [&] {
            std::lock_guard lock(state.db_mutex);
            return save_document(state.db, state.services, id, content, std::chrono::system_clock::now());
          }();
          // A window left with no book (closed, or its book failed to open) may still send a save:
          // its document is not gone, there is no book to hold it. (Documents written into the
          // stand-by itself, as the back end's own tests do, make it a book of sorts.)
          if (!saved && saved.error() == kNoSuchDocument && !state.book_open()) {
            std::lock_guard lock(state.db_mutex);
            // Rows with a system_role are left out, so a stand-by holding nothing else counts as
            // no book: 0 answers kNoBookOpen, while 1 keeps the save's own error. If the count
            // itself fails, the save's error stands too.
            auto written = project::sql::first_int(state.db, "SELECT COUNT(*) FROM documents WHERE system_role IS NULL");
            if (written && written->value_or(0) == 0) return err(kNoBookOpen);
          }
          // Other failures, such as a database error, pass through unchanged. After a success this
          // is what body_saved answered, with keptApart added when another window's text was set
          // aside.
          return saved;
        },
        arg<Text>("id"), arg<Text>("content"), opt<std::int64_t>("wordCount"), opt<std::int64_t>("charCount"),
        opt<std::int64_t>("pastedWords"), app_state());
  r.add("create_document", Runs::main,
        [](AppState& state, OptText parent_id, Text name, Text doc_type, std::int32_t position) {
          std::lock_guard lock(state.db_mutex);
          // The texts were taken by value so that they can be moved on here. A missing parentId
          // reaches create_document_at as an empty optional.
          return create_document_at(state.db, NewDocument{std::move(parent_id), std::move(name),
                                                          std::move(doc_type), position});
        },
        app_state(), opt<Text>("parentId"), arg<Text>("name"), arg<Text>("docType"),
        arg<std::int32_t>("position"));
  r.add("move_document", Runs::main,
        [](AppState& state, const Text& id, const OptText& parent_id, std::int32_t position) {
          std::lock_guard lock(state.db_mutex);
          return move_document(state.db, id, parent_id, position);
        },
        app_state(), arg<Text>("id"), opt<Text>("parentId"), arg<std::int32_t>("position"));
  r.add("duplicate_documents", Runs::main,
        [](AppState& state, const std::vector<Text>& ids) {
          // One lock covers the whole list, so no other command that takes db_mutex can run
          // between two of the copies.
          std::lock_guard lock(state.db_mutex);
          return duplicate_documents(state.db, ids);
        },
        app_state(), arg<std::vector<Text>>("ids"));
}

void register_trash(registry::Registry& r) {
  r.add("trash_document", Runs::main,
        [](AppState& state, const Text& id) -> Status {
          std::lock_guard lock(state.db_mutex);
          // The Trash id is asked for on each call instead of being remembered, because it belongs
          // to whichever book is open now. A failure returns before the document is touched.
          auto roots = binder::seed_system_folders(state.db);
          if (!roots) return roots.take_error();
          return trash_document(state.db, id, roots->trash_id);
        },
        app_state(), arg<Text>("id"));
  r.add("restore_document", Runs::main,
        [](AppState& state, const Text& id) -> Status {
          std::lock_guard lock(state.db_mutex);
          // Restoring is handed the whole set of roots, where trashing needs the Trash id alone.
          auto roots = binder::seed_system_folders(state.db);
          if (!roots) return roots.take_error();
          return restore_document(state.db, id, *roots);
        },
        app_state(), arg<Text>("id"));
  r.add("delete_document", Runs::main,
        [](AppState& state, const Text& id) {
          std::lock_guard lock(state.db_mutex);
          return delete_document_recursive(state.db, state.services, id);
        },
        app_state(), arg<Text>("id"));
  r.add("empty_trash", Runs::main,
        [](AppState& state) -> Status {
          std::lock_guard lock(state.db_mutex);
          auto roots = binder::seed_system_folders(state.db);
          // Without the Trash id nothing is deleted, and the lookup's error is the answer.
          if (!roots) return roots.take_error();
          return empty_trash(state.db, state.services, roots->trash_id);
        },
        app_state());
}

// These handlers lock and forward, with no checks of their own. An argument read with opt may be
// left out and then arrives as an empty optional, which is distinct from an empty string.
void register_properties(registry::Registry& r) {
  // The four fields travel in one call, so a caller that changes the synopsis alone must still
  // send the notes.
  r.add("update_document_meta", Runs::main,
        [](AppState& state, const Text& id, const Text& synopsis, const Text& notes,
           const OptText& label_id, const OptText& status_id) {
          std::lock_guard lock(state.db_mutex);
          return update_document_meta(state.db, id, synopsis, notes, label_id, status_id);
        },
        app_state(), arg<Text>("id"), arg<Text>("synopsis"), arg<Text>("notes"), opt<Text>("labelId"),
        opt<Text>("statusId"));
  r.add("update_document_name", Runs::main,
        [](AppState& state, const Text& id, const Text& name) {
          std::lock_guard lock(state.db_mutex);
          return update_document_name(state.db, id, name);
        },
        app_state(), arg<Text>("id"), arg<Text>("name"));
  r.add("update_document_type", Runs::main,
        [](AppState& state, const Text& id, const Text& doc_type) {
          std::lock_guard lock(state.db_mutex);
          return update_document_type(state.db, id, doc_type);
        },
        app_state(), arg<Text>("id"), arg<Text>("docType"));
  r.add("update_document_color", Runs::main,
        [](AppState& state, const Text& id, const OptText& color) {
          std::lock_guard lock(state.db_mutex);
          return set_document_color(state.db, id, color);
        },
        app_state(), arg<Text>("id"), opt<Text>("color"));
  r.add("set_document_is_book", Runs::main,
        [](AppState& state, const Text& id, bool is_book) {
          std::lock_guard lock(state.db_mutex);
          return set_document_is_book(state.db, id, is_book);
        },
        app_state(), arg<Text>("id"), arg<bool>("isBook"));
  r.add("set_document_excluded_from_compile", Runs::main,
        [](AppState& state, const Text& id, bool excluded) {
          std::lock_guard lock(state.db_mutex);
          return set_document_excluded_from_compile(state.db, id, excluded);
        },
        app_state(), arg<Text>("id"), arg<bool>("excluded"));
  r.add("set_chapter_kind", Runs::main,
        [](AppState& state, const Text& id, const OptText& kind) {
          std::lock_guard lock(state.db_mutex);
          return set_chapter_kind(state.db, id, kind);
        },
        app_state(), arg<Text>("id"), opt<Text>("kind"));
  r.add("clear_recovery_note", Runs::main,
        [](AppState& state, const Text& id) {
          std::lock_guard lock(state.db_mutex);
          return clear_recovery_note(state.db, id);
        },
        app_state(), arg<Text>("id"));
  r.add("update_document_heading_visibility", Runs::main,
        [](AppState& state, const Text& id, bool show) {
          std::lock_guard lock(state.db_mutex);
          return update_document_heading_visibility(state.db, id, show);
        },
        app_state(), arg<Text>("id"), arg<bool>("showHeading"));
  // The function called here also makes the root folders of a new book, so this command can write
  // to the database despite its name, and a failure to make them is its answer.
  r.add("get_system_folder_ids", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return binder::seed_system_folders(state.db);
        },
        app_state());
}

}  // namespace

// The three groups register different names, and their handlers capture nothing and reach the
// state through their AppState parameter, so registering needs no open book.
void register_binder_commands(registry::Registry& r) {
  register_reads_and_tree(r);
  register_trash(r);
  register_properties(r);
}

}  // namespace tavlen::binder
