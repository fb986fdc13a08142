// Sources to CSL-JSON items and back, and the year, id and TeX helpers.
#include "citations/source_entry.h"

#include <curl/curl.h>

#include <array>
#include <cmath>
#include <memory>

#include "common/text.h"
#include "document/unicode_chars.h"

namespace tavlen::citations {

namespace {

// The ten types the source form offers; every other text is written as a book.
constexpr std::array<std::string_view, 10> kOfferedTypes = {
    "book", "article-journal", "chapter", "webpage", "thesis", "report", "article-newspaper",
    "paper-conference", "interview", "video"};
// The types whose container title names the journal, book, site, proceedings or newspaper.
constexpr std::array<std::string_view, 5> kContainerTypes = {
    "article-journal", "paper-conference", "article-newspaper", "chapter", "webpage"};

template <size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view value) {
  for (auto entry : list) {
    if (entry == value) return true;
  }
  return false;
}

std::string item_type(std::string_view source_type) {
  // The form's "video" has another name in CSL; source_type_of turns it back on reading.
  if (source_type == "video") return "motion_picture";
  if (one_of(kOfferedTypes, source_type)) return std::string(source_type);
  return "book";
}

// A name split at its first two commas: family; family, given; family, suffix, given. A name
// whose family part is blank is refused.
std::optional<Json> person(std::string_view name) {
  std::array<std::string, 3> parts;
  size_t count = 0;
  size_t start = 0;
  // The loop stops after two commas, so any further comma stays in the last part. "Doe, Jr., Jane"
  // gives the family "Doe", the suffix "Jr." and the given name "Jane".
  while (count < 2) {
    size_t comma = name.find(',', start);
    if (comma == std::string_view::npos) break;
    parts[count++] = tavlen::trimmed(name.substr(start, comma - start));
    start = comma + 1;
  }
  parts[count++] = tavlen::trimmed(name.substr(start));
  if (parts[0].empty()) return std::nullopt;
  Json out = Json::object();
  out["family"] = parts[0];
  // The given name is the last part when there are two or three; a lone part is the family name
  // only.
  std::string_view given = count == 3 ? parts[2] : count == 2 ? parts[1] : std::string_view();
  if (!given.empty()) out["given"] = given;
  if (count == 3 && !parts[1].empty()) out["suffix"] = parts[1];
  return out;
}

void set_names(Json& item, const char* key, const std::vector<std::string>& names) {
  Json list = Json::array();
  for (const auto& name : names) {
    if (tavlen::is_blank(name)) continue;
    if (auto p = person(name)) list.push_back(std::move(*p));
  }
  // The key is left out when no usable name remains, instead of being written as an empty list.
  if (!list.empty()) item[key] = std::move(list);
}

// CSL-JSON nests a date as a list of dates, each a list of parts: 2020 becomes {"date-parts":
// [[2020]]}.
Json year_date(std::int32_t year) { return Json{{"date-parts", Json::array({Json::array({year})})}}; }

bool parses_as_url(const std::string& text) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url) return false;
  // The flag lets through schemes that libcurl itself cannot fetch, since the address is only
  // printed. Text without a scheme still fails.
  return curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
}

// --- Reading items: only the expected JSON types count.

const Json* field(const Json& item, const char* key) {
  auto found = item.find(key);
  return found == item.end() ? nullptr : &*found;
}

// Exporters write fields such as the volume as text or as numbers, and both are accepted: 12 and
// 12.0 give "12", and 1.5 gives "1.5". Null, booleans, lists and objects give empty text, the same
// as a missing key.
std::string text_of(const Json* value) {
  if (!value) return {};
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number_integer()) return value->dump();
  if (value->is_number_float()) {
    // A whole number is written without its fraction, when a long long holds it exactly.
    double d = value->get<double>();
    // The bound lies just under 2^53, up to which a double holds every whole number exactly, so
    // the cast neither overflows nor changes the value.
    if (std::fabs(d) < 9.0e15 && d == std::trunc(d)) return std::to_string(static_cast<long long>(d));
    return value->dump();
  }
  return {};
}

std::string text_field(const Json& item, const char* key) { return text_of(field(item, key)); }

// The year of a CSL-JSON date: its first date part, else a year in its raw or literal text.
std::string date_year(const Json* date) {
  if (!date || !date->is_object()) return {};
  if (const Json* parts = field(*date, "date-parts"); parts && parts->is_array() && !parts->empty()) {
    const Json& first = (*parts)[0];
    if (first.is_array() && !first.empty()) {
      // The first part is taken as it stands, without the range check of parse_year: [[2020, 5]]
      // gives "2020" and [[850]] gives "850". An empty part falls through to the texts below.
      std::string year = text_of(&first[0]);
      if (!year.empty()) return year;
    }
  }
  for (const char* key : {"raw", "literal"}) {
    // "May 2019" gives "2019"; text in which parse_year finds no year is passed over.
    if (auto year = parse_year(text_field(*date, key))) return std::to_string(*year);
  }
  return {};
}

