/*
 * Turns RIS text into citation sources, one line at a time. The text is cut into lines, and a
 * small reader decides what each one means from the record that is open and the last tag seen. TY
 * closes an open record and starts the next, ER closes it, and other tags go through the field
 * table. A line without a tag may extend a title or note. A record still open at the end of the
 * text is kept as well, so a missing ER loses nothing.
 */
#include "citations/ris_import.h"

#include <optional>
#include <string>

#include "citations/source_entry.h"
#include "common/text.h"

namespace tavlen::citations {

namespace {

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::string source_type_of(std::string_view ty) {
  if (ty == "JOUR" || ty == "EJOUR") return "article-journal";
  if (ty == "CHAP") return "chapter";
  if (ty == "WEB" || ty == "ELEC" || ty == "ICOMM") return "webpage";
  if (ty == "THES") return "thesis";
  if (ty == "RPRT") return "report";
  if (ty == "NEWS" || ty == "MGZN") return "article-newspaper";
  if (ty == "CONF" || ty == "CPAPER") return "paper-conference";
  if (ty == "MPCT" || ty == "VIDEO") return "video";
  // Any other type, an empty one included, becomes a book.
  return "book";
}

// "0028-0836", "1234-567X": exactly nine characters (the value comes trimmed).
bool is_issn(std::string_view v) {
  if (v.size() != 9 || v[4] != '-') return false;
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 7u})
    if (!is_ascii_digit(v[i])) return false;
  return is_ascii_digit(v[8]) || v[8] == 'X' || v[8] == 'x';
}

// A page bound: the first one fills the field; the second joins it, the start always first.
void add_page_bound(std::string& pages, std::string_view value, bool is_start) {
  // The bounds may come in either order: EP 20 followed by SP 10 goes from "20" to "10-20".
  if (pages.empty())
    pages = value;
  else if (is_start)
    pages = std::string(value) + "-" + pages;
  else
    pages += "-" + std::string(value);
}

// Applies a tag line of the field table to the open record; other tags change nothing.
void apply(CitationSource& r, std::string_view tag, std::string_view value) {
  std::string v(value);
  // Authors and editors add up, while for most other fields a later line replaces an earlier one:
  // with JO and then T2, the T2 value stays.
  if (tag == "TI" || tag == "T1" || tag == "BT") r.title = v;
  else if (tag == "T2" || tag == "JO" || tag == "JF") r.container_title = v;
  else if (tag == "AU" || tag == "A1") r.authors.push_back(v);
  else if (tag == "ED" || tag == "A2") r.editors.push_back(v);
  else if (tag == "PY" || tag == "Y1" || tag == "DA") {
    // The first date line with a value wins. "2001/05/" is stored as "2001", and a later DA
    // changes nothing; text without a year, such as "in press", is kept as written.
    if (r.year.empty()) {
      auto year = parse_year(value);
      r.year = year ? std::to_string(*year) : v;
    }
  } else if (tag == "PB") r.publisher = v;
  else if (tag == "CY" || tag == "PP") r.publisher_place = v;
  else if (tag == "VL") r.volume = v;
  else if (tag == "IS") r.issue = v;
  else if (tag == "SP") add_page_bound(r.pages, value, true);
  else if (tag == "EP") add_page_bound(r.pages, value, false);
  else if (tag == "ET") r.edition = v;
  else if (tag == "DO") r.doi = v;
  else if (tag == "SN") {
    // SN carries either number. An ISSN is dropped here, so it neither lands in the ISBN field nor
    // replaces an ISBN read earlier.
    if (!is_issn(value)) r.isbn = v;
  } else if (tag == "UR") r.url = v;
  else if (tag == "N1" || tag == "AB" || tag == "N2") r.note = v;
}

struct Reader {
  std::vector<CitationSource> done;
  std::optional<CitationSource> open;
  std::string last_tag;  // empty before the first tag line read inside a record

  void finish() {
    // With no open record this does nothing, so TY, ER and the end of the text can all call it
    // without checking.
    if (!open) return;
    // The id is made at the end of the record because it is built from the authors, title and
    // year, which may stand on any of its lines.
    if (tavlen::trim_white_space(open->id).empty()) open->id = suggest_id(*open, 0);
    done.push_back(std::move(*open));
    open.reset();
  }

  void tag_line(std::string_view tag, std::string_view value) {
    if (tag == "TY") {
      finish();
      open.emplace();
      open->source_type = source_type_of(value);
    } else if (tag == "ER") {
      finish();
    } else if (open) {
      apply(*open, tag, value);
    } else {
      return;  // outside a record: not even the last tag
    }
    // Tags that the field table ignores are remembered too. A line after an unknown tag, or right
    // after TY, is then dropped instead of being added to an earlier title or note.
    last_tag = tag;
  }

  void continuation(std::string_view line) {
    if (!open) return;
    std::string* field = nullptr;
    if (last_tag == "TI" || last_tag == "T1" || last_tag == "BT") field = &open->title;
    else if (last_tag == "AB" || last_tag == "N1" || last_tag == "N2") field = &open->note;
    if (!field) return;
    *field += ' ';
    *field += tavlen::trim_white_space(line);
  }

  void line(std::string_view line) {
    // Only the end is trimmed, because the tag test below looks at fixed positions from the start
    // of the line.
    line = tavlen::trim_end_white_space(line);
    if (line.empty()) return;
    // Five characters are enough: "ER  - " has lost its last space by now and must still close the
    // record.
    if (line.size() >= 5 && is_ascii_alnum(line[0]) && is_ascii_alnum(line[1]) && line[2] == ' ' && line[3] == ' ' &&
        line[4] == '-')
      tag_line(line.substr(0, 2), tavlen::trim_white_space(line.substr(5)));
    else
      continuation(line);
  }
};

}  // namespace

Result<std::vector<CitationSource>> import_ris(std::string_view text) {
  // A byte order mark left in place would stop the first TY line from being seen as a tag line,
  // and the first record would be lost.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  Reader reader;
  // Lines end at a line feed (a CR before it goes with it); a lone CR ends nothing.
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    reader.line(line);
    // The last line may have no line feed; removing everything that is left then ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  reader.finish();
  if (reader.done.empty()) return err(std::string(kNoRisRecords));
  return std::move(reader.done);
}

}  // namespace tavlen::citations
