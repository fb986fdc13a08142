// The book index plan: building it from the index marks, and the plan and anchor records of a
// writer run.
#include "bookparts/book_index.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "common/digest.h"
#include "common/text.h"

namespace tavlen::bookparts::book_index {

namespace {

// An id that can stand in a Typst label and an XHTML id as it is.
bool is_plain_id(std::string_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_';
  });
}

// Letters outside ASCII are lost here, so different terms can share a result: "c++" and "c#" both
// give "ixe-c-". Uniqueness comes later, from the suffixes that build_plan adds.
std::string slug(std::string_view folded) {
  std::string out;
  bool in_run = false;
  // The walk is by byte. Each byte of a multi-byte UTF-8 character fails both range tests, so such
  // a character joins the current run and adds at most one "-".
  for (char c : folded) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += c;
      in_run = false;
    } else if (!in_run) {
      out += '-';
      in_run = true;
    }
  }
  return "ixe-" + out;
}

// "#" or the folded term's first character upper-cased.
std::string group_letter(std::string_view folded) {
  if (folded.empty()) return "#";
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(folded.data()), i, static_cast<int32_t>(folded.size()),
          c);
  // U8_NEXT gives a negative value for malformed UTF-8, which joins digits and punctuation under
  // "#".
  if (c < 0 || !u_isalpha(c)) return "#";
  // The simple case mapping gives exactly one code point, which keeps a heading to one character
  // even for "ß", whose full upper case is two letters.
  icu::UnicodeString upper(u_toupper(c));
  std::string out;
  return upper.toUTF8String(out);
}

// Underscores become hyphens because forLanguageTag reads hyphenated tags, so "de_AT" is looked up
// as "de-AT". A bad tag or a failed creation falls back to the root order.
std::unique_ptr<icu::Collator> collator_for(std::string_view language) {
  std::string tag(tavlen::trim_white_space(language));
  std::replace(tag.begin(), tag.end(), '_', '-');
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = tag.empty() ? icu::Locale::getRoot()
                                   : icu::Locale::forLanguageTag(tag, status);
  if (U_FAILURE(status) || locale.isBogus()) locale = icu::Locale::getRoot();
  // ICU calls do nothing when handed a status that already holds a failure, so it is cleared
  // before the next attempt.
  status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
  if (U_FAILURE(status) || !collator) {
    status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  }
  // Null means that even the root collator failed; collate then orders by folded form alone.
  return U_SUCCESS(status) ? std::move(collator) : nullptr;
}

// An entry while the plan is built: its folded form and the sets that keep things once.
struct Building {
  IndexEntry entry;
  // The identity of the entry within its list; the shown spelling plays no part in matching.
  std::string folded;
  // Sub-entries stay here while marks are read; entry.subs is empty until finish fills it.
  std::vector<Building> subs;
  // Folded forms of entry.targets, position for position, used only to detect repeats.
  std::vector<std::string> target_folds;
};

// Finds or appends by folded form, so "Café" followed by "cafe" gives one entry shown as "Café".
// The reference points into the vector and is invalid after the next append to the same list.
Building& entry_for(std::vector<Building>& list, const std::string& spelling) {
  std::string folded = fold(spelling);
  for (Building& b : list) {
    if (b.folded == folded) return b;
  }
  list.push_back({IndexEntry{spelling, {}, {}, {}, {}}, folded, {}, {}});
  return list.back();
}

// Collects marks over the whole book. One planner serves all sections, so a range may start in one
// section and end in a later one; build_plan sets `section` before walking each text.
struct Planner {
  size_t section = 0;
  std::vector<Building> entries;  // in book order of their first mark
  // Plain ids of the marks met so far, which end() consults.
  std::unordered_set<std::string> ids_seen;
  std::unordered_set<std::string> ranged;

  void mark(const document::TiptapNode& node) {
    auto names = marker_entry(node);
    // A mark without a term leaves no trace, not even its id, so an end node cannot turn it into a
    // range.
    if (!names) return;
    std::string id = attr(node, "id");
    if (is_plain_id(id)) ids_seen.insert(id);
    Building& top = entry_for(entries, names->first);
    // Appending to top.subs leaves `entries` alone, so `top` stays valid here.
    Building& target = names->second.empty() ? top : entry_for(top.subs, names->second);
    std::string see = attr(node, "see");
    const document::Json* see_only = node.attrs.find("seeOnly");
    // The flag counts only beside a non-empty "see"; otherwise the mark is treated as an ordinary
    // one and still records its key and section.
    bool refers_only = !see.empty() && see_only && see_only->is_boolean() && see_only->get<bool>();
    if (!refers_only) {
      std::string key = marker_key(node);
      auto& keys = target.entry.keys;
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
      auto& positions = target.entry.sections;
      // Sections are walked in ascending order, so comparing with the last position is enough:
      // marks in sections 2, 2 and 5 leave {2, 5}.
      if (positions.empty() || positions.back() != section) positions.push_back(section);
    }
    if (!see.empty()) {
      std::string folded = fold(see);
      auto& folds = target.target_folds;
      // Both lists grow together, and the first spelling of a target is the one kept.
      if (std::find(folds.begin(), folds.end(), folded) == folds.end()) {
        folds.push_back(folded);
        target.entry.targets.push_back(see);
      }
    }
  }

