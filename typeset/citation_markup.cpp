/*
 * Writes citation data as Typst markup. The two setters put a run's plan and the position of its
 * next citation into the run's markup state, and the references section later reads that plan, so
 * it has to be set first. A formatted span becomes one nested expression, spans are strung into an
 * entry, and the entries fill the bibliography page as a grid or as blocks.
 */
#include "typeset/citation_markup.h"

#include "style/effective_fonts.h"
#include "typeset/typst_preamble.h"
#include "typeset/typst_text.h"
#include "typeset/inline_markup.h"
#include "typeset/markup_state.h"

namespace tavlen::typeset {

namespace {

// "// ── {name} " and a rule to `width` characters in all.
std::string banner(const std::string& name, std::size_t width) {
  // The 7 counts what stands around the name: "// ", two rules and two spaces. For "References"
  // and width 76 the count starts at 17, so 59 rules follow.
  std::string out = "\n// \u2500\u2500 " + name + " ";
  for (std::size_t used = 7 + name.size(); used < width; ++used) out += "\u2500";
  return out + "\n";
}

// One non-empty label turns the whole list into a grid; a label that is present but empty does not
// count.
bool has_any_label(const citations::CitationPlan& plan) {
  for (const auto& label : plan.labels) {
    if (label && !label->empty()) return true;
  }
  return false;
}

}  // namespace

void set_citation_plan(TypstRun& run, std::optional<citations::CitationPlan> plan) { set_citation_plan_at(run, std::move(plan), 0); }

void set_citation_plan_at(TypstRun& run, std::optional<citations::CitationPlan> plan, std::size_t cursor) {
  MarkupState& state = run.markup;
  state.citation_plan = std::move(plan);
  state.citation_cursor = cursor;
}

// Each wrapper closes round the markup so far: bold italic "A" gives #strong[#emph[#text("A")]].
// The text goes in as a string, so a * or # in it is not read as markup.
std::string citation_span_to_typst(const citations::RichSpan& run) {
  std::string markup = "#text(\"" + typeset::typst_string_literal(run.text) + "\")";
  if (run.small_caps) markup = "#smallcaps[" + markup + "]";
  if (run.italic) markup = "#emph[" + markup + "]";
  if (run.bold) markup = "#strong[" + markup + "]";
  if (run.underline) markup = "#underline[" + markup + "]";
  if (run.superscript) markup = "#super[" + markup + "]";
  if (run.subscript) markup = "#sub[" + markup + "]";
  if (const auto href = run.link ? href_for_output(*run.link) : std::nullopt) {
    markup = "#link(\"" + typeset::typst_string_literal(*href) + "\")[" + markup + "]";
  }
  return markup;
}

std::string runs_to_typst(const citations::Runs& runs) {
  std::string out;
  for (const auto& run : runs) out += citation_span_to_typst(run);
  return out;
}

std::string build_references_page(const citations::CitationPlan& plan, const style::ProjectStyleConfig& style) {
  std::string entries;
  if (has_any_label(plan)) {
    std::string rows;
    for (std::size_t j = 0; j < plan.bibliography.size(); ++j) {
      // There may be fewer labels than entries. The cell is written anyway, because the grid fills
      // its two columns in order and a missing cell would shift those after it.
      std::string label;
      if (j < plan.labels.size() && plan.labels[j]) label = runs_to_typst(*plan.labels[j]);
      rows += "  [" + label + "], [#set par(first-line-indent: 0pt)\n" + runs_to_typst(plan.bibliography[j]) + "],\n";
    }
    entries = "#grid(columns: (auto, 1fr), column-gutter: 0.6em, row-gutter: 0.75em,\n" + rows + ")\n";
  } else {
    for (const auto& entry : plan.bibliography) {
      const std::string markup = runs_to_typst(entry);
      entries += plan.hanging_indent
                     ? "#block(below: 0.75em)[#par(hanging-indent: 2em, first-line-indent: 0pt)[" + markup + "]]\n"
                     : "#block(below: 0.75em)[" + markup + "]\n";
    }
  }
  // The paragraph setting stands inside the page's brackets, so it ends with the page.
  return banner("References", 76) + "#page(header: none)[\n#text(font: \"" +
         typeset::typst_string_literal(style::effective_header_typst_name(style)) + "\", size: 1.4em)[" +
         typeset::typst_escape_content(plan.title) +
         "]\n#v(1.5em)\n// Ragged right, as APA and MLA ask: justified, a line before a long URL\n"
         "// opened gaps between every word.\n#set par(justify: false)\n" +
         entries + std::string(kSectionEndMarks) + "\n]\n";
}

std::string references_section_typst(TypstRun& run, const style::ProjectStyleConfig& style) {
  const auto& plan = run.markup.citation_plan;
  if (!plan || plan->bibliography.empty()) return {};
  return build_references_page(*plan, style);
}

}  // namespace tavlen::typeset
