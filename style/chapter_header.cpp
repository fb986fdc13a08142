// Field tables of the chapter opener, its typography and the heading scale.
#include "style/chapter_header.h"

namespace tavlen::style {

const EnumTable& enum_table(const ChapterNumberFormat*) {
  static const EnumTable table({"hidden", "arabic", "spelled_out", "roman", "uppercase"});
  return table;
}

const EnumTable& enum_table(const ChapterAbove*) {
  static const EnumTable table({"nothing", "chapter_label", "ornamental_rule", "decorative_numeral"});
  return table;
}

Status deserialize_chapter_label(JsonSource& in, std::string& out) {
  // Older styles stored a flag that switched a fixed label on or off.
  auto value = in.read_any();
  if (!value) return value.take_error();
  if (value->is_string()) {
    out = value->get<std::string>();
  } else if (value->is_boolean()) {
    out = value->get<bool>() ? "Chapter" : "";
  } else {
    return in.error("data did not match any variant of untagged enum LabelRepr");
  }
  return {};
}

const RecordTable<ChapterHeaderTypography>& record_table(const ChapterHeaderTypography*) {
  using T = ChapterHeaderTypography;
  static const auto table = make_record_table<T>(
      "ChapterHeaderTypography", field("label_size_pt", &T::label_size_pt), field("number_size_pt", &T::number_size_pt),
      field("number_tracking_em", &T::number_tracking_em), field("label_tracking_em", &T::label_tracking_em),
      field("ornament_size_em", &T::ornament_size_em), field("ornament_rule_length_cm", &T::ornament_rule_length_cm),
      field("post_header_space_em", &T::post_header_space_em),
      field("post_header_space_pt", &T::post_header_space_pt), field("image_gap_em", &T::image_gap_em),
      field("number_size_em", &T::number_size_em),
      // Absent from an object it is none, but the array form must reach it.
      nullable("ornament_source", &T::ornament_source));
  return table;
}

const RecordTable<ChapterHeaderConfig>& record_table(const ChapterHeaderConfig*) {
  using C = ChapterHeaderConfig;
  static const auto table = make_record_table<C>(
      "ChapterHeaderConfig", required("number_format", &C::number_format), required("title_align", &C::title_align),
      required("number_above_title", &C::number_above_title),
      field("chapter_label", &C::chapter_label, "", deserialize_chapter_label),
      field("label_number_one_line", &C::label_number_one_line), required("ornament", &C::ornament),
      required("ornament_image", &C::ornament_image), required("above", &C::above),
      required("sink_pct", &C::sink_pct), field("chapter_image_position", &C::chapter_image_position),
      field("bg_cover_title_padding_pct", &C::bg_cover_title_padding_pct),
      field("bg_cover_content_gap_pct", &C::bg_cover_content_gap_pct),
      field("bg_cover_text_color", &C::bg_cover_text_color),
      field("bg_cover_image_opacity", &C::bg_cover_image_opacity), field("typography", &C::typography),
      field("title_bold", &C::title_bold), field("hide_title_with_image", &C::hide_title_with_image));
  return table;
}

const RecordTable<HeadingScaleConfig>& record_table(const HeadingScaleConfig*) {
  using H = HeadingScaleConfig;
  static const auto table = make_record_table<H>(
      "HeadingScaleConfig", field("h2_scale", &H::h2_scale), field("h3_scale", &H::h3_scale),
      field("h2_space_above_em", &H::h2_space_above_em), field("h2_space_below_em", &H::h2_space_below_em),
      field("h3_space_above_em", &H::h3_space_above_em), field("h3_space_below_em", &H::h3_space_below_em));
  return table;
}

}  // namespace tavlen::style
