// The front- and back-matter pages of a style (key "special_pages"): one record per page with its
// enumerations, and the block-style defaults that a page's absent body or title style reads as.
//
// A page's member initialisers are its record default, and each absent key of a present page
// reads as that same value. A present but partial block style is completed from the plain
// ElementStyle, never from the page's own default: an empty dedication body_style is not italic.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "style/chapter_header.h"
#include "style/element_styles.h"
#include "style/field_table.h"

namespace tavlen::style {

// The plain block style with bold on: the title of the foreword, about-the-author, also-by and
// glossary pages.
ElementStyle heading_title_style_default();
// The plain block style centred: the copyright page's text.
ElementStyle copyright_body_style_default();
// The plain block style in italic, centred as a block: the dedication's text.
ElementStyle dedication_body_style_default();
// The plain block style in italic: the epigraph's text.
ElementStyle epigraph_body_style_default();

struct TitlePageConfig {  // no key required
  ElementStyle body_style;   // subtitle and author lines
  ElementStyle title_style;  // the book's title
  std::string image_fit;     // "fit" and "margins" act; anything else, the empty text included, fills
  bool operator==(const TitlePageConfig&) const = default;
};

enum class CopyrightPosition : std::uint8_t { top, center, bottom };
enum class CopyrightPreset : std::uint8_t { simple, full_legal, creative_commons, none };

struct CopyrightConfig {  // position, font_size_pt, include_year and preset required
  CopyrightPosition position = CopyrightPosition::bottom;
  float font_size_pt = 8.5f;
  bool include_year = true;
  CopyrightPreset preset = CopyrightPreset::simple;
  ElementStyle body_style = copyright_body_style_default();  // its size multiplier does not apply
  ElementStyle title_style;                                  // carried; the page has no heading
  bool operator==(const CopyrightConfig&) const = default;
};

enum class VerticalPosition : std::uint8_t { center, upper_third, lower_third };

struct DedicationConfig {  // vertical_position required
  VerticalPosition vertical_position = VerticalPosition::upper_third;
  ElementStyle body_style = dedication_body_style_default();
  ElementStyle title_style;  // carried; no writer uses it
  bool operator==(const DedicationConfig&) const = default;
};

struct EpigraphConfig {  // quote_width_pct and show_rule_above_attribution required
  std::uint8_t quote_width_pct = 65;  // of the text area, quotation and attribution together
  bool show_rule_above_attribution = false;
  ElementStyle body_style = epigraph_body_style_default();
  ElementStyle title_style;  // carried; no writer uses it
  bool operator==(const EpigraphConfig&) const = default;
};

enum class TocStyle : std::uint8_t { plain, with_dots, minimal };
enum class TocHeadingDepth : std::uint8_t { none, level2, level3 };

// What stands between a chapter's number and its title in a contents entry ("One. The Storm"),
// so that the two never read as one title.
inline constexpr std::string_view kTocNumberSeparator = ". ";

struct TocConfig {  // the first four keys required
  std::string title_text = "Contents";
  TocStyle style = TocStyle::with_dots;
  bool show_page_numbers = true;
  bool show_chapter_numbers = true;
  ElementStyle body_style;
  ElementStyle title_style;
  TocHeadingDepth heading_depth = TocHeadingDepth::none;
  bool operator==(const TocConfig&) const = default;
};

// Also the preface's settings.
struct ForewordConfig {  // show_author_line and include_in_toc required
  bool show_author_line = false;
  std::string byline_name;  // empty: the export's author
  bool include_in_toc = false;
  ElementStyle body_style;
  ElementStyle title_style = heading_title_style_default();
  bool operator==(const ForewordConfig&) const = default;
};

enum class AboutAuthorLayout : std::uint8_t { prose, with_photo };
enum class PhotoPosition : std::uint8_t { left, right, above };

struct AboutAuthorConfig {  // layout required
  AboutAuthorLayout layout = AboutAuthorLayout::prose;
  PhotoPosition photo_position = PhotoPosition::left;
  std::uint8_t photo_size_pct = 32;  // of the text area's width
  ElementStyle body_style;
  ElementStyle title_style = heading_title_style_default();
  bool operator==(const AboutAuthorConfig&) const = default;
};

enum class AlsoByLayout : std::uint8_t { prose, list };

struct AlsoByConfig {  // layout required
  AlsoByLayout layout = AlsoByLayout::list;
  ElementStyle body_style;
  ElementStyle title_style = heading_title_style_default();
  bool operator==(const AlsoByConfig&) const = default;
};

struct GlossaryConfig {  // term_bold and alphabetical_headers required
  bool term_bold = true;
  bool alphabetical_headers = true;
  ElementStyle body_style;
  ElementStyle title_style = heading_title_style_default();
  bool operator==(const GlossaryConfig&) const = default;
};

enum class PartTitlePosition : std::uint8_t { top, center, bottom };

struct PartPageConfig {  // no key required
  bool title_over_image = true;
  std::string text_color = default_bg_cover_text_color();  // stored as written
  std::uint8_t image_opacity = 100;                        // percent; above 100 acts as 100
  float title_scale = 1.0f;                                // of header_font_size, held to 0.5..3 by the writers
  PartTitlePosition title_position = PartTitlePosition::top;
  bool operator==(const PartPageConfig&) const = default;
};

// Every page but part is required when the object is present.
struct SpecialPagesConfig {
  TitlePageConfig title_page;
  CopyrightConfig copyright;
  DedicationConfig dedication;
  EpigraphConfig epigraph;
  TocConfig toc;
  ForewordConfig foreword;
  AboutAuthorConfig about_author;
  AlsoByConfig also_by;
  GlossaryConfig glossary;
  PartPageConfig part;
  bool operator==(const SpecialPagesConfig&) const = default;
};

const EnumTable& enum_table(const CopyrightPosition*);
const EnumTable& enum_table(const CopyrightPreset*);
const EnumTable& enum_table(const VerticalPosition*);
const EnumTable& enum_table(const TocStyle*);
const EnumTable& enum_table(const TocHeadingDepth*);
const EnumTable& enum_table(const AboutAuthorLayout*);
const EnumTable& enum_table(const PhotoPosition*);
const EnumTable& enum_table(const AlsoByLayout*);
const EnumTable& enum_table(const PartTitlePosition*);
const RecordTable<TitlePageConfig>& record_table(const TitlePageConfig*);
const RecordTable<CopyrightConfig>& record_table(const CopyrightConfig*);
const RecordTable<DedicationConfig>& record_table(const DedicationConfig*);
const RecordTable<EpigraphConfig>& record_table(const EpigraphConfig*);
const RecordTable<TocConfig>& record_table(const TocConfig*);
const RecordTable<ForewordConfig>& record_table(const ForewordConfig*);
const RecordTable<AboutAuthorConfig>& record_table(const AboutAuthorConfig*);
const RecordTable<AlsoByConfig>& record_table(const AlsoByConfig*);
const RecordTable<GlossaryConfig>& record_table(const GlossaryConfig*);
const RecordTable<PartPageConfig>& record_table(const PartPageConfig*);
const RecordTable<SpecialPagesConfig>& record_table(const SpecialPagesConfig*);

}  // namespace tavlen::style
