// Field tables of the running-text records, and the e-book chapter drop.
#include "style/text_blocks.h"

#include <algorithm>

namespace tavlen::style {

// The result is never below `min_em`, and never above 8 unless `min_em` itself is larger. A
// negative sink therefore ends at `min_em` too.
int ebook_chapter_drop_em(int sink_pct, std::uint8_t min_em) {
  // S × 24 / 100 to the nearest whole number, halves away from zero.
  int scaled = sink_pct * 24;
  // Integer division drops the fraction, so half the divisor is added first, with the sign of the
  // value: 3 percent gives 72 + 50 = 122, hence 1, and 2 percent gives 48 + 50 = 98, hence 0.
  int drop = (scaled >= 0 ? scaled + 50 : scaled - 50) / 100;
  // Widened to int because std::max and std::min need both arguments of one type.
  int floor = min_em;
  // The cap is the larger of the minimum and 8. With a fixed cap of 8, a minimum of 10 would be
  // undercut.
  return std::min(std::max(drop, floor), std::max(floor, 8));
}

// The pointer parameter is unnamed and serves only to pick the overload by type. The table is
// built on the first call and shared afterwards. Names are listed without their enumerators, so
// their position is what ties them together: keep this order in step with the enumeration.
const EnumTable& enum_table(const ParaStyle*) {
  static const EnumTable table({"indented", "block"});
  return table;
}

const EnumTable& enum_table(const FirstPara*) {
  static const EnumTable table({"plain", "drop_cap", "raised_cap", "small_caps"});
  return table;
}

// These names are the stored spelling, matched by exact case, so renaming one makes texts that use
// the old name unreadable here. Error messages list them in this order.
const EnumTable& enum_table(const SceneBreakStyle*) {
  static const EnumTable table({"whitespace", "asterisks", "asterism", "fleuron", "em_dashes", "custom"});
  return table;
}

const EnumTable& enum_table(const NoteStyle*) {
  static const EnumTable table({"footnote", "endnote"});
  return table;
}

// The order of the entries is the key order of the written text, the order of values in the array
// form, and the order in which missing members are reported. Moving an entry changes all three.
const RecordTable<BodyTextConfig>& record_table(const BodyTextConfig*) {
  using B = BodyTextConfig;
  static const auto table = make_record_table<B>(
      "BodyTextConfig", required("para_style", &B::para_style), required("indent_em", &B::indent_em),
      required("spacing_em", &B::spacing_em), required("line_height", &B::line_height),
      required("hyphenate", &B::hyphenate), required("text_align", &B::text_align));
  return table;
}

// Three kinds of member meet here. A missing `required` key is an error, a missing `field` key
// takes its default, and a missing `nullable` key reads as null. In the array form the nullable
// value must be present, though it may be null, so an array needs at least six values.
const RecordTable<DropCapConfig>& record_table(const DropCapConfig*) {
  using D = DropCapConfig;
  static const auto table = make_record_table<D>(
      "DropCapConfig", required("lines", &D::lines), required("color", &D::color),
      required("use_heading_font", &D::use_heading_font),
      field("letter_spacing_multiplier", &D::letter_spacing_multiplier),
      field("right_margin_em", &D::right_margin_em), nullable("drop_cap_padding_top_em", &D::drop_cap_padding_top_em),
      field("cap_height_ratio", &D::cap_height_ratio), field("bold", &D::bold));
  return table;
}

// `enabled` has a default but stands before the required `word_count`, so an array must still give
// both: `[false, 6]` reads, `[true]` does not.
const RecordTable<SmallCapsConfig>& record_table(const SmallCapsConfig*) {
  using S = SmallCapsConfig;
  static const auto table = make_record_table<S>(
      "SmallCapsConfig", field("enabled", &S::enabled), required("word_count", &S::word_count),
      field("font_size_em", &S::font_size_em), field("letter_spacing_em", &S::letter_spacing_em));
  return table;
}

// The two members with defaults come last, so an object or array that ends at `break_glyph` still
// reads.
const RecordTable<SceneBreakConfig>& record_table(const SceneBreakConfig*) {
  using S = SceneBreakConfig;
  static const auto table = make_record_table<S>(
      "SceneBreakConfig", required("style", &S::style), required("custom_path", &S::custom_path),
      required("custom_glyph", &S::custom_glyph), required("spacing_em", &S::spacing_em),
      required("break_glyph", &S::break_glyph), field("tracking_em", &S::tracking_em),
      field("ornament_size_em", &S::ornament_size_em));
  return table;
}

// The name given here appears in length errors, as in "expected struct SpecializedBlocksConfig
// with 7 elements". With no defaults, a text lacking any of the seven is refused.
const RecordTable<SpecializedBlocksConfig>& record_table(const SpecializedBlocksConfig*) {
  using S = SpecializedBlocksConfig;
  static const auto table = make_record_table<S>(
      "SpecializedBlocksConfig", required("blockquote_margin_left_em", &S::blockquote_margin_left_em),
      required("blockquote_margin_right_em", &S::blockquote_margin_right_em),
      required("blockquote_font_size_scale", &S::blockquote_font_size_scale),
      required("verse_centered", &S::verse_centered), required("verse_preserve_breaks", &S::verse_preserve_breaks),
      required("epigraph_italic", &S::epigraph_italic), required("epigraph_align", &S::epigraph_align));
  return table;
}

const RecordTable<VerseStyle>& record_table(const VerseStyle*) {
  using V = VerseStyle;
  static const auto table = make_record_table<V>(
      "VerseStyle", required("indent_em", &V::indent_em), required("line_height", &V::line_height),
      required("centered", &V::centered), field("block_spacing_em", &V::block_spacing_em));
  return table;
}

const RecordTable<AttributionStyle>& record_table(const AttributionStyle*) {
  using A = AttributionStyle;
  static const auto table =
      make_record_table<A>("AttributionStyle", required("font_size_scale", &A::font_size_scale),
                           required("align", &A::align), required("italic", &A::italic));
  return table;
}

// No member is required, so an empty object or array reads as the default record.
const RecordTable<ConversationStyleConfig>& record_table(const ConversationStyleConfig*) {
  using C = ConversationStyleConfig;
  static const auto table = make_record_table<C>(
      "ConversationStyleConfig", field("received_bg", &C::received_bg), field("sent_bg", &C::sent_bg),
      field("bubble_padding_x_em", &C::bubble_padding_x_em), field("bubble_padding_y_em", &C::bubble_padding_y_em),
      field("bubble_radius_pt", &C::bubble_radius_pt), field("width_pct", &C::width_pct),
      field("name_font_size_em", &C::name_font_size_em));
  return table;
}

// Arrays may stop after any value: `[0.9]` sets the caption size and leaves the rest at their
// defaults.
const RecordTable<ImageConfig>& record_table(const ImageConfig*) {
  using I = ImageConfig;
  static const auto table = make_record_table<I>(
      "ImageConfig", field("figcaption_size_em", &I::figcaption_size_em), field("max_height_vh", &I::max_height_vh),
      field("body_image_margin_em", &I::body_image_margin_em), field("chapter_sink_min_em", &I::chapter_sink_min_em));
  return table;
}

// A missing `style` reads as a footnote, but one that is present must be a valid name.
const RecordTable<NotesConfig>& record_table(const NotesConfig*) {
  static const auto table = make_record_table<NotesConfig>("NotesConfig", field("style", &NotesConfig::style));
  return table;
}

}  // namespace tavlen::style
