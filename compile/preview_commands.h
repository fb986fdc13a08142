// The commands that show the book before it is exported, read from the open book and handed to
// the writers' previews in the ExportWriters record:
//   "get_estimated_page_counts"             -> {"printPages", "docxPages"} for the statistics views
//   "preview_section_svg" {docId, config, meta?, nested?} -> the printed pages of the preview pane
//   "preview_section_proof" {docId, config, isPrint, meta?, titleImagePath?, nested?, linkFonts?}
//                                           -> the e-book proof, one HTML page: stand-alone, or with
//                                              its font files named by the window's addresses
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "compile/compile_records.h"
#include "compile/run_compile.h"
#include "fonts/font_cache.h"
#include "project/app_state.h"
#include "project/database.h"
#include "registry/command_registry.h"
#include "style/project_style.h"

namespace tavlen::compile {

// {"printPages", "docxPages"} of the whole Draft with the stored style.
Result<Json> estimated_page_counts(project::Database& db);

// The printed pages of the document `doc_id` of the open project, alone or (`nested`) with the
// documents below it, typeset with `style` and `meta` (the preview's default when none).
Result<std::vector<std::string>> preview_section_svg(project::AppState& state, const std::string& doc_id,
                                                     const style::ProjectStyleConfig& style,
                                                     const std::optional<CompileMeta>& meta, bool nested,
                                                     float screen_scale, const ExportWriters& writers);

// The class and style of the empty div that starts each following section of a nested proof in
// a new column.
inline constexpr std::string_view kProofNextMarker =
    "<div class=\"tavlen-preview-next\" style=\"break-before: column; -webkit-column-break-before: always;\"></div>";

// The first page with the body of every other page, each after the marker, put before its last
// "</body>" (at its end without one). A page's body is what stands between its first "<body…>"
// and its last "</body>" (tags in any letter case); a page without them goes in whole. No page
// gives the empty text.
std::string join_proof_pages(const std::vector<std::string>& pages);

struct ProofRequest {
  std::string doc_id;
  style::ProjectStyleConfig config;
  bool is_print = false;  // carried; the page is the same either way
  std::optional<CompileMeta> meta;
  std::optional<std::string> title_image_path;  // replaces the document's own title picture
  bool nested = false;
  // The window shows the page where its local-file route serves the font files, so it asks for
  // them by address ("linkFonts") and loads each once; other callers get them inline.
  fonts::FontAddress font_address = fonts::FontAddress::data;
};

// The e-book proof page, or "Document {id} not found", "No project open", "Cannot resolve project
// folder", the database's message or the Draft walk's error.
Result<std::string> preview_section_proof(project::AppState& state, const ProofRequest& request,
                                          const ExportWriters& writers);

// The three commands, with the writers' previews of `writers`.
void register_preview_commands(registry::Registry& registry, const ExportWriters& writers);

}  // namespace tavlen::compile
