// Upgrading older codex data and running the upgrade sequences.
#include "codex/codex_upgrades.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "codex/entry_layout.h"
#include "common/applog.h"
#include "common/ids.h"
#include "common/json.h"
#include "common/json_read.h"
#include "project/project_settings.h"
#include "project/sql_params.h"

namespace tavlen::codex {

using project::Database;
namespace sql = project::sql;

namespace {

// Moves a book's codex from the older shape, where an entry's values sat in `fields` under plain
// keys, to entry sections and fields whose new ids become the keys. The entry upgrades share one
// path: entries_to_upgrade picks entries without sections, object_of parses their JSON, and
// LayoutWriter stores the new rows and the rewritten object. Two further steps give loose template
// fields a section and split the shared category options by section. The sequences at the end run
// these in a fixed order together with the seeding: two report failures and go on, one stops at
// the first.
constexpr const char* kCategoriesPerSection = "codex_categories_per_section";

// Keys an entry of the current version keeps in `fields` for itself: they are no field values.
constexpr std::string_view kOwnKeys[] = {"summary", "role", "loc_type", "item_type", "match_case", "not_names",
                                         "media", "age"};

// The comparison is exact: "age" is kept as an own key, while "Age" in a free entry counts as a
// value and becomes a field.
bool is_own_key(std::string_view key) {
  for (std::string_view own : kOwnKeys) {
    if (own == key) return true;
  }
  return false;
}

// An entry as it was before the upgrade. `fields` is still the raw JSON text, and for a custom
// entry a missing `template_id` chooses the free upgrade.
struct EntryRow {
  std::string id;
  std::string fields;
  std::optional<std::string> template_id;
};

// The entries of one section that have no entry sections yet, read whole before anything is
// written. The sections' entry ids are read once for the lot: the table has no index on them.
Result<std::vector<EntryRow>> entries_to_upgrade(Database& db, std::string_view entry_type) {
  // Having no sections is the sole mark of an entry still to be upgraded. It makes the steps
  // repeatable: an entry that received a section is not picked again, while one that had nothing
  // to convert is picked and passed over at each run.
  auto stmt = sql::prepare(db,
                           "SELECT id, fields, template_id FROM codex_entries WHERE entry_type = ?1"
                           " AND id NOT IN (SELECT entry_id FROM codex_entry_sections)",
                           {entry_type});
  if (!stmt) return stmt.take_error();
  std::vector<EntryRow> rows;
  Status read = stmt->each_row([&]() -> Status {
    EntryRow row;
    if (Status texts = sql::text_columns(*stmt, {{&row.id, "id"}, {&row.fields, "fields"}}); !texts) return texts;
    auto template_id = sql::optional_text_column(*stmt, 2, "template_id");
    if (!template_id) return template_id.take_error();
    row.template_id = std::move(*template_id);
    rows.push_back(std::move(row));
    return {};
  });
  if (!read) return read.take_error();
  return rows;
}

// `fields` as an object in its key order; anything else is an empty object.
Json object_of(std::string_view text) {
  auto value = parse_json_text(text);
  // Broken JSON, a list or a plain value all count as having no keys. For a free entry that means
  // nothing to convert, so its stored text stays untouched.
  if (!value || !value->is_object()) return Json::object();
  return std::move(*value);
}

// The rows an entry upgrade writes, through statements prepared once for the whole step: an
// upgrade touches every entry of a book that has no sections yet (all of them, the first time a
// book of new entries opens), and preparing each statement again would cost more than running it.
class LayoutWriter {
 public:
  // The constructor is private, so a writer exists only with all three statements ready. Both
  // links are written as a fixed NULL: upgraded sections and fields belong to the entry alone, and
  // template edits do not reach them.
  static Result<LayoutWriter> prepare(Database& db) {
    auto section = db.prepare(
        "INSERT INTO codex_entry_sections (id,entry_id,title,position,template_section_id) VALUES (?1,?2,?3,?4,NULL)");
    if (!section) return section.take_error();
    auto field = db.prepare(
        "INSERT INTO codex_entry_fields (id,section_id,label,field_type,options,position,template_field_id)"
        " VALUES (?1,?2,?3,?4,?5,?6,NULL)");
    if (!field) return field.take_error();
    auto fields = db.prepare("UPDATE codex_entries SET fields = ?1 WHERE id = ?2");
    if (!fields) return fields.take_error();
    return LayoutWriter(std::move(*section), std::move(*field), std::move(*fields));
  }

