// A long book typeset in parts. The engine holds every page it has laid out until its typesetting
// ends, some 300 KiB a page, so a book of several thousand pages is typeset a run of chapters at a
// time, each part a typesetting of its own that the engine lets go of before the next, and the
// parts' files are joined (pdf_join.h).
//
// The book's markup is written once, as for one typesetting; each part is the same head and a
// slice of that markup, cut before a chapter that starts a page of its own. A part starts where
// the one before it left the book: it opens with one or two stand-in pages, left out of the
// joined file, so that its pages fall on the same hands as in the book (a recto stays a recto),
// and sets on them the page counter, the running head's chapter, the folio style, the footnote
// counter, the book title and the count of page markers as the part before reported them at its
// end. A link to a place in another part (an endnote's marker and the note) is written as a link
// to an address that names the place's label; the part that holds the place reports where it
// fell, and the join turns the link into one to that page. An index page reads the marks other
// parts hold from what they reported, as a contents page does, and fore-edge art sliced by page
// counts a part's pages on from the pages before it. A contents page takes the page numbers of the items other parts hold from what those parts
// reported, and is typeset again until the numbers stand still; in the first part, it ends a part
// of its own, so that only the pages up to it are typeset again.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "compile/section.h"
#include "engine/engine_host.h"
#include "style/project_style.h"
#include "typeset/build_state.h"

namespace tavlen::typeset {

// A book of more words than this is typeset in parts of about as many words (some two thousand
// pages of a novel's trim, which the engine holds in about 650 MiB): the engine's peak then
// follows a part, not the book. A shorter book is typeset whole, in less time than in parts (the
// join, and the contents page typeset again).
inline constexpr std::uint64_t kPartWords = 600000;

// Whether a book may be typeset in parts, asked before its markup is written (the markup of such a
// book lets a contents entry take a page number another part reports): more than `part_words`
// words.
bool may_typeset_in_parts(const std::vector<compile::Section>& sections, std::uint64_t part_words);

// Where the parts after the first begin in the book's source, as byte offsets: before a body
// chapter that follows body text and starts a page, once the part before holds `part_words` words,
// and never past back matter set without folios. Empty: the book is typeset whole.
std::vector<std::size_t> part_cuts(const std::string& source, const BuildState& state,
                                   const std::vector<compile::Section>& sections, std::uint64_t part_words);

// Where a part leaves the book, on its last page.
struct PartEnd {
  std::int64_t folio = 0;      // the page counter
  std::string chapter_title;   // the running head's chapter
  std::string numbering;       // the folio style
  std::int64_t footnotes = 0;  // the footnote counter
  std::int64_t marks = 0;      // page markers placed so far
  bool operator==(const PartEnd&) const = default;
};

// Where a place that another part links to falls in its part: the page (from 1, stand-ins
// counted), the point on it, in points from the page's top left, and the page counter there.
struct PartPlace {
  std::int64_t page = 0;
  double x = 0;
  double y = 0;
  std::int64_t number = 0;  // the page counter there
};

// Where an index mark fell, as the index page reads it: the page (in a part's report, from 1
// with its stand-ins counted; handed to the part with the index page, counted through the book),
// its folio, the page counter and the folio style there.
struct IndexMarkPlace {
  std::int64_t page = 0;
  std::string folio;
  std::int64_t number = 0;
  std::string numbering;
  bool operator==(const IndexMarkPlace&) const = default;
};

// What a typeset part reports: its end, the contents folio of every section and heading it holds,
// the places other parts link to and its index marks, by label.
struct PartReport {
  PartEnd end;
  std::map<std::string, std::string> folios;
  std::map<std::string, PartPlace> places;
  std::map<std::string, IndexMarkPlace> index_marks;
};

// The labels of a part that another part links to (its report gives their places), and those it
// links to that another part places: each such link is written as a link to kLinkElsewhere and
// the label (pdf_join.h), which the join turns into a link to the place.
struct PartLinks {
  std::set<std::string> reported;
  std::set<std::string> elsewhere;
};

// The links of each part of the book's source cut at `cuts`, from its body's start.
std::vector<PartLinks> part_links(const std::string& source, const BuildState& state, const std::vector<std::size_t>& cuts);

// Where a part after the first starts: the end of the part before, and the pages of the book
// before it.
struct PartStart {
  PartEnd previous;
  std::uint64_t book_pages = 0;
};

struct PartSource {
  std::string text;
  std::uint32_t stand_ins = 0;  // stand-in pages before the part's own
  // Line of the part's text where its slice of the book's markup begins, and line of the book's
  // source where that slice begins (both from 1), so that an error names its section.
  std::size_t first_line = 1;
  std::size_t book_line = 1;
  bool lists_contents = false;  // it holds a contents page, which reads `folios`
  bool lists_index = false;     // it holds an index page, which reads `index_marks`
};

// The source of the part from `from` to `to` in the book's source (`to` npos: the end).
PartSource part_source(const std::string& source, const BuildState& state, std::size_t from, std::size_t to,
                       const std::optional<PartStart>& start, const std::map<std::string, std::string>& folios,
                       const style::ProjectStyleConfig& style, const PartLinks& links = {},
                       const std::map<std::string, IndexMarkPlace>& index_marks = {});

// The definition of the folios a book's source reads when it is typeset whole after its markup
// was written for parts: none.
inline constexpr std::string_view kNoFoliosElsewhere = "\n#let _toc-ext = (:)\n#let _ix-ext = (:)\n#let _ix-offset = 0\n";

// The selectors a part's typesetting answers, and their answers read.
std::vector<std::string> part_queries();
tavlen::Result<PartReport> read_part_report(const std::vector<tavlen::Json>& queried);

// The error places of a part: the book's, moved to the part's lines.
engine::ErrorPlaces part_places(const engine::ErrorPlaces& book, const PartSource& part, std::size_t book_lines_to);

}  // namespace tavlen::typeset
