// The chapter opener, its typography and the heading scale.
#include "style/chapter_header.h"

#include "style/tests/record_cases.h"

namespace tavlen::style {
namespace {

using testing::check_default_round_trip;
using testing::check_reads;
using testing::first_values;

// Expected text for the default typography, shared by the test of the record alone and the test of
// the header that contains it. The comparison is by string, so key order and number forms such as
// 7.0 count.
const char* kTypography =
    "{\"label_size_pt\":7.0,\"number_size_pt\":9.0,\"number_tracking_em\":0.15,\"label_tracking_em\":0.3,"
    "\"ornament_size_em\":1.5,\"ornament_rule_length_cm\":3.0,\"post_header_space_em\":1.65,"
    "\"post_header_space_pt\":33.0,\"image_gap_em\":0.5,\"number_size_em\":0.8,\"ornament_source\":null}";

TEST(style_records, ChapterHeaderConfig) {
  ChapterHeaderConfig defaults;
  check_default_round_trip(
      defaults, std::string("{\"number_format\":\"arabic\",\"title_align\":\"center\",\"number_above_title\":true,"
                            "\"chapter_label\":\"\",\"label_number_one_line\":false,\"ornament\":\"\xE2\x9D\xA7\","
                            "\"ornament_image\":\"\",\"above\":\"decorative_numeral\",\"sink_pct\":25,"
                            "\"chapter_image_position\":\"Above Title\",\"bg_cover_title_padding_pct\":15.0,"
                            "\"bg_cover_content_gap_pct\":5.0,\"bg_cover_text_color\":\"#FFFFFF\","
                            "\"bg_cover_image_opacity\":100,\"typography\":") +
                    kTypography + ",\"title_bold\":true,\"hide_title_with_image\":false}");

  // These keys leave out chapter_label, so that each case can add its own. The key sink_pct has to
  // stay last, because one failure case cuts the text off at that point to make it missing.
  const std::string required =
      "\"number_format\": \"roman\", \"title_align\": \"Left\", \"number_above_title\": false, \"ornament\": \"\", "
      "\"ornament_image\": \"\", \"above\": \"nothing\", \"sink_pct\": 30";
  // The label is pasted in as raw JSON, so a string needs its own quotes, while true, null or an
  // array can be passed as they are. It always comes last, just before the closing brace.
  auto with = [&](const std::string& label) { return "{" + required + ", \"chapter_label\": " + label + "}"; };
  check_reads<ChapterHeaderConfig>(
      {{with("true")}, {with("false")}, {with("\"Kapitel\"")}, {with("\"\"")}},
      [](const ChapterHeaderConfig& read, const testing::ReadCase& c) {
        // The expected label is worked out from the input text. A boolean true stands for
        // "Chapter", and false for an empty label. The brace in the search text ties the match to
        // the last value, the label, and not to some other boolean.
        const char* expected = c.json.find("true}") != std::string::npos      ? "Chapter"
                               : c.json.find("Kapitel") != std::string::npos ? "Kapitel"
                                                                              : "";
        EXPECT_EQ(read.chapter_label, expected);
        EXPECT_EQ(read.title_align, "Left");
      });
  // A label may be a string or a boolean. Null, a number and an array are refused with this one
  // message, which names neither the key nor the type found.
  const char* label_error = "data did not match any variant of untagged enum LabelRepr";
  // When several fields are missing, the first in record order is named: the input without
  // ornament also lacks above and sink_pct. The absent chapter_label goes unreported, because it
  // has a missing-key value. Eight array elements end at above, one short of the required
  // sink_pct.
  std::vector<testing::ReadCase> failures = {
      {with("null"), label_error}, {with("0"), label_error}, {with("[\"Chapter\"]"), label_error},
      {"{" + required.substr(0, required.find(", \"sink_pct\"")) + "}", "missing field `sink_pct`"},
      {"{\"number_format\": \"arabic\", \"title_align\": \"\", \"number_above_title\": true, \"ornament_image\": \"\"}",
       "missing field `ornament`"},
      {"{\"number_format\": \"Arabic\"}",
       "unknown variant `Arabic`, expected one of `hidden`, `arabic`, `spelled_out`, `roman`, `uppercase`"},
      {"{\"above\": \"ornament\"}",
       "unknown variant `ornament`, expected one of `nothing`, `chapter_label`, `ornamental_rule`, `decorative_numeral`"},
      {"{\"sink_pct\": 25.0}", "invalid type: floating point `25.0`, expected u8"},
      {"{\"typography\": null}", "invalid type: null, expected struct ChapterHeaderTypography"},
      {"[\"arabic\", \"center\", true, 5]", label_error},
      {first_values(defaults, 8), "invalid length 8, expected struct ChapterHeaderConfig with 17 elements"},
  };
  // Arrays of three, four and five elements all report length 5. The fourth and fifth fields,
  // chapter_label and label_number_one_line, can be filled in when absent, so reading gets as far
  // as the sixth, ornament, which cannot. The number is thus the position where reading stopped,
  // not the length of the input.
  for (std::size_t n = 3; n <= 5; ++n) {
    failures.push_back({first_values(defaults, n), "invalid length 5, expected struct ChapterHeaderConfig with 17 elements"});
  }
  check_reads<ChapterHeaderConfig>(failures);
  // The label's value is read whole first, so a syntax error in it fails as syntax.
  auto broken = read_json_text<ChapterHeaderConfig>(with("[1, }"));
  // The opening brace takes 1 column, the required keys 150 and the label's key with its
  // separators 19, so the label starts at column 171. The stray brace is its fifth character,
  // hence 175. An untagged mismatch message here would mean that the syntax error had been
  // swallowed.
  EXPECT_EQ(broken.ok() ? "" : broken.error(), "expected value at line 1 column 175");

  // Nine elements reach sink_pct, the last required field. The fields after it take missing-key
  // values that equal the defaults.
  auto nine = read_json_text<ChapterHeaderConfig>(first_values(defaults, 9));
  ASSERT_TRUE(nine.ok()) << nine.error();
  EXPECT_EQ(*nine, defaults);
  // The fourth element is the label in its boolean form. It is written back as the string
  // "Chapter", so the boolean does not survive a read and a write.
  auto older = read_json_text<ChapterHeaderConfig>("[\"arabic\", \"center\", true, true, false, \"\", \"\", \"nothing\", 1]");
  ASSERT_TRUE(older.ok());
  EXPECT_NE(write_compact(*older).find("\"chapter_label\":\"Chapter\""), std::string::npos);
}

TEST(style_records, ChapterHeaderTypography) {
  ChapterHeaderTypography defaults;
  check_default_round_trip(defaults, kTypography);
  // The unknown key sink_pct belongs to the enclosing header and is skipped here. The replace call
  // slips ",1" in before the closing bracket, turning eleven elements into twelve. The text reader
  // and the value reader refuse that in different words.
  std::vector<testing::ReadCase> cases = {
      {"{}"},
      {"{\"ornament_source\": null, \"sink_pct\": 3}"},
      {first_values(defaults, 11)},
      {first_values(defaults, 11).replace(first_values(defaults, 11).size() - 1, 0, ",1"), "trailing characters",
       "invalid length 12, expected fewer elements in array"},
      {"{\"number_size_pt\": \"9\"}", "invalid type: string \"9\", expected f32"},
      {"{\"ornament_source\": true}", "invalid type: boolean `true`, expected a string"},
  };
  // Any array shorter than eleven stops at position 10, ornament_source. The ten numbers before it
  // can be filled in, but in an array this last field has to be present. In an object its absence
  // is accepted, as the {} case shows.
  for (std::size_t n = 0; n <= 10; ++n) {
    cases.push_back({first_values(defaults, n), "invalid length 10, expected struct ChapterHeaderTypography with 11 elements"});
  }
  check_reads<ChapterHeaderTypography>(cases, [&](const ChapterHeaderTypography& read, const testing::ReadCase&) {
    EXPECT_EQ(read, defaults);
  });
  // An empty string is a present source and stays distinct from null. The keys that are not given
  // still get their own defaults.
  auto empty_source = read_json_text<ChapterHeaderTypography>("{\"ornament_source\": \"\", \"number_size_em\": 1.2}");
  ASSERT_TRUE(empty_source.ok());
  EXPECT_EQ(empty_source->ornament_source, "");
  // The comparison is exact, so the expected value must be a float literal. The double 1.2 is a
  // different number from 1.2f.
  EXPECT_EQ(empty_source->number_size_em, 1.2f);
  EXPECT_EQ(empty_source->label_size_pt, 7.0f);
}

TEST(style_records, HeadingScaleConfig) {
  HeadingScaleConfig defaults;
  check_default_round_trip(defaults,
                           "{\"h2_scale\":0.78,\"h3_scale\":0.65,\"h2_space_above_em\":1.5,\"h2_space_below_em\":0.5,"
                           "\"h3_space_above_em\":0.8,\"h3_space_below_em\":0.2}");
  std::vector<testing::ReadCase> cases = {{"{}"}, {"{\"h2\": 1}"}};
  // Every field has a missing-key value, so an array of any length from zero to six reads. Because
  // the values given are the defaults, each result equals the default record.
  for (std::size_t n = 0; n <= 6; ++n) cases.push_back({first_values(defaults, n)});
  check_reads<HeadingScaleConfig>(cases, [&](const HeadingScaleConfig& read, const testing::ReadCase&) {
    EXPECT_EQ(read, defaults);
  });
  // A missing scale has a default, but a null one is an error, and numbers inside quotes are not
  // converted.
  check_reads<HeadingScaleConfig>({
      {"{\"h3_scale\": \"0.65\"}", "invalid type: string \"0.65\", expected f32"},
      {"{\"h3_scale\": null}", "invalid type: null, expected f32"},
      {"[1, 2, 3, 4, 5, 6, 7]", "trailing characters", "invalid length 7, expected fewer elements in array"},
      {"null", "invalid type: null, expected struct HeadingScaleConfig"},
  });
  auto whole = read_json_text<HeadingScaleConfig>("{\"h2_scale\": 1}");
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole->h2_scale, 1.0f);
  // A whole number is accepted for a float and is written back with a decimal part. The first 16
  // characters run exactly to the comma after 1.0.
  EXPECT_EQ(write_compact(*whole).substr(0, 16), "{\"h2_scale\":1.0,");
  EXPECT_EQ(read_json_text<HeadingScaleConfig>("[0.9]")->h2_scale, 0.9f);
}

}  // namespace
}  // namespace tavlen::style
