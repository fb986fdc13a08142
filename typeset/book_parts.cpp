// Cutting a long book's source into parts and writing each part's source (book_parts.h).
#include "typeset/book_parts.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "common/text.h"
#include "typeset/contents_page.h"
#include "typeset/index_page.h"
#include "typeset/page_rules.h"
#include "typeset/pdf_join.h"
#include "typeset/typst_text.h"

namespace tavlen::typeset {

namespace {

using compile::Section;
using compile::SectionRole;

// The kinds the writer sets as pages of their own or as generated pages; every other kind flows as
// body text.
bool flows_as_body(const Section& section) {
  static const std::set<std::string, std::less<>> kOwnPages = {
      "part",     "dedication", "epigraph", "foreword", "preface",  "copyright",       "title_page",
      "about_author", "also_by", "glossary", "teaser",  "book_club", "acknowledgments", "full_page_image",
      "toc",      "index",      "references"};
  return !kOwnPages.count(section.kind);
}

bool body_text(const Section& section) {
  return flows_as_body(section) && (section.role == SectionRole::body_chapter || section.role == SectionRole::scene);
}

bool label_char(char c) {
  return tavlen::is_ascii_alnum(c) || c == '-' || c == '_' || c == '.' || c == ':';
}

// The labels the text places (not those it links to or looks up) among those starting with one of
// `prefixes`, and the labels it links to.
struct Labels {
  std::set<std::string> placed;
  std::set<std::string> linked;
};

Labels labels_of(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  Labels out;
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    std::size_t end = at + 1;
    while (end < text.size() && label_char(text[end])) ++end;
    if (end == at + 1 || end >= text.size() || text[end] != '>') continue;
    std::string label(text.substr(at + 1, end - at - 1));
    auto before = [&](std::string_view word) {
      return at >= word.size() && text.substr(at - word.size(), word.size()) == word;
    };
    if (before("link(")) {
      out.linked.insert(std::move(label));
    } else if (!before("query(")) {
      for (std::string_view prefix : prefixes) {
        if (label.rfind(prefix, 0) == 0) {
          out.placed.insert(label);
          break;
        }
      }
    }
  }
  return out;
}

std::size_t lines_to(const std::string& text, std::size_t offset) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(offset, text.size())), '\n'));
}

std::string typst_quoted(std::string_view text) { return "\"" + typst_string_literal(text) + "\""; }

// The last book-title change in `body`, as the writer set it (a line of its own).
std::string last_book_title(std::string_view body) {
  constexpr std::string_view kOpen = "\n#_book-title.update([";
  const std::size_t at = body.rfind(kOpen);
  if (at == std::string_view::npos) return {};
  const std::size_t end = body.find("])\n", at);
  if (end == std::string_view::npos) return {};
  return std::string(body.substr(at + 1, end + 3 - at - 1));
}

}  // namespace

bool may_typeset_in_parts(const std::vector<Section>& sections, std::uint64_t part_words) {
  std::uint64_t words = 0;
  for (const Section& section : sections) words += section.word_count;
  return words > part_words;
}

