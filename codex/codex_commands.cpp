// Registration of the codex's commands: each decodes its arguments, locks the project database
// for its whole run and hands over to the operation of this folder that does the work.
#include "codex/codex_commands.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "binder/document_properties.h"
#include "codex/codex_entries.h"
#include "codex/codex_import.h"
#include "codex/codex_sections.h"
#include "codex/codex_templates.h"
#include "codex/entry_layout.h"
#include "codex/type_options.h"
#include "common/ids.h"
#include "project/app_state.h"

namespace tavlen::codex {

using project::AppState;
using registry::app_state;
using registry::arg;
using registry::opt;
using registry::Runs;

namespace {

using Text = std::string;
using OptText = std::optional<std::string>;

// For operations that give back a value: an error passes through unchanged, and a value is turned
// into JSON by to_json. Handlers that do not use this or stored return their operation's result as
// it is.
template <class Record>
Result<Json> answer(Result<Record> value) {
  if (!value) return value.take_error();
  return to_json(*value);
}

// In each registration the handler's parameters are matched by position with the descriptors after
// it: app_state() supplies the AppState, and each arg or opt the next parameter. The quoted names
// are the outside ones, so "newPosition" fills the parameter position. Renaming the parameter
// changes nothing for callers; renaming the string does.
void register_sections(registry::Registry& r) {
  r.add("get_codex_sections", Runs::main,
        [](AppState& state) {
          // Held until the handler is left, which covers the conversion to JSON as well, since the
          // return expression is evaluated before the lock is destroyed. The operation receives
          // state.db and not the mutex, so a new handler has to take this lock itself.
          std::lock_guard lock(state.db_mutex);
          return answer(get_codex_sections(state.db));
        },
        app_state());
  r.add("create_codex_section", Runs::main,
        [](AppState& state, const Text& name, const Text& icon) {
          std::lock_guard lock(state.db_mutex);
          return answer(create_codex_section(state.db, name, icon));
        },
        app_state(), arg<Text>("name"), arg<Text>("icon"));
  r.add("rename_codex_section", Runs::main,
        [](AppState& state, const Text& id, const Text& name) {
          std::lock_guard lock(state.db_mutex);
          return rename_codex_section(state.db, id, name);
        },
        app_state(), arg<Text>("id"), arg<Text>("name"));
  r.add("update_codex_section_icon", Runs::main,
        [](AppState& state, const Text& id, const Text& icon) {
          std::lock_guard lock(state.db_mutex);
          return update_codex_section_icon(state.db, id, icon);
        },
        app_state(), arg<Text>("id"), arg<Text>("icon"));
  // Section positions are doubles, so a value such as 1.5 can be sent; it is passed on unchanged.
  r.add("reorder_codex_section", Runs::main,
        [](AppState& state, const Text& id, double position) {
          std::lock_guard lock(state.db_mutex);
          return reorder_codex_section(state.db, id, position);
        },
        app_state(), arg<Text>("id"), arg<double>("newPosition"));
  r.add("delete_codex_section", Runs::main,
        [](AppState& state, const Text& id) {
          std::lock_guard lock(state.db_mutex);
          return delete_codex_section(state.db, id);
        },
        app_state(), arg<Text>("id"));
}

void register_entries(registry::Registry& r) {
  r.add("get_codex_entries", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return answer(get_codex_entries(state.db));
        },
        app_state());
  r.add("create_codex_entry", Runs::main,
        [](AppState& state, const Text& entry_type, const Text& name) {
          std::lock_guard lock(state.db_mutex);
          return answer(create_codex_entry(state.db, entry_type, name));
        },
        app_state(), arg<Text>("entryType"), arg<Text>("name"));
  // portraitPath and templateId reach the operation as std::optional, so having no value stays
  // distinct from an empty string. Aliases and fields arrive as plain text and are passed on
  // unparsed.
  r.add("update_codex_entry", Runs::main,
        [](AppState& state, const Text& id, const Text& name, const Text& aliases, const OptText& portrait,
           const Text& fields, const OptText& template_id) {
          std::lock_guard lock(state.db_mutex);
          return update_codex_entry(state.db, id, name, aliases, portrait, fields, template_id);
        },
        app_state(), arg<Text>("id"), arg<Text>("name"), arg<Text>("aliases"), opt<Text>("portraitPath"),
        arg<Text>("fields"), opt<Text>("templateId"));
  r.add("delete_codex_entry", Runs::main,
        [](AppState& state, const Text& id) {
          std::lock_guard lock(state.db_mutex);
          return delete_codex_entry(state.db, id);
        },
        app_state(), arg<Text>("id"));
  // Takes the entry type beside the index, and the index is a whole number, where sections and
  // template parts are placed by a double.
  r.add("move_codex_entry", Runs::main,
        [](AppState& state, const Text& id, const Text& entry_type, std::int64_t new_index) {
          std::lock_guard lock(state.db_mutex);
          return move_codex_entry(state.db, id, entry_type, new_index);
        },
        app_state(), arg<Text>("id"), arg<Text>("entryType"), arg<std::int64_t>("newIndex"));
  // This one hands over to binder and not to a codex operation, but takes the same lock because it
  // works on the same state.db. The linked ids come as one text and are not split here.
  r.add("update_document_linked_entries", Runs::main,
        [](AppState& state, const Text& id, const Text& linked) {
          std::lock_guard lock(state.db_mutex);
          return binder::set_linked_entry_ids(state.db, id, linked);
        },
        app_state(), arg<Text>("id"), arg<Text>("linkedEntryIds"));
}

// Answers the record once the operation stored it.
template <class Record>
Result<Json> stored(const Status& done, const Record& record) {
  // The reply is the record the handler built, not one read back from the database, so a value
  // that the operation changed while storing would not show in it. Handlers therefore finish the
  // record before they call the operation. On failure the record and its new id are dropped and
  // the error alone goes back.
  if (!done) return done.take_error();
  return to_json(record);
}

// Templates, their sections and their fields are handled as three separate lists. The get commands
// take no template id, so a caller cannot ask for the parts of one template alone.
void register_templates(registry::Registry& r) {
  r.add("get_codex_templates", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return answer(get_codex_templates(state.db));
        },
        app_state());
  r.add("create_codex_template", Runs::main,
        [](AppState& state, const Text& name) {
          std::lock_guard lock(state.db_mutex);
          // The id is made before storing, so the reply can carry it without a second read. This
          // operation takes id and name apart; the later create commands pass the whole record.
          CodexTemplate made{new_uuid(), name};
          return stored(create_codex_template(state.db, made.id, made.name), made);
        },
        app_state(), arg<Text>("name"));
  r.add("rename_codex_template", Runs::main,
        [](AppState& state, const Text& id, const Text& name) {
          std::lock_guard lock(state.db_mutex);
          return rename_codex_template(state.db, id, name);
        },
        app_state(), arg<Text>("id"), arg<Text>("name"));
  r.add("delete_codex_template", Runs::main,
        [](AppState& state, const Text& id) {
          std::lock_guard lock(state.db_mutex);
          return delete_codex_template(state.db, id);
        },
        app_state(), arg<Text>("id"));

