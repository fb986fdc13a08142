// The book design of a project: the root record ProjectStyleConfig, whose member initialisers are
// the style of a new project (EB Garamond 11 pt on a 6 by 9 inch trim), with its thirty keys in
// written order. The JSON form, readers and writers come from the field tables (field_table.h).
#pragma once

#include <cstdint>
#include <optional>

#include "style/book_metadata.h"
#include "style/chapter_header.h"
#include "style/citations_config.h"
#include "style/element_styles.h"
#include "style/field_table.h"
#include "style/font_json.h"
#include "style/page_colors.h"
#include "style/print_specs.h"
#include "style/special_pages.h"
#include "style/text_blocks.h"

namespace tavlen::style {

// Thirteen keys required (body_font, body_size_pt, chapter_header, first_para, drop_cap,
// small_caps, body_text, scene_break, special_blocks, print_specs, colors, verse_style,
// attribution_style). Every other absent key reads as the new style's value, except
// doc_image_size, which reads 100 against the new style's 20. Only the two custom fonts may be
// null. No ranges are enforced. The record owns everything it holds: a copy shares nothing.
struct ProjectStyleConfig {
  BodyFont body_font = BodyFont::ebgaramond;
  float body_size_pt = 11.0f;
  HeaderFont header_font = HeaderFont::none;  // none: the body family
  float header_font_size = 20.0f;             // chapter titles; heading_scale derives levels 2 and 3
  std::optional<CustomFontSpec> custom_body_font;    // replaces body_font
  std::optional<CustomFontSpec> custom_header_font;  // replaces header_font
  ChapterHeaderConfig chapter_header;
  FirstPara first_para = FirstPara::drop_cap;
  DropCapConfig drop_cap;
  SmallCapsConfig small_caps;
  BodyTextConfig body_text;
  SceneBreakConfig scene_break;
  SpecializedBlocksConfig special_blocks;
  PrintSpecsConfig print_specs;
  ColorConfig colors;
  VerseStyle verse_style;
  AttributionStyle attribution_style;
  std::uint8_t doc_image_size = 20;  // percent of the text width
  bool show_captions = true;
  SpecialPagesConfig special_pages;
  AdvancedElementStyles advanced_elements;
  HeadingScaleConfig heading_scale;
  ImageConfig image;
  ConversationStyleConfig conversation;
  BookMetadata book_metadata;  // all empty and not fiction; a present object reads language "en"
  NumberDigits number_digits = NumberDigits::automatic;
  NotesConfig notes;
  CitationsConfig citations;
  PageBackgroundConfig page_background;
  ForcedEdgeConfig forced_edge;

  // An equal, independent copy (the record holds only values, so the copy is field by field).
  ProjectStyleConfig clone() const { return *this; }
  bool operator==(const ProjectStyleConfig&) const = default;
};

// A new default style.
inline ProjectStyleConfig default_project_style() { return ProjectStyleConfig{}; }

const RecordTable<ProjectStyleConfig>& record_table(const ProjectStyleConfig*);

// Reads a whole style from JSON: the reader behind every command argument that carries one. A
// failure inside a record names the field: "at `chapter_header.sink_pct`: {reason}".
Result<ProjectStyleConfig> read_style_config(const Json& value);

}  // namespace tavlen::style
