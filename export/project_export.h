// The book as Markdown: the project folder export (Draft, Research and Notes as a numbered folder
// of Markdown files, the research files beside them and every picture in one "images" folder),
// the Draft as one Markdown file, and the plain-text export of the manuscript walk.
//
// The project folder is also the program's own interchange form: the Markdown folder import
// recognises "{title} (Tavlen export {date})" with its "Draft", "Research" and "Notes" and reads
// it back, so its names and layout stay exactly as they are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "project/app_state.h"
#include "project/database.h"

namespace tavlen::exports {

// What a project folder export wrote and what it left out.
struct ExportSummary {
  std::string folder;           // the export folder that was made
  std::uint64_t documents = 0;  // Markdown files written
  std::uint64_t files = 0;      // research files copied
  std::uint64_t images = 0;     // distinct pictures copied into "images"
  // Research documents whose file was not copied (by name, in walk order), then the file names of
  // pictures not found or not copied, once per document that shows them.
  std::vector<std::string> missing;
};
void to_json(tavlen::Json& json, const ExportSummary& summary);

// A name that is safe as a file or folder name on every desktop: trimmed, control characters and
// \ / : * ? " < > | made "-", dots and white space trimmed from the ends, at most 80 characters,
// "Untitled" when nothing is left, and "_" after a reserved device name (CON, NUL, COM1 ...).
std::string safe_name(std::string_view name);

// Makes "{safe title} (Tavlen export {local date})" (then " 2", " 3" ...) in `destination` and
// fills it. A destination that is the project folder or lies inside it is refused, resolved
// through its nearest existing ancestor.
tavlen::Result<ExportSummary> export_project_folder(project::Database& db, const std::filesystem::path& project_folder,
                                                    const std::filesystem::path& destination,
                                                    const std::string& title);

// Writes the Draft (or, with `ids`, the documents among them) as one Markdown file, with the
// pictures in "{stem} images" beside it and footnotes numbered on through the whole file.
tavlen::Status export_draft_markdown(project::Database& db, const std::filesystem::path& project_folder,
                                     const std::filesystem::path& output,
                                     const std::optional<std::set<std::string>>& ids);

// The manuscript walk of the Draft (or of the ticked documents) as plain text: each section's
// title, a blank line, its text, and "---" lines between sections.
tavlen::Result<std::string> draft_plain_text(project::Database& db,
                                             const std::optional<std::set<std::string>>& ids,
                                             bool omit_struck_text);

// The commands: "export_project_markdown" {destDir} -> ExportSummary, and "export_plain"
// {format, outputPath, includeIds, omitStruckText} -> null ("markdown" is the Draft Markdown
// file, any other format plain text). Both hold the database lock until their files are written.
tavlen::Result<ExportSummary> export_project_markdown(project::AppState& state, const std::string& dest_dir);
tavlen::Status export_plain(project::AppState& state, const std::string& format, const std::string& output_path,
                            const std::optional<std::vector<std::string>>& include_ids, bool omit_struck_text);

}  // namespace tavlen::exports