std::vector<std::string> names_of(const Json& item, const char* key) {
  std::vector<std::string> out;
  const Json* list = field(item, key);
  if (!list || !list->is_array()) return out;
  for (const Json& p : *list) {
    if (!p.is_object()) continue;
    std::string family = text_field(p, "family");
    std::string given = text_field(p, "given");
    // A name given as one literal, such as an institution, takes the place of the family name.
    if (family.empty()) family = text_field(p, "literal");
    if (family.empty()) continue;
    if (family == "others" && given.empty()) continue;  // BibTeX's "and others"
    // This is the "family, given" form that person() splits again when the source is written out.
    out.push_back(given.empty() ? family : family + ", " + given);
  }
  return out;
}

std::string source_type_of(std::string_view type) {
  if (type == "article-journal" || type == "article" || type == "article-magazine") return "article-journal";
  if (type == "paper-conference" || type == "chapter" || type == "report" || type == "thesis" ||
      type == "webpage" || type == "article-newspaper") {
    return std::string(type);
  }
  if (type == "motion_picture") return "video";
  // Types without a counterpart in the form become a book; magazine articles were already counted
  // as journal articles above.
  return "book";
}

bool is_alphanumeric(char32_t c) { return document::is_alphabetic(c) || document::is_numeric(c); }

}  // namespace

Json source_to_entry(const CitationSource& s) {
  Json item = Json::object();
  std::string id = tavlen::trimmed(s.id);
  // The item gets an id even when the source has a blank one.
  item["id"] = id.empty() ? "untitled" : id;
  item["type"] = item_type(s.source_type);

  if (!tavlen::is_blank(s.title)) {
    std::string title = tavlen::trimmed(s.title);
    item["title"] = title;
    // Only the first colon followed by a space splits the title: "Dune: A Study" gives the short
    // title "Dune", while "At 10:30" gives none. Both sides must hold text.
    if (size_t colon = title.find(": "); colon != std::string::npos) {
      std::string_view head(title.data(), colon);
      std::string_view tail = std::string_view(title).substr(colon + 2);
      if (!tavlen::is_blank(head) && !tavlen::is_blank(tail)) item["title-short"] = tavlen::trimmed(head);
    }
  }
  set_names(item, "author", s.authors);
  set_names(item, "editor", s.editors);
  set_names(item, "translator", s.translators);
  // A year text in which parse_year finds nothing leaves the date out altogether.
  if (auto year = parse_year(s.year)) item["issued"] = year_date(*year);

  bool institutional = s.source_type == "thesis" || s.source_type == "report";
  std::string publisher = tavlen::trimmed(s.publisher);
  // A publisher typed by the user wins; the organization fills in only for a thesis or report
  // without one. entry_to_source makes the opposite move.
  if (publisher.empty() && institutional) publisher = tavlen::trimmed(s.organization);
  if (!publisher.empty()) item["publisher"] = publisher;
  if (!tavlen::is_blank(s.publisher_place)) item["publisher-place"] = tavlen::trimmed(s.publisher_place);

  // Numbers and page ranges go as typed; the processor reads them itself.
  if (!tavlen::is_blank(s.volume)) item["volume"] = s.volume;
  if (!tavlen::is_blank(s.issue)) item["issue"] = s.issue;
  if (!tavlen::is_blank(s.edition)) item["edition"] = s.edition;
  if (!tavlen::is_blank(s.pages)) item["page"] = s.pages;
  if (!tavlen::is_blank(s.doi)) item["DOI"] = tavlen::trimmed(s.doi);
  if (!tavlen::is_blank(s.isbn)) item["ISBN"] = tavlen::trimmed(s.isbn);
  // The access date depends on the address: if the URL is blank or does not parse, both are left
  // out.
  if (std::string url = tavlen::trimmed(s.url); !url.empty() && parses_as_url(url)) {
    item["URL"] = url;
    if (auto year = parse_year(s.accessed)) item["accessed"] = year_date(*year);
  }
  if (!tavlen::is_blank(s.genre)) item["genre"] = tavlen::trimmed(s.genre);
  if (!tavlen::is_blank(s.note)) item["note"] = tavlen::trimmed(s.note);
  // For other types, a book for instance, a container title held by the source is not written.
  if (one_of(kContainerTypes, s.source_type) && !tavlen::is_blank(s.container_title)) {
    item["container-title"] = tavlen::trimmed(s.container_title);
  }
  return item;
}