  // A section of the entry, linked to no template section; answers its new id.
  Result<std::string> section(const std::string& entry_id, std::string_view title, double position) {
    std::string id = new_uuid();
    // The statement may already have run for an earlier row, and SQLite takes new bindings only
    // after a reset.
    section_.reset();
    section_.bind_text(1, id).bind_text(2, entry_id).bind_text(3, title).bind_real(4, position);
    if (Status done = section_.run(); !done) return done.take_error();
    return id;
  }

  // A field of a section, linked to no template field; answers its new id.
  Result<std::string> field(const std::string& section_id, std::string_view label, std::string_view type,
                            std::string_view options, double position) {
    std::string id = new_uuid();
    field_.reset();
    field_.bind_text(1, id).bind_text(2, section_id).bind_text(3, label).bind_text(4, type).bind_text(5, options);
    field_.bind_real(6, position);
    if (Status done = field_.run(); !done) return done.take_error();
    return id;
  }

  Status fields(const std::string& entry_id, const Json& values) {
    // Held in a local so that the text lives until the statement has run, however the binding
    // keeps it.
    const std::string text = values.dump();
    fields_.reset();
    fields_.bind_text(1, text).bind_text(2, entry_id);
    return fields_.run();
  }

 private:
  LayoutWriter(project::Statement section, project::Statement field, project::Statement fields)
      : section_(std::move(section)), field_(std::move(field)), fields_(std::move(fields)) {}
  project::Statement section_, field_, fields_;
};

// `id` is the template field's id, which is also the key under which older entries made from the
// template kept the value.
struct TemplateFieldRow {
  std::string id, label, field_type, options;
};

// A template's fields in their order, read once per template for all the entries made from it.
Result<std::vector<TemplateFieldRow>> template_fields_of(Database& db, const std::string& template_id) {
  std::vector<TemplateFieldRow> rows;
  // The order matters beyond reading: the caller numbers the new fields by their place in this
  // list, so template positions 1, 2.5 and 4 become 0, 1 and 2.
  auto stmt = sql::prepare(db,
                           "SELECT id, label, field_type, options FROM codex_template_fields WHERE template_id = ?1"
                           " ORDER BY position",
                           {std::string_view(template_id)});
  if (!stmt) return stmt.take_error();
  Status read = stmt->each_row([&]() -> Status {
    TemplateFieldRow row;
    Status texts = sql::text_columns(
        *stmt, {{&row.id, "id"}, {&row.label, "label"}, {&row.field_type, "field_type"}, {&row.options, "options"}});
    // A row is kept only when its four texts were read; returning `texts` either way ends the
    // reading at the first bad row.
    if (texts) rows.push_back(std::move(row));
    return texts;
  });
  if (!read) return read.take_error();
  return rows;
}

// A template-made custom entry: one field per template field; "notes" and the entry's own keys
// stay, "category" goes.
Status upgrade_template_entry(LayoutWriter& write, const std::vector<TemplateFieldRow>& template_fields,
                              const EntryRow& entry, const Json& old) {
  // A template without fields gives nothing to build, so the entry keeps its text and gets no
  // section.
  if (template_fields.empty()) return {};
  // One untitled section at position 0 takes all the fields, since the older shape had no sections
  // to carry over.
  auto section = write.section(entry.id, "", 0);
  if (!section) return section.take_error();
  Json fields = Json::object();
  for (std::size_t i = 0; i < template_fields.size(); ++i) {
    const TemplateFieldRow& t = template_fields[i];
    auto field = write.field(*section, t.label, t.field_type, t.options, static_cast<double>(i));
    if (!field) return field.take_error();
    auto value = old.find(t.id);
    // A value the entry never had is stored as an empty string, so each new field has a key. For a
    // template field t1, {"t1":"Red","category":"City","notes":"x"} becomes {new
    // id:"Red","notes":"x"}.
    fields[*field] = value != old.end() ? *value : Json("");
  }
  // The new object started empty, so whatever is not copied from here on is dropped. "notes" is
  // not among the own keys and needs this line of its own.
  if (auto notes = old.find("notes"); notes != old.end()) fields["notes"] = *notes;
  for (const auto& [key, value] : old.items()) {
    if (is_own_key(key)) fields[key] = value;
  }
  return write.fields(entry.id, fields);
}

// A free custom entry: one field per free key, described by "__field_meta__".
Status upgrade_free_entry(LayoutWriter& write, const EntryRow& entry, const Json& old) {
  Json meta = Json::object();
  // The description is JSON inside a JSON string, so it has to be parsed a second time. If it is
  // missing or not a string, `meta` stays empty and the fields below fall back to their defaults.
  if (auto described = old.find("__field_meta__"); described != old.end() && described->is_string()) {
    meta = object_of(described->get_ref<const std::string&>());
  }
  std::vector<std::string> free_keys;
  for (const auto& [key, value] : old.items()) {
    if (key != "category" && key != "notes" && key != "__field_meta__" && !is_own_key(key)) free_keys.push_back(key);
  }
  // An entry holding nothing but reserved keys is left exactly as stored, "__field_meta__"
  // included.
  if (free_keys.empty()) return {};
  auto section = write.section(entry.id, "", 0);
  if (!section) return section.take_error();
  Json fields = Json::object();
  // The key itself becomes the label, and its place among the free keys the position.
  // {"Rank":"Duke","category":"Noble","Eyes":"grey"} gives Rank at 0 and Eyes at 1; the category
  // does not take a number.
  for (std::size_t i = 0; i < free_keys.size(); ++i) {
    const std::string& key = free_keys[i];
    std::string type = "text";
    std::string options = "[]";
    if (auto description = meta.find(key); description != meta.end() && description->is_object()) {
      // A type that is not a string is ignored and leaves "text".
      if (auto t = description->find("type"); t != description->end() && t->is_string()) type = t->get<std::string>();
      // The column holds JSON text, so the options are written back out as text whatever their
      // kind: the list ["a","b"] is stored in that same form.
      if (auto o = description->find("options"); o != description->end()) options = o->dump();
    }
    auto field = write.field(*section, key, type, options, static_cast<double>(i));
    if (!field) return field.take_error();
    // The value is taken over with its JSON type, so a number stays a number. The key surely
    // exists, as the list was gathered from `old`.
    fields[*field] = old.at(key);
  }
  // Unlike in an entry made from a template, the category stays. The later split of the category
  // options reads it from here to learn which sections use a value.
  if (auto category = old.find("category"); category != old.end()) fields["category"] = *category;
  if (auto notes = old.find("notes"); notes != old.end()) fields["notes"] = *notes;
  for (const auto& [key, value] : old.items()) {
    if (is_own_key(key)) fields[key] = value;
  }
  return write.fields(entry.id, fields);
}

// The built-in layout for an entry of a built-in section: every section and field, each value
// under an old key moved to its new field's id at exactly the old key's place.
Status upgrade_builtin_entry(LayoutWriter& write, const BuiltinTemplate& layout, const EntryRow& entry) {
  const Json old = object_of(entry.fields);
  Json renamed = Json::object();  // old key -> the new field's id
  // The whole layout is built even for an entry with no old values. So each upgraded entry ends up
  // with sections and is not picked again.
  for (std::size_t i = 0; i < layout.sections.size(); ++i) {
    const LayoutSection& s = layout.sections[i];
    auto section = write.section(entry.id, s.title, static_cast<double>(i));
    if (!section) return section.take_error();
    for (std::size_t j = 0; j < s.fields.size(); ++j) {
      const LayoutField& f = s.fields[j];
      auto field = write.field(*section, f.label, f.field_type, "[]", static_cast<double>(j));
      if (!field) return field.take_error();
      // Recorded only for keys the entry holds, so a layout field without an old value gets its
      // row but no key in `fields`.
      if (old.contains(f.old_key)) renamed[f.old_key] = *field;
    }
  }
  Json fields = Json::object();
  // Walks the old object, not the layout, to keep its key order, and swaps only the keys that were
  // mapped. {"notes":"n","hair":"red"} becomes {"notes":"n",new id:"red"}; keys the layout does
  // not know pass through unchanged.
  for (const auto& [key, value] : old.items()) {
    auto to = renamed.find(key);
    fields[to != renamed.end() ? to->get<std::string>() : key] = value;
  }
  return write.fields(entry.id, fields);
}

// The built-in entries of one section without sections, in the step's transaction.
Status upgrade_builtin_entries(Database& db, LayoutWriter& write, const BuiltinTemplate& layout) {
  // `entry_type` is the id of the default section the layout serves, so entries are chosen by
  // their section and not by their `template_id`.
  auto entries = entries_to_upgrade(db, layout.entry_type);
  if (!entries) return entries.take_error();
  for (const EntryRow& entry : *entries) {
    if (Status done = upgrade_builtin_entry(write, layout, entry); !done) return done;
  }
  return {};
}

// Does nothing on success, so callers can wrap a step's call directly. It writes to both stderr
// and the log and returns nothing, which lets the sequence go on.
void report_failure(const char* step, const Status& done) {
  if (done) return;
  const std::string text = std::string(step) + " failed: " + done.error();
  std::fprintf(stderr, "%s\n", text.c_str());
  applog::log("db-migrate", text);
}

// A count of 0 is left unmentioned: it means that the split was done earlier or that there was
// nothing to split.
void report_categories(const Result<std::int64_t>& split) {
  if (!split) {
    report_failure("migrate_codex_categories_per_section", split.take_error());
  } else if (*split > 0) {
    applog::log("db-migrate",
                "split " + std::to_string(*split) + " shared Codex category value(s) into per-section lists");
  }
}

// Drops the count, so that the split fits a sequence that deals in plain statuses.
Status categories_status(const Result<std::int64_t>& split) {
  if (!split) return split.take_error();
  return {};
}

}  // namespace

Status migrate_codex_entries_to_sections(Database& db) {
  // Custom entries only; those of the character, location and item sections have layouts of their
  // own and are upgraded by a separate step.
  auto entries = entries_to_upgrade(db, "custom");
  if (!entries) return entries.take_error();
  // With nothing to upgrade, no transaction is opened and no statement prepared.
  if (entries->empty()) return {};
  // One transaction for the whole step: a commit of its own for each entry would cost a sync of
  // the disk per entry, and a failure leaves no entry half upgraded.
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  auto write = LayoutWriter::prepare(db);
  if (!write) return write.take_error();
  // Template fields by template id, filled as entries need them: 200 entries made from 3 templates
  // cost 3 reads. An empty list is kept too, so a template without fields is also read just once.
  std::map<std::string, std::vector<TemplateFieldRow>> templates;
  for (const EntryRow& entry : *entries) {
    const Json old = object_of(entry.fields);
    // Without a template the entry's own keys are all there is to go by; with one, the template's
    // fields decide which values become fields.
    if (!entry.template_id) {
      if (Status done = upgrade_free_entry(*write, entry, old); !done) return done;
      continue;
    }
    auto known = templates.find(*entry.template_id);
    if (known == templates.end()) {
      auto rows = template_fields_of(db, *entry.template_id);
      if (!rows) return rows.take_error();
      known = templates.emplace(*entry.template_id, std::move(*rows)).first;
    }
    if (Status done = upgrade_template_entry(*write, known->second, entry, old); !done) return done;
  }
  return transaction->commit();
}

Status migrate_sectionless_template_fields(Database& db) {
  std::vector<std::string> templates;
  {
    // The ids are gathered, and the statement ended, before the loop changes `section_id`, the
    // very column this query selects by.
    auto stmt = sql::prepare(db, "SELECT DISTINCT template_id FROM codex_template_fields WHERE section_id IS NULL");
    if (!stmt) return stmt.take_error();
    Status read = stmt->each_row([&]() -> Status {
      auto id = sql::text_column(*stmt, 0, "template_id");
      if (!id) return id.take_error();
      templates.push_back(std::move(*id));
      return {};
    });
    if (!read) return read;
  }
  for (const std::string& template_id : templates) {
    const std::string section = new_uuid();
    // One untitled section per template, however many loose fields it has. Written directly and
    // not through create_codex_template_section, so this step hands no copies to entries.
    Status made = sql::run(db, "INSERT INTO codex_template_sections (id,template_id,title,position) VALUES (?1,?2,'',0)",
                           {std::string_view(section), std::string_view(template_id)});
    if (!made) return made;
    // The NULL condition leaves fields that already have a section where they are. Afterwards the
    // query above no longer finds this template, so a second run adds no further section.
    Status moved = sql::run(db, "UPDATE codex_template_fields SET section_id=?1 WHERE template_id=?2 AND section_id IS NULL",
                            {std::string_view(section), std::string_view(template_id)});
    if (!moved) return moved;
  }
  return {};
}

Result<std::int64_t> migrate_codex_categories_per_section(Database& db) {
  auto split = codex_flag_set(db, kCategoriesPerSection);
  if (!split) return split.take_error();
  // The flag stands for a finished split, so no later run touches the options again.
  if (*split) return std::int64_t{0};
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  struct Shared {
    std::string id, name;
    std::optional<std::string> color;
  };
  std::vector<Shared> shared;
  {
    // Matches the bare category alone; the lists made below are named "custom_category:" plus a
    // section id and are not taken for shared ones.
    auto stmt = sql::prepare(db, "SELECT id, name, color FROM codex_type_options WHERE category = 'custom_category'");
    if (!stmt) return stmt.take_error();
    Status read = stmt->each_row([&]() -> Status {
      Shared option;
      if (Status texts = sql::text_columns(*stmt, {{&option.id, "id"}, {&option.name, "name"}}); !texts) return texts;
      auto color = sql::optional_text_column(*stmt, 2, "color");
      if (!color) return color.take_error();
      option.color = std::move(*color);
      shared.push_back(std::move(option));
      return {};
    });
    if (!read) return read.take_error();
  }
  std::int64_t count = 0;
  for (const Shared& option : shared) {
    std::vector<std::string> sections;
    {
      // json_valid keeps out entries whose text is not JSON, on which json_extract would fail the
      // whole query. DISTINCT gives a section once, however many of its entries use the value.
      auto stmt = sql::prepare(db,
                               "SELECT DISTINCT entry_type FROM codex_entries WHERE json_valid(fields) AND"
                               " json_extract(fields, '$.category') = ?1",
                               {std::string_view(option.name)});
      if (!stmt) return stmt.take_error();
      Status read = stmt->each_row([&]() -> Status {
        auto section = sql::text_column(*stmt, 0, "entry_type");
        if (!section) return section.take_error();
        sections.push_back(std::move(*section));
        return {};
      });
      if (!read) return read.take_error();
    }
    // A value no entry uses is not lost: it goes to the list of the "custom" section.
    if (sections.empty()) sections.push_back("custom");
    // A shared "Noble" used by entries in character and custom becomes two rows, under
    // "custom_category:character" and "custom_category:custom", both with its colour, and adds 2
    // to the count.
    for (const std::string& section : sections) {
      const std::string category = "custom_category:" + section;
      Status made = sql::run(db, "INSERT INTO codex_type_options (id, category, name, color) VALUES (?1, ?2, ?3, ?4)",
                             {std::string_view(new_uuid()), std::string_view(category), std::string_view(option.name),
                              sql::optional_text(option.color)});
      if (!made) return made.take_error();
      ++count;
    }
    // The shared row goes once its copies are in place; the transaction keeps a failure from
    // leaving both or neither.
    Status dropped = sql::run(db, "DELETE FROM codex_type_options WHERE id = ?1", {std::string_view(option.id)});
    if (!dropped) return dropped.take_error();
  }
  // Written in the same transaction as the rows. A flag without the split would stop it for good,
  // and a split without the flag would let the step run again.
  if (Status flagged = project::write_project_setting(db, kCategoriesPerSection, "1"); !flagged) {
    return flagged.take_error();
  }
  if (Status committed = transaction->commit(); !committed) return committed.take_error();
  return count;
}

// The upgrade for one built-in section alone, in its own transaction and with its own writer, so
// its outcome does not depend on the other sections.
Status migrate_one_builtin_entry_type(Database& db, const BuiltinTemplate& layout) {
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  auto write = LayoutWriter::prepare(db);
  if (!write) return write.take_error();
  if (Status done = upgrade_builtin_entries(db, *write, layout); !done) return done;
  return transaction->commit();
}

Status migrate_builtin_codex_entries_to_sections(Database& db) {
  // The three sections in one transaction, as one step.
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  // One writer serves the three layouts, so the statements are prepared once.
  auto write = LayoutWriter::prepare(db);
  if (!write) return write.take_error();
  for (const BuiltinTemplate& layout : builtin_templates()) {
    // A failure in any layout returns before the commit, so entries of the layouts already done go
    // back to their old shape as well and are picked again next time.
    if (Status done = upgrade_builtin_entries(db, *write, layout); !done) return done;
  }
  return transaction->commit();
}

// A failing step is reported and the next still runs, so a book opens with whatever could be done.
// A failed seeding or split leaves its flag unwritten, and entries not upgraded stay without
// sections, so the next open tries them again. The custom entries come before the category split,
// which still finds the category that free entries keep.
void upgrade_codex_at_open(Database& db) {
  report_failure("migrate_codex_entries_to_sections", migrate_codex_entries_to_sections(db));
  report_failure("migrate_sectionless_template_fields", migrate_sectionless_template_fields(db));
  report_failure("seed_default_codex_sections", seed_default_codex_sections(db));
  report_failure("seed_builtin_codex_templates", seed_builtin_codex_templates(db));
  report_categories(migrate_codex_categories_per_section(db));
  report_failure("migrate_builtin_codex_entries_to_sections", migrate_builtin_codex_entries_to_sections(db));
}

// Leaves out the steps that convert entries and loose template fields, as a new book has none. The
// category split is still called: with no shared options it writes its flag and answers 0, so
// later opens skip it.
void seed_codex_for_new_book(Database& db) {
  report_failure("seed_default_codex_sections", seed_default_codex_sections(db));
  report_failure("seed_builtin_codex_templates", seed_builtin_codex_templates(db));
  report_categories(migrate_codex_categories_per_section(db));
}

// The same six steps in the same order as upgrade_codex_at_open, for a caller that needs the
// outcome: the first failure is returned and the steps after it do not run. The order must be kept
// alike in both.
Status migrate_codex(Database& db) {
  if (Status done = migrate_codex_entries_to_sections(db); !done) return done;
  if (Status done = migrate_sectionless_template_fields(db); !done) return done;
  if (Status done = seed_default_codex_sections(db); !done) return done;
  if (Status done = seed_builtin_codex_templates(db); !done) return done;
  if (Status done = categories_status(migrate_codex_categories_per_section(db)); !done) return done;
  return migrate_builtin_codex_entries_to_sections(db);
}

}  // namespace tavlen::codex
