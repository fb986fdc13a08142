// Markdown folders read into an import plan: a manuscript folder into parts, chapters and scenes,
// a note folder into notes, folders and research files, and the program's own Markdown export
// into the root folders it came from. Nothing is written; `commit_import` stores the plan.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "document/tiptap.h"
#include "import/import_plan.h"
#include "import/internal/import_limits.h"

namespace tavlen::import {

// A Markdown file larger than this refuses the import: it is read whole, and none comes near it.
inline constexpr std::uintmax_t kMaxMdFileBytes = kImportLimits.markdown_file_bytes;

inline constexpr const char* kNoMarkdown = "That folder has no Markdown (.md) files in it.";

// One section of a Markdown file: its title and its blocks.
struct MdSection {
  std::string title;
  std::vector<document::TiptapNode> nodes;
};

// Plans a folder of Markdown files as a manuscript appended under `parent_id` and answers the
// new folder's id. The picture index and the line-break setting come from `vault_root`. Fails
// with a sentence naming the file or the limit when a file is too large or the folder holds too
// many files or nests too deep.
Result<std::string> plan_md_manuscript(const std::filesystem::path& folder, const std::string& name,
                                       const std::filesystem::path& vault_root, const std::string& parent_id,
                                       const ReadOptions& options, ImportPlan& plan);

// Plans a folder of Markdown notes appended under `parent_id`: sub-folders as folders, Markdown
// files as notes whose wikilinks reach each other, other files as research documents.
Result<std::string> plan_md_notes(const std::filesystem::path& folder, const std::string& name,
                                  const std::filesystem::path& vault_root, const std::string& parent_id,
                                  const ReadOptions& options, ImportPlan& plan);

// The book's name when `folder` is the program's own Markdown export: visible entries only the
// folders "Draft", "Notes", "Research" and "images", with "Draft" and one of "Research" and
// "Notes"; the name is the folder's up to " (Tavlen export ", trimmed.
std::optional<std::string> tavlen_export_name(const std::filesystem::path& folder);

// The root folders an export is restored into.
struct ExportRoots {
  std::string draft_id;
  std::string research_id;
  std::string notes_id;
};

// Plans an export: its Draft as a manuscript, its Research and Notes as notes, each under a new
// folder named after the book at the end of its root folder; answers the first folder's id.
Result<std::string> plan_tavlen_export(const std::filesystem::path& folder, const std::string& book,
                                       const ExportRoots& roots, const ReadOptions& options, ImportPlan& plan);

// The name a chosen folder gives its top folder ("Imported Markdown" when it is not text).
std::string md_folder_name(const std::filesystem::path& folder);

}  // namespace tavlen::import
