/*
 * Turns a citation plan into the bibliography's style rules and section element, and wraps the
 * pair either as a file of the package or as a standalone proof page. Both wrappers take their
 * text from references_content, so a change to the entry markup or the rules shows in both.
 */
#include "epub/references_xhtml.h"

#include "compile/section_text.h"
#include "epub/build_state.h"
#include "epub/inline_xhtml.h"
#include "epub/kindle_hyphenation.h"
#include "epub/section_files.h"
#include "epub/xml_escape.h"

namespace tavlen::epub {

using citations::CitationPlan;

namespace {

std::string runs_xhtml(const citations::Runs& runs) {
  std::string out;
  for (const auto& run : runs) out += citation_span_to_xhtml(run);
  return out;
}

std::string reference_rules(const CitationPlan& plan) {
  // The width is both left padding and negative first-line indent: at 2.5, padding-left 2.50em
  // with text-indent -2.50em starts the label at the margin and lines up the following lines
  // behind it. The label resets text-indent, which it would otherwise inherit.
  if (const auto width = citations::label_column_em(plan)) {
    const std::string w = two_decimals(*width);
    return "p.se-reference { margin: 0 0 0.75em 0; padding-left: " + w + "em; text-indent: -" + w +
           "em; text-align: left; }\np.se-reference .se-ref-label { display: inline-block; width: " + w +
           "em; text-indent: 0; }";
  }
  if (plan.hanging_indent) {
    return "p.se-reference { margin: 0 0 0.75em 0; padding-left: 2em; text-indent: -2em; text-align: left; }";
  }
  return "p.se-reference { margin: 0 0 0.75em 0; text-indent: 0; text-align: left; }";
}

}  // namespace

void set_citation_plan_at(EpubRun& run, std::optional<CitationPlan> plan, std::size_t start) {
  set_citation_plan(run, std::move(plan));
  // Set after the plan is installed, so that start holds whatever the installation did to the
  // cursor.
  run.citation_cursor = start;
}

std::pair<std::string, std::string> references_content(const CitationPlan& plan, bool kindle, std::string_view language) {
  std::string entries;
  for (std::size_t i = 0; i < plan.bibliography.size(); ++i) {
    const std::string entry = runs_xhtml(plan.bibliography[i]);
    // The labels may be fewer than the entries or have gaps; such an entry is written without a
    // label.
    if (i < plan.labels.size() && plan.labels[i]) {
      entries += "    <p class=\"se-reference se-numbered\"><span class=\"se-ref-label\">" + runs_xhtml(*plan.labels[i]) +
                 " </span>" + entry + "</p>\n";
    } else {
      entries += "    <p class=\"se-reference\">" + entry + "</p>\n";
    }
  }
  // Runs before the heading is joined on, so the title gets no soft hyphens here.
  if (kindle) entries = apply_kindle_hyphenation(entries, language);
  return {reference_rules(plan), "<section epub:type=\"bibliography\" role=\"doc-bibliography\">\n  <h1>" +
                                     xml_escape(plan.title) + "</h1>\n" + entries + "</section>"};
}

std::string build_references_page(EpubRun& run, const CitationPlan& plan, compile::ExportTarget target, std::string_view language,
                                  std::string_view id_attr) {
  auto [rules, section] = references_content(plan, target == compile::ExportTarget::kindle, language);
  // The first '>' ends the section's start tag, because none of its attribute values holds one.
  // The attribute text brings its own leading space.
  if (!id_attr.empty()) section.insert(section.find('>'), id_attr);
  return xhtml_header(run, plan.title, rules) + section + "\n</body>\n</html>";
}

std::string render_references_preview(const CitationPlan& plan, std::string_view proof_css) {
  const auto [rules, section] = references_content(plan, false);
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"UTF-8\">\n<style>" + std::string(proof_css) + "\n" +
         rules + "\n</style></head>\n<body>" + section + "</body></html>";
}

}  // namespace tavlen::epub
