// The special pages of a book: the catalogue of their types with the name and content a new page
// of each type starts with, which types are front or back matter, the copyright page's
// placeholders and the settings of a full-page picture.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "style/book_metadata.h"
#include "style/special_pages.h"

namespace tavlen::bookparts::special_page {

// Where a type stands in the book: among the pages before the text, after it, or neither.
enum class Matter { front, back, none };

// What a new page of one type starts with.
struct SpecialPageMeta {
  std::string_view title;    // the default name, as the binder shows it
  std::string_view content;  // TipTap JSON text
  Matter matter = Matter::none;
};

// The catalogue entry of a type; an unknown type gives "Special Page" with one empty paragraph.
// Never fails.
SpecialPageMeta special_page_meta(std::string_view doc_type);

// The sixteen special-page types, in the binder's order.
std::span<const std::string_view> special_page_types();

bool is_special_frontmatter(std::string_view doc_type);
bool is_special_backmatter(std::string_view doc_type);

// The copyright page's stored content with "[Publisher Name]" and "[ISBN]" replaced by the book's
// publisher and ISBN inside text nodes only; marks, attributes and other members stay as they
// are. A line whose placeholders all stay empty ("ISBN: " of a book without one) is left out: a
// paragraph of such lines, or one line of a paragraph up to its hard break. Content that is not
// JSON is answered unchanged.
std::string fill_copyright_placeholders(const std::string& content,
                                        const style::BookMetadata& metadata);

// The notice a copyright preset sets above the page's own text, one paragraph to an entry:
// "Copyright © {year} {author}" (the year only when given and the page includes it; the line
// only when there is an author), then the preset's sentence; nothing for the preset "none". Plain
// text, for each writer to escape.
std::vector<std::string> copyright_notice(const style::CopyrightConfig& page, std::string_view year,
                                          std::string_view author);

}  // namespace tavlen::bookparts::special_page

namespace tavlen::bookparts {

// The "fullPageImage" member of a full-page picture's content: one page or a two-page spread,
// the side it starts on, and whether it runs to the paper's edge.
struct FullPageImage {
  enum class Span { single, spread };
  enum class BeginOn { right, left, next };

  Span span = Span::single;
  BeginOn begin_on = BeginOn::right;
  bool bleed = true;

  // Reads the member as the editor does: "spread" else single; "left" or "next" else right;
  // bleed on unless it is false. A spread always begins on the left and bleeds. Content that does
  // not parse, or has no member object, gives a single right-hand page with bleed.
  static FullPageImage from_content(std::string_view content);

  bool operator==(const FullPageImage&) const = default;
};

}  // namespace tavlen::bookparts
