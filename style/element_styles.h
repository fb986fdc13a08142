// Block and subheading styles: ElementStyle (the six advanced block elements and every special
// page's body and title), SubheadingConfig (level-2 and level-3 subheadings) and
// AdvancedElementStyles (key "advanced_elements"), with the usage defaults that an absent key of
// the latter takes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "style/field_table.h"
#include "style/font_json.h"

namespace tavlen::style {

enum class ElemBackground : std::uint8_t { none, tinted, filled };
enum class ElemBorderStyle : std::uint8_t { none, left, solid, dashed, dotted };
enum class ElemAlignment : std::uint8_t { left, center, right, justified, center_block };

// The value of an absent font_family.
inline std::string elem_default_font() { return "body"; }

// Every absent key reads as the plain default below, wherever the style stands: a present but
// partial element style is never completed from an enclosing record's usage default. Copies are
// field by field (the implicit copy).
struct ElementStyle {
  std::string font_family = elem_default_font();  // "body", "display", "sans", a stem, "custom:<stem>" or a family
  float font_size_multiplier = 1.0f;
  bool italic = false;
  bool bold = false;
  bool small_caps = false;
  float line_height = 0.0f;  // not above 0: the surrounding text's
  ElemBackground background_style = ElemBackground::none;
  std::string background_color;  // empty: the palette's accent
  ElemBorderStyle border_style = ElemBorderStyle::none;
  float border_width = 1.0f;
  std::string border_color;  // empty: the palette's accent
  float border_radius = 0.0f;
  ElemAlignment alignment = ElemAlignment::left;
  float margin_top = 1.2f;
  float margin_bottom = 1.2f;
  float padding_internal = 0.5f;
  float width_percent = 75.0f;  // with center_block only
  float margin_left_em = 0.0f;
  float margin_right_em = 0.0f;
  std::optional<CustomFontSpec> custom_font;  // the font a "custom:" family names
  bool operator==(const ElementStyle&) const = default;
};

// "ornamental" reads as solid and is never written.
enum class SubheadingRuleStyle : std::uint8_t { solid, dashed };

// Eleven keys required; only custom_font may be absent. The member defaults are the level-2
// subheading of a new style; ae_heading3() gives the level-3 one.
struct SubheadingConfig {
  std::string font_family = "display";
  float font_size_pt = 13.0f;
  bool italic = false;
  bool bold = true;
  bool small_caps = false;
  std::string alignment = "left";  // free text: "right" and "center" act, anything else aligns left
  float space_above_em = 1.4f;
  float space_below_em = 0.4f;
  bool rule_above = false;
  bool rule_below = false;
  SubheadingRuleStyle rule_style = SubheadingRuleStyle::solid;
  std::optional<CustomFontSpec> custom_font;
  bool operator==(const SubheadingConfig&) const = default;
};

// Usage defaults: what an absent key of AdvancedElementStyles reads as, and the new style's values.
SubheadingConfig ae_heading3();
ElementStyle ae_blockquote();
ElementStyle ae_attribution();
ElementStyle ae_verse();
ElementStyle ae_written_note();
ElementStyle ae_conversation();
ElementStyle ae_inset_block();

// subheading is required; every other absent key takes its usage default whole.
struct AdvancedElementStyles {
  SubheadingConfig subheading;
  SubheadingConfig heading3 = ae_heading3();
  ElementStyle blockquote = ae_blockquote();
  ElementStyle attribution = ae_attribution();
  ElementStyle verse = ae_verse();
  ElementStyle written_note = ae_written_note();
  ElementStyle conversation = ae_conversation();
  ElementStyle inset_block = ae_inset_block();
  bool operator==(const AdvancedElementStyles&) const = default;
};

const EnumTable& enum_table(const ElemBackground*);
const EnumTable& enum_table(const ElemBorderStyle*);
const EnumTable& enum_table(const ElemAlignment*);
const EnumTable& enum_table(const SubheadingRuleStyle*);
const RecordTable<ElementStyle>& record_table(const ElementStyle*);
const RecordTable<SubheadingConfig>& record_table(const SubheadingConfig*);
const RecordTable<AdvancedElementStyles>& record_table(const AdvancedElementStyles*);

}  // namespace tavlen::style
