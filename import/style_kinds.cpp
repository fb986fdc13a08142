// The block kinds that paragraph style names pair with, shared by the DOCX and Scrivener readers.
#include "import/internal/style_kinds.h"

#include <array>
#include <utility>

#include "common/text.h"
#include "document/unicode_chars.h"

namespace tavlen::import {

namespace {

using Pairing = std::pair<std::string_view, std::string_view>;

// Gives the node type paired with `key`, or "paragraph" when no entry has it, so an unknown style
// and an empty key both end as plain text. The comparison is exact: the caller must first bring
// the name into the spelling its table uses. The view returned points at a string literal, not
// into `key`, so it stays valid after the key is gone.
template <size_t N>
std::string_view pair_of(std::string_view key, const std::array<Pairing, N>& table) {
  for (const auto& [name, answer] : table)
    if (name == key) return answer;
  return "paragraph";
}

// Keys must be spelled as `style_key` leaves them, in lower-case ASCII letters and digits; an
// entry such as "heading 1", with its space, could not match.
constexpr auto kWordStyles = std::to_array<Pairing>({
    {"h1", "h1"}, {"heading1", "h1"}, {"title", "h1"}, {"parttitle", "h1"},
    {"h2", "h2"}, {"heading2", "h2"}, {"chaptertitle", "h2"},
    {"h3", "subheading"}, {"heading3", "subheading"}, {"subtitle", "subheading"},
    {"subheading", "subheading"}, {"sectiontitle", "subheading"}, {"sceneheading", "subheading"},
    {"poem", "verseBlock"}, {"verse", "verseBlock"}, {"poetry", "verseBlock"}, {"stanza", "verseBlock"},
    {"quote", "blockquote"}, {"epigraph", "blockquote"}, {"extract", "blockquote"},
    {"blocktext", "blockquote"}, {"pullquote", "blockquote"}, {"quotation", "blockquote"},
    {"blockquote", "blockquote"}, {"intensequote", "blockquote"}, {"blockquotation", "blockquote"},
    {"inset", "insetBlock"}, {"indented", "insetBlock"}, {"insettext", "insetBlock"},
    {"alignmentblock", "insetBlock"},
    {"centre", "attributionBlock"}, {"center", "attributionBlock"}, {"source", "attributionBlock"},
    {"centred", "attributionBlock"}, {"caption", "attributionBlock"}, {"centered", "attributionBlock"},
    {"attribution", "attributionBlock"},
    {"texting", "conversation"}, {"dialogue", "conversation"}, {"textmessage", "conversation"},
    {"conversation", "conversation"},
    {"writtennote", "writtenNote"}, {"handwritten", "writtenNote"}, {"writtennotestyle", "writtenNote"},
});

// These keys keep their inner spaces, which is why both "block quote" and "blockquote" are listed.
// Some names answer differently from the Word table: "center" is an insetBlock here and an
// attributionBlock there, "chapter title" an h1 here and an h2 there. The two tables therefore
// cannot be merged.
constexpr auto kScrivenerStyles = std::to_array<Pairing>({
    {"title", "h1"}, {"heading 1", "h1"}, {"chapter title", "h1"},
    {"heading 2", "h2"}, {"part title", "h2"}, {"section title", "h2"},
    {"heading 3", "subheading"}, {"subheading", "subheading"}, {"scene heading", "subheading"},
    {"section header", "subheading"},
    {"poem", "verseBlock"}, {"verse", "verseBlock"}, {"poetry", "verseBlock"},
    {"quote", "blockquote"}, {"extract", "blockquote"}, {"epigraph", "blockquote"},
    {"blockquote", "blockquote"}, {"block quote", "blockquote"}, {"block quotation", "blockquote"},
    {"inset", "insetBlock"}, {"center", "insetBlock"}, {"centered", "insetBlock"},
    {"alignmentblock", "insetBlock"}, {"alignment block", "insetBlock"},
    {"author", "attributionBlock"}, {"caption", "attributionBlock"}, {"attribution", "attributionBlock"},
    {"texting", "conversation"}, {"dialogue", "conversation"}, {"conversation", "conversation"},
    {"text message", "conversation"},
    {"writtennote", "writtenNote"}, {"handwritten", "writtenNote"}, {"written note", "writtenNote"},
    {"hand written", "writtenNote"},
});

}  // namespace

// Drops every byte that is not an ASCII letter or digit, so "Heading 1", "heading-1" and
// "Heading1" share the key "heading1". A name without such characters gives an empty key.
std::string style_key(std::string_view style) {
  std::string key;
  for (char c : style) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') key += static_cast<char>(u - 'A' + 'a');
    else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) key += c;
  }
  return key;
}

std::string_view docx_style_to_node(std::string_view style) { return pair_of(style_key(style), kWordStyles); }

// Unlike the Word lookup, this trims white space at the ends and leaves the inner spacing alone: "
// Heading 1 " finds "heading 1", but with two spaces inside it falls through to "paragraph".
// Invalid UTF-8 is replaced before the text is lowered.
std::string_view style_name_to_node_type(std::string_view name) {
  std::string lowered = document::to_lower(document::to_u32(tavlen::utf8_lossy(name)));
  return pair_of(tavlen::trim_white_space(lowered), kScrivenerStyles);
}

}  // namespace tavlen::import
