// The colour palette (key "colors"), the picture behind every printed page ("page_background") and
// the fore-edge art ("forced_edge"). Colours and picture names are stored unchecked; which files
// a writer may open is the writers' rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "style/field_table.h"

namespace tavlen::style {

// Every key required.
struct ColorConfig {
  std::string text = "#1c1007";
  std::string bg = "#fdf9f2";
  std::string heading = "#2b1800";
  std::string accent = "#7a3d00";  // also the colour of block backgrounds and borders that name none
  bool operator==(const ColorConfig&) const = default;
};

enum class PageBackgroundFit : std::uint8_t { cover, contain };
enum class PageBackgroundExtent : std::uint8_t { full_page, margins_only };

struct PageBackgroundConfig {
  std::string image;  // stored picture name or absolute path; blank: none
  PageBackgroundFit fit = PageBackgroundFit::cover;
  PageBackgroundExtent extent = PageBackgroundExtent::full_page;
  std::uint8_t presence = 100;  // percent of the picture that shows; below 100 the page colour veils it
  std::optional<std::string> text_color;  // over a picture: replaces the print text colours
  bool operator==(const PageBackgroundConfig&) const = default;
};

struct ForcedEdgeConfig {
  std::string image;      // the whole fore edge as one landscape picture; blank: none
  float inset_in = 0.25f;  // ink depth from the trim line
  bool reverse = false;   // true: page one prints the right end of the picture
  bool operator==(const ForcedEdgeConfig&) const = default;
};

const RecordTable<ColorConfig>& record_table(const ColorConfig*);
const EnumTable& enum_table(const PageBackgroundFit*);
const EnumTable& enum_table(const PageBackgroundExtent*);
const RecordTable<PageBackgroundConfig>& record_table(const PageBackgroundConfig*);
const RecordTable<ForcedEdgeConfig>& record_table(const ForcedEdgeConfig*);

}  // namespace tavlen::style