std::vector<std::size_t> part_cuts(const std::string& source, const BuildState& state,
                                   const std::vector<Section>& sections, std::uint64_t part_words) {
  std::vector<std::size_t> cuts;
  if (state.section_starts.size() != sections.size() + 1) return cuts;
  const std::size_t folio_off = source.find("#_mark-folio-off", state.body_start);
  const auto starts_page = [&](std::size_t at) {
    return source.compare(at, 11, "#pagebreak(") == 0 || source.compare(at, 12, "\n#pagebreak(") == 0;
  };
  std::uint64_t words = 0;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const std::size_t at = state.section_starts[i].first;
    if (at >= folio_off) break;
    if (i > 0 && words >= part_words && sections[i].opens_chapter && sections[i].role == SectionRole::body_chapter &&
        body_text(sections[i]) && body_text(sections[i - 1]) && starts_page(at)) {
      cuts.push_back(at);
      words = 0;
    }
    words += sections[i].word_count;
  }
  // A contents page is typeset again once the parts after it have reported their page numbers: in
  // the first part, it ends a part of its own, so that the front matter alone is typeset again
  // and not the chapters after it.
  if (!cuts.empty()) {
    std::size_t contents_end = 0;
    for (std::size_t end : state.contents_ends) {
      if (end < cuts.front()) contents_end = std::max(contents_end, end);
    }
    // After the contents page the front matter may go on with pages of their own (a dedication),
    // each a page call that starts a page after its banner line.
    const auto page_call = [&](std::size_t at) {
      while (source.compare(at, 4, "\n// ") == 0) {
        const std::size_t end = source.find('\n', at + 1);
        if (end == std::string::npos) return false;
        at = end + 1;
      }
      return source.compare(at, 6, "#page(") == 0;
    };
    for (const auto& [at, title] : state.section_starts) {
      if (contents_end == 0 || at < contents_end) continue;
      if (at < cuts.front() && (starts_page(at) || page_call(at))) cuts.insert(cuts.begin(), at);
      break;
    }
  }
  return cuts;
}

std::vector<PartLinks> part_links(const std::string& source, const BuildState& state, const std::vector<std::size_t>& cuts) {
  std::vector<Labels> labels;
  for (std::size_t k = 0; k <= cuts.size(); ++k) {
    const std::size_t from = k == 0 ? state.body_start : cuts[k - 1];
    const std::size_t to = k == cuts.size() ? source.size() : cuts[k];
    labels.push_back(labels_of(std::string_view(source).substr(from, to - from), {""}));
  }
  std::map<std::string, std::size_t> placed_in;
  for (std::size_t k = 0; k < labels.size(); ++k) {
    for (const std::string& label : labels[k].placed) placed_in.emplace(label, k);
  }
  std::vector<PartLinks> out(labels.size());
  for (std::size_t k = 0; k < labels.size(); ++k) {
    for (const std::string& target : labels[k].linked) {
      const auto at = placed_in.find(target);
      // A label placed nowhere stays as it is written: the engine names it as it would for the
      // book typeset whole.
      if (at == placed_in.end() || at->second == k || labels[k].placed.count(target)) continue;
      out[k].elsewhere.insert(target);
      out[at->second].reported.insert(target);
    }
  }
  return out;
}