  r.add("get_codex_template_sections", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return answer(get_codex_template_sections(state.db));
        },
        app_state());
  r.add("create_codex_template_section", Runs::main,
        [](AppState& state, const Text& template_id, const Text& title, double position) {
          std::lock_guard lock(state.db_mutex);
          // The braces fill the members in the order the struct declares them, which need not be
          // the order of the command's arguments. Check both when adding a value.
          CodexTemplateSection made{new_uuid(), template_id, title, position};
          return stored(create_codex_template_section(state.db, made), made);
        },
        app_state(), arg<Text>("templateId"), arg<Text>("title"), arg<double>("position"));
  r.add("rename_codex_template_section", Runs::main,
        [](AppState& state, const Text& id, const Text& title) {
          std::lock_guard lock(state.db_mutex);
          return rename_codex_template_section(state.db, id, title);
        },
        app_state(), arg<Text>("id"), arg<Text>("title"));
  r.add("delete_codex_template_section", Runs::main,
        [](AppState& state, const Text& id) {
          std::lock_guard lock(state.db_mutex);
          return delete_codex_template_section(state.db, id);
        },
        app_state(), arg<Text>("id"));
  r.add("move_codex_template_section", Runs::main,
        [](AppState& state, const Text& id, double position) {
          std::lock_guard lock(state.db_mutex);
          return move_codex_template_section(state.db, id, position);
        },
        app_state(), arg<Text>("id"), arg<double>("newPosition"));

  r.add("get_codex_template_fields", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return answer(get_codex_template_fields(state.db));
        },
        app_state());
  r.add("create_codex_template_field", Runs::main,
        [](AppState& state, const Text& template_id, const Text& label, const Text& field_type, double position,
           const OptText& section_id, const OptText& options) {
          std::lock_guard lock(state.db_mutex);
          // The options are settled before the record is built, so the stored value and the one in
          // the reply agree. They stand before the position in the struct, though they are the
          // last argument of the command.
          CodexTemplateField made{new_uuid(), template_id, label, field_type, settle_field_options(options),
                                  position,   section_id};
          return stored(create_codex_template_field(state.db, made), made);
        },
        app_state(), arg<Text>("templateId"), arg<Text>("label"), arg<Text>("fieldType"), arg<double>("position"),
        opt<Text>("sectionId"), opt<Text>("options"));
  // Here the options are required text and go on as received, without the settling step of the
  // create command. Section and position are not among the arguments; the position has its own
  // move command.
  r.add("update_codex_template_field", Runs::main,
        [](AppState& state, const Text& id, const Text& label, const Text& field_type, const Text& options) {
          std::lock_guard lock(state.db_mutex);
          return update_codex_template_field(state.db, id, label, field_type, options);
        },
        app_state(), arg<Text>("id"), arg<Text>("label"), arg<Text>("fieldType"), arg<Text>("options"));
  r.add("delete_codex_template_field", Runs::main,
        [](AppState& state, const Text& id) {
          std::lock_guard lock(state.db_mutex);
          return delete_codex_template_field(state.db, id);
        },
        app_state(), arg<Text>("id"));
  r.add("move_codex_template_field", Runs::main,
        [](AppState& state, const Text& id, double position) {
          std::lock_guard lock(state.db_mutex);
          return move_codex_template_field(state.db, id, position);
        },
        app_state(), arg<Text>("id"), arg<double>("newPosition"));
}

