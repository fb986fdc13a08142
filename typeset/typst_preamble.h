// The Typst preamble that every Typst source of the book begins with, baked from the style: the
// document metadata, the states, labels and markers that the writer's markup updates, the page
// with its running heads and folios, the text, paragraph and heading rules, captions, the
// chapter-opener function chapter-header and, last, the element functions.
//
// Names the writer's markup relies on: the states _book-title, _chapter-title, _numbering-style
// and _isolated-preview; the labels _chapter-start-label and _section-end-label; the markers
// _mark-chapter-start, _mark-section-end and _mark-folio-off, the first two placed as the markup
// below writes them; the lengths _m-inside and _m-outside; the functions chapter-header and those
// of typst_elements.h.
//
// Each chapter start, section end and folio-free stretch places a labelled marker. A chapter start
// or section end takes the next number of a count kept as the markup is read, and is labelled by
// it; each page's head and folio closure looks up the markers near its page by their numbers.
// Gathering the markers' pages in every closure grew with pages times markers; gathering them once
// in a context around the whole book made the page set-up change between layout passes, so the
// engine laid the whole book out again and held both layouts; and markers that recorded their
// page in a state cost a further layout pass.
#pragma once

#include <string>
#include <string_view>

#include "style/project_style.h"
#include "typeset/typst_text.h"

namespace tavlen::typeset {

// The page as laid out, in inches. The caller has already added any bleed and raised the inside
// margin to the gutter floor; the preamble knows nothing of either.
// The markup of a chapter-start marker, of the two markers that end a section (the one the
// contents and the index read and the one the page closures read), and the opening of a call to
// chapter-header, which numbers the chapter-start marker the opener places. Each takes the next
// marker number, so it is written in the markup itself, never inside a function or a context.
inline constexpr std::string_view kChapterStartMark = "#_mark-chapter-start({_page-marks += 1; _page-marks})";
inline constexpr std::string_view kSectionEndMarks =
    "#metadata(\"section-end\") #_section-end-label#_mark-section-end({_page-marks += 1; _page-marks})";
inline constexpr std::string_view kChapterHeaderCall = "#chapter-header(page-mark: {_page-marks += 1; _page-marks}, ";

struct TypstPage {
  float width_in = 0;
  float height_in = 0;
  float margin_top_in = 0;
  float margin_bottom_in = 0;
  float margin_inside_in = 0;   // the spine side
  float margin_outside_in = 0;
};

struct TypstPreambleInput {
  std::string_view author;    // the author line ("Unknown Author" is the writer's to choose)
  std::string_view title;     // the book's title ("Untitled" is the writer's to choose)
  TypstPage page;             // size and margins as laid out
  TypstDirection direction;   // the run's direction and digits, as the writer set them
};

// The preamble text. Only reads the style, which the caller has already turned into its print copy
// when there is one. Ends with eight spaces and no line feed. Never fails: texts from the style are
// escaped and colours that cannot be read take their new-style value.
std::string to_typst_preamble_impl(const style::ProjectStyleConfig& style, const TypstPreambleInput& input);

}  // namespace tavlen::typeset
