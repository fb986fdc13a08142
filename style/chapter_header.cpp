// Field tables of the chapter opener, its typography and the heading scale.
#include "style/chapter_header.h"

#include <utility>

namespace tavlen::style {

namespace {

// Indexed by the number itself, 0 to 19; the teens have their own words, so joining tens and units
// starts only at 20.
const char* const kUnits[] = {"Zero",    "One",     "Two",       "Three",    "Four",     "Five",    "Six",
                              "Seven",   "Eight",   "Nine",      "Ten",      "Eleven",   "Twelve",  "Thirteen",
                              "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
// Indexed by the tens digit. The two blanks keep "Twenty" at index 2; they are never read, because
// numbers below 20 are answered from kUnits first.
const char* const kTens[] = {"", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

}  // namespace

std::string spell_number(std::uint32_t n) {
  if (n < 20) return kUnits[n];
  // 42 takes kTens[4] and kUnits[2], joined as "Forty-Two". A round ten such as 40 stops after the
  // first word, as the units entry would otherwise add "Zero".
  if (n < 100) return std::string(kTens[n / 10]) + (n % 10 == 0 ? "" : std::string("-") + kUnits[n % 10]);
  return std::to_string(n);
}

std::string spell_number_with_hundreds(std::uint32_t n) {
  // Outside 100 to 999 the other speller decides, so 42 still comes out in words and 1000 as
  // digits. The upper bound also keeps n / 100 at 9 or less.
  if (n < 100 || n >= 1000) return spell_number(n);
  // 342 gives "Three Hundred", then spell_number(42) adds "Forty-Two". For 300 the remainder is 0
  // and is left out, since spell_number(0) would add "Zero".
  return std::string(kUnits[n / 100]) + " Hundred" + (n % 100 == 0 ? "" : " " + spell_number(n % 100));
}

std::string roman_numeral(std::uint32_t n) {
  // The values must stay in descending order with the subtractive pairs in their places: if 5 came
  // before 9, 9 would be written "VIIII" instead of "IX".
  static const std::pair<std::uint32_t, const char*> kRoman[] = {
      {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
      {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
  std::string out;
  for (const auto& [value, letters] : kRoman) {
    // Each value is taken as often as it fits before the next smaller one is tried: 1994 gives M,
    // CM, XC, IV. There is no upper limit, so 4000 is "MMMM" and the text grows by one M per
    // thousand.
    for (; n >= value; n -= value) out += letters;
  }
  return out;
}

std::string upper_words(std::string text) {
  // Only a to z change, whatever the locale; hyphens, spaces and bytes of multi-byte characters
  // pass through untouched.
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return text;
}

const EnumTable& enum_table(const ChapterNumberFormat*) {
  // The names stand in the order of the enumerators, and nothing else here ties a name to its
  // value; a new format needs its name at the same position.
  static const EnumTable table({"hidden", "arabic", "spelled_out", "roman", "uppercase"});
  return table;
}

const EnumTable& enum_table(const ChapterAbove*) {
  static const EnumTable table({"nothing", "chapter_label", "ornamental_rule", "decorative_numeral"});
  return table;
}

// The value is read whole first and then sorted by its JSON type. `out` is assigned only on
// success, so a failed read leaves the label as it was.
Status deserialize_chapter_label(JsonSource& in, std::string& out) {
  // Older styles stored a flag that switched a fixed label on or off.
  auto value = in.read_any();
  if (!value) return value.take_error();
  if (value->is_string()) {
    const auto& text = value->get_ref<const std::string&>();
    // The limit counts bytes, not characters; a text of exactly kMaxStyleTextBytes is still
    // accepted.
    if (text.size() > kMaxStyleTextBytes) return in.error(too_long_text(text.size()));
    out = text;
  } else if (value->is_boolean()) {
    out = value->get<bool>() ? "Chapter" : "";
  } else {
    // Null, numbers, arrays and objects end here; only strings and booleans are labels.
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
  // The struct's initialisers do not make the required keys optional; they only fill a header
  // built in code. chapter_label goes through its own reader because it may be a string or a
  // boolean.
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
  // No key is required here, so an object may set a single scale or space and leave out the
  // others.
  static const auto table = make_record_table<H>(
      "HeadingScaleConfig", field("h2_scale", &H::h2_scale), field("h3_scale", &H::h3_scale),
      field("h2_space_above_em", &H::h2_space_above_em), field("h2_space_below_em", &H::h2_space_below_em),
      field("h3_space_above_em", &H::h3_space_above_em), field("h3_space_below_em", &H::h3_space_below_em));
  return table;
}

}  // namespace tavlen::style