// Repeats the pattern of the templates for single entries: a section is created with an entryId
// and a field with a sectionId. The links to a template's section or field are optional, and an
// absent one is stored in the record as an empty optional.
void register_entry_layout(registry::Registry& r) {
  r.add("get_codex_entry_sections", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return answer(get_codex_entry_sections(state.db));
        },
        app_state());
  r.add("create_codex_entry_section", Runs::main,
        [](AppState& state, const Text& entry_id, const Text& title, double position, const OptText& template_section) {
          std::lock_guard lock(state.db_mutex);
          CodexEntrySection made{new_uuid(), entry_id, title, position, template_section};
          return stored(create_codex_entry_section(state.db, made), made);
        },
        app_state(), arg<Text>("entryId"), arg<Text>("title"), arg<double>("position"),
        opt<Text>("templateSectionId"));
  r.add("rename_codex_entry_section", Runs::main,
        [](AppState& state, const Text& id, const Text& title) {
          std::lock_guard lock(state.db_mutex);
          return rename_codex_entry_section(state.db, id, title);
        },
        app_state(), arg<Text>("id"), arg<Text>("title"));
  r.add("delete_codex_entry_section", Runs::main,
        [](AppState& state, const Text& id) {
          std::lock_guard lock(state.db_mutex);
          return delete_codex_entry_section(state.db, id);
        },
        app_state(), arg<Text>("id"));
  r.add("move_codex_entry_section", Runs::main,
        [](AppState& state, const Text& id, double position) {
          std::lock_guard lock(state.db_mutex);
          return move_codex_entry_section(state.db, id, position);
        },
        app_state(), arg<Text>("id"), arg<double>("newPosition"));
  r.add("get_codex_entry_fields", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return answer(get_codex_entry_fields(state.db));
        },
        app_state());
  // Unlike a template field, an entry field must be given its section and its options. The entry
  // itself is not an argument.
  r.add("create_codex_entry_field", Runs::main,
        [](AppState& state, const Text& section_id, const Text& label, const Text& field_type, const Text& options,
           double position, const OptText& template_field) {
          std::lock_guard lock(state.db_mutex);
          CodexEntryField made{new_uuid(), section_id, label, field_type, options, position, template_field};
          return stored(create_codex_entry_field(state.db, made), made);
        },
        app_state(), arg<Text>("sectionId"), arg<Text>("label"), arg<Text>("fieldType"), arg<Text>("options"),
        arg<double>("position"), opt<Text>("templateFieldId"));
  // Label, field type and options are required together, so a caller that changes one of them has
  // to send the other two as well.
  r.add("update_codex_entry_field", Runs::main,
        [](AppState& state, const Text& id, const Text& label, const Text& field_type, const Text& options) {
          std::lock_guard lock(state.db_mutex);
          return update_codex_entry_field(state.db, id, label, field_type, options);
        },
        app_state(), arg<Text>("id"), arg<Text>("label"), arg<Text>("fieldType"), arg<Text>("options"));
  r.add("delete_codex_entry_field", Runs::main,
        [](AppState& state, const Text& id) {
          std::lock_guard lock(state.db_mutex);
          return delete_codex_entry_field(state.db, id);
        },
        app_state(), arg<Text>("id"));
  r.add("move_codex_entry_field", Runs::main,
        [](AppState& state, const Text& id, double position) {
          std::lock_guard lock(state.db_mutex);
          return move_codex_entry_field(state.db, id, position);
        },
        app_state(), arg<Text>("id"), arg<double>("newPosition"));
}

