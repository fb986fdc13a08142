// Storing codex templates and carrying their edits into entries.
#include "codex/codex_templates.h"

#include <array>

#include "common/ids.h"
#include "project/sql_params.h"

namespace tavlen::codex {

using project::Database;
namespace sql = project::sql;

namespace {

// Runs the statements as one transaction.
template <class Steps>
Status in_transaction(Database& db, Steps&& steps) {
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  // A failed step returns before the commit, and the transaction object's end then takes back what
  // the earlier steps wrote.
  if (Status done = steps(); !done) return done;
  return transaction->commit();
}

// The ids of the first column of `query`'s rows, read whole before anything is written.
Result<std::vector<std::string>> read_ids(Database& db, std::string_view query, std::string_view key) {
  // The key is bound as ?1, so `query` must have exactly that one parameter and select the id
  // first.
  auto stmt = sql::prepare(db, query, {key});
  if (!stmt) return stmt.take_error();
  std::vector<std::string> ids;
  // The first id that is not valid text ends the reading with its error, so callers never work
  // from a partial list.
  Status read = stmt->each_row([&]() -> Status {
    auto id = sql::utf8_text_column(*stmt, 0, "id");
    if (!id) return id.take_error();
    ids.push_back(std::move(*id));
    return {};
  });
  if (!read) return read.take_error();
  return ids;
}

// The Unicode white space characters, as UTF-8.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t", "\n", "\v", "\f", "\r", " ", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};

// Strips one whole character at a time from the front. A space followed by a no-break space (20 C2
// A0) loses one byte, then two, and the empty rest answers true; " []" loses its space and then
// stops at "[" with false. Empty text is true at once. No listed character is the beginning of
// another, so the list's order does not matter.
bool only_white_space(std::string_view text) {
  while (!text.empty()) {
    bool matched = false;
    for (std::string_view space : kWhiteSpace) {
      if (text.starts_with(space)) {
        text.remove_prefix(space.size());
        matched = true;
        break;
      }
    }
    if (!matched) return false;
  }
  return true;
}

}  // namespace

std::string settle_field_options(const std::optional<std::string>& options) {
  // Text that holds anything else keeps its outer spaces too: "  " becomes "[]", but " [1] " is
  // returned as it is.
  if (!options || only_white_space(*options)) return "[]";
  return *options;
}

Result<std::vector<CodexTemplate>> get_codex_templates(Database& db) {
  auto stmt = sql::prepare(db, "SELECT id,name FROM codex_templates ORDER BY name");
  if (!stmt) return stmt.take_error();
  return project::read_rows(*stmt, &template_from_row);
}

// The id comes from outside so that seeding can use fixed ones such as "builtin_item_template",
// which it later looks for to see whether the template is there.
Status create_codex_template(Database& db, std::string_view id, std::string_view name) {
  return sql::run(db, "INSERT INTO codex_templates (id,name) VALUES (?1,?2)", {id, name});
}

// Entries refer to the template by id, so no other row has to follow the new name.
Status rename_codex_template(Database& db, std::string_view id, std::string_view name) {
  return sql::run(db, "UPDATE codex_templates SET name=?1 WHERE id=?2", {name, id});
}

Status delete_codex_template(Database& db, std::string_view id) {
  // Unlinked before the row goes, the fields before the sections.
  return in_transaction(db, [&]() -> Status {
    // The inner query finds the fields through the template, so it must run while the template
    // still has them; after the delete it would match nothing and the links would be left
    // uncleared. With NULL in the link, later template edits no longer reach the copy.
    if (Status done = sql::run(db,
                               "UPDATE codex_entry_fields SET template_field_id=NULL WHERE template_field_id IN"
                               " (SELECT id FROM codex_template_fields WHERE template_id=?1)",
                               {id});
        !done) {
      return done;
    }
    // The same for the section copies, which must also be found before the template's sections go.
    if (Status done = sql::run(db,
                               "UPDATE codex_entry_sections SET template_section_id=NULL WHERE template_section_id IN"
                               " (SELECT id FROM codex_template_sections WHERE template_id=?1)",
                               {id});
        !done) {
      return done;
    }
    return sql::run(db, "DELETE FROM codex_templates WHERE id=?1", {id});
  });
}

Result<std::vector<CodexTemplateSection>> get_codex_template_sections(Database& db) {
  auto stmt = sql::prepare(db, "SELECT id,template_id,title,position FROM codex_template_sections ORDER BY position");
  if (!stmt) return stmt.take_error();
  return project::read_rows(*stmt, &template_section_from_row);
}

Result<std::vector<CodexTemplateField>> get_codex_template_fields(Database& db) {
  // The columns are read by place, so this list must keep the order of CodexTemplateField's
  // members, with `section_id` last.
  auto stmt = sql::prepare(db,
                           "SELECT id,template_id,label,field_type,options,position,section_id FROM"
                           " codex_template_fields ORDER BY position");
  if (!stmt) return stmt.take_error();
  return project::read_rows(*stmt, &template_field_from_row);
}

Status create_codex_template_section(Database& db, const CodexTemplateSection& section) {
  return in_transaction(db, [&]() -> Status {
    if (Status inserted = sql::run(db,
                                   "INSERT INTO codex_template_sections (id,template_id,title,position)"
                                   " VALUES (?1,?2,?3,?4)",
                                   {section.id, section.template_id, section.title, section.position});
        !inserted) {
      return inserted;
    }
    // An entry counts as made from the template by its `template_id` alone. With three such
    // entries this operation makes four inserts: the template section and three copies.
    auto entries = read_ids(db, "SELECT id FROM codex_entries WHERE template_id=?1", section.template_id);
    if (!entries) return entries.take_error();
    for (const std::string& entry : *entries) {
      // The last value is the link back to the template section. Renaming and deleting find the
      // copies by it, and so does adding a field, which is why a section has to be created before
      // its fields.
      Status copied = sql::run(db,
                               "INSERT INTO codex_entry_sections (id,entry_id,title,position,template_section_id)"
                               " VALUES (?1,?2,?3,?4,?5)",
                               {new_uuid(), entry, section.title, section.position, section.id});
      if (!copied) return copied;
    }
    return {};
  });
}

Status rename_codex_template_section(Database& db, std::string_view id, std::string_view title) {
  return in_transaction(db, [&]() -> Status {
    if (Status done = sql::run(db, "UPDATE codex_template_sections SET title=?1 WHERE id=?2", {title, id}); !done) {
      return done;
    }
    // Sections the author added hold NULL in the link, which never equals an id, so their titles
    // stay.
    return sql::run(db, "UPDATE codex_entry_sections SET title=?1 WHERE template_section_id=?2", {title, id});
  });
}

Status delete_codex_template_section(Database& db, std::string_view id) {
  return in_transaction(db, [&]() -> Status {
    // The fields are found through the section copies, so they must go first; with the copies
    // already deleted the inner query would be empty.
    if (Status done = sql::run(db,
                               "DELETE FROM codex_entry_fields WHERE section_id IN"
                               " (SELECT id FROM codex_entry_sections WHERE template_section_id=?1)",
                               {id});
        !done) {
      return done;
    }
    if (Status done = sql::run(db, "DELETE FROM codex_entry_sections WHERE template_section_id=?1", {id}); !done) {
      return done;
    }
    return sql::run(db, "DELETE FROM codex_template_sections WHERE id=?1", {id});
  });
}

// Changes the template's own row and leaves the copies where they are, so an entry keeps the order
// it has.
Status move_codex_template_section(Database& db, std::string_view id, double position) {
  return sql::run(db, "UPDATE codex_template_sections SET position=?1 WHERE id=?2", {position, id});
}

Status create_codex_template_field(Database& db, const CodexTemplateField& field) {
  return in_transaction(db, [&]() -> Status {
    if (Status inserted = sql::run(db,
                                   "INSERT INTO codex_template_fields"
                                   " (id,template_id,label,field_type,options,position,section_id)"
                                   " VALUES (?1,?2,?3,?4,?5,?6,?7)",
                                   {field.id, field.template_id, field.label, field.field_type, field.options,
                                    field.position, sql::optional_text(field.section_id)});
        !inserted) {
      return inserted;
    }
    // Without a section there are no copies to extend. This return is a success, so the insert
    // above is still committed.
    if (!field.section_id) return {};
    // These are ids of entry sections, not of entries: the new field goes into each copy of its
    // section, whichever entry holds it.
    auto copies = read_ids(db, "SELECT id FROM codex_entry_sections WHERE template_section_id=?1", *field.section_id);
    if (!copies) return copies.take_error();
    for (const std::string& section : *copies) {
      // The copy carries its own label, type and options, so an entry's fields can be read without
      // the template. Its new id is the key under which the entry's `fields` will hold the value.
      Status copied = sql::run(db,
                               "INSERT INTO codex_entry_fields"
                               " (id,section_id,label,field_type,options,position,template_field_id)"
                               " VALUES (?1,?2,?3,?4,?5,?6,?7)",
                               {new_uuid(), section, field.label, field.field_type, field.options, field.position,
                                field.id});
      if (!copied) return copied;
    }
    return {};
  });
}

Status update_codex_template_field(Database& db, std::string_view id, std::string_view label,
                                   std::string_view field_type, std::string_view options) {
  return in_transaction(db, [&]() -> Status {
    if (Status done = sql::run(db, "UPDATE codex_template_fields SET label=?1, field_type=?2, options=?3 WHERE id=?4",
                               {label, field_type, options, id});
        !done) {
      return done;
    }
    // Overwrites the description of the field in its copies and leaves the stored values alone.
    // They sit in the entries' `fields` under the copies' ids, which do not change, so a changed
    // type must be able to live with values written for the earlier one.
    return sql::run(db,
                    "UPDATE codex_entry_fields SET label=?1, field_type=?2, options=?3 WHERE template_field_id=?4",
                    {label, field_type, options, id});
  });
}

Status delete_codex_template_field(Database& db, std::string_view id) {
  return in_transaction(db, [&]() -> Status {
    // Copies are matched by their link, so fields with no template link stay, even in the same
    // section.
    if (Status done = sql::run(db, "DELETE FROM codex_entry_fields WHERE template_field_id=?1", {id}); !done) {
      return done;
    }
    return sql::run(db, "DELETE FROM codex_template_fields WHERE id=?1", {id});
  });
}

// As with sections, a move concerns the template's row alone; copies made later take the new
// position, existing ones keep theirs.
Status move_codex_template_field(Database& db, std::string_view id, double position) {
  return sql::run(db, "UPDATE codex_template_fields SET position=?1 WHERE id=?2", {position, id});
}

}  // namespace tavlen::codex
