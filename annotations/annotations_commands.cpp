// Registration of the annotation commands: each locks the open project's database for its whole
// run and answers the body's value, or its error text.
#include "annotations/annotations_commands.h"

#include <mutex>

#include "annotations/comments.h"
#include "annotations/custom_fields.h"
#include "annotations/labels.h"
#include "annotations/note_templates.h"
#include "annotations/snapshots.h"
#include "project/app_state.h"

namespace tavlen::annotations {

using registry::app_state;
using registry::arg;
using registry::Runs;
using project::AppState;
using Text = const std::string&;

namespace {

// Runs `body` on the open project's database under its lock.
template <class Body>
auto locked(AppState& state, Body body) {
  // The lock guard lives until the return value has been built, so the body's whole read or write
  // happens with the mutex held. The plain auto return type answers by value, so what leaves here
  // is not a reference into state.db that would be used after the unlock.
  std::lock_guard lock(state.db_mutex);
  return body(state.db);
}

// In each add call the entries after the lambda stand in the order of the lambda's parameters:
// app_state() for the AppState, then one arg per value with the key the caller sends. As the ids
// and texts are all strings, two swapped entries would still compile and hand the wrong text to
// the body, so change both lists together.
void register_snapshots(registry::Registry& r) {
  r.add("create_snapshot", Runs::main,
        [](AppState& state, Text document_id, Text content, Text message) {
          // Capturing by reference is enough here, because locked() runs the inner lambda before
          // it returns and the outer parameters are still alive. The outer lambda captures
          // nothing, since it is kept by the registry and called later.
          return locked(state, [&](auto& db) { return take_snapshot(db, document_id, content, message); });
        },
        app_state(), arg<std::string>("documentId"), arg<std::string>("content"), arg<std::string>("message"));
  r.add("get_snapshots", Runs::main,
        [](AppState& state, Text document_id) {
          return locked(state, [&](auto& db) { return get_snapshots(db, document_id); });
        },
        app_state(), arg<std::string>("documentId"));
  r.add("rename_snapshot", Runs::main,
        [](AppState& state, Text snapshot_id, Text message) {
          return locked(state, [&](auto& db) { return rename_snapshot(db, snapshot_id, message); });
        },
        app_state(), arg<std::string>("snapshotId"), arg<std::string>("message"));
  r.add("delete_snapshot", Runs::main,
        [](AppState& state, Text snapshot_id) {
          return locked(state, [&](auto& db) { return delete_snapshot(db, snapshot_id); });
        },
        app_state(), arg<std::string>("snapshotId"));
  // The body needs state.services beside the database, so it is taken from the same AppState
  // inside the locked call.
  r.add("restore_snapshot", Runs::main,
        [](AppState& state, Text snapshot_id) {
          return locked(state, [&](auto& db) { return restore_snapshot(db, state.services, snapshot_id); });
        },
        app_state(), arg<std::string>("snapshotId"));
  // Unlike the plain restore, this one also needs the project folder and a second text, so it has
  // a step to do before locked() is entered.
  r.add("restore_snapshot_safely", Runs::main,
        [](AppState& state, Text snapshot_id, Text safety_message) {
          // The path lock is let go before the database lock is taken: never both at once.
          std::optional<std::filesystem::path> folder;
          // When project_folder() yields nothing, the folder stays an empty optional and the
          // command still goes on: restore_snapshot_safely receives the empty value, and no error
          // is answered at this point. A folder that is found is moved out of the result into the
          // outer variable, which outlives the if statement.
          if (auto found = state.project_folder()) folder = std::move(*found);
          // The folder is captured by reference like the texts; it is a local of the outer lambda
          // and lasts until the locked call is over.
          return locked(state, [&](auto& db) { return restore_snapshot_safely(db, state.services, folder, snapshot_id, safety_message); });
        },
        app_state(), arg<std::string>("snapshotId"), arg<std::string>("safetyMessage"));
}

void register_templates(registry::Registry& r) {
  // A command without arguments from the caller still lists app_state(), as its lambda takes the
  // state.
  r.add("get_templates", Runs::main,
        [](AppState& state) { return locked(state, [&](auto& db) { return get_templates(db); }); }, app_state());
  r.add("create_template", Runs::main,
        [](AppState& state, Text name, Text category, Text content) {
          return locked(state, [&](auto& db) { return create_template(db, name, category, content); });
        },
        app_state(), arg<std::string>("name"), arg<std::string>("category"), arg<std::string>("content"));
  // The caller sends no content here, only the note's id; the body gets the database to work from.
  // Create_template above takes the content itself as its third text.
  r.add("create_template_from_note", Runs::main,
        [](AppState& state, Text note_id, Text name, Text category) {
          return locked(state, [&](auto& db) { return create_template_from_note(db, note_id, name, category); });
        },
        app_state(), arg<std::string>("noteId"), arg<std::string>("name"), arg<std::string>("category"));
  r.add("delete_template", Runs::main,
        [](AppState& state, Text id) { return locked(state, [&](auto& db) { return delete_template(db, id); }); },
        app_state(), arg<std::string>("id"));
}

void register_comments(registry::Registry& r) {
  // The command's name is not the function's name: this one runs get_comments_for_document, and
  // create_comment below runs add_comment. Renaming a function leaves the interface alone, while
  // changing the quoted name or an argument key breaks its callers.
  r.add("get_document_comments", Runs::main,
        [](AppState& state, Text doc_id) {
          return locked(state, [&](auto& db) { return get_comments_for_document(db, doc_id); });
        },
        app_state(), arg<std::string>("docId"));
  r.add("get_all_comments", Runs::main,
        [](AppState& state) { return locked(state, [&](auto& db) { return get_all_comments(db); }); }, app_state());
  // Only add_comment is offered as a command, not insert_comment, so a caller of this command
  // supplies the document, anchor and text, while the id, time and author are filled in by the
  // body. The services are passed because the author is looked up through them.
  r.add("create_comment", Runs::main,
        [](AppState& state, Text doc_id, Text anchor_id, Text content) {
          return locked(state, [&](auto& db) { return add_comment(db, state.services, doc_id, anchor_id, content); });
        },
        app_state(), arg<std::string>("docId"), arg<std::string>("anchorId"), arg<std::string>("content"));
  r.add("update_comment", Runs::main,
        [](AppState& state, Text id, Text content) {
          return locked(state, [&](auto& db) { return update_comment(db, id, content); });
        },
        app_state(), arg<std::string>("id"), arg<std::string>("content"));
  // The id is the only argument: the new state is fixed in the SQL of resolve_comment and is not
  // sent by the caller.
  r.add("resolve_comment", Runs::main,
        [](AppState& state, Text id) { return locked(state, [&](auto& db) { return resolve_comment(db, id); }); },
        app_state(), arg<std::string>("id"));
  r.add("delete_comment", Runs::main,
        [](AppState& state, Text id) { return locked(state, [&](auto& db) { return delete_comment(db, id); }); },
        app_state(), arg<std::string>("id"));
}

// The five commands of one of the twin lists, named "{verb}_{singular}" and "get_{plural}".
void register_colour_list(registry::Registry& r, ColourList list, const std::string& singular,
                          const std::string& plural) {
  // The list is captured by value because the lambda is called long after this function has
  // returned; a reference to the parameter would dangle by then. The singular and plural serve
  // only to build the names. The plural is its own parameter since adding an "s" does not work for
  // both: "status" needs "statuses".
  r.add("get_" + plural, Runs::main,
        [list](AppState& state) { return locked(state, [&](auto& db) { return get_list(db, list); }); }, app_state());
  r.add("create_" + singular, Runs::main,
        [list](AppState& state, Text name, Text color) {
          return locked(state, [&](auto& db) { return add_to_list(db, list, name, color); });
        },
        app_state(), arg<std::string>("name"), arg<std::string>("color"));
  r.add("rename_" + singular, Runs::main,
        [list](AppState& state, Text id, Text name) {
          return locked(state, [&](auto& db) { return rename_in_list(db, list, id, name); });
        },
        app_state(), arg<std::string>("id"), arg<std::string>("name"));
  // Here the noun stands in the middle of the name: "label" gives "update_label_color" and
  // "status" gives "update_status_color".
  r.add("update_" + singular + "_color", Runs::main,
        [list](AppState& state, Text id, Text color) {
          return locked(state, [&](auto& db) { return recolour_in_list(db, list, id, color); });
        },
        app_state(), arg<std::string>("id"), arg<std::string>("color"));
  r.add("delete_" + singular, Runs::main,
        [list](AppState& state, Text id) {
          return locked(state, [&](auto& db) { return delete_from_list(db, list, id); });
        },
        app_state(), arg<std::string>("id"));
}

// These commands cover two tables: the first six work on the field definitions, the last two on
// the values that documents hold for them.
void register_custom_fields(registry::Registry& r) {
  r.add("get_custom_field_defs", Runs::main,
        [](AppState& state) { return locked(state, [&](auto& db) { return get_custom_field_defs(db); }); },
        app_state());
  r.add("create_custom_field_def", Runs::main,
        [](AppState& state, Text name, Text field_type, Text options) {
          return locked(state, [&](auto& db) { return add_custom_field_def(db, name, field_type, options); });
        },
        app_state(), arg<std::string>("name"), arg<std::string>("fieldType"), arg<std::string>("options"));
  r.add("rename_custom_field_def", Runs::main,
        [](AppState& state, Text id, Text name) {
          return locked(state, [&](auto& db) { return rename_custom_field_def(db, id, name); });
        },
        app_state(), arg<std::string>("id"), arg<std::string>("name"));
  // Type and options travel together, so a caller that changes only the type must send the options
  // to keep as well; whatever arrives replaces both.
  r.add("update_custom_field_def_type", Runs::main,
        [](AppState& state, Text id, Text field_type, Text options) {
          return locked(state, [&](auto& db) { return update_custom_field_def_type(db, id, field_type, options); });
        },
        app_state(), arg<std::string>("id"), arg<std::string>("fieldType"), arg<std::string>("options"));
  // The position is the one argument in this file that is not text. It is a double so that a field
  // can go between two others without renumbering them: 1.5 puts it between the fields at 1 and 2.
  r.add("move_custom_field_def", Runs::main,
        [](AppState& state, Text id, double position) {
          return locked(state, [&](auto& db) { return move_custom_field_def(db, id, position); });
        },
        app_state(), arg<std::string>("id"), arg<double>("position"));
  r.add("delete_custom_field_def", Runs::main,
        [](AppState& state, Text id) {
          return locked(state, [&](auto& db) { return delete_custom_field_def(db, id); });
        },
        app_state(), arg<std::string>("id"));
  // The value is addressed by document and definition, not by an id of its own, so the same
  // command serves the first entry and later changes.
  r.add("set_document_custom_field_value", Runs::main,
        [](AppState& state, Text document_id, Text field_def_id, Text value) {
          return locked(state,
                        [&](auto& db) { return set_document_custom_field_value(db, document_id, field_def_id, value); });
        },
        app_state(), arg<std::string>("documentId"), arg<std::string>("fieldDefId"), arg<std::string>("value"));
  // No document id is taken: the answer covers all documents at once, and the caller sorts the
  // values out by their document_id and field_def_id.
  r.add("get_document_custom_field_values", Runs::main,
        [](AppState& state) { return locked(state, [&](auto& db) { return get_document_custom_field_values(db); }); },
        app_state());
}

}  // namespace

// This is the only entry point of the file. It adds 34 commands: 6 for snapshots, 4 for templates,
// 6 for comments, 5 for each of the two colour lists and 8 for custom fields.
void register_commands(registry::Registry& registry) {
  register_snapshots(registry);
  register_templates(registry);
  register_comments(registry);
  // The enum value and the nouns must agree in each of these two calls. The nouns only make the
  // command names, while the enum decides which table is touched, so a mismatch would let a label
  // command edit statuses.
  register_colour_list(registry, ColourList::labels, "label", "labels");
  register_colour_list(registry, ColourList::statuses, "status", "statuses");
  register_custom_fields(registry);
}

}  // namespace tavlen::annotations
