// The chapter opener (key "chapter_header") with its typography, and the heading scale of level-2
// and level-3 headings (key "heading_scale").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "style/field_table.h"

namespace tavlen::style {

enum class ChapterNumberFormat : std::uint8_t { hidden, arabic, spelled_out, roman, uppercase };
enum class ChapterAbove : std::uint8_t { nothing, chapter_label, ornamental_rule, decorative_numeral };

struct ChapterHeaderTypography {
  float label_size_pt = 7.0f;
  float number_size_pt = 9.0f;
  float number_tracking_em = 0.15f;
  float label_tracking_em = 0.3f;
  float ornament_size_em = 1.5f;
  float ornament_rule_length_cm = 3.0f;
  float post_header_space_em = 1.65f;
  float post_header_space_pt = 33.0f;
  float image_gap_em = 0.5f;
  float number_size_em = 0.8f;
  std::optional<std::string> ornament_source;  // none in an object when absent; needed by position
  bool operator==(const ChapterHeaderTypography&) const = default;
};

inline std::string default_chapter_image_position() { return "Above Title"; }
inline std::string default_bg_cover_text_color() { return "#FFFFFF"; }

struct ChapterHeaderConfig {
  ChapterNumberFormat number_format = ChapterNumberFormat::arabic;
  std::string title_align = "center";  // "left" and "right" act; anything else centres
  bool number_above_title = true;
  std::string chapter_label;  // also read from the older true ("Chapter") / false ("")
  bool label_number_one_line = false;
  std::string ornament = "\u2767";
  std::string ornament_image;  // stored picture name; empty for none
  ChapterAbove above = ChapterAbove::decorative_numeral;
  std::uint8_t sink_pct = 25;
  std::string chapter_image_position = default_chapter_image_position();  // free text compared exactly
  float bg_cover_title_padding_pct = 15.0f;
  float bg_cover_content_gap_pct = 5.0f;
  std::string bg_cover_text_color = default_bg_cover_text_color();
  std::uint8_t bg_cover_image_opacity = 100;
  ChapterHeaderTypography typography;
  bool title_bold = true;
  bool hide_title_with_image = false;
  bool operator==(const ChapterHeaderConfig&) const = default;
};

// Reads chapter_label: a string as it stands, true as "Chapter", false as "".
Status deserialize_chapter_label(JsonSource& in, std::string& out);

struct HeadingScaleConfig {
  float h2_scale = 0.78f;  // of header_font_size
  float h3_scale = 0.65f;
  float h2_space_above_em = 1.5f;
  float h2_space_below_em = 0.5f;
  float h3_space_above_em = 0.8f;
  float h3_space_below_em = 0.2f;
  bool operator==(const HeadingScaleConfig&) const = default;
};

// A chapter's number in English words with capitals ("Twenty-One"); from 100 on, the digits.
std::string spell_number(std::uint32_t n);
// The same with the hundreds also in words ("Three Hundred Forty-Two"); from 1000 on, the digits.
// The e-book's openers spell this far; print and Word stop at 100.
std::string spell_number_with_hundreds(std::uint32_t n);
// Upper-case Roman numerals by the greedy table; 0 gives the empty text.
std::string roman_numeral(std::uint32_t n);
// The spelled number in capitals ("TWENTY-ONE"); the words are ASCII.
std::string upper_words(std::string text);

const EnumTable& enum_table(const ChapterNumberFormat*);
const EnumTable& enum_table(const ChapterAbove*);
const RecordTable<ChapterHeaderTypography>& record_table(const ChapterHeaderTypography*);
const RecordTable<ChapterHeaderConfig>& record_table(const ChapterHeaderConfig*);
const RecordTable<HeadingScaleConfig>& record_table(const HeadingScaleConfig*);

}  // namespace tavlen::style
