// The dispatch of "import_manuscript" by the file's extension.
#include "import/ingest.h"

#include <memory>
#include <system_error>

#include "binder/root_folders.h"
#include "common/chosen_file.h"
#include "common/text.h"
#include "import/docx_import.h"
#include "import/docx_package.h"
#include "import/epub_import.h"
#include "import/import_commit.h"
#include "import/imported_docs.h"
#include "import/md_folder.h"
#include "import/scriv_import.h"

namespace tavlen::import {

namespace fs = std::filesystem;

namespace {

// Routes a manuscript file or Markdown folder to the importer for its kind. The importers share
// one path: open or check the source, let a plan function fill a local `ImportPlan`, put the
// resulting id in `plan.answer`, and hand plan and target to `commit_import`. A failure before
// that last call returns early and drops the plan. `ingest_file` and
// `ingest_markdown_manuscript_in` also take the document ids before importing, so that the marking
// afterwards can tell new documents from old ones.
bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

ReadOptions options_of(const IngestTarget& target) {
  // A fault without a directory still turns pictures on, because the import can only be refused
  // for its pictures if they were read.
  return ReadOptions{target.images_dir || target.images_dir_fault, target.project_folder.has_value()};
}

Result<std::string> not_a_folder(const fs::path& folder) {
  return tavlen::err("Not a folder: " + tavlen::path_text(folder));
}

// The Word reader's sentences name the part of the package at fault; the author is told the file.
std::string naming_the_docx(const std::string& error, const fs::path& path) {
  constexpr std::string_view prefix = "docx parse error: ";
  // `rfind` with position 0 tests only the start of the text, so an error of another kind passes
  // through unchanged.
  if (error.rfind(prefix, 0) != 0) return error;
  // "docx parse error: bad part" for /a/b.docx becomes "docx parse error: /a/b.docx: bad part".
  return std::string(prefix) + tavlen::path_text(path) + ": " + error.substr(prefix.size());
}

// The XML reader's words on a damaged binder file name neither the project nor what is wrong in an
// author's terms.
std::string naming_the_scrivener_project(const std::string& error, const fs::path& path) {
  constexpr std::string_view prefix = "XML parse error: ";
  if (error.rfind(prefix, 0) != 0) return error;
  return "The Scrivener project " + tavlen::path_text(path) + " cannot be imported: its binder file (.scrivx) is damaged (" +
         error.substr(prefix.size()) + "). Nothing was imported.";
}

}  // namespace


std::string file_extension(const std::filesystem::path& file) {
  std::string name = file.filename().native();
  auto dot = name.rfind('.');
  // "Part.One.DOCX" gives "docx", while "README" and ".hidden" give nothing. A name ending in a
  // full stop passes this test but still yields an empty extension.
  if (dot == std::string::npos || dot == 0) return {};
  std::string extension = name.substr(dot + 1);
  // `ingest_file` quotes the extension in its error sentence, so bytes that are not UTF-8 must not
  // get that far.
  if (!tavlen::is_valid_utf8(extension)) return {};
  return tavlen::ascii_lower(extension);
}

namespace {

// The Word document and the EPUB keep no research files: their folder goes under the target's
// Draft.
Result<std::string> docx_into(const fs::path& path, const IngestTarget& target) {
  auto bytes = tavlen::read_chosen_file(path, {"a Word document", kMaxDocxFileSize, true});
  if (!bytes) return bytes.take_error();
  // Checked while the bytes are still here, since `plan_docx` takes them over by move.
  if (is_password_protected_docx(*bytes))
    return tavlen::err("The Word document " + tavlen::path_text(path) +
                       " cannot be imported: it is protected with a password. Open it in Word, remove the password "
                       "and save it, then import it again. Nothing was imported.");
  ImportPlan plan;
  auto folder = plan_docx(std::move(*bytes), target.draft_id, ReadOptions{options_of(target).pictures, false}, plan);
  // The budget is asked before the general error: once it is over, the reader's own message gives
  // way to the one that names this file.
  if (!folder && plan.text.over()) return tavlen::err(too_much_text(path));
  if (!folder) return tavlen::err(naming_the_docx(folder.error(), path));
  plan.answer = *folder;
  return commit_import(plan, target);
}

Result<std::string> epub_into(const fs::path& path, const IngestTarget& target) {
  ZipReadOptions options;
  // The entry limit is handed to the archive reader when it opens the file, so it is in place
  // before `plan_epub` asks for anything.
  options.max_entry_size = kMaxEpubEntrySize;
  auto zip = ZipReader::open_file(path, options);
  if (!zip) return zip.take_error();
  ImportPlan plan;
  auto folder = plan_epub(*zip, target.draft_id, ReadOptions{options_of(target).pictures, false}, plan);
  if (!folder && plan.text.over()) return tavlen::err(too_much_text(path));
  // The reader's sentences say what is wrong; the author is told the file.
  if (!folder) return tavlen::err(tavlen::path_text(path) + ": " + folder.error());
  plan.answer = *folder;
  return commit_import(plan, target);
}

}  // namespace

Result<std::string> ingest_docx(const std::filesystem::path& path, project::Database& db,
                                const project::Services& services, const std::string& parent_id,
                                const std::optional<std::filesystem::path>& images_dir) {
  // The fields are filled by position: `parent_id` stands as the Draft folder, the Research id
  // stays empty and there is no project folder. No picture fault is set, so without `images_dir`
  // pictures are left out.
  return docx_into(path, IngestTarget{db, services, parent_id, {}, images_dir, std::nullopt});
}

Result<std::string> ingest_epub(const std::filesystem::path& path, project::Database& db,
                                const project::Services& services, const std::string& parent_id,
                                const std::optional<std::filesystem::path>& images_dir) {
  return epub_into(path, IngestTarget{db, services, parent_id, {}, images_dir, std::nullopt});
}

Result<std::string> ingest_scriv_zip(const std::filesystem::path& path, const IngestTarget& target) {
  auto zip = ZipReader::open_file(path);
  if (!zip) return zip.take_error();
  auto project = read_scriv_archive(*zip);
  if (!project) return project.take_error();
  ImportPlan plan;
  // The archive moves into shared ownership only after `read_scriv_archive` is done with it; `zip`
  // must not be used from here on. Every copy of the callback below holds the reader, so entries
  // stay readable as long as one copy lives.
  auto shared = std::make_shared<const ZipReader>(std::move(*zip));
  auto draft = plan_scrivx(*project, [shared](std::size_t entry) { return shared->read(entry); },
                           ScrivRoots{target.draft_id, target.research_id},
                           options_of(target), plan);
  if (!draft && plan.text.over()) return tavlen::err(too_much_text(path));
  if (!draft) return tavlen::err(naming_the_scrivener_project(draft.error(), path));
  plan.answer = *draft;
  return commit_import(plan, target);
}

Result<std::string> ingest_file(const std::filesystem::path& file, const IngestTarget& target) {
  std::string extension = file_extension(file);
  // Read before the type is judged, as every import of a file starts.
  auto before = doc_ids(target.db);
  // This error stands unless one of the tests below replaces it. They compare lower-case names,
  // which `file_extension` guarantees, and at most one can match.
  Result<std::string> imported = tavlen::err("Unsupported file type: ." + extension);
  if (extension == "zip") imported = ingest_scriv_zip(file, target);
  if (extension == "docx") imported = docx_into(file, target);
  if (extension == "epub") imported = epub_into(file, target);
  if (!imported) return imported;
  mark_prologue_and_epilogue(target.db, before);
  return imported;
}

Result<std::string> ingest_tavlen_export(const fs::path& folder, const std::string& book, const IngestTarget& target) {
  // The root ids come from here and not from the target, which has no Notes folder to offer.
  auto roots = binder::seed_system_folders(target.db);
  if (!roots) return roots.take_error();
  ImportPlan plan;
  auto top = plan_tavlen_export(folder, book, {roots->draft_id, roots->research_id, roots->notes_id},
                                options_of(target), plan);
  if (!top) return top;
  plan.answer = *top;
  return commit_import(plan, target);
}

Result<std::string> ingest_markdown_manuscript_in(const fs::path& folder, const IngestTarget& target) {
  if (!is_folder(folder)) return not_a_folder(folder);
  auto before = doc_ids(target.db);
  Result<std::string> imported = tavlen::err(kNoMarkdown);
  // An export is recognised first, so it is restored to its own roots and never read as a plain
  // Markdown folder.
  if (auto book = tavlen_export_name(folder)) {
    imported = ingest_tavlen_export(folder, *book, target);
  } else {
    auto has_md = md_tree_has_md_within(folder);
    // Two different failures: the search itself may fail and give its own error, or succeed and
    // find no Markdown.
    if (!has_md) return has_md.take_error();
    if (!*has_md) return tavlen::err(kNoMarkdown);
    ImportPlan plan;
    auto top = plan_md_manuscript(folder, md_folder_name(folder), folder, target.draft_id, options_of(target), plan);
    if (!top) return top;
    plan.answer = *top;
    imported = commit_import(plan, target);
  }
  // Serves both branches, and runs only once the import has succeeded.
  if (imported) mark_prologue_and_epilogue(target.db, before);
  return imported;
}

Result<std::string> ingest_markdown_folder(const fs::path& folder, const IngestTarget& target) {
  if (!is_folder(folder)) return not_a_folder(folder);
  if (auto book = tavlen_export_name(folder)) return ingest_tavlen_export(folder, *book, target);
  ImportPlan plan;
  // Unlike the manuscript import, nothing searches for Markdown beforehand, so a folder without
  // any is left to `plan_md_notes` to judge.
  auto top = plan_md_notes(folder, md_folder_name(folder), folder, target.research_id, options_of(target), plan);
  if (!top) return top;
  plan.answer = *top;
  return commit_import(plan, target);
}

}  // namespace tavlen::import
