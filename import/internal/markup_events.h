// Reading an XHTML or HTML text as a stream of element and text events: XML first, HTML5 rules
// when the text is no well-formed XML or uses HTML's named entities, bounded on any bytes.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tavlen::import {

// One attribute of an element, its name as written (an HTML reading lower-cases it).
struct MarkupAttr {
  std::string_view name;
  std::string_view value;  // references resolved
};

// What a reading hands on, in document order. Names are the elements' own (an HTML reading
// lower-cases them); every start has its end unless `start` declined the element's content.
class MarkupHandler {
 public:
  virtual ~MarkupHandler() = default;
  // An element opens; answers whether to read its content (false: neither its content nor its
  // end is reported).
  virtual bool start(std::string_view name, const std::vector<MarkupAttr>& attrs) = 0;
  virtual void end(std::string_view name) = 0;
  // Character data with its references resolved; a named entity that could not be resolved is
  // kept as written.
  virtual void text(std::string_view text) = 0;
  // A CDATA section as it stands.
  virtual void cdata(std::string_view text) = 0;
};

// The HTML reader's time grows with the square of the nesting, so a text whose open tags could
// nest deeper than this is never handed to it (real books nest a few dozen deep).
inline constexpr std::size_t kMaxHtmlNesting = 1000;

// Formatting elements ("b", "i", "a" ...) left open are reopened in every later block by the
// HTML reading, so a text that leaves more of them open than this is not handed to it.
inline constexpr std::size_t kMaxHtmlFormatting = 64;

// Reads `text` into `handler`. An XML reading is used when the text parses as XML and holds no
// named entity beyond XML's five; otherwise the HTML5 reading recovers unmatched tags and
// decodes HTML's entities, unless the text opens no "body", might nest deeper than
// kMaxHtmlNesting or leaves more than kMaxHtmlFormatting formatting elements open: then the XML
// reading up to its first error stands. No document type's entities are ever expanded, and no
// reading recurses, so any bytes are read in time and memory linear in their length.
void read_markup(std::string_view text, MarkupHandler& handler);

// The deepest nesting an HTML5 reading of `text` could reach, counted up to `limit` (then
// `limit` + 1): start tags of elements that are not void, less the end tags that close one;
// also `limit` + 1 when more than kMaxHtmlFormatting formatting elements stand open at once.
std::size_t html_nesting_bound(std::string_view text, std::size_t limit);

}  // namespace tavlen::import
