// The whole book as one Typst source: the preamble baked from the print style, the page geometry
// with the gutter floor of the estimated page count, the page-background and forced-edge rules,
// the text settings with language and direction, the subheading functions and every section's
// markup. A build fills the run record it is given as it goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "citations/citation_plan.h"
#include "compile/book_facts.h"
#include "compile/compile_records.h"
#include "compile/section.h"
#include "style/project_style.h"
#include "typeset/typst_preamble.h"
#include "typeset/build_state.h"

namespace tavlen::typeset {

// The page as laid out for a style (the bleed already added where it belongs; the inner margin
// raised to the floor of `estimated_pages`).
typeset::TypstPage page_geometry(const style::ProjectStyleConfig& style, std::uint32_t estimated_pages);

// What opens every source the writer typesets, the export's and a section preview's alike, so that
// a preview sets its lines and pages as the export will print them.
struct SourceHead {
  const style::ProjectStyleConfig& print;   // the style as for print
  const std::string& author;                // the document's author and title
  const std::string& title;
  TypstPage page;                           // the page geometry
  const std::optional<std::string>& pictures;  // the project folder the pictures are found in
  std::string edges;                        // the forced-edge rule; "" for none
  const std::string& language;              // the book's language tag
};

// The small-capitals fallback, the preamble with the print export's line breaking, the page
// background and forced edges, the text settings with language and direction, and the
// first-paragraph and subheading functions; the direction state must be set first.
std::string typst_source_head(TypstRun& run, const SourceHead& head);

// `facts` are the export's direction and contents page; `forced_edges` asks for the forced-edge
// rule sliced across `page_count` pages; `citation_plan` is the export's plan (none: citations
// write nothing).
std::string build_typst_source(TypstRun& run, const compile::CompileRequest& request, const std::vector<compile::Section>& sections,
                               const style::ProjectStyleConfig& style, const compile::BookFacts& facts,
                               bool forced_edges, std::uint32_t page_count,
                               const std::optional<citations::CitationPlan>& citation_plan);

// The small-capitals fallback that opens every source the writer makes.
std::string_view small_caps_fallback();

// The direction and digit rules of the run, as the run's direction record has them.
std::string book_direction(TypstRun& run);

// The two-letter language of a tag ("pt-BR" gives "pt"), "en" when it does not start with two
// letters.
std::string typst_lang_code(std::string_view tag);

}  // namespace tavlen::typeset