PartSource part_source(const std::string& source, const BuildState& state, std::size_t from, std::size_t to,
                       const std::optional<PartStart>& start, const std::map<std::string, std::string>& folios,
                       const style::ProjectStyleConfig& style, const PartLinks& links,
                       const std::map<std::string, IndexMarkPlace>& index_marks) {
  if (to == std::string::npos) to = source.size();
  const std::string_view head = std::string_view(source).substr(0, state.body_start);
  const std::string_view slice = std::string_view(source).substr(from, to - from);
  PartSource out;
  out.lists_contents = slice.find("in _toc-ext {") != std::string_view::npos;
  std::string& text = out.text;
  text.reserve(head.size() + slice.size() + 4096);
  text += head;
  text += "\n#let _toc-ext = (";
  if (out.lists_contents) {
    bool any = false;
    for (const auto& [label, folio] : folios) {
      text += (any ? ", " : "") + typst_quoted(label) + ": " + typst_quoted(folio);
      any = true;
    }
    if (!any) text += ":";
  } else {
    text += ":";
  }
  text += ")\n";
  // The last stand-in stands for the book's page before the part, on the same hand.
  if (start) out.stand_ins = start->book_pages % 2 == 1 ? 1 : 2;
  out.lists_index = slice.find("_ix-ext") != std::string_view::npos;
  // The part's own marks are found where they fall: only the other parts' are listed, so that
  // the part's source does not change with its own report.
  const std::set<std::string> own_marks = labels_of(slice, {"ix-"}).placed;
  text += "#let _ix-ext = (";
  bool any_mark = false;
  if (out.lists_index) {
    for (const auto& [label, mark] : index_marks) {
      if (own_marks.count(label)) continue;
      text += std::string(any_mark ? ", " : "") + typst_quoted(label) + ": (p: " + std::to_string(mark.page) +
              ", f: " + typst_quoted(mark.folio) + ", n: " + std::to_string(mark.number) + ", s: " +
              typst_quoted(mark.numbering) + ")";
      any_mark = true;
    }
  }
  if (!any_mark) text += ":";
  // A page of the part is this many pages into the book: the index page and the fore-edge art
  // count on from it, and the page rules leave the stand-ins blank.
  const std::string offset = std::to_string(start ? static_cast<std::int64_t>(start->book_pages) - out.stand_ins : 0);
  text += ")\n#let _ix-offset = " + offset + "\n#" + std::string(kPartPagesState) + ".update((offset: " + offset +
          ", stand-ins: " + std::to_string(out.stand_ins) + "))\n";
  if (start) {
    const PartEnd& at = start->previous;
    const std::string marks = std::to_string(at.marks);
    text += "#let _page-marks = " + marks + "\n#counter(\"_page-marks\").update(" + marks + ")\n";
    text += "#_chapter-title.update(" + typst_quoted(at.chapter_title) + ")\n";
    text += "#_numbering-style.update(" + typst_quoted(at.numbering) + ")\n";
    text += "#counter(footnote).update(" + std::to_string(at.footnotes) + ")\n";
    const std::string title = last_book_title(std::string_view(source).substr(state.body_start, from - state.body_start));
    if (!title.empty()) text += title;
    if (out.stand_ins == 2) text += "#box[]\n#pagebreak()\n";
    text += "#box[]#counter(page).update(" + std::to_string(at.folio) + ")\n";
  }
  out.first_line = lines_to(text, text.size());
  out.book_line = lines_to(source, from);
  if (links.elsewhere.empty()) {
    text += slice;
  } else {
    // A link to a place another part holds is a link to an address that names the place, which
    // the join turns into a link to the place: the link's text, and so the page, stay the same.
    for (std::size_t at = 0; at < slice.size();) {
      const std::size_t link = slice.find("link(<", at);
      if (link == std::string_view::npos) {
        text += slice.substr(at);
        break;
      }
      std::size_t end = link + 6;
      while (end < slice.size() && label_char(slice[end])) ++end;
      const std::string label(slice.substr(link + 6, end - link - 6));
      if (end < slice.size() && slice[end] == '>' && links.elsewhere.count(label)) {
        text += slice.substr(at, link - at);
        text += "link(" + typst_quoted(std::string(kLinkElsewhere) + label);
        at = end + 1;
      } else {
        text += slice.substr(at, link + 6 - at);
        at = link + 6;
      }
    }
  }

  // The report, placed after the part's last word: where it leaves the book, and the folio of
  // every section and heading it holds, as the contents page would show it.
  text += "\n#context [#metadata((folio: counter(page).get().first(), chapter: _chapter-title.get(), numbering: "
          "_numbering-style.get(), footnotes: counter(footnote).get().first(), marks: "
          "counter(\"_page-marks\").get().first())) <_part-end>]\n";
  Labels labels = labels_of(slice, {"sec-", "head-"});
  text += "#context {\n" + toc_folio_function(style) + "let out = (:)\nfor l in (";
  for (const std::string& label : labels.placed) text += typst_quoted(label) + ", ";
  text += ") {\n  let hits = query(label(l))\n  if hits.len() > 0 { out.insert(l, _toc-folio(hits.first().location())) }\n}\n"
          "[#metadata(out) <_part-folios>]\n}\n";
  text += "#context {\nlet _ix-folio(loc) = { " + index_folio_typst(style) + " }\nlet out = (:)\nfor l in (";
  for (const std::string& label : own_marks) text += typst_quoted(label) + ", ";
  text += ") {\n  let hits = query(label(l))\n  if hits.len() > 0 {\n    let loc = hits.first().location()\n"
          "    out.insert(l, (page: loc.page(), f: _ix-folio(loc), n: counter(page).at(loc).first(), s: "
          "_numbering-style.at(loc)))\n  }\n}\n[#metadata(out) <_part-index>]\n}\n";
  text += "#context {\nlet out = (:)\nfor l in (";
  for (const std::string& label : links.reported) text += typst_quoted(label) + ", ";
  text += ") {\n  let hits = query(label(l))\n  if hits.len() > 0 {\n    let p = hits.first().location().position()\n"
          "    out.insert(l, (page: p.page, x: p.x.pt(), y: p.y.pt(), number: counter(page).at(hits.first().location()).first()))\n  }\n}\n[#metadata(out) <_part-places>]\n}\n";
  return out;
}

