// Markdown folders into the project: a manuscript folder into parts, chapters and scenes of the
// Draft, a note folder into notes, folders and research files of Research, and the program's own
// Markdown export back into the root folders it came from. Every import prepares its files and
// records first and stores the records in one transaction, so that it is whole or absent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "binder/document_record.h"
#include "common/result.h"
#include "document/tiptap.h"
#include "import/ingest.h"
#include "import/md_convert.h"
#include "import/md_folder.h"

namespace tavlen::import {

// A Markdown file larger than this is read as an empty file.
inline constexpr std::uintmax_t kMaxMdFileBytes = 64ull << 20;

inline constexpr const char* kNoMarkdown = "That folder has no Markdown (.md) files in it.";

// What the imports of one folder share: the pictures' limits and where the files they make are
// listed, so that a failed import can take them away again.
struct MdImportFiles {
  std::optional<std::filesystem::path> images_dir;      // none: pictures are left out
  std::optional<std::filesystem::path> project_folder;  // none: other files are left out
  std::vector<std::filesystem::path> made;              // pictures and research files written
};

// One section of a Markdown file: its title and its blocks.
struct MdSection {
  std::string title;
  std::vector<document::TiptapNode> nodes;
};

// One Markdown manuscript import: the documents it plans, in the order they are stored.
struct MdDraftImport {
  explicit MdDraftImport(MdImportFiles& made) : files(made) {}

  MdImportFiles& files;
  MdImageIndex image_index;                         // pictures of the vault root by name
  std::filesystem::path picture_root;               // pictures are read from inside it only
  bool line_breaks = false;                         // soft line breaks show
  std::vector<binder::Document> documents;          // planned, in order of storing
  std::unordered_map<std::string, std::int32_t> children;  // planned children by parent id
  FolderWalkGuard guard;                            // folders on the walk's path

  // Plans the documents of a folder's items under `parent_id`.
  void chapters(const std::filesystem::path& folder, const std::string& parent_id);
  // A file's sections, never none: cut at its non-empty level-1 headings when `split`, the first
  // renaming the file's own section when that has no blocks yet.
  std::vector<MdSection> file_sections(const std::filesystem::path& file, bool split);
  // Plans one document appended under the parent (headings made subheadings, a special page's
  // repeated title removed) and answers its id.
  std::string create(const std::string& parent_id, std::string title, std::vector<document::TiptapNode> nodes,
                     const std::string& doc_type);
};

// A folder of Markdown files as a manuscript under `parent_id` (appended): answers the new folder's
// id. The picture index and the line-break setting come from `vault_root`.
Result<std::string> md_manuscript_into(const std::filesystem::path& folder, const std::string& name,
                                       const std::filesystem::path& vault_root, project::Database& db,
                                       const std::string& parent_id, MdImportFiles& files);

// A folder of Markdown notes under `parent_id` (appended): sub-folders as folders, Markdown files
// as notes whose wikilinks reach each other, other files as research documents.
Result<std::string> md_folder_into(const std::filesystem::path& folder, const std::string& name,
                                   const std::filesystem::path& vault_root, project::Database& db,
                                   const std::string& parent_id, MdImportFiles& files);

// The book's name when `folder` is the program's own Markdown export: visible entries only the
// folders "Draft", "Notes", "Research" and "images", with "Draft" and one of "Research" and
// "Notes"; the name is the folder's up to " (Tavlen export ", trimmed.
std::optional<std::string> tavlen_export_name(const std::filesystem::path& folder);

// Restores an export: its Draft as a manuscript, its Research and Notes as notes, each under a
// new folder named after the book at the end of its root folder; answers the first folder's id.
Result<std::string> ingest_tavlen_export(const std::filesystem::path& folder, const std::string& book,
                                         const IngestTarget& target);

// "import_markdown_manuscript": "Not a folder: {path}" for anything else; an export restored;
// "That folder has no Markdown (.md) files in it." when its visible tree holds none; otherwise the
// folder as a manuscript at the end of the Draft. Prologue and epilogue chapters are marked after.
Result<std::string> ingest_markdown_manuscript_in(const std::filesystem::path& folder, const IngestTarget& target);

// "import_markdown_folder": an export restored, otherwise the folder's notes at the end of
// Research.
Result<std::string> ingest_markdown_folder(const std::filesystem::path& folder, const IngestTarget& target);

}  // namespace tavlen::import
