// Importing codex entries from another book: the book is opened read-only and copied to a private
// temporary file that is upgraded to the current codex layout; the preview lists its entries, and
// the import copies the chosen ones with their sections, templates, pictures and options.
//
// Commands (registered in codex_commands.cpp):
//   "preview_codex_import" {path}      -> {"book", "entries": [{id, name, section, detail, already_here}]}
//   "import_codex_entries" {path, ids} -> {"added", "updated"}
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::codex {

// The other book, opened for one command through its temporary copy. Dropping it closes the
// copy's connection and deletes the copy and its journal.
struct SourceBook {
  std::string title;
  std::optional<std::filesystem::path> folder;     // where its pictures are looked up
  std::optional<std::filesystem::path> copy_path;  // the temporary copy, while it exists
  std::optional<project::Database> db;             // the connection to the copy

  SourceBook() = default;
  SourceBook(const SourceBook&) = delete;
  SourceBook& operator=(const SourceBook&) = delete;
  ~SourceBook();
};

// Checks the chosen file (a ".tavlen" name, not the open book), copies it with VACUUM INTO to
// "tavlen-codex-import-{uuid}.tavlen" in the temporary folder, opens the copy with the project
// schema and runs `migrate_codex` on it. The error is a sentence for the author.
Result<std::unique_ptr<SourceBook>> open_source(const std::filesystem::path& chosen,
                                                const std::optional<std::filesystem::path>& open_book);

// One codex entry of the other book, as stored there.
struct SrcEntry {
  std::string id;
  std::string entry_type;
  std::string name;
  std::string aliases;
  std::optional<std::string> portrait_path;
  std::string fields;
  std::string created_at;
  std::optional<std::string> template_id;
};

// Every entry, by section position (missing sections last), section id, entry position, name,
// each handed to `visit` as it is read; the first failure, of a read or of `visit`, is the answer.
Status each_src_entry(project::Database& db, const std::function<Status(SrcEntry&&)>& visit);
// The same entries, all of them at once.
Result<std::vector<SrcEntry>> src_entries(project::Database& db);

struct SectionRow {
  std::string name;
  std::string icon;
};
Result<std::optional<SectionRow>> section_row(project::Database& db, const std::string& id);

// The open book's section standing for the other book's section `id`: the same id, else the first
// of the same name (ASCII case and surrounding spaces ignored); `id` itself when the other book
// has no such section either.
Result<std::optional<std::string>> matching_section(project::Database& here, project::Database& src,
                                                    const std::string& id);
// The open book's entry standing for `entry`: the same id, else one of the same name in the
// matching section.
Result<std::optional<std::string>> existing_entry(project::Database& here, project::Database& src,
                                                  const SrcEntry& entry);
// The preview's answer, built while the open book's database is locked: each entry with the
// detail shown beside it (its first non-blank dropdown value, then "role", "type" or "category").
Result<Json> preview_codex_import(project::Database& here, SourceBook& src);

struct CodexImportSummary {
  std::uint64_t added = 0;
  std::uint64_t updated = 0;
};
Json to_json(const CodexImportSummary& summary);

// Copies the chosen entries into the open book; the caller holds a transaction on `here`.
Result<CodexImportSummary> copy_entries(project::Database& src, const std::optional<std::filesystem::path>& src_folder,
                                        project::Database& here,
                                        const std::optional<std::filesystem::path>& here_folder,
                                        const std::vector<std::string>& ids);

// The whole import in one transaction: whole or absent (picture files aside).
Result<CodexImportSummary> import_codex_entries(project::Database& here,
                                                const std::optional<std::filesystem::path>& here_folder,
                                                SourceBook& src, const std::vector<std::string>& ids);

}  // namespace tavlen::codex
