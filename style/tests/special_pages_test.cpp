// The special pages: which keys each page requires, what an absent page style reads as, the
// array form's lengths and the enumerations' messages.
#include "style/special_pages.h"

#include <functional>

#include "style/tests/record_cases.h"

namespace tavlen::style {
namespace {

using testing::check_reads;
using testing::ReadCase;

// A special_pages object holding the default of every page but the one named, followed by `extra`.
std::string pages_without(const std::string& left_out, const std::string& extra = "") {
  Json pages = write_json_value(SpecialPagesConfig{});
  // The page is removed before `extra` is added, so a replacement for it ends up last in the
  // object and not at its usual place.
  pages.erase(left_out);
  std::string text = pages.dump();
  // The members go in as raw text before the closing brace, with the comma supplied here, so
  // `extra` must not start with one. Working on text also allows what a parsed object would not
  // keep, such as the same key twice.
  if (!extra.empty()) text.insert(text.size() - 1, "," + extra);
  return text;
}

TEST(style_records, SpecialPagesContainer) {
  EXPECT_TRUE(write_json_value(SpecialPagesConfig{}) == write_json_value(read_json_text<SpecialPagesConfig>(
                                                           write_pretty(SpecialPagesConfig{}))
                                                           .value()));
  // All four must equal the default: the part page absent, as an empty object, as an empty array,
  // and under the key "Part", which is ignored as unknown because keys are case-sensitive.
  check_reads<SpecialPagesConfig>({{pages_without("part")}, {pages_without("part", "\"part\": {}")},
                                   {pages_without("part", "\"part\": []")},
                                   {pages_without("part", "\"Part\": {\"title_scale\": 2}")}},
                                  [](const SpecialPagesConfig& read, const ReadCase&) {
                                    EXPECT_EQ(read, SpecialPagesConfig{});
                                  });

  const Json pages = write_json_value(SpecialPagesConfig{});
  // Dropping the part page leaves the nine required pages in key order. That still reads as an
  // array because part comes last and may be missing.
  Json nine = Json::array();
  for (const auto& [key, page] : pages.items())
    if (key != "part") nine.push_back(page);
  Json eight = nine;
  // Removing one more value leaves a required page without its position, so eight is reported as
  // too short.
  eight.erase(eight.size() - 1);
  Json eleven = nine;
  // The first empty object fills the part position and is valid there; the second is the surplus
  // eleventh value that causes the error.
  eleven.push_back(Json::object());
  eleven.push_back(Json::object());
  check_reads<SpecialPagesConfig>({
      {nine.dump()},
      {"{}", "missing field `title_page`"},
      {pages_without("title_page", "\"title-page\": {}"), "missing field `title_page`"},
      {pages_without("glossary"), "missing field `glossary`"},
      {pages_without("part", "\"part\": null"), "invalid type: null, expected struct PartPageConfig"},
      {pages_without("toc", "\"toc\": 1"), "invalid type: integer `1`, expected struct TocConfig"},
      {eight.dump(), "invalid length 8, expected struct SpecialPagesConfig with 10 elements"},
      {eleven.dump(), "trailing characters", "invalid length 11, expected fewer elements in array"},
  });

  // A page given twice: the text reader refuses it even when both agree; a parsed value keeps the last.
  std::string toc = write_compact(TocConfig{});
  std::string twice = pages_without("toc", "\"toc\":" + toc + ",\"toc\":" + toc);
  auto from_text = read_json_text<SpecialPagesConfig>(twice);
  // The test must stop here if the read succeeds, since the next line asks for the error.
  ASSERT_FALSE(from_text.ok());
  EXPECT_EQ(testing::strip_position(from_text.error()), "duplicate field `toc`");
  // Parsing has already reduced the two entries to one before the record is read, so no duplicate
  // is left to refuse.
  EXPECT_TRUE(read_json_value<SpecialPagesConfig>(Json::parse(twice)).ok());
}

// One page object read on its own, and the member that shows the outcome.
struct PageStyleCase {
  std::string name;
  // Hides the page type, so that cases for different page records can stand in one vector and be
  // run by one loop.
  std::function<Result<ElementStyle>(const std::string& json)> read;
  std::string required;  // the page's required keys as JSON members, or empty
  // Must be the JSON key of the same member that `read` returns; otherwise the loop would set one
  // style and check another.
  std::string style_key;
  ElementStyle absent;  // what the page reads when style_key is left out
};

// Ties a page type to one of its style members. The member pointer makes the compiler check that
// the member belongs to the page and is an ElementStyle, but the key is plain text and has to be
// matched by hand.
template <class Page>
PageStyleCase page_case(std::string name, std::string required, std::string key, ElementStyle Page::*member,
                        ElementStyle absent) {
  // The member pointer is captured by value, because the returned case is run after this function
  // has ended.
  auto read = [member](const std::string& json) -> Result<ElementStyle> {
    auto page = read_json_text<Page>(json);
    // A failed read passes its message on, so the loop can print why the page did not read.
    if (!page) return page.take_error();
    return (*page).*member;
  };
  return {std::move(name), read, std::move(required), std::move(key), std::move(absent)};
}

TEST(style_records, AbsentPageStylesTakeThePageDefaultPresentOnesThePlainStyle) {
  const ElementStyle plain;
  std::vector<PageStyleCase> cases = {
      page_case("copyright body", "\"position\":\"top\",\"font_size_pt\":9,\"include_year\":false,\"preset\":\"none\"",
                "body_style", &CopyrightConfig::body_style, copyright_body_style_default()),
      page_case("copyright title",
                "\"position\":\"top\",\"font_size_pt\":9,\"include_year\":false,\"preset\":\"none\"",
                "title_style", &CopyrightConfig::title_style, plain),
      page_case("dedication body", "\"vertical_position\":\"center\"", "body_style", &DedicationConfig::body_style,
                dedication_body_style_default()),
      page_case("epigraph body", "\"quote_width_pct\":65,\"show_rule_above_attribution\":true", "body_style",
                &EpigraphConfig::body_style, epigraph_body_style_default()),
      page_case("foreword title", "\"show_author_line\":true,\"include_in_toc\":false", "title_style",
                &ForewordConfig::title_style, heading_title_style_default()),
      page_case("foreword body", "\"show_author_line\":true,\"include_in_toc\":false", "body_style",
                &ForewordConfig::body_style, plain),
      page_case("about title", "\"layout\":\"with_photo\"", "title_style", &AboutAuthorConfig::title_style,
                heading_title_style_default()),
      page_case("also-by title", "\"layout\":\"prose\"", "title_style", &AlsoByConfig::title_style,
                heading_title_style_default()),
      page_case("glossary title", "\"term_bold\":false,\"alphabetical_headers\":true", "title_style",
                &GlossaryConfig::title_style, heading_title_style_default()),
      page_case("title page", "", "title_style", &TitlePageConfig::title_style, plain),
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With required members the text ends in a comma, ready for the style key; without them it is
    // just the opening brace, since a comma there would be invalid JSON.
    const std::string lead = c.required.empty() ? "{" : "{" + c.required + ",";
    // Nothing follows in this case, so the trailing comma is cut off again: `{"layout":"prose",`
    // becomes `{"layout":"prose"}`. With no required members nothing is cut and the text is `{}`.
    auto absent = c.read(lead.substr(0, lead.size() - (c.required.empty() ? 0 : 1)) + "}");
    ASSERT_TRUE(absent.ok()) << absent.error();
    EXPECT_EQ(*absent, c.absent);
    // An empty or partial style object is completed from the plain style, not the page's own.
    auto empty = c.read(lead + "\"" + c.style_key + "\":{}}");
    ASSERT_TRUE(empty.ok()) << empty.error();
    // For the dedication this means that writing an empty body_style is not neutral: it replaces
    // the page's centred block with the plain style.
    EXPECT_EQ(*empty, plain);
    auto partial = c.read(lead + "\"" + c.style_key + "\":{\"margin_top\":2}}");
    ASSERT_TRUE(partial.ok()) << partial.error();
    // Starting from the plain style makes the comparison cover every other member too, not just
    // the margin that was given.
    ElementStyle expected;
    expected.margin_top = 2.0f;
    EXPECT_EQ(*partial, expected);
  }
  // The loop compares reads with whatever these functions return, so a changed default would pass
  // there. These checks fix some of the actual values.
  EXPECT_TRUE(heading_title_style_default().bold);
  EXPECT_EQ(dedication_body_style_default().alignment, ElemAlignment::center_block);
  EXPECT_EQ(epigraph_body_style_default().alignment, ElemAlignment::left);
}

TEST(style_records, PageRequiredKeysAndArrayLengths) {
  // Missing keys are named in declaration order, so a position alone leads to font_size_pt. A bad
  // value comes first: "middle" is reported although three required keys are absent as well. The
  // three-value array stops just before preset, the fourth required position.
  check_reads<CopyrightConfig>({
      {"{}", "missing field `position`"},
      {"{\"position\":\"top\"}", "missing field `font_size_pt`"},
      {"{\"position\":\"top\",\"font_size_pt\":9,\"include_year\":true}", "missing field `preset`"},
      {"[\"top\",9,false]", "invalid length 3, expected struct CopyrightConfig with 6 elements"},
      {"{\"position\":\"middle\"}", "unknown variant `middle`, expected one of `top`, `center`, `bottom`"},
      {"{\"preset\":\"Simple\"}",
       "unknown variant `Simple`, expected one of `simple`, `full_legal`, `creative_commons`, `none`"},
  });
  // Four values cover exactly the required positions, so both styles after them come from their
  // missing-key values.
  auto copyright = read_json_text<CopyrightConfig>("[\"top\", 9, false, \"none\"]");
  ASSERT_TRUE(copyright.ok()) << copyright.error();
  EXPECT_EQ(copyright->font_size_pt, 9.0f);
  EXPECT_EQ(copyright->body_style, copyright_body_style_default());

  // Variant names are case-sensitive, so "Center" is refused. The body style may be left out, but
  // null is not a way of leaving it out.
  check_reads<DedicationConfig>({
      {"{}", "missing field `vertical_position`"},
      {"[]", "invalid length 0, expected struct DedicationConfig with 3 elements"},
      {"{\"vertical_position\":\"Center\"}",
       "unknown variant `Center`, expected one of `center`, `upper_third`, `lower_third`"},
      {"{\"vertical_position\":\"center\",\"body_style\":null}", "invalid type: null, expected struct ElementStyle"},
  });
  // The width is limited by its 8-bit type and not to 100: 255 reads and 256 does not. A number
  // written as 65.0 is refused even though its value is whole.
  check_reads<EpigraphConfig>({
      {"{\"quote_width_pct\":65}", "missing field `show_rule_above_attribution`"},
      {"[65]", "invalid length 1, expected struct EpigraphConfig with 4 elements"},
      {"[255,true]"},
      {"[256,true]", "invalid value: integer `256`, expected u8"},
      {"[65.0,true]", "invalid type: floating point `65.0`, expected u8"},
  });
  // With only a title and show_chapter_numbers given, style is named before show_page_numbers,
  // which is missing too. The seven-value array fills each position, and its two empty objects are
  // valid styles. For a null heading_depth the two readers word the error differently, so that
  // case holds both messages.
  check_reads<TocConfig>({
      {"{\"title_text\":\"Contents\",\"style\":\"plain\",\"show_page_numbers\":true}",
       "missing field `show_chapter_numbers`"},
      {"{\"title_text\":\"\",\"show_chapter_numbers\":true}", "missing field `style`"},
      {"[\"Contents\",\"plain\",true]", "invalid length 3, expected struct TocConfig with 7 elements"},
      {"[\"Contents\",\"plain\",true,false,{},{},\"level3\"]"},
      {"{\"style\":\"dotted\"}", "unknown variant `dotted`, expected one of `plain`, `with_dots`, `minimal`"},
      {"{\"heading_depth\":\"level4\"}", "unknown variant `level4`, expected one of `none`, `level2`, `level3`"},
      {"{\"title_text\":\"C\",\"style\":\"plain\",\"show_page_numbers\":true,\"show_chapter_numbers\":true,"
       "\"heading_depth\":null}",
       "expected value", "invalid type: null, expected string or map"},
  });
  // Foreword: byline_name has a missing-key value, but an array that stops before it also stops
  // before the required include_in_toc.
  check_reads<ForewordConfig>({
      {"{}", "missing field `show_author_line`"},
      {"{\"include_in_toc\":true}", "missing field `show_author_line`"},
      {"{\"show_author_line\":true}", "missing field `include_in_toc`"},
      {"[]", "invalid length 0, expected struct ForewordConfig with 5 elements"},
      {"[true]", "invalid length 2, expected struct ForewordConfig with 5 elements"},
      {"[true,false]", "invalid type: boolean `false`, expected a string"},
      {"{\"show_author_line\":true,\"include_in_toc\":false,\"byline_name\":null}",
       "invalid type: null, expected a string"},
  });
  // Three values are the shortest array that reads: the byline has to be written out to reach
  // include_in_toc, and the two styles after it may be missing.
  auto foreword = read_json_text<ForewordConfig>("[true, \"A. Writer\", false]");
  ASSERT_TRUE(foreword.ok()) << foreword.error();
  EXPECT_EQ(foreword->byline_name, "A. Writer");
  EXPECT_EQ(foreword->title_style, heading_title_style_default());

  // Only layout is required, so the empty array fails at length 0 while the photo settings and
  // styles may be left out. With just two variants the message reads "expected `prose` or
  // `with_photo`", without the "one of" used for longer lists.
  check_reads<AboutAuthorConfig>({
      {"{\"photo_position\":\"above\"}", "missing field `layout`"},
      {"[]", "invalid length 0, expected struct AboutAuthorConfig with 5 elements"},
      {"[\"with_photo\",\"above\",255]"},
      {"[3]", "expected value", "invalid type: integer `3`, expected string or map"},
      {"{\"layout\":\"With photo\"}", "unknown variant `With photo`, expected `prose` or `with_photo`"},
      {"{\"layout\":\"prose\",\"photo_size_pct\":32.0}", "invalid type: floating point `32.0`, expected u8"},
  });
  // One value is enough here, since everything after layout can be filled in.
  check_reads<AlsoByConfig>({
      {"{}", "missing field `layout`"},
      {"[\"prose\"]"},
      {"{\"layout\":\"List\"}", "unknown variant `List`, expected `prose` or `list`"},
  });
  // Both flags are required and come first, so one value is too short and two are enough.
  check_reads<GlossaryConfig>({
      {"{\"term_bold\":true}", "missing field `alphabetical_headers`"},
      {"[true]", "invalid length 1, expected struct GlossaryConfig with 4 elements"},
      {"[true,false]"},
  });
}

TEST(style_records, PartPageConfig) {
  // This page requires nothing, so an empty object and an empty array both give the default. The
  // value of an unknown key is skipped whole, however deeply it is nested.
  check_reads<PartPageConfig>({{"{}"}, {"[]"}, {"{\"unknown\": [1, {\"x\": null}]}"}},
                              [](const PartPageConfig& read, const ReadCase&) { EXPECT_EQ(read, PartPageConfig{}); });
  // The last value uses the map form of an enumeration: the variant name as the key, with null as
  // its content.
  auto full = read_json_text<PartPageConfig>("[false, \"red\", 255, 5, {\"bottom\": null}]");
  ASSERT_TRUE(full.ok()) << full.error();
  // What is written is the normal form and not the input: the map form comes back as the plain
  // string "bottom", and the integer 5 as 5.0 because the scale is a float.
  EXPECT_EQ(write_compact(*full),
            "{\"title_over_image\":false,\"text_color\":\"red\",\"image_opacity\":255,\"title_scale\":5.0,"
            "\"title_position\":\"bottom\"}");
  // In the map form the content must be null, so {"center":1} fails on the 1 and not on the name.
  // An array is no form of an enumeration at all, and the readers word that error differently. The
  // sixth value in the last case is one more than the page has fields.
  check_reads<PartPageConfig>({
      {"{\"title_position\":\"middle\"}", "unknown variant `middle`, expected one of `top`, `center`, `bottom`"},
      {"{\"title_position\":{\"center\":1}}", "invalid type: integer `1`, expected unit"},
      {"{\"title_position\":[\"center\"]}", "expected value", "invalid type: sequence, expected string or map"},
      {"{\"image_opacity\":-1}", "invalid value: integer `-1`, expected u8"},
      {"[false,\"#000000\",40,1.5,\"bottom\",1]", "trailing characters",
       "invalid length 6, expected fewer elements in array"},
  });
}

}  // namespace
}  // namespace tavlen::style
