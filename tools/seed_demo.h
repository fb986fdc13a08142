// The sample book "The Cartographer's Daughter", written into a folder by the tool mode
// "--seed-demo-project [folder]": a Draft of parts, chapters and scenes, notes, research with saved
// web pages and typeset PDFs, trashed documents, a codex, a timeline, a year of writing history
// and four style presets in the application's preset library.
//
// The mode prints a header line per phase and a summary of what was stored on standard output,
// every failure on standard error. A failure that leaves no book (its folders, its project file,
// its root folders) ends the mode with status 1 at once; any other failure is counted, the run
// goes on, and after "Demo project ready:" the count is printed and the status is 1. A folder
// that already holds the sample book is refused, so that a second run never doubles it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "binder/document_record.h"
#include "common/result.h"
#include "engine/engine_host.h"
#include "fonts/font_cache.h"
#include "project/database.h"
#include "tools/epub_validate.h"

namespace tavlen::tools::seed_demo {

// The ids of the four root folders.
struct SeedIds {
  std::string draft;
  std::string notes;
  std::string research;
  std::string trash;
};

// What a seeding did: the root folders, and the number of steps that failed without stopping it.
struct Seeded {
  SeedIds ids;
  std::size_t failed_steps = 0;
};

// One codex entry with its own sections and fields (none from a template).
struct FieldSpec {
  std::string label;
  std::string field_type;  // "text", "textarea" or "dropdown"
  std::string value;
};
struct EntrySectionSpec {
  std::string title;
  std::vector<FieldSpec> fields;
};
struct CodexEntrySpec {
  std::string section_id;  // the codex section ("character", "location", "item", "custom")
  std::string name;
  std::vector<std::string> aliases;
  std::vector<EntrySectionSpec> sections;
};

// The mode: the arguments after the switch; answers the process status.
int run(const std::vector<std::string>& args, const epub_validate::ToolWorld& world);

// The root folders, the default codex sections and templates and the title of an open book.
// Fails only when the root folders cannot be made ("seed_system_folders failed: {}"); the other
// failures are printed and counted.
Result<Seeded> seed_empty(project::Database& db, const std::string& title);

// The whole sample written into an open book whose folder `project_folder` holds "research/files"
// and "research/pages". The research PDFs are typeset with `font_cache` on `engine` (the host of
// exports; none: they are left out); `presets` also writes the style presets into the
// application's library. Progress lines go to `progress` (none when null), failures to standard
// error.
Result<Seeded> seed_into(project::Database& db, const std::filesystem::path& project_folder, const std::string& title,
                         bool presets, const fonts::FontCache* font_cache, engine::EngineHost* engine,
                         std::FILE* progress = stdout);

// A new document record (new id, one time stamp, "[]" linked entries, heading shown); nothing is
// stored.
binder::Document new_document(const std::string& parent_id, const std::string& name, const std::string& doc_type,
                              std::string content, std::int32_t position);

// {"type":"doc","content":[paragraph, ...]}, one paragraph of one text run per text, compact.
std::string doc_json(const std::vector<std::string>& paragraphs);

// The number of pieces between runs of white space, over all paragraphs.
std::uint64_t word_count(const std::vector<std::string>& paragraphs);

// Creates the entry at the end of its section, then its sections and fields, then stores its
// aliases and values. Each failure is printed and counted in `failed_steps`; the entry stays as
// far as it got (a section that failed goes without its fields). Answers whether the entry was
// created.
bool add_codex_entry(project::Database& db, const CodexEntrySpec& entry, std::size_t& failed_steps);

}  // namespace tavlen::tools::seed_demo
