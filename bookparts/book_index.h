// The book index plan: the entries that the index marks of a book make, grouped by letter, and
// the plan and anchor records of one writer run.
//
// A writer run installs the plan over its sections into its `IndexRun` at its start; the writers
// then ask that record for keys, ranges and anchors while they write, and render the index page
// through `with_plan`. The record lives and dies with the run.
//
// How the plan is built:
// - Marks are "indexMark" {id, term, sub, see, seeOnly} and "indexEnd" {id} nodes, read from
//   the sections in order and depth-first inside each (sections of kind "index" are skipped:
//   their content is never written, so their marks would have no anchor).
// - Entries are keyed by the folded term (NFKD, combining marks removed, lower-cased), and
//   sub-entries likewise under their entry; each is shown with the first spelling met.
// - A mark adds its key to its entry's (or sub-entry's) anchor keys, in book order and once,
//   and its section's position to the entry's positions, unless it is see-only with a
//   non-empty "see". A non-empty "see" adds a cross-reference target, once by folded compare.
// - Groups are the folded term's first character upper-cased, or "#" for a term that does not
//   start with a letter; "#" comes first, then groups, entries and sub-entries in the collation
//   order of the book's language (the root order when it is unknown).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/tiptap.h"

namespace tavlen::bookparts::book_index {

struct IndexEntry {
  std::string term;                  // as first spelled in the book
  std::vector<std::string> keys;     // anchor keys of its marks, in book order, each once
  std::vector<size_t> sections;      // positions of the sections holding those marks, ascending
  std::vector<std::string> targets;  // cross-reference targets ("see"), in book order
  std::vector<IndexEntry> subs;      // sub-entries (always empty on a sub-entry)
};

struct IndexGroup {
  std::string letter;  // "#" or one upper-cased character
  std::vector<IndexEntry> entries;
};

struct IndexPlan {
  std::vector<IndexGroup> groups;
  // Folded term of every top-level entry to its element id (see `entry_anchor`).
  std::unordered_map<std::string, std::string> anchors;
  // Keys of marks that start a page range.
  std::unordered_set<std::string> ranged;
};

// What the planner reads of a section: its kind and its stored TipTap JSON.
struct SectionText {
  std::string_view kind;
  std::string_view content;
};

// The index of one writer run: the plan and the anchors placed so far.
struct IndexRun {
  // The book being written has a section of kind "index"; index marks write nothing without it.
  bool active = false;
  std::optional<IndexPlan> plan;
  // Anchor records: the first file of each key, and every (file, key) pair placed.
  std::unordered_map<std::string, std::string> first_file;
  std::set<std::pair<std::string, std::string>> placed;
};

// Builds the plan from the sections in order (`language` picks the collation) into `run`, with
// empty anchor records; sets `active`.
void install_texts(IndexRun& run, const std::vector<SectionText>& sections, std::string_view language = "");
// The same over any list of records with `kind` and `content` text members (the compile
// pipeline's sections).
template <class Sections>
void install(IndexRun& run, const Sections& sections, std::string_view language = "") {
  std::vector<SectionText> texts;
  for (const auto& s : sections) texts.push_back({s.kind, s.content});
  install_texts(run, texts, language);
}
// The renderer's text over the run's plan; the empty text when it has none.
std::string with_plan(const IndexRun& run, const std::function<std::string(const IndexPlan&)>& renderer);

// The plan of `sections` without installing it.
IndexPlan build_plan(const std::vector<SectionText>& sections, std::string_view language = "");

// --- Marks.
// The trimmed text attribute; empty when absent or not a text.
std::string attr(const document::TiptapNode& node, std::string_view name);
// "ix-" and the id when the id is made of ASCII letters, digits, "-" and "_" only (it becomes
// a Typst label and an XHTML id); otherwise "ix-" and 16 hex digits of the SHA-256 of term,
// U+001F, sub-term.
std::string marker_key(const document::TiptapNode& node);
// (term, sub-term) of an index mark, trimmed; none when the term is empty.
std::optional<std::pair<std::string, std::string>> marker_entry(const document::TiptapNode& node);
// The run's plan marks the key as the start of a page range: an "indexEnd" with the mark's id
// follows the mark. Marks whose key is hashed are never ranged (their end has no such key).
bool is_ranged(const IndexRun& run, std::string_view key);

// --- Entries and anchors.
// Lower-case, accent-free form of a term: NFKD, combining marks removed, lower-cased.
std::string fold(std::string_view term);
// The plan has a top-level entry for the term (folded compare).
bool has_entry(const IndexPlan& plan, std::string_view term);
// The element id of an entry: "ixe-" and the folded term with every run of characters outside
// [a-z0-9] as one "-"; in the run's plan a term whose id clashes with an earlier entry's gets
// "-2", "-3" ... in book order.
std::string entry_anchor(const IndexRun& run, std::string_view term);
// Records that the anchor `key` is placed in `file`; true only the first time that (file, key)
// pair is seen.
bool place_anchor(IndexRun& run, std::string_view key, std::string_view file);
// The file in which the anchor was first placed.
std::optional<std::string> anchor_file(const IndexRun& run, std::string_view key);

}  // namespace tavlen::bookparts::book_index
