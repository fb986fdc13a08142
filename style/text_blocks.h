// The records of the running text: body paragraphs ("body_text"), the opening paragraph's
// treatment ("first_para" with "drop_cap" and "small_caps"), scene breaks ("scene_break"), the
// specialised blocks ("special_blocks", "verse_style", "attribution_style"), conversation bubbles
// ("conversation"), pictures ("image") and notes ("notes").
//
// Member defaults are the new style's values. Several fields are carried with the style but
// applied by no writer (most of special_blocks, verse_style and attribution_style, and
// cap_height_ratio); they are still read, required where the table says so, and written back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "style/field_table.h"

namespace tavlen::style {

enum class ParaStyle : std::uint8_t { indented, block };

struct BodyTextConfig {  // every key required
  ParaStyle para_style = ParaStyle::indented;
  float indent_em = 1.5f;
  float spacing_em = 0.0f;
  float line_height = 1.72f;
  bool hyphenate = true;
  std::string text_align = "justify";  // free text: print justifies only for exactly "justify"
  bool operator==(const BodyTextConfig&) const = default;
};

enum class FirstPara : std::uint8_t { plain, drop_cap, raised_cap, small_caps };

struct DropCapConfig {
  std::uint8_t lines = 3;
  std::string color = "#7a3d00";
  bool use_heading_font = true;
  float letter_spacing_multiplier = 0.3f;
  float right_margin_em = 0.05f;
  std::optional<float> drop_cap_padding_top_em;  // none in an object when absent; needed by position
  float cap_height_ratio = 1.0f;
  bool bold = true;
  bool operator==(const DropCapConfig&) const = default;
};

struct SmallCapsConfig {
  bool enabled = false;
  std::uint8_t word_count = 4;  // required
  float font_size_em = 0.95f;
  float letter_spacing_em = 0.04f;
  bool operator==(const SmallCapsConfig&) const = default;
};

enum class SceneBreakStyle : std::uint8_t { whitespace, asterisks, asterism, fleuron, em_dashes, custom };

struct SceneBreakConfig {
  SceneBreakStyle style = SceneBreakStyle::fleuron;
  std::string custom_path;   // stored picture name, with "custom"
  std::string custom_glyph;  // with "custom" and no picture
  float spacing_em = 1.72f;
  std::string break_glyph;   // when not empty, drawn in place of the style's own mark
  float tracking_em = 0.3f;
  float ornament_size_em = 1.0f;
  bool operator==(const SceneBreakConfig&) const = default;
};

struct SpecializedBlocksConfig {  // every key required
  float blockquote_margin_left_em = 2.0f;   // the epigraph's left margin in the e-book
  float blockquote_margin_right_em = 2.0f;  // the epigraph's right margin in the e-book
  float blockquote_font_size_scale = 0.95f;
  bool verse_centered = true;
  bool verse_preserve_breaks = true;
  bool epigraph_italic = true;
  std::string epigraph_align = "center";  // free text, written as CSS
  bool operator==(const SpecializedBlocksConfig&) const = default;
};

struct VerseStyle {
  float indent_em = 2.0f;
  float line_height = 1.5f;
  bool centered = true;
  float block_spacing_em = 1.0f;
  bool operator==(const VerseStyle&) const = default;
};

struct AttributionStyle {  // every key required
  float font_size_scale = 0.9f;
  std::string align = "right";  // free text
  bool italic = false;
  bool operator==(const AttributionStyle&) const = default;
};

struct ConversationStyleConfig {
  std::string received_bg = "#ebebeb";
  std::string sent_bg = "#d7d7d7";
  float bubble_padding_x_em = 1.1f;
  float bubble_padding_y_em = 0.45f;
  float bubble_radius_pt = 9.0f;
  float width_pct = 80.0f;
  float name_font_size_em = 0.8f;
  bool operator==(const ConversationStyleConfig&) const = default;
};

struct ImageConfig {
  float figcaption_size_em = 0.85f;
  float max_height_vh = 92.0f;
  float body_image_margin_em = 1.0f;
  std::uint8_t chapter_sink_min_em = 2;
  bool operator==(const ImageConfig&) const = default;
};

// The drop before a chapter or part opening in the e-book, in whole em: the chapter sink S (percent
// of the page) as round(S / 100 × 24), kept at least `min_em` and at most max(min_em, 8).
int ebook_chapter_drop_em(int sink_pct, std::uint8_t min_em);

enum class NoteStyle : std::uint8_t { footnote, endnote };

struct NotesConfig {
  NoteStyle style = NoteStyle::footnote;
  bool operator==(const NotesConfig&) const = default;
};

const EnumTable& enum_table(const ParaStyle*);
const EnumTable& enum_table(const FirstPara*);
const EnumTable& enum_table(const SceneBreakStyle*);
const EnumTable& enum_table(const NoteStyle*);
const RecordTable<BodyTextConfig>& record_table(const BodyTextConfig*);
const RecordTable<DropCapConfig>& record_table(const DropCapConfig*);
const RecordTable<SmallCapsConfig>& record_table(const SmallCapsConfig*);
const RecordTable<SceneBreakConfig>& record_table(const SceneBreakConfig*);
const RecordTable<SpecializedBlocksConfig>& record_table(const SpecializedBlocksConfig*);
const RecordTable<VerseStyle>& record_table(const VerseStyle*);
const RecordTable<AttributionStyle>& record_table(const AttributionStyle*);
const RecordTable<ConversationStyleConfig>& record_table(const ConversationStyleConfig*);
const RecordTable<ImageConfig>& record_table(const ImageConfig*);
const RecordTable<NotesConfig>& record_table(const NotesConfig*);

}  // namespace tavlen::style
