// Building the citation plan: collection of uses, the processor's runs, tidying and filing.
#include "citations/citation_plan.h"

#include <algorithm>

#include "citations/builtin_styles.h"
#include "citations/source_entry.h"
#include "common/text.h"
#include "document/unicode_chars.h"

namespace tavlen::citations {

namespace {

// A missing attribute and one that holds no text both read as "", so callers need only one test
// for emptiness.
std::string attr_text(const document::Attrs& attrs, std::string_view name) {
  const Json* value = attrs.find(name);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

// Only a JSON true counts: a missing key, a null, a number or the text "true" all read as false.
bool flag(const Json& run, const char* name) {
  auto found = run.find(name);
  return found != run.end() && found->is_boolean() && found->get<bool>();
}

// The result is a view into the caller's characters, so it lasts only as long as that text is left
// unchanged. Only plain spaces go; tabs and other white space stay.
std::string_view trim_end_spaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// With several sources under one id the first wins, the same rule by which plan_request picks the
// item for a key. The pointer leads into `sources` and holds only while that list is not changed.
const CitationSource* source_named(const std::vector<CitationSource>& sources, std::string_view id) {
  for (const auto& source : sources) {
    if (source.id == id) return &source;
  }
  return nullptr;
}

// A name of nothing but white space counts as absent, so an author list of blank entries makes a
// source authorless. The name found is returned untrimmed.
const std::string* first_non_blank(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    if (!tavlen::trim_white_space(name).empty()) return &name;
  }
  return nullptr;
}

}  // namespace

bool is_citation_use(const document::TiptapNode& node) {
  return node.type == document::NodeKind::CitationRef && !attr_text(node.attrs, "sourceId").empty();
}

void collect_citation_uses(const document::TiptapNode& node, std::vector<CitationUse>& uses) {
  if (node.type == document::NodeKind::CitationRef) {
    if (is_citation_use(node)) uses.push_back({attr_text(node.attrs, "sourceId"), attr_text(node.attrs, "locator")});
    return;
  }
  for (const auto& child : node.content) collect_citation_uses(child, uses);
}

Runs runs_from_json(const Json& runs) {
  Runs out;
  // Anything but a list gives no runs instead of an error, so a null citation in the host's answer
  // simply prints nothing.
  if (!runs.is_array()) return out;
  for (const Json& run : runs) {
    if (!run.is_object()) continue;
    auto text = run.find("text");
    // The type test has to come before get_ref, which throws when the value is not a text.
    if (text == run.end() || !text->is_string() || text->get_ref<const std::string&>().empty()) continue;
    RichSpan span;
    span.text = text->get<std::string>();
    if (auto link = run.find("link"); link != run.end() && link->is_string()) span.link = link->get<std::string>();
    span.italic = flag(run, "italic");
    span.bold = flag(run, "bold");
    span.small_caps = flag(run, "small_caps");
    span.underline = flag(run, "underline");
    span.superscript = flag(run, "superscript");
    span.subscript = flag(run, "subscript");
    out.push_back(std::move(span));
  }
  return out;
}

// The set must stay equal to the delimiters that tidy_orphaned_delimiters loops over: the same
// four count as orphans and as the mark that protects a space.
bool is_delimiter(char c) { return c == ';' || c == ',' || c == ':' || c == '.'; }

// Drops the space before each `delimiter` that stands after a word; a space after another
// delimiter separates two of the style's own ("(n.d.). .") and stays.
void drop_space_before(std::string& text, char delimiter) {
  // The braces build the two-character text; in parentheses the space would be taken as a count
  // and give 32 copies of the delimiter.
  const std::string orphan{' ', delimiter};
  for (size_t at = text.find(orphan); at != std::string::npos; at = text.find(orphan, at + 1)) {
    // A space at offset 0 has no character before it in this run, so it is always dropped: " ,
    // 2020" becomes ", 2020". The offset test also keeps the index from going below zero.
    if (at > 0 && is_delimiter(text[at - 1])) {
      ++at;
      continue;
    }
    text.erase(at, 1);
  }
}

// Works in three passes: inside each run, then between each run and the next one with text, then
// removal of empty runs. The removal comes last so that the indexes of the second pass stay valid.
void tidy_orphaned_delimiters(Runs& runs) {
  for (auto& run : runs) {
    for (char delimiter : {';', ',', ':', '.'}) drop_space_before(run.text, delimiter);
    // The spaces before commas are already gone here, so "Smith , )" has become "Smith, )" and now
    // ends as "Smith)".
    replace_all(run.text, ", )", ")");
    replace_all(run.text, ",)", ")");
  }
  for (size_t i = 0; i + 1 < runs.size(); ++i) {
    // Looks past empty runs, since a run emptied by an earlier step is still in the list and must
    // not hide the delimiter behind it.
    auto next = std::find_if(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, runs.end(),
                             [](const RichSpan& r) { return !r.text.empty(); });
    if (next == runs.end()) continue;
    char first = next->text.front();
    std::string_view kept = trim_end_spaces(runs[i].text);
    // "Smith " before ", 2020" loses its space, while "n.d. " before "." keeps it because a
    // delimiter stands in front. A run of spaces only becomes empty and is erased below; a run
    // without trailing spaces is assigned its own text again.
    if (is_delimiter(first) && !(kept.size() < runs[i].text.size() && !kept.empty() && is_delimiter(kept.back()))) {
      runs[i].text = std::string(kept);
    } else if (first == ')' && kept.ends_with(',')) {
      // `kept` has no trailing spaces, so both "Smith," and "Smith, " become "Smith" before a
      // closing parenthesis.
      runs[i].text = std::string(kept.substr(0, kept.size() - 1));
    }
  }
  std::erase_if(runs, [](const RichSpan& r) { return r.text.empty(); });
}

// Works on code points so that a leading quotation mark outside ASCII is dropped whole. "“The Old
// Man" becomes "the old man" and then "old man". At most one article goes: "The A Team" gives "a
// team". A text without letters or digits gives "".
std::string filing_key(std::string_view text) {
  std::u32string chars = document::to_u32(text);
  size_t from = 0;
  while (from < chars.size() && !document::is_alphabetic(chars[from]) && !document::is_numeric(chars[from])) ++from;
  std::string key = document::to_lower(std::u32string_view(chars).substr(from));
  for (std::string_view article : {"the ", "a ", "an "}) {
    if (key.starts_with(article)) return key.substr(article.size());
  }
  return key;
}

// Splits the entries into those with a name and those without, then inserts the second group into
// the first one by one. An entry whose source is not found stays with the first group, so it keeps
// its place.
void file_authorless_by_title(std::vector<KeptEntry>& entries, const std::vector<CitationSource>& sources) {
  struct Filed {
    KeptEntry entry;
    std::string key;
  };
  std::vector<Filed> rest;
  std::vector<Filed> authorless;
  for (auto& entry : entries) {
    const CitationSource* source = source_named(sources, entry.key);
    const std::string* name = source ? first_non_blank(source->authors) : nullptr;
    if (source && !name) name = first_non_blank(source->editors);
    if (source && !name) {
      // The editors were tried after the authors, so only a source with neither gets here and is
      // filed by its title.
      std::string key = filing_key(source->title);
      authorless.push_back({std::move(entry), std::move(key)});
      continue;
    }
    // The family name is the part before the first comma: "Smith, Jane" gives "smith". Without a
    // comma the whole name is used. An unknown source gets the empty key, which is never greater
    // than another, so no title is placed directly before it on its account.
    std::string key = name ? filing_key(std::string_view(*name).substr(0, name->find(','))) : std::string();
    rest.push_back({std::move(entry), std::move(key)});
  }
  for (auto& filed : authorless) {
    // The place is before the first greater key: with "adams" and "smith" in the list, "The
    // Hobbit" has the key "hobbit" and goes before "smith". Entries inserted earlier are compared
    // too, and an equal key goes after its equal.
    auto at = std::find_if(rest.begin(), rest.end(), [&](const Filed& other) { return other.key > filed.key; });
    rest.insert(at, std::move(filed));
  }
  entries.clear();
  for (auto& filed : rest) entries.push_back(std::move(filed.entry));
}

PlanRequest plan_request(const std::vector<CitationUse>& uses, const std::vector<CitationSource>& sources,
                         bool note_style) {
  Json items = Json::array();
  std::vector<std::string> keys;
  for (const auto& source : sources) {
    Json item = source_to_entry(source);
    // The key is copied out before `item` is moved into the list.
    std::string key = item["id"].get<std::string>();
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    keys.push_back(std::move(key));
    items.push_back(std::move(item));
  }
  auto has_key = [&keys](std::string_view id) { return std::find(keys.begin(), keys.end(), id) != keys.end(); };

  PlanRequest out;
  Json citations = Json::array();
  for (size_t i = 0; i < uses.size(); ++i) {
    // A use of an unknown source takes neither a position nor a note number. For uses a, x, b with
    // x unknown, `positions` is 0, 2 and the note numbers are 1 and 2.
    if (!has_key(uses[i].source_id)) continue;
    Json citation{{"id", uses[i].source_id}};
    std::string_view locator = tavlen::trim_white_space(uses[i].locator);
    if (!locator.empty()) citation["locator"] = std::string(locator);
    // Has to run before the push below, which raises the size that the number is taken from.
    if (note_style) citation["note"] = out.positions.size() + 1;
    out.positions.push_back(i);
    citations.push_back(std::move(citation));
  }
  // Marked sources that no use cites; the processor numbers them after every cited one.
  Json uncited = Json::array();
  for (const auto& source : sources) {
    if (!source.include_uncited || !has_key(source.id)) continue;
    bool cited = std::any_of(uses.begin(), uses.end(), [&](const CitationUse& u) { return u.source_id == source.id; });
    // Sources that share an id would otherwise enter it once for each marked copy.
    if (!cited && std::find(uncited.begin(), uncited.end(), Json(source.id)) == uncited.end()) {
      uncited.push_back(source.id);
    }
  }
  out.request = Json{{"items", std::move(items)}, {"citations", std::move(citations)}, {"uncited", std::move(uncited)}};
  return out;
}

Result<CitationPlan> build_plan(const std::vector<CitationUse>& uses, const std::vector<CitationSource>& sources,
                                const style::CitationsConfig& config, engine::EngineHost& host) {
  auto style = load_style(config, host);
  if (!style) return style.take_error();

  CitationPlan plan;
  plan.note_style = style->style_class == StyleClass::note;
  plan.title = bibliography_title(config);

  auto [request, positions] = plan_request(uses, sources, plan.note_style);
  request["format"] = "runs";
  auto rendered = host.plan_csl(style->text, en_us_locale_text(), request);
  if (!rendered) return rendered.take_error();

  // Every use gets its slot first, so one that was not sent to the processor keeps empty runs and
  // the later ones keep their index.
  plan.citations.assign(uses.size(), {});
  const Json& citations = (*rendered)["citations"];
  // An answer with fewer citations than asked, or without a list, leaves the remaining slots
  // empty.
  for (size_t r = 0; r < positions.size() && citations.is_array() && r < citations.size(); ++r) {
    Runs runs = runs_from_json(citations[r]);
    tidy_orphaned_delimiters(runs);
    plan.citations[positions[r]] = std::move(runs);
  }

  const Json& bibliography = (*rendered)["bibliography"];
  // The plan is complete without a bibliography: the citations are filled, and the entries and
  // labels stay empty.
  if (!bibliography.is_object()) return plan;
  plan.hanging_indent = bibliography.value("hanging_indent", false);
  std::vector<KeptEntry> kept;
  for (const Json& item : bibliography.value("entries", Json::array())) {
    KeptEntry entry;
    entry.key = item.value("id", "");
    // A first field that is a list gives a label even when all its runs are blank, and one label
    // is enough to make the list count as numbered below.
    if (auto first = item.find("first_field"); first != item.end() && first->is_array()) {
      Runs label;
      for (auto& run : runs_from_json(*first)) {
        run.text = tavlen::trimmed(run.text);
        if (!run.text.empty()) label.push_back(std::move(run));
      }
      entry.label = std::move(label);
    }
    entry.content = runs_from_json(item.value("content", Json::array()));
    if (!entry.content.empty()) {
      // Must come before the tidying, which erases the first run if nothing is left of it.
      entry.content.front().text = std::string(tavlen::trim_start_white_space(entry.content.front().text));
    }
    tidy_orphaned_delimiters(entry.content);
    kept.push_back(std::move(entry));
  }
  // A numbered list keeps the processor's order: its numbers are the ones the citations print, and
  // moving an entry would put them out of order. The numbers may stand in a label or in the text.
  const bool numbered = style->bibliography_numbered ||
                        std::any_of(kept.begin(), kept.end(), [](const KeptEntry& e) { return e.label.has_value(); });
  if (style->has_bibliography && style->bibliography_sorted_by_macro && !numbered) {
    file_authorless_by_title(kept, sources);
  }
  // Both lists are filled in the same step, after any filing, so labels[i] belongs to
  // bibliography[i].
  for (auto& entry : kept) {
    plan.bibliography.push_back(std::move(entry.content));
    plan.labels.push_back(std::move(entry.label));
  }
  return plan;
}

// The width adds up the characters of all runs in a label: "[12]" has 4, which gives 4 * 0.55 +
// 0.6 = 2.8. A label without text still counts as width 0 and gives 0.6, unlike a plan without
// labels.
std::optional<float> label_column_em(const CitationPlan& plan) {
  std::optional<size_t> widest;
  for (const auto& label : plan.labels) {
    if (!label) continue;
    size_t width = 0;
    for (const auto& run : *label) width += utf8_length(tavlen::trim_white_space(run.text));
    widest = std::max(widest.value_or(0), width);
  }
  if (!widest) return std::nullopt;
  return static_cast<float>(*widest) * 0.55f + 0.6f;
}

}  // namespace tavlen::citations
