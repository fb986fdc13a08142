// The codex every book starts with: the four default sections and the three built-in templates
// with their layouts, each seeded once per book file behind a flag in the project settings, so that
// later renames and deletions are never undone.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "project/database.h"

namespace tavlen::codex {

// One field of a built-in layout, with the key older versions kept its value under in an entry's
// `fields`.
struct LayoutField {
  std::string label;
  std::string field_type;
  std::string old_key;
};

struct LayoutSection {
  std::string title;
  std::vector<LayoutField> fields;
};

// A built-in template and the default section it serves.
struct BuiltinTemplate {
  std::string id;
  std::string name;
  std::string entry_type;
  std::vector<LayoutSection> sections;
};

// "Character", "Location" and "Item", in that order.
const std::vector<BuiltinTemplate>& builtin_templates();

// "Characters", "Locations", "Items" and "Custom / Lore" (ids character, location, item, custom),
// unless the flag "codex_sections_seeded" exists; a section whose id exists keeps what it holds.
Status seed_default_codex_sections(project::Database& db);

// The three built-in templates, unless the flag "codex_builtin_templates_seeded" exists; the first
// failure ends it without the flag.
Status seed_builtin_codex_templates(project::Database& db);

// One template with its sections and fields, made through the propagating template operations (so
// entries naming its id get their copies), in one transaction. A template whose id already exists
// is left as it stands and counts as seeded.
Status seed_one_builtin_template(project::Database& db, const BuiltinTemplate& builtin);

// Whether a flag row exists in the project settings, whatever its value.
Result<bool> codex_flag_set(project::Database& db, const char* key);

}  // namespace tavlen::codex
