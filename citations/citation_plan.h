// The citation plan of one build: every citation use formatted by the CSL processor in the chosen
// style, the bibliography in its final order with a label per entry for numbered styles, its title
// and two flags. The writers take the runs of the n-th citation node (counting only nodes that
// carry a source id) from `citations[n]`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "citations/citation_source.h"
#include "citations/csl_style.h"
#include "common/json.h"
#include "common/result.h"
#include "document/tiptap.h"
#include "engine/engine_host.h"
#include "style/citations_config.h"

namespace tavlen::citations {

// One citation node of the manuscript.
struct CitationUse {
  std::string source_id;  // never empty
  std::string locator;    // as typed, may be empty
  bool operator==(const CitationUse&) const = default;
};

// One run of formatted text.
struct RichSpan {
  std::string text;
  std::optional<std::string> link;  // the run's URL when the processor wrote it as a link
  bool italic = false;
  bool bold = false;
  bool small_caps = false;
  bool underline = false;
  bool superscript = false;
  bool subscript = false;
  bool operator==(const RichSpan&) const = default;
};

using Runs = std::vector<RichSpan>;

struct CitationPlan {
  std::vector<Runs> citations;  // one per use, in order; empty for a use naming no source
  std::vector<Runs> bibliography;  // in filed order
  std::vector<std::optional<Runs>> labels;  // per bibliography entry: its first field, if any
  std::string title;
  bool note_style = false;      // the writers set each citation as a footnote
  bool hanging_indent = false;  // false when the style has no bibliography
  bool operator==(const CitationPlan&) const = default;
};

// Whether a node is a citation use: a "citationRef" whose "sourceId" is a non-empty text. The plan
// holds one citation per such node and every writer moves its citation cursor for these nodes
// only, so the n-th of them in the text meets the plan's n-th citation.
bool is_citation_use(const document::TiptapNode& node);

// Appends the citation uses of a node and its descendants, in document order (a citation's
// children are not visited). Note bodies and captions are attributes, not descendants: their
// citation nodes are no uses, and the writers leave them out.
void collect_citation_uses(const document::TiptapNode& node, std::vector<CitationUse>& uses);

// Formats the uses and the bibliography with the style of `config` (its `enabled` is not read).
// Fails with `load_style`'s sentence, or the engine host's when it cannot answer.
Result<CitationPlan> build_plan(const std::vector<CitationUse>& uses, const std::vector<CitationSource>& sources,
                                const style::CitationsConfig& config, engine::EngineHost& host);

// The width in em of a numbered bibliography's label column: the widest label in characters
// times 0.55, plus 0.6; none when no entry has a label.
std::optional<float> label_column_em(const CitationPlan& plan);

// --- The steps of the plan, for the writers' tests and our own.

// What the processor is asked: "items" (one per key, the first source of a key wins), "citations"
// (one per use whose id names an item, with its trimmed locator and, in a note style, its note
// number counting from 1), "uncited" (marked sources no use cites); `positions` gives the use of
// each citation.
struct PlanRequest {
  Json request;
  std::vector<size_t> positions;
};
PlanRequest plan_request(const std::vector<CitationUse>& uses, const std::vector<CitationSource>& sources,
                         bool note_style);

// Runs as the engine host writes them ({"text", "link", "italic", ...}); runs without text dropped.
Runs runs_from_json(const Json& runs);

// Drops the space between a word and ";", ",", ":" or ".", the comma before ")", a run's trailing
// spaces before a run that starts with a delimiter (unless they follow a delimiter), and the runs
// left empty.
void tidy_orphaned_delimiters(Runs& runs);

// The sort text of a name or title: leading non-alphanumerics dropped, lower-cased, one leading
// "the ", "a " or "an " removed.
std::string filing_key(std::string_view text);

// A bibliography entry with the id of its source.
struct KeptEntry {
  std::string key;
  std::optional<Runs> label;
  Runs content;
};
// Files the entries whose source has neither author nor editor by title among the others, which
// keep the processor's order.
void file_authorless_by_title(std::vector<KeptEntry>& entries, const std::vector<CitationSource>& sources);

}  // namespace tavlen::citations