  // An end node counts only after its mark has been walked. The string inserted must match what
  // marker_key gives for a plain id, since is_ranged looks it up by that key.
  void end(const document::TiptapNode& node) {
    std::string id = attr(node, "id");
    if (is_plain_id(id) && ids_seen.count(id)) ranged.insert("ix-" + id);
  }

  // The node is handled before its children, which is what makes "first mark" and "earlier" mean
  // book order everywhere in the planner.
  void walk(const document::TiptapNode& node) {
    if (node.type == document::NodeKind::IndexMark) mark(node);
    if (node.type == document::NodeKind::IndexEnd) end(node);
    for (const auto& child : node.content) walk(child);
  }
};

// Orders by collation of the shown spelling, then by folded form; equal ones keep book order.
template <class T, class Key>
void collate(std::vector<T>& list, icu::Collator* collator, Key key) {
  std::stable_sort(list.begin(), list.end(), [&](const T& a, const T& b) {
    if (collator) {
      UErrorCode status = U_ZERO_ERROR;
      auto order = collator->compareUTF8(key(a).first, key(b).first, status);
      // Spellings that collate as equal, and comparisons that fail, fall through to the folded
      // form.
      if (U_SUCCESS(status) && order != UCOL_EQUAL) return order == UCOL_LESS;
    }
    return key(a).second < key(b).second;
  });
}

// Sorts the sub-entries, moves them into the entry and hands the entry over, leaving `b.entry`
// spent. The recursion stops one level down because the planner gives sub-entries no children.
IndexEntry finish(Building& b, icu::Collator* collator) {
  // The return type is spelled out so that the pair holds references; a deduced pair of strings
  // would copy both at each comparison.
  collate(b.subs, collator, [](const Building& s) {
    return std::pair<const std::string&, const std::string&>(s.entry.term, s.folded);
  });
  for (Building& sub : b.subs) b.entry.subs.push_back(finish(sub, collator));
  return std::move(b.entry);
}

}  // namespace

// This form is the key for entries, anchors and lookups alike, so a change here shifts all of them
// together. "É" decomposes to "E" plus an accent, loses the accent and becomes "e". If
// normalization fails, the undecomposed text goes through the remaining steps.
std::string fold(std::string_view term) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(term);
  if (U_SUCCESS(status)) {
    icu::UnicodeString decomposed = nfkd->normalize(text, status);
    if (U_SUCCESS(status)) text = decomposed;
  }
  icu::UnicodeString kept;
  for (int32_t i = 0; i < text.length();) {
    UChar32 c = text.char32At(i);
    if (!(U_GET_GC_MASK(c) & U_GC_M_MASK)) kept.append(c);
    // A character beyond the basic plane takes two UTF-16 units, so the step is 1 or 2.
    i += U16_LENGTH(c);
  }
  // The root locale keeps keys independent of the host's language; Turkish rules would turn "I"
  // into a dotless letter.
  kept.toLower(icu::Locale::getRoot());
  std::string out;
  return kept.toUTF8String(out);
}

namespace {

// Whether a section's text may hold a mark: one that names no "index…" value and escapes no
// character (which could spell one) holds none, and is not parsed. Most books have no index, and
// parsing every chapter again only to find none slowed each preview of a single chapter.
bool may_hold_marks(std::string_view content) {
  return content.find("\"index") != std::string_view::npos || content.find("\\u") != std::string_view::npos;
}

}  // namespace

