// The command-line modes that export without a window: "--export-project" (a book to any of its
// targets) and "--validate-epub" (the EPUB writer's self-test with EPUBCheck, the scene-break
// styles and the accessibility metadata), with the request, export line and archive reading
// they share.
//
// Output: progress and results on standard output, fatal errors on standard error; a label in
// square brackets right-aligned in 10 characters, a continuation line indented by 12 spaces;
// standard output flushed before each long step. Each mode answers the process's status.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "compile/compile_records.h"
#include "compile/run_compile.h"
#include "fonts/font_cache.h"
#include "project/database.h"
#include "project/services.h"
#include "style/project_style.h"

namespace tavlen::tools::epub_validate {

// What the assembly hands a tool: the services every project database opens with, the writers
// of the export pipeline, and the building of the font cache (done once the arguments checked).
struct ToolWorld {
  project::Services services;
  compile::ExportWriters writers;
  std::function<std::shared_ptr<const fonts::FontCache>()> build_font_cache;
};

// The EPUB store targets in the order they are exported.
struct TargetRow {
  const char* word;
  compile::ExportTarget target;
};
inline constexpr std::array<TargetRow, 4> kTargets = {{{"generic", compile::ExportTarget::generic},
                                                        {"apple", compile::ExportTarget::apple},
                                                        {"kindle", compile::ExportTarget::kindle},
                                                        {"kobo", compile::ExportTarget::kobo}}};

// "[" + the label right-aligned in 10 + "]".
std::string label(const std::string& text);

// A request for a run without the interface: A4, a contents page, fiction, Word-flavoured DOCX,
// the whole Draft, the project's pictures and the application's custom fonts when that folder
// exists. `style` none: the stored project style.
compile::CompileRequest build_request_fmt(compile::ExportFormat format, const std::string& output_path,
                                          compile::ExportTarget target, const compile::CompileMeta& metadata,
                                          const std::filesystem::path& project_folder,
                                          std::optional<style::ProjectStyleConfig> style, bool scenes_on_new_page);

// One export on one line: "[label]  export ... ok", or "FAIL" with the error on the next line.
bool export_target(const std::string& label_text, const compile::CompileRequest& request, project::Database& db,
                   const std::shared_ptr<const fonts::FontCache>& font_cache, const compile::ExportWriters& writers);

// The book at `path` opened, or none after a line on standard error: "Failed to open {path}: {why}"
// (a path where no book is counts as a failure, not as a new empty book).
std::optional<project::Database> open_book(const std::filesystem::path& path, const project::Services& services);

// A book's path given on the command line, made absolute against the working folder once, as a
// tool starts: the book's folder is then the same for every writer, which find its pictures from
// it; the path as given when the working folder cannot be read.
std::filesystem::path tool_path(const std::string& given);

// The project's stored style, or the default with a line on standard error naming the reason.
style::ProjectStyleConfig style_or_default(project::Database& db, const project::Services& services);

// "--export-project <project.tavlen> [<out_dir>] [target ...]": statuses 0 (all written),
// 1 (the project or folder failed, or an export failed), 2 (usage, or no known target).
int export_run(const std::vector<std::string>& args, const ToolWorld& world);

// "--validate-epub [project] [out_dir] [title] [author]": 0 when every check passed, else 1.
int run(const std::vector<std::string>& args, const ToolWorld& world);

// Runs EPUBCheck on a package ("[label]  epubcheck ... PASS" or FAIL with its error lines); true
// when it passed or no jar is configured.
bool epubcheck(const std::string& label_text, const std::filesystem::path& epub, const std::optional<std::string>& jar);

// Whether a package document states an accessibility property ("schema:accessMode"): the whole
// attribute value, so that "schema:accessModeSufficient" does not count for it.
bool states_property(const std::string& opf, const std::string& property);

// The text of every entry whose name passes `keep`, in the archive's order, each followed by a
// line feed; the sentence of the first failure.
Result<std::string> read_zip(const std::filesystem::path& path, const std::function<bool(const std::string&)>& keep);
Result<std::string> xhtml_of(const std::filesystem::path& path);
Result<std::string> opf_of(const std::filesystem::path& path);

}  // namespace tavlen::tools::epub_validate
