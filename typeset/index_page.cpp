#include "typeset/index_page.h"

#include "style/json_numbers.h"
#include "typeset/typst_preamble.h"
#include "typeset/typst_text.h"
#include "typeset/markup_state.h"

namespace tavlen::typeset {

namespace {

using bookparts::book_index::IndexEntry;

std::string quoted(const std::string& text) { return "#\"" + typeset::typst_string_literal(text) + "\""; }

std::string keys_typst(const IndexEntry& entry) {
  if (entry.keys.empty()) return "()";
  std::string out;
  for (const std::string& key : entry.keys) {
    if (!out.empty()) out += ", ";
    out += "\"" + typeset::typst_string_literal(key) + "\"";
  }
  return "(" + out + ",)";
}

std::string cross_references(const IndexEntry& entry, bool sub) {
  if (entry.targets.empty()) return {};
  std::string word = entry.keys.empty() ? "See" : "See also";
  std::string targets;
  for (const std::string& target : entry.targets) {
    if (!targets.empty()) targets += "; ";
    targets += quoted(target);
  }
  if (!sub) return ". #emph[" + word + "] " + targets;
  word[0] = 's';
  return " (#emph[" + word + "] " + targets + ")";
}

bool chapter_after(const compile::Section& section, const std::vector<compile::Section>& sections) {
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].id != section.id) continue;
    for (std::size_t j = i + 1; j < sections.size(); ++j) {
      if (sections[j].opens_chapter) return true;
    }
    return false;
  }
  return false;
}

}  // namespace

std::string index_folio_typst(const style::ProjectStyleConfig& style) {
  return style.print_specs.restart_numbering_at_chapter_one ? "numbering(_numbering-style.at(loc), ..counter(page).at(loc))"
                                                            : "str(counter(page).at(loc).first())";
}

std::string build_index_body_typst(const bookparts::book_index::IndexPlan& plan, const style::ProjectStyleConfig& style,
                                   bool elsewhere) {
  const bool restart = style.print_specs.restart_numbering_at_chapter_one;
  // Each mark found is read as its page through the book, its folio, the page counter and the
  // folio style there, so that a mark another part reported (`_ix-ext`, of a book typeset in
  // parts) reads as one found here. Whether the page of `b` is the page after that of `a` and its
  // folio follows on: across a restart of the numbering (or a change of its style) the two pages
  // are not one run.
  const std::string follows =
      "b.p == a.p + 1 and b.n == a.n + 1" + std::string(restart ? " and b.s == a.s" : "");
  std::string groups;
  for (const auto& group : plan.groups) {
    groups += "  #block(above: 1.1em, below: 0.45em, sticky: true)[#text(weight: \"bold\")[" + quoted(group.letter) +
              "]]\n";
    for (const IndexEntry& entry : group.entries) {
      groups += "  #par[" + quoted(entry.term) + "#_ix-at(" + keys_typst(entry) + ")" + cross_references(entry, false) +
                "]\n";
      for (const IndexEntry& sub : entry.subs) {
        groups += "  #par[#h(1em)" + quoted(sub.term) + "#_ix-at(" + keys_typst(sub) + ")" + cross_references(sub, true) +
                  "]\n";
      }
    }
  }
  const std::string found = elsewhere ? " else if k in _ix-ext { _ix-ext.at(k) }" : "";
  // Each key found gives a span from its mark to the end of a ranged mark on a later page. Spans
  // sorted by their first page join when one starts no later than the page where the joined span
  // ends, or on the page after it when the folios follow on, so marks on 3, 4 and a range from 4
  // to 6 read "3–6" while marks on "ii" and on the "1" after it stay apart.
  return "#context {\nlet _ix-folio(loc) = { " + index_folio_typst(style) +
         " }\nlet _ix-mark(loc) = (p: loc.page()" + (elsewhere ? " + _ix-offset" : "") +
         ", f: _ix-folio(loc), n: counter(page).at(loc).first(), s: " + (restart ? "_numbering-style.at(loc)" : "\"\"") +
         ")\nlet _ix-find(k) = {\n  let s = query(label(k))\n  if s.len() > 0 { _ix-mark(s.first().location()) }" + found +
         " else { none }\n}\nlet _ix-follows(a, b) = " + follows +
         "\nlet _ix-at(keys) = {\n  let spans = ()\n  for k in keys {\n    let a = _ix-find(k)\n"
         "    if a != none {\n      let e = _ix-find(k + \"-end\")\n"
         "      let b = if e != none and e.p > a.p { e } else { a }\n"
         "      spans.push((a, b))\n    }\n  }\n  let merged = ()\n"
         "  for s in spans.sorted(key: s => s.at(0).p) {\n"
         "    if merged.len() > 0 and (s.at(0).p <= merged.at(-1).at(1).p or "
         "_ix-follows(merged.at(-1).at(1), s.at(0))) {\n"
         "      if s.at(1).p > merged.at(-1).at(1).p { merged.at(-1) = (merged.at(-1).at(0), s.at(1)) }\n"
         "    } else { merged.push(s) }\n  }\n"
         "  let ps = merged.map(s => if s.at(0).p == s.at(1).p { s.at(0).f } else { s.at(0).f "
         "+ \"\u2013\" + s.at(1).f }).dedup()\n"
         "  if ps.len() > 0 { [, #ps.join(\", \")] }\n}\n"
         "set par(first-line-indent: 0pt, hanging-indent: 2em, justify: false, spacing: 0.4em)\n"
         "set text(size: 0.92em)\ncolumns(2, gutter: 1.6em)[\n" +
         groups + "]\n}\n";
}

std::string index_section_typst(TypstRun& run, const SectionMarkupInput& input) {
  const auto& style = input.style;
  const std::string title = typeset::typst_string_literal(input.section.title);
  const bool folio_off = !style.print_specs.backmatter_page_numbers && !chapter_after(input.section, input.all_sections);
  std::string out = "\n// \u2500\u2500 " + title + " ";
  for (int i = 0; i < 63; ++i) out += "\u2500";
  out += "\n";
  if (!input.first) out += style.print_specs.force_odd_chapter_start ? "#pagebreak(to: \"odd\")\n" : "\n#pagebreak()\n";
  out += std::string(kChapterHeaderCall) + "num-str: \"\", title: \"" + title + "\", sink: " +
         tavlen::fixed_f32(static_cast<float>(style.chapter_header.sink_pct) / 100.0f, 3) + ", align-dir: \"center\")\n";
  if (folio_off) out += "#_mark-folio-off\n";
  {
    DepthGuard guard(run.markup.suppress_indent_depth);
    out += bookparts::book_index::with_plan(run.index, 
        [&](const bookparts::book_index::IndexPlan& plan) {
          return build_index_body_typst(plan, style, run.markup.typeset_in_parts);
        });
  }
  if (folio_off) out += "\n#_mark-folio-off";
  return out + "\n" + std::string(kSectionEndMarks) + "\n";
}

}  // namespace tavlen::typeset