// Runs in three steps: collect marks, give out element ids, then sort and group. The ids must come
// before the sort, which destroys book order, and before finish, which empties the entries.
IndexPlan build_plan(const std::vector<SectionText>& sections, std::string_view language) {
  Planner planner;
  for (size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].kind == "index" || !may_hold_marks(sections[i].content)) continue;
    // A text that does not read is reported by the writer that renders it; here it adds no
    // marks.
    auto doc = document::TiptapDoc::parse_strict(sections[i].content);
    if (!doc) continue;
    // The index counts skipped sections too, so positions refer to the caller's full list.
    planner.section = i;
    for (const auto& node : doc->content) planner.walk(node);
  }

  IndexPlan plan;
  plan.ranged = std::move(planner.ranged);
  // Element ids in book order, so that the earlier entry keeps the plain one.
  std::unordered_set<std::string> used;
  for (const Building& b : planner.entries) {
    std::string base = slug(b.folded), id = base;
    // The loop tests each candidate because a suffixed id may already belong to another term:
    // after "a b" and "a b 2", the term "a+b" finds "ixe-a-b" and "ixe-a-b-2" taken and gets
    // "ixe-a-b-3".
    for (int n = 2; used.count(id); ++n) id = base + "-" + std::to_string(n);
    used.insert(id);
    plan.anchors.emplace(b.folded, id);
  }

  auto collator = collator_for(language);
  // Sorting the whole list first means that entries arrive in each group already in order.
  collate(planner.entries, collator.get(), [](const Building& b) {
    return std::pair<const std::string&, const std::string&>(b.entry.term, b.folded);
  });
  for (Building& b : planner.entries) {
    std::string letter = group_letter(b.folded);
    // All groups are searched, since collation need not put entries with the same letter side by
    // side.
    auto group = std::find_if(plan.groups.begin(), plan.groups.end(),
                              [&](const IndexGroup& g) { return g.letter == letter; });
    if (group == plan.groups.end()) {
      plan.groups.push_back({letter, {}});
      // The append may reallocate the vector, so the iterator is taken afresh.
      group = plan.groups.end() - 1;
    }
    group->entries.push_back(finish(b, collator.get()));
  }
  // "#" first, then the letters in collation order.
  collate(plan.groups, collator.get(), [](const IndexGroup& g) {
    // Static because the returned pair refers to it after the lambda has ended.
    static const std::string first = "";
    return std::pair<const std::string&, const std::string&>(g.letter == "#" ? first : g.letter,
                                                             g.letter);
  });
  return plan;
}

void install_texts(IndexRun& run, const std::vector<SectionText>& sections, std::string_view language) {
  run.active = std::any_of(sections.begin(), sections.end(),
                           [](const SectionText& s) { return s.kind == "index"; });
  // The plan is built even when no index section exists; `active` alone tells the two cases apart.
  run.plan = build_plan(sections, language);
  // Records of an earlier use of the same run would make place_anchor refuse anchors that are new
  // to this one.
  run.first_file.clear();
  run.placed.clear();
}

std::string with_plan(const IndexRun& run, const std::function<std::string(const IndexPlan&)>& renderer) {
  return run.plan ? renderer(*run.plan) : std::string();
}

std::string attr(const document::TiptapNode& node, std::string_view name) {
  const document::Json* value = node.attrs.find(name);
  if (!value || !value->is_string()) return {};
  return tavlen::trimmed(value->get_ref<const std::string&>());
}

std::string marker_key(const document::TiptapNode& node) {
  std::string id = attr(node, "id");
  if (is_plain_id(id)) return "ix-" + id;
  auto names = marker_entry(node);
  std::string term = names ? names->first : "", sub = names ? names->second : "";
  // The separator keeps "ab" with "c" apart from "a" with "bc". Marks without a plain id that
  // share term and sub-term share one key, which their entry then lists once.
  return "ix-" + sha256_hex(term + "\x1f" + sub).substr(0, 16);
}

std::optional<std::pair<std::string, std::string>> marker_entry(const document::TiptapNode& node) {
  std::string term = attr(node, "term");
  if (term.empty()) return std::nullopt;
  return std::pair{term, attr(node, "sub")};
}

bool is_ranged(const IndexRun& run, std::string_view key) {
  return run.plan && run.plan->ranged.count(std::string(key));
}

bool has_entry(const IndexPlan& plan, std::string_view term) {
  return plan.anchors.count(fold(term)) > 0;
}

std::string entry_anchor(const IndexRun& run, std::string_view term) {
  std::string folded = fold(term);
  if (run.plan) {
    if (auto it = run.plan->anchors.find(folded); it != run.plan->anchors.end()) return it->second;
  }
  // Without a plan, or for a term it lacks, the id carries no clash suffix.
  return slug(folded);
}

bool place_anchor(IndexRun& run, std::string_view key, std::string_view file) {
  bool fresh = run.placed.emplace(std::string(file), std::string(key)).second;
  // A key placed in file A and then in B is fresh both times, but try_emplace keeps A as its first
  // file. Placing it in A again returns false and changes nothing.
  if (fresh) run.first_file.try_emplace(std::string(key), std::string(file));
  return fresh;
}

std::optional<std::string> anchor_file(const IndexRun& run, std::string_view key) {
  auto it = run.first_file.find(std::string(key));
  if (it == run.first_file.end()) return std::nullopt;
  return it->second;
}

}  // namespace tavlen::bookparts::book_index
