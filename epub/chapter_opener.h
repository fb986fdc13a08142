// The opening of a chapter in its section file: a blank sink, the chapter label and number, an
// ornament or rule, the title and the section's title picture above, below, beside or behind the
// title, all from the chapter design of the style.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "compile/compile_records.h"
#include "compile/section.h"
#include "style/project_style.h"
#include "epub/build_state.h"

namespace tavlen::epub {

// The blank space above a chapter heading, in whole em: the sink percentage of 24 em, held between
// the style's least sink and the greater of that and 8.
int chapter_sink_em(const style::ProjectStyleConfig& style);

// A chapter number in the style's format ("" for hidden, or for a section without a number).
std::string format_chapter_number(EpubRun& run, std::optional<std::uint32_t> number, style::ChapterNumberFormat format);

// The label set on the number's line: the upper-cased label in a span, then a space.
std::string one_line_label(std::string_view label);

// What goes above the heading (label, ornament and number blocks) and the heading itself.
struct ChapterAboveAndTitle {
  std::string above;
  std::string title;
};
ChapterAboveAndTitle build_chapter_above_and_title(EpubRun& run, std::string_view number_text, std::string_view title,
                                                   const style::ProjectStyleConfig& style);

// The ink of text written over a background-cover picture: "#RRGGBB", and the picture's
// "opacity:0.60;" declaration (empty at full opacity).
struct BgCoverInk {
  std::string colour;
  std::string opacity;
  static BgCoverInk from(const style::ProjectStyleConfig& style);
};

// The label and number shown over a background cover; empty without a number.
std::string bg_cover_overlay_above(const style::ProjectStyleConfig& style, std::string_view number_text,
                                   const BgCoverInk& ink);

// The start of a body section's file through its chapter opener: the document head, the section's
// opening tag `opening_tag`, then the opener. A background-cover chapter gets a head of its own.
std::string chapter_opener_file(EpubRun& run, const compile::Section& section, std::string_view opening_tag,
                                const style::ProjectStyleConfig& style, compile::ExportTarget target);

}  // namespace tavlen::epub
