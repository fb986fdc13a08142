// Citations in print: the run's citation plan, formatted runs as Typst
// markup, and the bibliography page of a references section.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "citations/citation_plan.h"
#include "style/project_style.h"
#include "typeset/build_state.h"

namespace tavlen::typeset {

// Replaces the run's plan; the next citation written is the plan's first.
void set_citation_plan(TypstRun& run, std::optional<citations::CitationPlan> plan);
// The same, where the next citation written is the plan's `cursor`-th (counted from 0): a
// one-section preview takes up the numbering where the book is at its section.
void set_citation_plan_at(TypstRun& run, std::optional<citations::CitationPlan> plan, std::size_t cursor);

// One run: its text in a string literal, wrapped in small capitals, emphasis, strong, underline,
// superscript and subscript (innermost first, each when the run has it), and in its link when the
// book may follow the address.
std::string citation_span_to_typst(const citations::RichSpan& run);
// The runs one after another.
std::string runs_to_typst(const citations::Runs& runs);

// The bibliography page: a numbered grid when any entry has a label (an empty cell where an entry
// has none), else one block per entry, hanging when the plan says so.
std::string build_references_page(const citations::CitationPlan& plan, const style::ProjectStyleConfig& style);

// What a references section writes: the bibliography page of the run's plan, or nothing
// when there is no plan or it lists no entry.
std::string references_section_typst(TypstRun& run, const style::ProjectStyleConfig& style);

}  // namespace tavlen::typeset
