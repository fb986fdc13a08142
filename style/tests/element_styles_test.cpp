// Element styles, subheadings and the advanced elements with their usage defaults.
#include "style/element_styles.h"

#include <cstring>

#include "style/tests/record_cases.h"

namespace tavlen::style {
namespace {

using testing::check_default_round_trip;
using testing::check_reads;

// Default block style as text, with its twenty keys in field order. That order is also the order
// of the elements when the style is given as an array.
const char* kPlainElement =
    "{\"font_family\":\"body\",\"font_size_multiplier\":1.0,\"italic\":false,\"bold\":false,\"small_caps\":false,"
    "\"line_height\":0.0,\"background_style\":\"none\",\"background_color\":\"\",\"border_style\":\"none\","
    "\"border_width\":1.0,\"border_color\":\"\",\"border_radius\":0.0,\"alignment\":\"left\",\"margin_top\":1.2,"
    "\"margin_bottom\":1.2,\"padding_internal\":0.5,\"width_percent\":75.0,\"margin_left_em\":0.0,"
    "\"margin_right_em\":0.0,\"custom_font\":null}";

// Default subheading as text. Besides its own test, it supplies the one required member in the
// inputs for the advanced elements.
const char* kSubheading =
    "{\"font_family\":\"display\",\"font_size_pt\":13.0,\"italic\":false,\"bold\":true,\"small_caps\":false,"
    "\"alignment\":\"left\",\"space_above_em\":1.4,\"space_below_em\":0.4,\"rule_above\":false,\"rule_below\":false,"
    "\"rule_style\":\"solid\",\"custom_font\":null}";

TEST(style_records, ElementStyle) {
  check_default_round_trip(ElementStyle{}, kPlainElement);
  ElementStyle styled = ae_written_note();
  styled.custom_font = CustomFontSpec{"my", "My"};
  // The expected text comes from the writer itself, so this case checks that a style with a custom
  // font reads back unchanged. The wording of the text is pinned by the plain style above.
  check_default_round_trip(styled, write_compact(styled));

  // Key names are matched exactly. Both color and Italic count as unknown keys and are skipped, so
  // the style stays at its defaults.
  std::vector<testing::ReadCase> cases = {
      {"{}"}, {"[]"}, {"{\"color\": \"red\", \"Italic\": true}"}, {"{\"custom_font\": null}"},
  };
  // Every key has a missing-key value: arrays of any length up to twenty read.
  std::string array = "[";
  // Walking over the written default gives its values in field order, which the growing array
  // depends on, since position alone decides the field.
  Json plain = write_json_value(ElementStyle{});
  for (auto it = plain.begin(); it != plain.end(); ++it) {
    // A comma is needed only once something follows the opening bracket. The array is left open,
    // and each case closes its own copy, so after the loop it holds twenty values and still no
    // closing bracket.
    array += (array.size() > 1 ? "," : "") + it->dump();
    cases.push_back({array + "]"});
  }
  check_reads<ElementStyle>(cases, [](const ElementStyle& read, const testing::ReadCase&) {
    EXPECT_EQ(read, ElementStyle{});
  });

  // The open array gets one more element here, a twenty-first, which is past the last field.
  check_reads<ElementStyle>({
      {array + ",null]", "trailing characters", "invalid length 21, expected fewer elements in array"},
      {"{\"font_family\": null}", "invalid type: null, expected a string"},
      {"{\"alignment\": \"justify\"}",
       "unknown variant `justify`, expected one of `left`, `center`, `right`, `justified`, `center_block`"},
      {"{\"alignment\": \"Left\"}",
       "unknown variant `Left`, expected one of `left`, `center`, `right`, `justified`, `center_block`"},
      {"{\"background_style\": \"Tinted\"}", "unknown variant `Tinted`, expected one of `none`, `tinted`, `filled`"},
      {"{\"border_style\": \"double\"}",
       "unknown variant `double`, expected one of `none`, `left`, `solid`, `dashed`, `dotted`"},
      {"{\"custom_font\": {\"stem\": \"x\"}}", "missing field `display`"},
      {"\"body\"", "invalid type: string \"body\", expected struct ElementStyle"},
  });
  // Two elements set the first two fields, and the other eighteen keep their defaults.
  auto partial = read_json_text<ElementStyle>("[\"display\", 0.9]");
  ASSERT_TRUE(partial.ok());
  ElementStyle expected;
  expected.font_family = "display";
  expected.font_size_multiplier = 0.9f;
  EXPECT_EQ(*partial, expected);
  // A family name that starts with custom: does not create a custom font. That record comes only
  // from its own key. The whole number 3 is accepted as a float width.
  auto custom = read_json_text<ElementStyle>("{\"font_family\": \"custom:x\", \"border_width\": 3}");
  ASSERT_TRUE(custom.ok());
  EXPECT_EQ(custom->border_width, 3.0f);
  EXPECT_EQ(custom->custom_font, std::nullopt);
}

TEST(style_records, SubheadingConfig) {
  check_default_round_trip(SubheadingConfig{}, kSubheading);
  check_default_round_trip(ae_heading3(),
                           "{\"font_family\":\"body\",\"font_size_pt\":11.5,\"italic\":true,\"bold\":false,"
                           "\"small_caps\":false,\"alignment\":\"left\",\"space_above_em\":1.0,\"space_below_em\":0.3,"
                           "\"rule_above\":false,\"rule_below\":false,\"rule_style\":\"solid\",\"custom_font\":null}");
  // The first eleven values, up to rule_style. Only custom_font is left out, and it may be absent
  // even in an array.
  std::string eleven = testing::first_values(SubheadingConfig{}, 11);
  // With small_caps given but italic missing, italic is named, since fields are checked in record
  // order and not in input order. Ten elements stop before rule_style, which is required. Cutting
  // the last character removes the closing bracket, so that further elements can be added.
  check_reads<SubheadingConfig>({
      {"{\"font_family\": \"body\"}", "missing field `font_size_pt`"},
      {"{\"font_family\": \"body\", \"font_size_pt\": 13, \"small_caps\": false}", "missing field `italic`"},
      {eleven},
      {testing::first_values(SubheadingConfig{}, 10), "invalid length 10, expected struct SubheadingConfig with 12 elements"},
      {"[]", "invalid length 0, expected struct SubheadingConfig with 12 elements"},
      {eleven.substr(0, eleven.size() - 1) + ",null]"},
      {eleven.substr(0, eleven.size() - 1) + ",null,1]", "trailing characters",
       "invalid length 13, expected fewer elements in array"},
  });
  std::string with_rule = kSubheading;
  // Found with its quotes, seven characters in all, so a replacement can be another string or a
  // whole object.
  auto solid_at = with_rule.find("\"solid\"");
  // A variant without data may be written as a plain string or as an object holding null. Both
  // spellings of ornamental are accepted and stored as solid.
  for (const char* rule : {"\"ornamental\"", "{\"ornamental\": null}"}) {
    // Each pass edits a fresh copy, so the position found above stays right for the next one.
    auto read = read_json_text<SubheadingConfig>(std::string(with_rule).replace(solid_at, 7, rule));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->rule_style, SubheadingRuleStyle::solid);
    EXPECT_EQ(write_compact(*read), kSubheading);  // written back as solid
  }
  for (const char* rule : {"\"Solid\"", "\"dotted\""}) {
    auto read = read_json_value<SubheadingConfig>(Json::parse(std::string(with_rule).replace(solid_at, 7, rule)));
    // Strips the quotes from the JSON literal to get the bare name: "Solid" with its quotes has
    // seven characters, and the middle five are kept. The list of expected names still includes
    // ornamental, since that is accepted as input.
    EXPECT_EQ(read.ok() ? "" : read.error(), "unknown variant `" + std::string(rule).substr(1, std::strlen(rule) - 2) +
                                                 "`, expected one of `ornamental`, `solid`, `dashed`");
  }
}

TEST(style_records, AdvancedElementStyles) {
  AdvancedElementStyles defaults;
  // The subheading part is fixed text, and the other parts are written from their own default
  // functions. The comparison thus checks the key order and that each member starts from the right
  // function.
  std::string golden = std::string("{\"subheading\":") + kSubheading + ",\"heading3\":" + write_compact(ae_heading3());
  // The order of this list is the expected order of the keys, so it has to follow the record.
  for (auto [key, style] : {std::pair{"blockquote", ae_blockquote()}, {"attribution", ae_attribution()},
                            {"verse", ae_verse()}, {"written_note", ae_written_note()},
                            {"conversation", ae_conversation()}, {"inset_block", ae_inset_block()}}) {
    golden += ",\"" + std::string(key) + "\":" + write_compact(style);
  }
  check_default_round_trip(defaults, golden + "}");
  // The usage defaults reviewed once against their tables.
  EXPECT_EQ(write_compact(ae_blockquote()),
            "{\"font_family\":\"body\",\"font_size_multiplier\":0.95,\"italic\":true,\"bold\":false,"
            "\"small_caps\":false,\"line_height\":0.0,\"background_style\":\"none\",\"background_color\":\"\","
            "\"border_style\":\"left\",\"border_width\":3.0,\"border_color\":\"\",\"border_radius\":0.0,"
            "\"alignment\":\"left\",\"margin_top\":1.4,\"margin_bottom\":1.4,\"padding_internal\":0.7,"
            "\"width_percent\":75.0,\"margin_left_em\":0.0,\"margin_right_em\":0.0,\"custom_font\":null}");
  // For the remaining styles only the values that set them apart are checked, not the full text.
  EXPECT_EQ(ae_attribution().alignment, ElemAlignment::right);
  EXPECT_EQ(ae_attribution().margin_top, 0.0f);
  EXPECT_EQ(ae_verse().line_height, 1.6f);
  EXPECT_EQ(ae_verse().alignment, ElemAlignment::center_block);
  EXPECT_EQ(ae_written_note().font_family, "display");
  EXPECT_EQ(ae_written_note().border_radius, 4.0f);
  EXPECT_EQ(ae_conversation().padding_internal, 0.4f);
  EXPECT_EQ(ae_inset_block().border_style, ElemBorderStyle::solid);

  // Only the subheading is required. Left out, the other seven members take their usage defaults,
  // in an object and in a one-element array alike.
  std::string only_subheading = std::string("{\"subheading\": ") + kSubheading + "}";
  check_reads<AdvancedElementStyles>(
      {
          {only_subheading},
          {std::string("[") + kSubheading + "]"},
      },
      [&](const AdvancedElementStyles& read, const testing::ReadCase&) { EXPECT_EQ(read, defaults); });
  // A member that is present gets no help from its usage default. A heading3 holding only
  // font_family lacks font_size_pt and fails, although leaving heading3 out altogether would be
  // fine.
  check_reads<AdvancedElementStyles>({
      {"{}", "missing field `subheading`"},
      {"[]", "invalid length 0, expected struct AdvancedElementStyles with 8 elements"},
      {std::string("{\"Subheading\": ") + kSubheading + "}", "missing field `subheading`"},
      {std::string("{\"subheading\": ") + kSubheading + ", \"heading3\": {\"font_family\": \"body\"}}",
       "missing field `font_size_pt`"},
      {std::string("{\"subheading\": ") + kSubheading + ", \"verse\": null}",
       "invalid type: null, expected struct ElementStyle"},
      {"null", "invalid type: null, expected struct AdvancedElementStyles"},
      {"{\"subheading\": null}", "invalid type: null, expected struct SubheadingConfig"},
  });
  // A present but empty block style is the plain element style, not the usage default.
  auto empty_quote = read_json_text<AdvancedElementStyles>(std::string("{\"subheading\": ") + kSubheading +
                                                           ", \"blockquote\": {}, \"letter_text\": 1}");
  ASSERT_TRUE(empty_quote.ok()) << empty_quote.error();
  EXPECT_EQ(empty_quote->blockquote, ElementStyle{});
  // The verse key is absent, so its usage default applies, in contrast to the empty blockquote
  // beside it. The unknown letter_text has no effect.
  EXPECT_EQ(empty_quote->verse, ae_verse());
}

}  // namespace
}  // namespace tavlen::style
