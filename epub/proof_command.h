// The e-book proof preview: "preview_section_proof" renders the document the author is editing
// (or, nested, the document with everything below it) as one stand-alone HTML page, the way an
// e-book reader shows it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "compile/compile_records.h"
#include "project/app_state.h"
#include "registry/command_registry.h"
#include "style/project_style.h"

namespace tavlen::epub {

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
  std::optional<compile::CompileMeta> meta;
  std::optional<std::string> title_image_path;  // replaces the document's own title picture
  bool nested = false;
};

// The page, or "Document {id} not found", "No project open", "Cannot resolve project folder",
// the database's message or the Draft walk's error.
Result<std::string> preview_section_proof(project::AppState& state, const ProofRequest& request);

void register_proof_command(registry::Registry& registry);

}  // namespace tavlen::epub
