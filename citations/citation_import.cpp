#include "citations/citation_import.h"

#include <algorithm>

#include "citations/bibtex_strings.h"
#include "citations/csl_style.h"
#include "citations/ris_import.h"
#include "citations/source_entry.h"
#include "document/unicode_chars.h"

namespace tavlen::citations {

namespace {

std::string_view without_byte_order_mark(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

enum class Format { ris, bibtex, unknown };

Format format_of(std::string_view path) {
  std::string lower = document::to_lower(document::to_u32(path));
  if (lower.ends_with(".ris")) return Format::ris;
  if (lower.ends_with(".bib") || lower.ends_with(".bibtex")) return Format::bibtex;
  return Format::unknown;
}

// The BibTeX reader descends once for every brace it opens, so braces nested beyond any real entry
// ({\"{o}} or {{NASA}} go two deep) would exhaust its stack.
constexpr int kMaxBraceDepth = 100;

// What the reader may make of the file's @string abbreviations: no more than the largest field a
// source keeps for each entry (a field built past it is refused once read anyway), and never more
// than the largest file read. A 200 KB abbreviation used by 5,000 entries would make a gigabyte.
constexpr std::uint64_t kMaxExpansionBytes = kCitationFileLimit.max_bytes;

bool expands_too_far(std::string_view text) {
  StringExpansion expansion = count_string_expansion(text);
  std::uint64_t allowed = std::min<std::uint64_t>(kMaxExpansionBytes, kMaxSourceFieldBytes * (expansion.entries + 1));
  return expansion.made > allowed;
}

bool nests_too_deep(std::string_view text) {
  int depth = 0;
  for (char c : text) {
    if (c == '{' && ++depth > kMaxBraceDepth) return true;
    if (c == '}' && depth > 0) --depth;
  }
  return false;
}

}  // namespace

std::string could_not_read_bib(std::string_view description) {
  return "Could not read that .bib file: " + std::string(description);
}

Result<Json> read_bibtex_items(std::string_view text, engine::EngineHost& host) {
  auto parsed = host.parse_bibtex(without_byte_order_mark(text));
  if (!parsed) return parsed.take_error();
  if (parsed->refused) {
    std::string_view first = *parsed->refused;
    first = first.substr(0, first.find('\n'));
    return err(could_not_read_bib(first.empty() ? "unknown error" : first));
  }
  return std::move(parsed->items);
}

Result<std::vector<CitationSource>> import_bibtex(std::string_view text, engine::EngineHost& host) {
  auto items = read_bibtex_items(text, host);
  if (!items) return items.take_error();
  std::vector<CitationSource> sources;
  for (const Json& item : *items) {
    CitationSource source = entry_to_source(item);
    for (std::string* field : {&source.title, &source.container_title, &source.publisher, &source.note})
      *field = tex_marks(*field);
    sources.push_back(std::move(source));
  }
  return sources;
}

Result<std::vector<CitationSource>> read_citation_file(const std::string& path, engine::EngineHost& host) {
  auto text = read_text_file(path, kCitationFileLimit);
  if (!text) return text.take_error();
  Format format = format_of(path);
  Result<std::vector<CitationSource>> read = std::vector<CitationSource>{};
  if (format == Format::ris) {
    read = import_ris(*text);
  } else if (nests_too_deep(*text)) {
    read = err(could_not_read(path, "its braces are nested more than " + std::to_string(kMaxBraceDepth) + " deep"));
  } else if (expands_too_far(*text)) {
    read = err(could_not_read(path, "its @string abbreviations would make more than " +
                                        std::to_string(kMaxExpansionBytes >> 20) + " MB of text, or more than " +
                                        std::to_string(kMaxSourceFieldBytes >> 10) + " KB for each of its entries"));
  } else {
    read = import_bibtex(*text, host);
  }
  // BibTeX takes text outside entries for comments, so an export of another kind reads as an
  // empty library: that too is worth a try as RIS.
  if (format == Format::unknown && (!read || read->empty())) {
    auto ris = import_ris(*text);
    if (ris || !read) read = std::move(ris);
  }
  if (!read) return read;
  if (read->empty()) return err(std::string(kNoSources));
  if (Status sized = check_source_sizes(*read); !sized) return sized.take_error();
  return read;
}

}  // namespace tavlen::citations
