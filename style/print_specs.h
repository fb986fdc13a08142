// The print page setup of a style (key "print_specs"): trim size, margins, running heads, page
// numbers, bleed, widow and orphan control and colour printing, with the page geometry rules that
// the writers and the styler share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "style/field_table.h"
#include "style/font_json.h"

namespace tavlen::style {

enum class PageSize : std::uint8_t {
  us5x8, us5_25x8, us5_5x8_5, us6x9, kdp6_14x9_21, bod135x215, a5148x210, us_letter, a4210x297,
};

// Trim in inches, exactly the 32-bit values of the size table (8.4646, not 8.46).
struct PageTrim {
  float width_in;
  float height_in;
};
PageTrim page_trim(PageSize size);
// The e-book writer's view box of a full-page picture: the trim in hundredths of an inch, rounded.
struct EbookBox {
  int width;
  int height;
};
EbookBox ebook_box(PageSize size);
// US Letter and A4 are manuscript sizes: no gutter floor applies to them.
bool is_manuscript_size(PageSize size);
// The least inner margin of a trade size for a book of `page_count` pages (0.375 up to 150 pages,
// 0.5 to 300, 0.625 to 500, 0.75 to 700, 0.875 beyond); none for the manuscript sizes.
std::optional<float> gutter_floor_in(PageSize size, std::uint32_t page_count);
// The inner margin the print writer sets: the stored one, raised to the gutter floor.
float effective_inner_margin_in(PageSize size, float margin_inner_in, std::uint32_t page_count);

// What the running heads show. title_only gives the same heads as both_title and is kept as itself.
enum class RunningHeaderContent : std::uint8_t { title_chapter, both_title, author_title, title_only, custom };
enum class RunningHeaderAlign : std::uint8_t { automatic, center, outside, inside };  // automatic: "auto"
// Also read from "bottom_outer", "top_outer" (outer) and "bottom_center" (center); never written so.
enum class PageNumberPosition : std::uint8_t { outer, center, inner };

// Defaults are the new style's values. A stored style without print_in_colour reads it as true.
struct PrintSpecsConfig {
  PageSize page_size = PageSize::us6x9;
  float margin_top_in = 0.875f;
  float margin_bottom_in = 1.25f;
  float margin_inner_in = 1.25f;
  float margin_outer_in = 0.75f;
  bool running_headers = true;
  RunningHeaderContent running_header_content = RunningHeaderContent::title_chapter;
  RunningHeaderAlign running_header_align = RunningHeaderAlign::automatic;
  float header_font_size_pt = 9.0f;  // running heads and page numbers alike
  bool header_italic = true;
  bool header_small_caps = false;
  bool header_separator = false;
  bool page_numbers = true;
  PageNumberPosition page_number_position = PageNumberPosition::outer;
  bool chapter_opener_page_numbers = false;
  bool backmatter_page_numbers = true;
  std::string header_verso_text;   // with "custom"
  std::string header_recto_text;   // with "custom"
  std::string header_center_text;  // with "custom"; when not blank it replaces the two above
  bool has_bleed = false;
  float bleed_size_in = 0.125f;
  bool widow_orphan_control = false;
  std::uint8_t widow_orphan_lines = 2;
  std::optional<BodyFont> running_header_font;  // none: the body font
  std::optional<CustomFontSpec> running_header_custom_font;  // wins over running_header_font
  bool force_odd_chapter_start = true;
  bool restart_numbering_at_chapter_one = true;
  bool print_in_colour = false;
  bool operator==(const PrintSpecsConfig&) const = default;
};

const EnumTable& enum_table(const PageSize*);
const EnumTable& enum_table(const RunningHeaderContent*);
const EnumTable& enum_table(const RunningHeaderAlign*);
const EnumTable& enum_table(const PageNumberPosition*);
const RecordTable<PrintSpecsConfig>& record_table(const PrintSpecsConfig*);

}  // namespace tavlen::style
