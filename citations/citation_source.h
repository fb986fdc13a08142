// One citation source of the project's list and the list's JSON form, the same for the stored
// text, the answer of "get_citation_sources" and the argument of "save_citation_sources".
//
// Writing gives all 22 keys in field order, compact. Reading needs only "id": keys come in any
// order, unknown keys are dropped, a missing key reads as "", [] or false, and a null or a value of
// another JSON type fails the read (nothing is converted). One failing source fails the list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace tavlen::citations {

struct CitationSource {
  std::string id;           // the citation key that citation nodes store; neither checked nor unique
  std::string source_type;  // "book", "article-journal", ...; any other text is kept as it is
  std::string title;
  std::vector<std::string> authors;  // one person per element, family name first
  std::vector<std::string> editors;
  std::vector<std::string> translators;
  std::string year;  // free text, as typed
  std::string container_title;
  std::string publisher;
  std::string publisher_place;
  std::string volume;
  std::string issue;
  std::string pages;
  std::string edition;
  std::string doi;
  std::string isbn;
  std::string url;
  std::string accessed;
  std::string genre;
  std::string organization;
  std::string note;
  bool include_uncited = false;  // listed in the bibliography even when never cited
  bool operator==(const CitationSource&) const = default;
};

// The most a source's text field (and each name) may hold, and the most names a list may hold: a
// long title is a few hundred bytes, while megabytes would cost every export minutes.
inline constexpr std::size_t kMaxSourceFieldBytes = 16 * 1024;
inline constexpr std::size_t kMaxSourceNames = 1000;

// Refuses the list when a source's field is larger than the limits above, with a sentence naming
// the source and the field.
Status check_source_sizes(const std::vector<CitationSource>& sources);

Json sources_to_json(const std::vector<CitationSource>& sources);
// The compact text of the list ("[]" when empty).
std::string write_sources_text(const std::vector<CitationSource>& sources);

// Reads a list from a parsed JSON value, in which a repeated key has already kept its last value.
Result<std::vector<CitationSource>> read_sources(const Json& value);
// Reads a whole stored text: one array, only white space after it, and no key given twice in one
// object.
Result<std::vector<CitationSource>> read_sources_text(std::string_view text);

}  // namespace tavlen::citations
