// The default sections, the built-in templates and their seeding.
#include "codex/codex_seeds.h"

#include "codex/codex_templates.h"
#include "common/ids.h"
#include "project/project_settings.h"
#include "project/sql_params.h"

namespace tavlen::codex {

using project::Database;
namespace sql = project::sql;

namespace {

// Gives a book its starting codex from tables held in code. Each of the two seeders asks
// codex_flag_set first, stores its rows, and writes its flag last, so an attempt that fails midway
// is taken up again on the next call. Templates go through the ordinary create operations, parent
// before child. The layouts from builtin_templates also serve the upgrade of older entries, which
// reads their `entry_type` and `old_key`; seeding uses neither.
constexpr const char* kSectionsSeeded = "codex_sections_seeded";
constexpr const char* kTemplatesSeeded = "codex_builtin_templates_seeded";

struct DefaultSection {
  const char* id;
  const char* name;
  const char* icon;
};

// The order here gives the positions: character 0, location 1, item 2, custom 3. The ids are what
// entries hold in `entry_type`, and the upgrades look for them by the same text.
constexpr DefaultSection kDefaultSections[] = {
    {"character", "Characters", "book-user"},
    {"location", "Locations", "map-pin"},
    {"item", "Items", "gem"},
    {"custom", "Custom / Lore", "sparkles"},
};

// Shared by the Location and Item layouts, which both open with it.
LayoutSection description() { return {"Description", {{"Description", "textarea", "description"}}}; }

}  // namespace

const std::vector<BuiltinTemplate>& builtin_templates() {
  // Built at the first call and kept for the program's run, so the returned reference stays good.
  // The third text of a field must match the key that stored entries use: were "hair" changed
  // here, an old value would stay under "hair" and not move to the new field's id.
  static const std::vector<BuiltinTemplate> templates = {
      {"builtin_character_template",
       "Character",
       "character",
       {{"Appearance",
         {{"Hair", "text", "hair"}, {"Eyes", "text", "eyes"}, {"Height", "text", "height"}, {"Build", "text", "build"}}},
        {"Personality", {{"Personality", "textarea", "personality"}}},
        {"Motivation & Goals", {{"Motivation & Goals", "textarea", "motivation"}}},
        {"Flaw / Inner Conflict", {{"Flaw / Inner Conflict", "textarea", "flaw"}}},
        {"The Lie They Believe", {{"The Lie They Believe", "textarea", "lie"}}},
        {"Arc", {{"Arc", "textarea", "arc"}}},
        {"Backstory", {{"Backstory", "textarea", "backstory"}}}}},
      {"builtin_location_template",
       "Location",
       "location",
       {description(),
        {"Atmosphere & Notable Features",
         {{"Atmosphere", "textarea", "atmosphere"}, {"Notable Features", "textarea", "notable_features"}}}}},
      {"builtin_item_template",
       "Item",
       "item",
       {description(),
        {"Powers & Origin", {{"Powers / Effects", "textarea", "powers"}, {"Origin", "textarea", "origin"}}}}},
  };
  return templates;
}

Result<bool> codex_flag_set(Database& db, const char* key) {
  auto flag = project::read_project_setting(db, key);
  if (!flag) return flag.take_error();
  return flag->has_value();
}

Status seed_default_codex_sections(Database& db) {
  auto seeded = codex_flag_set(db, kSectionsSeeded);
  if (!seeded) return seeded.take_error();
  if (*seeded) return {};
  double position = 0;
  for (const DefaultSection& section : kDefaultSections) {
    // OR IGNORE lets a repeated attempt pass over rows stored by an earlier one. The position
    // still advances for a skipped row, so "item" is offered 2 whether or not the two before it
    // were inserted.
    Status inserted = sql::run(db, "INSERT OR IGNORE INTO codex_sections (id, name, icon, position) VALUES (?1, ?2, ?3, ?4)",
                               {section.id, section.name, section.icon, position});
    if (!inserted) return inserted;
    position += 1;
  }
  return project::write_project_setting(db, kSectionsSeeded, "1");
}

Status seed_builtin_codex_templates(Database& db) {
  auto seeded = codex_flag_set(db, kTemplatesSeeded);
  if (!seeded) return seeded.take_error();
  if (*seeded) return {};
  for (const BuiltinTemplate& builtin : builtin_templates()) {
    if (Status done = seed_one_builtin_template(db, builtin); !done) return done;
  }
  return project::write_project_setting(db, kTemplatesSeeded, "1");
}

Status seed_one_builtin_template(Database& db, const BuiltinTemplate& builtin) {
  // An earlier attempt that stored the template counts: seeding it again would fail at every open
  // and keep the templates after it from being made.
  auto exists = sql::first_int(db, "SELECT COUNT(*) FROM codex_templates WHERE id = ?1", {builtin.id});
  if (!exists) return exists.take_error();
  // Returns before a transaction is opened, so the caller's loop moves on to the next template.
  if (exists->value_or(0) > 0) return {};
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  // The order matters: the template first, then a section, then that section's fields. Creating a
  // section makes the entry copies into which creating a field then puts its own copies.
  if (Status made = create_codex_template(db, builtin.id, builtin.name); !made) return made;
  for (std::size_t i = 0; i < builtin.sections.size(); ++i) {
    const LayoutSection& layout = builtin.sections[i];
    CodexTemplateSection section{new_uuid(), builtin.id, layout.title, static_cast<double>(i)};
    if (Status made = create_codex_template_section(db, section); !made) return made;
    for (std::size_t j = 0; j < layout.fields.size(); ++j) {
      const LayoutField& field = layout.fields[j];
      // Linked to the section made just above through `section.id`; positions start again at 0 in
      // each section, so "Eyes" is 1 within "Appearance".
      CodexTemplateField made_field{new_uuid(), builtin.id, field.label, field.field_type, "[]",
                                    static_cast<double>(j), section.id};
      if (Status made = create_codex_template_field(db, made_field); !made) return made;
    }
  }
  // The create operations called above open transactions of their own, which are savepoints inside
  // this one; nothing is kept until this commit.
  return transaction->commit();
}

}  // namespace tavlen::codex
