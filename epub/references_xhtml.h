// The e-book's bibliography: the citation plan of a build (built by the compile pipeline's
// citation sections), installed for the block writer, and the references file that a section of
// kind "references" becomes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "citations/citation_plan.h"
#include "compile/compile_records.h"
#include "epub/build_state.h"

namespace tavlen::epub {

// Installs the plan with the citation cursor at `start`, so a single section's citations are
// numbered as in the whole book.
void set_citation_plan_at(EpubRun& run, std::optional<citations::CitationPlan> plan, std::size_t start);

// (style rules, section element) of the bibliography. With `kindle`, the entries get the soft
// hyphens of the Kindle target in `language`.
std::pair<std::string, std::string> references_content(const citations::CitationPlan& plan, bool kindle,
                                                       std::string_view language = "en");

// The complete references file. `id_attr` (" id=…", or empty) goes on the section element.
std::string build_references_page(EpubRun& run, const citations::CitationPlan& plan, compile::ExportTarget target,
                                  std::string_view language = "en", std::string_view id_attr = {});

// The proof page of a references section, with the proof's own style sheet.
std::string render_references_preview(const citations::CitationPlan& plan, std::string_view proof_css);

}  // namespace tavlen::epub
