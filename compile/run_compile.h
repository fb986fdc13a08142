// The road of one export: the style, the walk, struck text, the repair of web pictures, the check
// of the body font's faces, then the writer of the requested format, which writes the file.
//
// The writers live in folders above this one (they take its sections), so they reach the
// pipeline through one record, ExportWriters, that the assembly fills: a writer plugs in there
// and nowhere else, its export beside its preview, and the engine hosts come with them. A format
// whose writer is not in the record answers a sentence saying so. The writers never read the
// book themselves: whatever they are handed was read here.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "citations/citation_plan.h"
#include "compile/book_facts.h"
#include "compile/citation_sections.h"
#include "common/result.h"
#include "compile/compile_records.h"
#include "compile/section.h"
#include "engine/engine_host.h"
#include "fonts/font_cache.h"
#include "pictures/web_repair.h"
#include "project/database.h"
#include "style/project_style.h"

namespace tavlen::compile {

// What a writer is handed: the request (its output_path is where the file goes), the walked
// sections, the style, the shared font cache (may be null) and what the pipeline decided for the
// whole book. It answers its own warnings.
struct WriterInput {
  const CompileRequest& request;
  const std::vector<Section>& sections;
  const style::ProjectStyleConfig& style;
  const std::shared_ptr<const fonts::FontCache>& font_cache;
  // The id of the project's Draft folder: stable for the life of the book, so a writer can make
  // the book's identifier from it.
  const std::string& draft_id;
  // The book's citation plan, built once for the export before the writer runs; none without
  // citations.
  std::optional<citations::CitationPlan> citation_plan = std::nullopt;
  // The book's direction and the place of the automatic contents page, decided once for the
  // export (compile::decide_book).
  BookFacts facts = {};
  // Every section's body, parsed once for the export; none: the writer parses what it reads
  // once itself.
  const SectionBodies* bodies = nullptr;
  // The host of exports, which typesets the book and plans its citations when no plan is given;
  // none: a writer that needs it answers that the engine is not available.
  engine::EngineHost* engine = nullptr;
};
using ExportWriter = std::function<Result<std::vector<ExportWarning>>(const WriterInput& input)>;

// What a preview writer is handed: one section of the book, shown on its own with the book's
// style, and what the book around it decides for it.
struct PreviewInput {
  const Section& section;
  const style::ProjectStyleConfig& style;
  const CompileMeta& meta;
  const std::string& project_folder;  // the book's folder, named in full
  // The whole Draft when the preview walked it: chapter numbers and the book's pages as in the
  // book.
  const std::vector<Section>* all_sections;
  // The section's citations, numbered as in the book.
  const PreviewCitations& citations;
  const std::shared_ptr<const fonts::FontCache>& font_cache;  // may be null
  const std::optional<std::filesystem::path>& custom_fonts_dir;
  float screen_scale;          // the window's device pixels per point (print pages)
  engine::EngineHost& engine;  // the host of previews
  // How the proof's style sheet names the font files (see fonts::FontAddress).
  fonts::FontAddress font_address = fonts::FontAddress::data;
};
// The section's pages: each an SVG document of the print preview, or the one HTML page of the
// e-book proof.
using PreviewWriter = std::function<Result<std::vector<std::string>>(const PreviewInput& input)>;

// One writer per format; an empty one means the format cannot be written by this build.
struct ExportWriters {
  ExportWriter pdf;   // "pdf" and "pdfa" (the request's format tells the standard)
  ExportWriter epub;  // "epub"
  ExportWriter docx;  // "docx"
  PreviewWriter pdf_preview;   // the printed pages of one section
  PreviewWriter epub_preview;  // the e-book proof of one section
  engine::Hosts engines;       // none: citations cannot be planned nor previews typeset
};

// The sentence of an export whose walk leaves no document of the book in it.
inline constexpr const char* kNothingToExport =
    "There is nothing to export: no document of the book is included.";

// The sentence of a format without a writer.
std::string writer_missing_sentence(ExportFormat format);

// Runs the export on the caller's thread with the database the caller holds; answers the
// warnings (the pipeline's first, then the writer's), or the first error unchanged. `downloaded`:
// the web pictures the caller already downloaded with no lock held, so nothing is fetched here;
// none: the pipeline repairs them itself, holding the database.
Result<std::vector<ExportWarning>> run_compile(const CompileRequest& request, project::Database& db,
                                               const std::shared_ptr<const fonts::FontCache>& font_cache,
                                               const ExportWriters& writers = {},
                                               const pictures::WebDownloads* downloaded = nullptr);

// Flattens the sections nested past what the writers take, each with a "nesting" warning that
// names it; the other sections stay as they are.
std::vector<ExportWarning> flatten_deep_sections(std::vector<Section>& sections);

// The style of an export: the request's, else the project's stored style, else the default.
style::ProjectStyleConfig style_for_export(const CompileRequest& request, project::Database& db);

// One "font" warning for each of italic, bold and bold italic that the body font has no file for:
// a custom body font is looked for in `custom_fonts_dir` (no folder: no warnings), a built-in one
// in the font cache (no cache: no warnings).
std::vector<ExportWarning> body_font_warnings(const style::ProjectStyleConfig& style,
                                              const fonts::FontCache* font_cache,
                                              const std::optional<std::filesystem::path>& custom_fonts_dir);

}  // namespace tavlen::compile
