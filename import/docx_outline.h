// The styles and numbering of a Word document (`DocxOutline`) and the decisions taken from them
// for one paragraph: its kind, whether it is a contents entry, its numbering and list format, its
// alignment and the text of its heading number; and the resolving of relationship targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/docx_model.h"

namespace tavlen::import {

// A based-on chain is followed this far at most, so that a loop in it ends.
inline constexpr int kMaxStyleChain = 16;

// One paragraph style (w:style of type paragraph).
struct DocxStyleInfo {
  std::string name;                         // w:name; empty when absent
  std::optional<std::string> based_on;      // w:basedOn
  std::optional<std::string> jc;            // w:jc
  std::optional<std::uint64_t> outline_level;  // w:outlineLvl, 0 at the top
  std::optional<DocxNumRef> num;            // w:numPr; the level 0 when not given
};

// A level's text longer than this is cut there: Word writes a few placeholders and words
// ("Chapter %1", "%1.%2.%3."), and each heading that shows it makes a copy.
inline constexpr std::size_t kMaxLevelTextBytes = 256;

// One level of an abstract numbering (w:lvl).
struct DocxLevel {
  std::string text;                 // w:lvlText, "%1." and the like, at most kMaxLevelTextBytes
  std::uint64_t start = 1;          // w:start
  std::string format = "decimal";   // w:numFmt
};

enum class DocxListFormat { none, bulleted, ordered };

struct DocxOutline {
  std::map<std::string, DocxStyleInfo> styles;  // by style id; a later definition replaces one
  std::map<std::uint64_t, std::uint64_t> num_abstract;  // num id -> abstract numbering id
  std::map<std::pair<std::uint64_t, std::uint64_t>, DocxLevel> levels;  // (abstract, level)

  // A contents entry: the style id, or its style's name, normalised to "tocheading" or "toc"
  // and one digit.
  bool is_toc_style(std::string_view style_id) const;
  // The style our own export sets a chapter's number line in ("Chapter Number"), by its id or
  // its name; the importer leaves such a line out only where it stands right above the heading.
  bool is_number_line_style(std::string_view style_id) const;
  // A caption ("Caption", and styles such as "Image Caption" named so or based on one): the
  // style id or name along the paragraph's style chain, normalised, ends in "caption".
  bool is_caption(const DocxParagraph& paragraph) const;
  // "h1", "h2", "subheading", "paragraph" or a block node type.
  std::string_view paragraph_kind(const DocxParagraph& paragraph) const;
  // The paragraph's own numbering, else its style chain's; a num id of 0 means none.
  std::optional<DocxNumRef> numbering(const DocxParagraph& paragraph) const;
  // How a numbered paragraph lists: bulleted when its definition is missing.
  DocxListFormat list_format(const DocxNumRef& num) const;
  // Whether the level's number is a label a heading keeps before its words ("A.", "II.", "1.2"):
  // it counts (a format other than bullet or none) and its level text holds nothing but
  // placeholders, punctuation and spaces. A text with words of its own ("Chapter %1") is the
  // chapter's number line, which a book sets from its own numbering.
  bool is_heading_label(const DocxNumRef& num) const;
  // The paragraph's alignment value, else its style chain's.
  std::optional<std::string> alignment(const DocxParagraph& paragraph) const;
};

// Reads "styles.xml" and "numbering.xml" texts (either may be empty); what was read before an
// XML error is kept.
DocxOutline read_docx_outline(std::string_view styles_xml, std::string_view numbering_xml);

// The counts of numbered headings met so far in one import.
struct HeadingNumbers {
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> counts;

  // Advances the heading's numbering level (deeper levels of its numbering start again) and
  // answers its number text ("Chapter II", "1.2"), trimmed; empty when it has none.
  std::string next(const DocxOutline& outline, const std::optional<DocxNumRef>& num);
  // The two halves of `next`: a heading with words of its own shows no number, so its numbering
  // only advances, and its level's text is never formatted.
  void advance(const DocxOutline& outline, const std::optional<DocxNumRef>& num);
  std::string text(const DocxOutline& outline, const std::optional<DocxNumRef>& num) const;
};

// A relationship's target inside the package, resolved against `base` (the folder of the part
// whose relationships these are): "/x" is "x"; otherwise "." and empty segments are passed over
// and ".." drops the last kept segment.
std::string resolve_rels_target(std::string_view target, std::string_view base = "word");

}  // namespace tavlen::import
