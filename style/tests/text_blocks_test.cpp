// The palette, page art and running-text records: required keys, missing-key values, array
// lengths, enumeration lists and the reviewed default texts.
#include "style/page_colors.h"
#include "style/text_blocks.h"

#include "style/tests/record_cases.h"

namespace tavlen::style {
namespace {

using testing::check_default_round_trip;
using testing::check_reads;
using testing::first_values;

TEST(style_records, ColorConfig) {
  check_default_round_trip(ColorConfig{},
                           "{\"text\":\"#1c1007\",\"bg\":\"#fdf9f2\",\"heading\":\"#2b1800\",\"accent\":\"#7a3d00\"}");
  // A case holds the input, then the message it must fail with; without a message the input must
  // read. A third string is the other message expected for the same input: a repeated `bg` is
  // visible in raw text, while a parsed object holds one `bg`, so the absent `text` is reported
  // instead. Where several keys are missing the earliest in field order is named: `bg`, not
  // `accent`, in the first case. A wrongly typed value is reported ahead of a missing key.
  check_reads<ColorConfig>({
      {"{\"text\": \"x\", \"heading\": \"y\"}", "missing field `bg`"},
      {"{\"Text\": \"x\", \"bg\": \"\", \"heading\": \"\", \"accent\": \"\"}", "missing field `text`"},
      {"[\"a\", \"b\"]", "invalid length 2, expected struct ColorConfig with 4 elements"},
      {"{\"bg\": 1}", "invalid type: integer `1`, expected a string"},
      {"{\"bg\": \"a\", \"bg\": \"a\"}", "duplicate field `bg`", "missing field `text`"},
      // Colours are stored unchecked.
      {"{\"text\": \"red\", \"bg\": \"\", \"heading\": \"#12\", \"accent\": \"#GGGGGG\"}"},
  });
}

TEST(style_records, PageBackgroundAndForcedEdge) {
  check_default_round_trip(PageBackgroundConfig{},
                           "{\"image\":\"\",\"fit\":\"cover\",\"extent\":\"full_page\",\"presence\":100,"
                           "\"text_color\":null}");
  // An empty object and an empty array both give the default, so no member here is required. An
  // integer outside 0 to 255 is an invalid value, whereas 50.5 is an invalid type.
  check_reads<PageBackgroundConfig>(
      {
          {"{}"},
          {"[]"},
          {"{\"fit\": \"fill\"}", "unknown variant `fill`, expected `cover` or `contain`"},
          {"{\"extent\": \"margins\"}", "unknown variant `margins`, expected `full_page` or `margins_only`"},
          {"{\"presence\": 256}", "invalid value: integer `256`, expected u8"},
          {"{\"presence\": -1}", "invalid value: integer `-1`, expected u8"},
          {"{\"presence\": 50.5}", "invalid type: floating point `50.5`, expected u8"},
          {"{\"text_color\": 5}", "invalid type: integer `5`, expected a string"},
      },
      [](const PageBackgroundConfig& read, const testing::ReadCase&) { EXPECT_EQ(read, PageBackgroundConfig{}); });
  // An array fills the members in the order the compact form writes them. The colour has no
  // leading # and must come back exactly so.
  auto colour = read_json_text<PageBackgroundConfig>("[\"/art.png\", \"contain\", \"margins_only\", 0, \"1c1007\"]");
  ASSERT_TRUE(colour.ok()) << colour.error();
  EXPECT_EQ(colour->text_color, "1c1007");
  EXPECT_EQ(colour->image, "/art.png");

  check_default_round_trip(ForcedEdgeConfig{}, "{\"image\":\"\",\"inset_in\":0.25,\"reverse\":false}");
  // The integer 1 is refused for a boolean but accepted for the float `inset_in`, so the array
  // case fails only because of its fourth value: the record has three members.
  check_reads<ForcedEdgeConfig>({{"{\"reverse\": 1}", "invalid type: integer `1`, expected a boolean"},
                                 {"[\"edge.png\", 1, true, 4]", "trailing characters",
                                  "invalid length 4, expected fewer elements in array"}});
}

TEST(style_records, BodyTextConfig) {
  BodyTextConfig defaults;
  check_default_round_trip(defaults,
                           "{\"para_style\":\"indented\",\"indent_em\":1.5,\"spacing_em\":0.0,\"line_height\":1.72,"
                           "\"hyphenate\":true,\"text_align\":\"justify\"}");
  // All six members are required, so five values are one too few. A bad `para_style` is reported
  // at once, before the other missing keys.
  check_reads<BodyTextConfig>({
      {"{}", "missing field `para_style`"},
      {first_values(defaults, 5), "invalid length 5, expected struct BodyTextConfig with 6 elements"},
      {"{\"para_style\": \"Block\"}", "unknown variant `Block`, expected `indented` or `block`"},
      // Free text, read as given.
      {"[\"block\", 1, 0.6, 1.2, false, \"Justify\"]"},
  });
  // An enumeration reads from its name or from an object with that name as the single key and null
  // as its value. Names are case-sensitive, and any value but null under the key is refused.
  check_reads<FirstPara>({
      {"\"raised_cap\""},
      {"{\"drop_cap\": null}"},
      {"\"bigcap\"", "unknown variant `bigcap`, expected one of `plain`, `drop_cap`, `raised_cap`, `small_caps`"},
      {"\"Drop_cap\"", "unknown variant `Drop_cap`, expected one of `plain`, `drop_cap`, `raised_cap`, `small_caps`"},
      {"3", "expected value", "invalid type: integer `3`, expected string or map"},
      {"{\"drop_cap\": 1}", "invalid type: integer `1`, expected unit"},
  });
}

TEST(style_records, DropCapAndSmallCaps) {
  DropCapConfig defaults;
  check_default_round_trip(defaults,
                           "{\"lines\":3,\"color\":\"#7a3d00\",\"use_heading_font\":true,"
                           "\"letter_spacing_multiplier\":0.3,\"right_margin_em\":0.05,"
                           "\"drop_cap_padding_top_em\":null,\"cap_height_ratio\":1.0,\"bold\":true}");
  // The padding is null by default, so a copy with a number in it is needed to cover the other
  // state. Its expected text is taken from the writer.
  DropCapConfig padded = defaults;
  padded.drop_cap_padding_top_em = 0.25f;
  check_default_round_trip(padded, write_compact(padded));
  // Only `lines`, `color` and `use_heading_font` must be present as keys. The six-value array is
  // the shortest that reads: its null fills the nullable member, and the two after it take their
  // defaults. Nine values exceed the eight members.
  std::vector<testing::ReadCase> cases = {
      {"{\"lines\": 3, \"color\": \"#000000\", \"letter_spacing_multiplier\": 1}", "missing field `use_heading_font`"},
      {"{\"lines\": 2, \"color\": \"#000000\", \"use_heading_font\": false}"},
      {"{\"lines\": 2, \"color\": \"\", \"use_heading_font\": true, \"drop_cap_padding_top_em\": \"1\"}",
       "invalid type: string \"1\", expected f32"},
      {"[3, \"#7a3d00\", true, 0.3, 0.05, null]"},
      {"[3, \"#7a3d00\", true, 0.3, 0.05, null, 1.0, true, 9]", "trailing characters",
       "invalid length 9, expected fewer elements in array"},
  };
  // Arrays of 3, 4 and 5 values all stop at the nullable sixth value.
  const char* short_arrays[] = {"[]", "[3]", "[3, \"#7a3d00\"]", "[3, \"#7a3d00\", true]",
                                "[3, \"#7a3d00\", true, 0.3]", "[3, \"#7a3d00\", true, 0.3, 0.05]"};
  // The length in the message is the index of the member where reading stopped, not the size of
  // the array. With three values, members 3 and 4 fall back on their defaults and reading stops at
  // index 5, the nullable padding, so the message says 5. With none, one or two values it stops at
  // once on a required member.
  const int positions[] = {0, 1, 2, 5, 5, 5};
  // The bound must match the length of both arrays, which are paired by index.
  for (int k = 0; k < 6; ++k) {
    cases.push_back({short_arrays[k], "invalid length " + std::to_string(positions[k]) +
                                          ", expected struct DropCapConfig with 8 elements"});
  }
  // The inputs that read either leave these members out or give their default values, so one set
  // of expectations fits them all, whether they came as an object or as an array.
  check_reads<DropCapConfig>(cases, [](const DropCapConfig& read, const testing::ReadCase&) {
    EXPECT_EQ(read.letter_spacing_multiplier, 0.3f);
    EXPECT_EQ(read.right_margin_em, 0.05f);
    EXPECT_EQ(read.drop_cap_padding_top_em, std::nullopt);
    EXPECT_EQ(read.cap_height_ratio, 1.0f);
    EXPECT_TRUE(read.bold);
  });

  check_default_round_trip(SmallCapsConfig{},
                           "{\"enabled\":false,\"word_count\":4,\"font_size_em\":0.95,\"letter_spacing_em\":0.04}");
  // An empty array fails with length 1, not 0: `enabled` at index 0 has a default and is passed
  // over, then the required `word_count` at index 1 stops the read. `[true]` stops at the same
  // place.
  check_reads<SmallCapsConfig>(
      {
          {"{}", "missing field `word_count`"},
          {"[]", "invalid length 1, expected struct SmallCapsConfig with 4 elements"},
          {"[true]", "invalid length 1, expected struct SmallCapsConfig with 4 elements"},
          {"{\"word_count\": 6}"},
          {"[false, 6]"},
      },
      [](const SmallCapsConfig& read, const testing::ReadCase&) {
        // Both readable inputs give only a word count of 6, beside an `enabled` that equals the
        // default, so they must produce the same record.
        EXPECT_EQ(read, (SmallCapsConfig{false, 6, 0.95f, 0.04f}));
      });
}

TEST(style_records, SceneBreakConfig) {
  SceneBreakConfig defaults;
  check_default_round_trip(defaults,
                           "{\"style\":\"fleuron\",\"custom_path\":\"\",\"custom_glyph\":\"\",\"spacing_em\":1.72,"
                           "\"break_glyph\":\"\",\"tracking_em\":0.3,\"ornament_size_em\":1.0}");
  // The value form holds the double of the float; text made from it shows the double's digits.
  EXPECT_EQ(write_json_value(defaults)["spacing_em"].dump(), "1.7200000286102295");
  EXPECT_EQ(write_json_value(defaults)["tracking_em"].dump(), "0.30000001192092896");
  // The first five members are required and the last two have defaults, so four values fail at
  // index 4, `break_glyph`, and five are enough.
  check_reads<SceneBreakConfig>(
      {
          {"{}", "missing field `style`"},
          {"{\"style\": \"fleuron\", \"custom_path\": \"\", \"custom_glyph\": \"\", \"spacing_em\": 1}",
           "missing field `break_glyph`"},
          {"{\"style\": \"Fleuron\"}",
           "unknown variant `Fleuron`, expected one of `whitespace`, `asterisks`, `asterism`, `fleuron`, `em_dashes`, "
           "`custom`"},
          {"{\"style\": {\"fleuron\": 1}}", "invalid type: integer `1`, expected unit"},
          {"[\"asterism\", \"\", \"\", 1.5]", "invalid length 4, expected struct SceneBreakConfig with 7 elements"},
          {"[\"asterism\", \"\", \"\", 1.5, \"\"]"},
          {"[{\"asterism\": null}, \"\", \"\", 1.5, \"\"]"},
      },
      [](const SceneBreakConfig& read, const testing::ReadCase&) {
        // The plain name and the single-key object must give the same enumerator, with the two
        // omitted members at their defaults.
        EXPECT_EQ(read.style, SceneBreakStyle::asterism);
        EXPECT_EQ(read.tracking_em, 0.3f);
        EXPECT_EQ(read.ornament_size_em, 1.0f);
      });
}

TEST(style_records, SpecialisedBlocksVerseAndAttribution) {
  SpecializedBlocksConfig blocks;
  check_default_round_trip(blocks,
                           "{\"blockquote_margin_left_em\":2.0,\"blockquote_margin_right_em\":2.0,"
                           "\"blockquote_font_size_scale\":0.95,\"verse_centered\":true,\"verse_preserve_breaks\":true,"
                           "\"epigraph_italic\":true,\"epigraph_align\":\"center\"}");
  EXPECT_EQ(write_json_value(blocks)["blockquote_font_size_scale"].dump(), "0.949999988079071");
  // The alignment is free text, so "middle" is accepted although the default is "center". Whole
  // numbers are accepted for the float members.
  check_reads<SpecializedBlocksConfig>({
      {"{}", "missing field `blockquote_margin_left_em`"},
      {first_values(blocks, 6), "invalid length 6, expected struct SpecializedBlocksConfig with 7 elements"},
      {"[1, 2, 3, false, false, false, \"middle\"]"},
  });

  VerseStyle verse;
  check_default_round_trip(verse, "{\"indent_em\":2.0,\"line_height\":1.5,\"centered\":true,\"block_spacing_em\":1.0}");
  // `block_spacing_em` may be left off the end of the array. A null for `centered` is a type error
  // and does not count as a missing key.
  check_reads<VerseStyle>({
      {"{}", "missing field `indent_em`"},
      {"[2.0, 1.5]", "invalid length 2, expected struct VerseStyle with 4 elements"},
      {"[2.0, 1.5, true]"},
      {"{\"indent_em\": 2, \"line_height\": 1.5, \"centered\": 1}", "invalid type: integer `1`, expected a boolean"},
      {"{\"indent_em\": 2, \"line_height\": 1.5, \"centered\": null}", "invalid type: null, expected a boolean"},
  });

  AttributionStyle attribution;
  check_default_round_trip(attribution, "{\"font_size_scale\":0.9,\"align\":\"right\",\"italic\":false}");
  EXPECT_EQ(write_json_value(attribution)["font_size_scale"].dump(), "0.8999999761581421");
  // The empty string is a valid alignment, so the two-value array fails for its missing `italic`
  // alone.
  check_reads<AttributionStyle>({
      {"{}", "missing field `font_size_scale`"},
      {"[0.9, \"\"]", "invalid length 2, expected struct AttributionStyle with 3 elements"},
      {"[0.9, \"Justify\", true]"},
  });
}

TEST(style_records, ConversationImageAndNotes) {
  ConversationStyleConfig conversation;
  check_default_round_trip(conversation,
                           "{\"received_bg\":\"#ebebeb\",\"sent_bg\":\"#d7d7d7\",\"bubble_padding_x_em\":1.1,"
                           "\"bubble_padding_y_em\":0.45,\"bubble_radius_pt\":9.0,\"width_pct\":80.0,"
                           "\"name_font_size_em\":0.8}");
  // One key is given and the whole record compared, which shows that the other six members keep
  // their defaults.
  auto sent_only = read_json_text<ConversationStyleConfig>("{\"sent_bg\": \"#000000\"}");
  ASSERT_TRUE(sent_only.ok());
  ConversationStyleConfig expected;
  expected.sent_bg = "#000000";
  EXPECT_EQ(*sent_only, expected);
  check_reads<ConversationStyleConfig>({{"[]"}, {"{\"width_pct\": \"80\"}", "invalid type: string \"80\", expected f32"}});

  ImageConfig image;
  check_default_round_trip(image, "{\"figcaption_size_em\":0.85,\"max_height_vh\":92.0,\"body_image_margin_em\":1.0,"
                                  "\"chapter_sink_min_em\":2}");
  // A whole number written as 2.0 is still a floating point value and is refused for the integer
  // member. The opposite direction works: 92 reads into a float below.
  check_reads<ImageConfig>({
      {"{\"chapter_sink_min_em\": 2.0}", "invalid type: floating point `2.0`, expected u8"},
      {"{\"chapter_sink_min_em\": 256}", "invalid value: integer `256`, expected u8"},
  });
  auto one = read_json_text<ImageConfig>("[0.9]");
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(*one, (ImageConfig{0.9f, 92.0f, 1.0f, 2}));
  EXPECT_EQ(read_json_text<ImageConfig>("{\"max_height_vh\": 92}")->max_height_vh, 92.0f);

  // Each row is sink percent, minimum and expected drop. 25 gives 6 as it stands; 50 gives 12, cut
  // to 8; 0 is lifted to the minimum of 2. For 30 with minimum 10 the computed 7 rises to 10, and
  // for 100 with minimum 12 the 24 is cut to 12, since a minimum above 8 raises the cap. The last
  // two rows sit on either side of the rounding point: 0.48 gives 0 and 0.72 gives 1.
  const std::tuple<int, int, int> drops[] = {
      {25, 2, 6}, {50, 2, 8}, {0, 2, 2}, {0, 0, 0}, {100, 0, 8}, {30, 10, 10}, {100, 12, 12}, {2, 0, 0}, {3, 0, 1},
  };
  // The rows hold plain ints, so the minimum is narrowed here; the values, 0 to 12, fit.
  for (const auto& [sink, min, drop] : drops) {
    EXPECT_EQ(ebook_chapter_drop_em(sink, static_cast<std::uint8_t>(min)), drop) << sink << " " << min;
  }

  check_default_round_trip(NotesConfig{}, "{\"style\":\"footnote\"}");
  // The object form needs exactly one key, so both the empty object and the one with two names
  // fail. Null is not taken as a missing `style`, which would have read as the default.
  check_reads<NotesConfig>({
      {"{\"style\": \"endnotes\"}", "unknown variant `endnotes`, expected `footnote` or `endnote`"},
      {"{\"style\": \"Endnote\"}", "unknown variant `Endnote`, expected `footnote` or `endnote`"},
      {"{\"style\": null}", "expected value", "invalid type: null, expected string or map"},
      {"{\"style\": {\"endnote\": null, \"footnote\": null}}", "expected value",
       "invalid value: map, expected map with a single key"},
      {"{\"style\": {}}", "expected value", "invalid value: map, expected map with a single key"},
  });
  EXPECT_EQ(read_json_text<NotesConfig>("{\"style\": {\"endnote\": null}}")->style, NoteStyle::endnote);
  EXPECT_EQ(read_json_text<NotesConfig>("{}")->style, NoteStyle::footnote);
}

}  // namespace
}  // namespace tavlen::style
