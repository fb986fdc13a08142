// The upgrades of older codex data at open, and the sequences that run them with the seeds: entry
// values kept under keys of an entry's `fields` move into entry sections and fields, template fields
// without a section get one, and the one list of custom categories shared by every custom section is
// split per section. Each step is safe to repeat: it only touches entries without entry sections,
// fields without a section, or runs behind its flag.
#pragma once

#include <cstdint>
#include <string_view>

#include "codex/codex_seeds.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::codex {

// Custom entries without entry sections: those made from a template get one untitled section with a
// field per template field; free ones get a field per free key (described by "__field_meta__").
// Their values move under the new fields' ids; "notes", "category" (free entries only) and the
// entry's own current keys stay. The whole step in one transaction: a failure leaves nothing of it.
Status migrate_codex_entries_to_sections(project::Database& db);

// Each template's fields without a section move into a new untitled section of it at position 0.
Status migrate_sectionless_template_fields(project::Database& db);

// Splits the shared 'custom_category' options into one per section whose entries use them ("custom"
// when none does), behind the flag "codex_categories_per_section", in one transaction. Answers the
// number of options created.
Result<std::int64_t> migrate_codex_categories_per_section(project::Database& db);

// Entries of the built-in sections without entry sections get their template's full layout; the
// values under the old keys move into the new fields, each at the place of its old key. Each call
// in one transaction (the three built-in sections together in one): a failure leaves nothing of it.
Status migrate_one_builtin_entry_type(project::Database& db, const BuiltinTemplate& layout);
Status migrate_builtin_codex_entries_to_sections(project::Database& db);

// All six steps at the open of a book: a failing step is reported ("{step} failed: {message}" on
// standard error and under "db-migrate" in the application log) and the next one runs.
void upgrade_codex_at_open(project::Database& db);
// The seeds and the category step for a new book, reported the same way.
void seed_codex_for_new_book(project::Database& db);
// All six steps, stopping at the first failure with its message (the codex import's copy).
Status migrate_codex(project::Database& db);

}  // namespace tavlen::codex