std::vector<std::string> part_queries() { return {"<_part-end>", "<_part-folios>", "<_part-places>", "<_part-index>"}; }

tavlen::Result<PartReport> read_part_report(const std::vector<tavlen::Json>& queried) {
  const auto bad = [] { return tavlen::err(std::string("a part did not report where it left the book")); };
  if (queried.size() != 4) return bad();
  for (const tavlen::Json& answer : queried) {
    if (!answer.is_array() || answer.size() != 1 || !answer[0].is_object()) return bad();
  }
  const tavlen::Json& end = queried[0][0];
  const tavlen::Json& folios = queried[1][0];
  const tavlen::Json& places = queried[2][0];
  const tavlen::Json& marks = queried[3][0];
  PartReport out;
  auto integer = [&](const char* key, std::int64_t& into) {
    auto it = end.find(key);
    if (it == end.end() || !it->is_number_integer()) return false;
    into = it->get<std::int64_t>();
    return true;
  };
  auto text = [&](const char* key, std::string& into) {
    auto it = end.find(key);
    if (it == end.end() || !it->is_string()) return false;
    into = it->get<std::string>();
    return true;
  };
  if (!integer("folio", out.end.folio) || !integer("footnotes", out.end.footnotes) || !integer("marks", out.end.marks) ||
      !text("chapter", out.end.chapter_title) || !text("numbering", out.end.numbering)) {
    return bad();
  }
  for (auto it = folios.begin(); it != folios.end(); ++it) {
    if (!it->is_string()) return bad();
    out.folios[it.key()] = it->get<std::string>();
  }
  for (auto it = places.begin(); it != places.end(); ++it) {
    if (!it->is_object()) return bad();
    const auto page = it->find("page"), x = it->find("x"), y = it->find("y"), number = it->find("number");
    if (page == it->end() || !page->is_number_integer() || x == it->end() || !x->is_number() || y == it->end() ||
        !y->is_number() || number == it->end() || !number->is_number_integer()) {
      return bad();
    }
    out.places[it.key()] =
        PartPlace{page->get<std::int64_t>(), x->get<double>(), y->get<double>(), number->get<std::int64_t>()};
  }
  for (auto it = marks.begin(); it != marks.end(); ++it) {
    if (!it->is_object()) return bad();
    const auto page = it->find("page"), folio = it->find("f"), number = it->find("n"), numbering = it->find("s");
    if (page == it->end() || !page->is_number_integer() || folio == it->end() || !folio->is_string() ||
        number == it->end() || !number->is_number_integer() || numbering == it->end() || !numbering->is_string()) {
      return bad();
    }
    out.index_marks[it.key()] = IndexMarkPlace{page->get<std::int64_t>(), folio->get<std::string>(),
                                               number->get<std::int64_t>(), numbering->get<std::string>()};
  }
  return out;
}

engine::ErrorPlaces part_places(const engine::ErrorPlaces& book, const PartSource& part, std::size_t book_lines_to) {
  engine::ErrorPlaces out;
  out.by_file = book.by_file;
  out.from_line.emplace_back(1, std::string());
  std::string current;
  for (const auto& [line, name] : book.from_line) {
    if (line <= part.book_line) current = name;
  }
  out.from_line.emplace_back(part.first_line, current);
  for (const auto& [line, name] : book.from_line) {
    if (line > part.book_line && line < book_lines_to) out.from_line.emplace_back(line - part.book_line + part.first_line, name);
  }
  out.from_line.emplace_back(part.first_line + (book_lines_to - part.book_line), std::string());
  return out;
}

}  // namespace tavlen::typeset