// A type option is made of a category, a name and a color beside its id. After creation the
// commands here change the color alone; another name or category means deleting the option and
// creating one with a new id.
void register_type_options(registry::Registry& r) {
  r.add("get_codex_type_options", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return answer(get_codex_type_options(state.db));
        },
        app_state());
  r.add("create_codex_type_option", Runs::main,
        [](AppState& state, const Text& category, const Text& name, const Text& color) {
          std::lock_guard lock(state.db_mutex);
          CodexTypeOption made{new_uuid(), category, name, color};
          return stored(create_codex_type_option(state.db, made), made);
        },
        app_state(), arg<Text>("category"), arg<Text>("name"), arg<Text>("color"));
  r.add("update_codex_type_option_color", Runs::main,
        [](AppState& state, const Text& id, const Text& color) {
          std::lock_guard lock(state.db_mutex);
          return update_codex_type_option_color(state.db, id, color);
        },
        app_state(), arg<Text>("id"), arg<Text>("color"));
  r.add("delete_codex_type_option", Runs::main,
        [](AppState& state, const Text& id) {
          std::lock_guard lock(state.db_mutex);
          return delete_codex_type_option(state.db, id);
        },
        app_state(), arg<Text>("id"));
}

// The other book is opened and copied before the project database is locked; the copy is
// deleted (the SourceBook dropped) after the lock is let go.
void register_import(registry::Registry& r) {
  // The return type is spelled out because the two return statements have different types, an
  // error and a result, and a lambda cannot deduce one type from both.
  r.add("preview_codex_import", Runs::main,
        [](AppState& state, const Text& path) -> Result<Json> {
          // Declared before the lock because locals are destroyed in reverse order: the lock is
          // released first, then the copy goes. With the lock above this line, other commands
          // would wait while the book is opened and copied. A failed open returns without locking.
          auto src = open_source(path, state.current_project_path());
          if (!src) return src.take_error();
          std::lock_guard lock(state.db_mutex);
          return preview_codex_import(state.db, **src);
        },
        app_state(), arg<Text>("path"));
  r.add("import_codex_entries", Runs::main,
        [](AppState& state, const Text& path, const std::vector<Text>& ids) -> Result<Json> {
          // Read once, so that the folder lookup and open_source work from the same path.
          const auto open_book = state.current_project_path();
          std::optional<std::filesystem::path> folder;
          // With no project open the lookup gets an empty path. A lookup that fails leaves the
          // folder unset and the import goes on, so import_codex_entries has to handle a missing
          // folder.
          if (auto found = project::project_folder_of(open_book.value_or(std::filesystem::path{}))) folder = std::move(*found);
          auto src = open_source(path, open_book);
          if (!src) return src.take_error();
          // Same order as in the preview: the source is already open, and its copy outlives the
          // lock. The import of the given ids runs under this one lock, so no other command that
          // takes it can come in between.
          std::lock_guard lock(state.db_mutex);
          return answer(import_codex_entries(state.db, folder, **src, ids));
        },
        app_state(), arg<Text>("path"), arg<std::vector<Text>>("ids"));
}

}  // namespace

// The one function here that can be called from outside, as the groups sit in an unnamed
// namespace. A new group takes effect once it is called from this list. No group uses a result of
// another.
void register_commands(registry::Registry& r) {
  register_import(r);
  register_sections(r);
  register_entries(r);
  register_templates(r);
  register_entry_layout(r);
  register_type_options(r);
}

}  // namespace tavlen::codex
