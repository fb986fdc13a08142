// The print page setup: its field table, the trim table and the gutter floor.
#include "style/print_specs.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavlen::style {

namespace {
// Width and height in inches. page_trim uses the enum value as the index, so the rows must keep
// the order of PageSize, the same order as the names in its enum table. Metric sizes are
// converted: 135 mm / 25.4 gives 5.315.
constexpr std::array<PageTrim, 9> kTrims = {{
    {5.0f, 8.0f}, {5.25f, 8.0f}, {5.5f, 8.5f}, {6.0f, 9.0f}, {6.14f, 9.21f},
    {5.315f, 8.4646f}, {5.8268f, 8.2677f}, {8.5f, 11.0f}, {8.2677f, 11.6929f},
}};
}  // namespace

PageTrim page_trim(PageSize size) { return kTrims[static_cast<std::size_t>(size)]; }

EbookBox ebook_box(PageSize size) {
  // One inch becomes 100 units, so 6 x 9 gives 600 x 900. Rounding matters because 6.14f is stored
  // slightly below 6.14: cutting off the fraction would give 613, while lround gives 614.
  auto trim = page_trim(size);
  return {static_cast<int>(std::lround(static_cast<double>(trim.width_in) * 100.0)),
          static_cast<int>(std::lround(static_cast<double>(trim.height_in) * 100.0))};
}

// These two sizes are exempt from the gutter floor, so their inner margin stays as the user set
// it.
bool is_manuscript_size(PageSize size) { return size == PageSize::us_letter || size == PageSize::a4210x297; }

// The least inner margin for a book of this length, in inches. Each bound belongs to the lower
// step: 150 pages need 0.375, 151 need 0.5, and everything above 700 needs 0.875. None means that
// no floor applies.
std::optional<float> gutter_floor_in(PageSize size, std::uint32_t page_count) {
  if (is_manuscript_size(size)) return std::nullopt;
  if (page_count <= 150) return 0.375f;
  if (page_count <= 300) return 0.5f;
  if (page_count <= 500) return 0.625f;
  if (page_count <= 700) return 0.75f;
  return 0.875f;
}

// The floor only ever raises the margin. At 6 x 9 with 320 pages the floor is 0.625, so a margin
// of 0.5 becomes 0.625 while 0.8 stays 0.8; on US letter 0.5 stays 0.5.
float effective_inner_margin_in(PageSize size, float margin_inner_in, std::uint32_t page_count) {
  auto floor = gutter_floor_in(size, page_count);
  return floor ? std::max(margin_inner_in, *floor) : margin_inner_in;
}

// The pointer is never read; its type alone picks the overload. The position of a name is its enum
// value, so a new size goes at the same place here and in kTrims.
const EnumTable& enum_table(const PageSize*) {
  static const EnumTable table({"us5x8", "us5_25x8", "us5_5x8_5", "us6x9", "kdp6_14x9_21", "bod135x215",
                                "a5148x210", "us_letter", "a4210x297"});
  return table;
}

const EnumTable& enum_table(const RunningHeaderContent*) {
  static const EnumTable table({"title_chapter", "both_title", "author_title", "title_only", "custom"});
  return table;
}

const EnumTable& enum_table(const RunningHeaderAlign*) {
  static const EnumTable table({"auto", "center", "outside", "inside"});
  return table;
}

// Six names lead to three values: "top_outer" and "bottom_outer" both mean 0, as "outer" does, so
// the top or bottom part of the name is not kept.
const EnumTable& enum_table(const PageNumberPosition*) {
  // Each value's names in alphabetical order, the values in declaration order.
  static const EnumTable table({"outer", "center", "inner"}, {{"bottom_outer", 0}, {"outer", 0}, {"top_outer", 0},
                                                              {"bottom_center", 1}, {"center", 1}, {"inner", 2}});
  return table;
}

// Members listed as required must be in the stored text, while those listed with field may be
// missing. A member added later belongs to the second kind, or styles already saved would stop
// reading.
const RecordTable<PrintSpecsConfig>& record_table(const PrintSpecsConfig*) {
  using P = PrintSpecsConfig;
  static const auto table = make_record_table<P>(
      "PrintSpecsConfig",
      required("page_size", &P::page_size),
      required("margin_top_in", &P::margin_top_in),
      required("margin_bottom_in", &P::margin_bottom_in),
      required("margin_inner_in", &P::margin_inner_in),
      required("margin_outer_in", &P::margin_outer_in),
      required("running_headers", &P::running_headers),
      required("running_header_content", &P::running_header_content),
      field("running_header_align", &P::running_header_align),
      field("header_font_size_pt", &P::header_font_size_pt),
      field("header_italic", &P::header_italic),
      field("header_small_caps", &P::header_small_caps),
      field("header_separator", &P::header_separator),
      required("page_numbers", &P::page_numbers),
      required("page_number_position", &P::page_number_position),
      field("chapter_opener_page_numbers", &P::chapter_opener_page_numbers),
      field("backmatter_page_numbers", &P::backmatter_page_numbers),
      field("header_verso_text", &P::header_verso_text),
      field("header_recto_text", &P::header_recto_text),
      field("header_center_text", &P::header_center_text),
      field("has_bleed", &P::has_bleed),
      field("bleed_size_in", &P::bleed_size_in),
      field("widow_orphan_control", &P::widow_orphan_control),
      field("widow_orphan_lines", &P::widow_orphan_lines),
      // Absent from an object it is none, but the array form must reach it.
      nullable("running_header_font", &P::running_header_font),
      field("running_header_custom_font", &P::running_header_custom_font),
      field("force_odd_chapter_start", &P::force_odd_chapter_start),
      field("restart_numbering_at_chapter_one", &P::restart_numbering_at_chapter_one),
      // A stored style from before colour printing was a choice printed in colour.
      field("print_in_colour", &P::print_in_colour, true));
  return table;
}

}  // namespace tavlen::style