CitationSource entry_to_source(const Json& item) {
  CitationSource s;
  // Anything but an object gives a source with its default values rather than an error.
  if (!item.is_object()) return s;
  s.id = text_field(item, "id");
  s.source_type = source_type_of(text_field(item, "type"));
  s.title = text_field(item, "title");
  s.authors = names_of(item, "author");
  s.editors = names_of(item, "editor");
  s.translators = names_of(item, "translator");
  s.year = date_year(field(item, "issued"));
  s.container_title = text_field(item, "container-title");
  s.publisher = text_field(item, "publisher");
  s.publisher_place = text_field(item, "publisher-place");
  s.volume = text_field(item, "volume");
  s.issue = text_field(item, "issue");
  s.pages = text_field(item, "page");
  s.edition = text_field(item, "edition");
  s.doi = text_field(item, "DOI");
  s.isbn = text_field(item, "ISBN");
  s.url = text_field(item, "URL");
  s.accessed = date_year(field(item, "accessed"));
  s.genre = text_field(item, "genre");
  s.note = text_field(item, "note");
  if (s.source_type == "thesis" || s.source_type == "report") {
    // The reader puts the institution of a thesis or report in the publisher.
    s.organization = std::move(s.publisher);
    // A moved-from string has no specified content, so it is cleared explicitly. Writing the
    // source again finds the publisher empty and takes the organization, which restores the same
    // item.
    s.publisher.clear();
  }
  return s;
}

std::optional<std::int32_t> parse_year(std::string_view text) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The window moves one character at a time and returns the first value in range, whatever
  // surrounds it: "c1999a" gives 1999, and "0001999" passes over 0001, 0019 and 0199 first.
  // Writing the bound as i + 4 keeps texts shorter than four characters from underflowing.
  for (size_t i = 0; i + 4 <= text.size(); ++i) {
    if (!digit(text[i]) || !digit(text[i + 1]) || !digit(text[i + 2]) || !digit(text[i + 3])) continue;
    std::int32_t value = (text[i] - '0') * 1000 + (text[i + 1] - '0') * 100 + (text[i + 2] - '0') * 10 +
                         (text[i + 3] - '0');
    if (value >= 1000 && value <= 2999) return value;
  }
  return std::nullopt;
}

// Builds an id from the first author's family name, or else the title's first word, plus the year:
// "Doe, Jane" with 2020 gives "doe2020", and "doe2020-2" with counter 2. The result is not checked
// against other ids; merge_import settles clashes.
std::string suggest_id(const CitationSource& source, std::uint32_t counter) {
  std::string base;
  if (!source.authors.empty()) {
    std::string_view first = source.authors.front();
    first = first.substr(0, first.find(','));
    base = document::to_lower(document::to_u32(tavlen::trim_white_space(first)));
  }
  if (base.empty()) {
    std::u32string title = document::to_u32(source.title);
    size_t from = 0;
    while (from < title.size() && tavlen::is_white_space(title[from])) ++from;
    size_t to = from;
    while (to < title.size() && !tavlen::is_white_space(title[to])) ++to;
    base = from == to ? "source" : document::to_lower(std::u32string_view(title).substr(from, to - from));
  }
  std::string kept;
  for (char32_t c : document::to_u32(base)) {
    // Spaces and punctuation go, while letters of any script stay: "van der Berg" becomes
    // "vanderberg".
    if (is_alphanumeric(c)) append_utf8(kept, c);
  }
  // This catches a name or word made only of punctuation, which was not empty before the filter.
  if (kept.empty()) kept = "source";
  auto year = parse_year(source.year);
  // A source without a readable year gets "nd" in its place, as in "doend".
  kept += year ? std::to_string(*year) : "nd";
  if (counter > 0) kept += "-" + std::to_string(counter);
  return kept;
}

std::string tex_marks(std::string_view text) {
  std::string out(text);
  // Longer marks must go first: replacing "--" before "---" would leave an en dash and a stray
  // hyphen. Likewise, the doubled quotes are replaced before the loop looks at single ones.
  replace_all(out, "---", "\u2014");
  replace_all(out, "--", "\u2013");
  replace_all(out, "``", "\u201C");
  replace_all(out, "''", "\u201D");
  std::string result;
  bool open = false;
  // Going byte by byte is fine for UTF-8, because no byte of a multi-byte character equals either
  // quote mark.
  for (char c : out) {
    if (c == '`') {
      result += "\u2018";
      // Only a quote opened by a backtick is closed by the next apostrophe, so the one in "don't"
      // stays as typed when no quote is open.
      open = true;
    } else if (c == '\'' && open) {
      result += "\u2019";
      open = false;
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace tavlen::citations
