// Field tables and usage defaults of the block and subheading styles.
#include "style/element_styles.h"

namespace tavlen::style {

// Starts from the level-2 defaults, so bold has to be switched off explicitly, while alignment,
// small caps and the rules keep their member initialisers. Changing those initialisers changes
// this style too.
SubheadingConfig ae_heading3() {
  SubheadingConfig s;
  s.font_family = "body";
  s.font_size_pt = 11.5f;
  s.italic = true;
  s.bold = false;
  s.space_above_em = 1.0f;
  s.space_below_em = 0.3f;
  return s;
}

// Only departures from the plain ElementStyle are set; the border colour stays empty and so means
// the palette's accent.
ElementStyle ae_blockquote() {
  ElementStyle e;
  e.font_size_multiplier = 0.95f;
  e.italic = true;
  e.border_style = ElemBorderStyle::left;
  e.border_width = 3.0f;
  e.margin_top = 1.4f;
  e.margin_bottom = 1.4f;
  e.padding_internal = 0.7f;
  return e;
}

// Only the top margin is removed; the bottom one keeps the plain 1.2.
ElementStyle ae_attribution() {
  ElementStyle e;
  e.font_size_multiplier = 0.9f;
  e.alignment = ElemAlignment::right;
  e.margin_top = 0.0f;
  e.padding_internal = 0.0f;
  return e;
}

// Choosing center_block brings width_percent into effect, here at its plain default of 75.
ElementStyle ae_verse() {
  ElementStyle e;
  e.line_height = 1.6f;
  e.alignment = ElemAlignment::center_block;
  e.margin_top = 1.4f;
  e.margin_bottom = 1.4f;
  return e;
}

ElementStyle ae_written_note() {
  ElementStyle e;
  e.font_family = "display";
  e.italic = true;
  e.background_style = ElemBackground::tinted;
  e.border_style = ElemBorderStyle::left;
  e.border_width = 3.0f;
  e.border_radius = 4.0f;
  e.padding_internal = 0.8f;
  return e;
}

ElementStyle ae_conversation() {
  ElementStyle e;
  e.font_size_multiplier = 0.95f;
  e.padding_internal = 0.4f;
  return e;
}

// The border width is left at the plain 1.0, unlike the 3.0 of the left-bordered styles.
ElementStyle ae_inset_block() {
  ElementStyle e;
  e.background_style = ElemBackground::tinted;
  e.border_style = ElemBorderStyle::solid;
  e.border_radius = 4.0f;
  e.padding_internal = 1.0f;
  return e;
}

// Names must stand in enumerator order, because write_value indexes them by the enumerator's
// number and reading casts the index back.
const EnumTable& enum_table(const ElemBackground*) {
  static const EnumTable table({"none", "tinted", "filled"});
  return table;
}

const EnumTable& enum_table(const ElemBorderStyle*) {
  static const EnumTable table({"none", "left", "solid", "dashed", "dotted"});
  return table;
}

const EnumTable& enum_table(const ElemAlignment*) {
  static const EnumTable table({"left", "center", "right", "justified", "center_block"});
  return table;
}

// An explicit accepted list replaces the automatic one, so "solid" and "dashed" are repeated in
// it. "ornamental" gives index 0 and is therefore written back as "solid".
const EnumTable& enum_table(const SubheadingRuleStyle*) {
  static const EnumTable table({"solid", "dashed"}, {{"ornamental", 0}, {"solid", 0}, {"dashed", 1}});
  return table;
}

const RecordTable<ElementStyle>& record_table(const ElementStyle*) {
  using E = ElementStyle;
  // Row order is both the written key order and the position of each value in the array form. No
  // row is required, so an empty object reads as a plain ElementStyle.
  static const auto table = make_record_table<E>(
      "ElementStyle", field("font_family", &E::font_family), field("font_size_multiplier", &E::font_size_multiplier),
      field("italic", &E::italic), field("bold", &E::bold), field("small_caps", &E::small_caps),
      field("line_height", &E::line_height), field("background_style", &E::background_style),
      field("background_color", &E::background_color), field("border_style", &E::border_style),
      field("border_width", &E::border_width), field("border_color", &E::border_color),
      field("border_radius", &E::border_radius), field("alignment", &E::alignment),
      field("margin_top", &E::margin_top), field("margin_bottom", &E::margin_bottom),
      field("padding_internal", &E::padding_internal), field("width_percent", &E::width_percent),
      field("margin_left_em", &E::margin_left_em), field("margin_right_em", &E::margin_right_em),
      field("custom_font", &E::custom_font));
  return table;
}

const RecordTable<SubheadingConfig>& record_table(const SubheadingConfig*) {
  using S = SubheadingConfig;
  // An array may stop after eleven values, since custom_font has a missing-key value; after ten,
  // rule_style cannot be filled and the read fails with "invalid length 10". A present heading3
  // object must likewise carry all eleven keys.
  static const auto table = make_record_table<S>(
      "SubheadingConfig", required("font_family", &S::font_family), required("font_size_pt", &S::font_size_pt),
      required("italic", &S::italic), required("bold", &S::bold), required("small_caps", &S::small_caps),
      required("alignment", &S::alignment), required("space_above_em", &S::space_above_em),
      required("space_below_em", &S::space_below_em), required("rule_above", &S::rule_above),
      required("rule_below", &S::rule_below), required("rule_style", &S::rule_style),
      field("custom_font", &S::custom_font));
  return table;
}

const RecordTable<AdvancedElementStyles>& record_table(const AdvancedElementStyles*) {
  using A = AdvancedElementStyles;
  // Rows without a stated value copy the member from a default AdvancedElementStyles, which is how
  // the ae_ functions supply absent keys. An absent "verse" thus gets line height 1.6, but
  // "verse": {} is read by ElementStyle's own table and gets 0.
  static const auto table = make_record_table<A>(
      "AdvancedElementStyles", required("subheading", &A::subheading), field("heading3", &A::heading3),
      field("blockquote", &A::blockquote), field("attribution", &A::attribution), field("verse", &A::verse),
      field("written_note", &A::written_note), field("conversation", &A::conversation),
      field("inset_block", &A::inset_block));
  return table;
}

}  // namespace tavlen::style
