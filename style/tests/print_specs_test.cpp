// The print page setup: its JSON form and the page geometry rules.
#include "style/print_specs.h"

#include "style/tests/record_cases.h"

namespace tavlen::style {
namespace {

using testing::ReadCase;

// Pins how a print setup is read from and written to JSON, and the page measures and gutter floors
// that follow from page size and page count. The first test writes the default, reads it back,
// then runs a table of good and bad texts through both the text reader and the value reader; its
// callback inspects the successful reads. Object cases put extra members after a fixed set of nine
// required keys, while array cases cut the written default to a given length. The second test uses
// no JSON and compares the geometry functions with literal tables.
const char* kRequired =
    "\"page_size\": \"us5x8\", \"margin_top_in\": 1, \"margin_bottom_in\": 1, \"margin_inner_in\": 1, "
    "\"margin_outer_in\": 1, \"running_headers\": false, \"running_header_content\": \"custom\", "
    "\"page_numbers\": false, \"page_number_position\": \"inner\"";

// `more` is pasted directly before the closing brace, so it must be empty or start with a comma.
// Repeating one of the nine keys in it produces a text with a duplicate, which is how the
// duplicate-field cases are made.
std::string with_required(const std::string& more) { return std::string("{") + kRequired + more + "}"; }

TEST(style_records, PrintSpecsConfig) {
  PrintSpecsConfig defaults;
  testing::check_default_round_trip(
      defaults,
      "{\"page_size\":\"us6x9\",\"margin_top_in\":0.875,\"margin_bottom_in\":1.25,\"margin_inner_in\":1.25,"
      "\"margin_outer_in\":0.75,\"running_headers\":true,\"running_header_content\":\"title_chapter\","
      "\"running_header_align\":\"auto\",\"header_font_size_pt\":9.0,\"header_italic\":true,"
      "\"header_small_caps\":false,\"header_separator\":false,\"page_numbers\":true,"
      "\"page_number_position\":\"outer\",\"chapter_opener_page_numbers\":false,\"backmatter_page_numbers\":true,"
      "\"header_verso_text\":\"\",\"header_recto_text\":\"\",\"header_center_text\":\"\",\"has_bleed\":false,"
      "\"bleed_size_in\":0.125,\"widow_orphan_control\":false,\"widow_orphan_lines\":2,"
      "\"running_header_font\":null,\"running_header_custom_font\":null,\"force_odd_chapter_start\":true,"
      "\"restart_numbering_at_chapter_one\":true,\"print_in_colour\":false}");

  // All 28 values as array text. Swapping its final bracket for ",1]" makes 29 values: the text
  // reader then reports trailing characters after the 28th, while the value reader reports the
  // full length.
  std::string full = testing::first_values(defaults, 28);
  // A short array is reported at the first position that has no missing-key value. Seven values
  // end with running_header_content; positions 7 to 11, counted from zero, can be filled in, but
  // page_numbers at 12 cannot, hence length 12. From 14 values on, the next such position is 23,
  // so 14 and 23 values give the same message.
  testing::check_reads<PrintSpecsConfig>(
      {
          // Only the required keys: the rest from the missing-key values; print_in_colour true.
          {with_required("")},
          {with_required(", \"page_number_position\": \"top_outer\""), "duplicate field `page_number_position`",
           "reads" /* a value keeps the last */},
          {"{\"margin_top_in\": 1}", "missing field `page_size`"},
          {"{\"page_size\": \"us6x9\", \"margin_top_in\": 1, \"margin_bottom_in\": 1, \"margin_inner_in\": 1, "
           "\"margin_outer_in\": 1, \"running_headers\": true, \"running_header_content\": \"custom\"}",
           "missing field `page_numbers`"},
          {with_required(", \"running_header_content\": \"custom\""), "duplicate field `running_header_content`",
           "reads"},
          {"{\"page_size\": \"a3\"}",
           "unknown variant `a3`, expected one of `us5x8`, `us5_25x8`, `us5_5x8_5`, `us6x9`, `kdp6_14x9_21`, "
           "`bod135x215`, `a5148x210`, `us_letter`, `a4210x297`"},
          {"{\"page_number_position\": \"top\"}",
           "unknown variant `top`, expected one of `bottom_outer`, `outer`, `top_outer`, `bottom_center`, `center`, "
           "`inner`"},
          {"{\"running_header_content\": \"chapter_title\"}",
           "unknown variant `chapter_title`, expected one of `title_chapter`, `both_title`, `author_title`, "
           "`title_only`, `custom`"},
          {"{\"running_header_align\": \"Auto\"}",
           "unknown variant `Auto`, expected one of `auto`, `center`, `outside`, `inside`"},
          {"{\"widow_orphan_lines\": 2.5}", "invalid type: floating point `2.5`, expected u8"},
          {"{\"widow_orphan_lines\": 256}", "invalid value: integer `256`, expected u8"},
          {"{\"header_verso_text\": null}", "invalid type: null, expected a string"},
          {"{\"running_header_font\": \"none\"}", "unknown variant `none`, expected one of `atkinsonhyperlegible`, "
           "`bebasneue`, `biorhyme`, `bodonimoda`, `cardo`, `chivo`, `cinzel`, `cormorantgaramond`, `crimsonpro`, "
           "`amiri`, `ebgaramond`, `gentiumbookplus`, `ibarrarealnova`, `inter`, `jetbrainsmono`, `leaguespartan`, "
           "`librebaskerville`, `lora`, `marcellus`, `montserrat`, `opendyslexic`, `oswald`, `playfairdisplay`, "
           "`sourceserif4`, `spectral`, `tinos`, `unna`, `worksans`, `zillaslab`"},
          {"{\"running_header_custom_font\": {\"stem\": \"x\"}}", "missing field `display`"},
          {"\"us6x9\"", "invalid type: string \"us6x9\", expected struct PrintSpecsConfig"},
          // Array form: position 24 (running_header_font) is required by position.
          {testing::first_values(defaults, 7), "invalid length 12, expected struct PrintSpecsConfig with 28 elements"},
          {testing::first_values(defaults, 8), "invalid length 12, expected struct PrintSpecsConfig with 28 elements"},
          {testing::first_values(defaults, 14), "invalid length 23, expected struct PrintSpecsConfig with 28 elements"},
          {testing::first_values(defaults, 23), "invalid length 23, expected struct PrintSpecsConfig with 28 elements"},
          {testing::first_values(defaults, 24)},
          {full.substr(0, full.size() - 1) + ",1]", "trailing characters",
           "invalid length 29, expected fewer elements in array"},
      },
      [](const PrintSpecsConfig& read, const ReadCase& c) {
        // Array cases carry the written default's values, such as a top margin of 0.875, so the
        // object checks below, which expect 1, would not hold for them.
        if (c.json.front() == '[') {
          EXPECT_TRUE(read.print_in_colour);  // past the end of a 24-value array
          return;
        }
        // The constructed default has false here, so true proves that the missing-key value was
        // used and not the constructed record's.
        EXPECT_TRUE(read.print_in_colour);
        EXPECT_TRUE(read.header_italic);
        EXPECT_EQ(read.widow_orphan_lines, 2);
        EXPECT_EQ(read.bleed_size_in, 0.125f);
        EXPECT_EQ(read.running_header_align, RunningHeaderAlign::automatic);
        EXPECT_EQ(read.running_header_font, std::nullopt);
        EXPECT_EQ(read.margin_top_in, 1.0f);
      });

  // Aliases read as their value and are written under its own name.
  for (const char* alias : {"bottom_outer", "top_outer", "outer"}) {
    // Searching with the quotes included passes over margin_inner_in, and 7 is the length of
    // "inner" with both quotes. The two calls build identical texts, so the offset found in one is
    // right for the other.
    auto read = read_json_text<PrintSpecsConfig>(with_required("").replace(
        with_required("").find("\"inner\""), 7, std::string("\"") + alias + "\""));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->page_number_position, PageNumberPosition::outer);
    EXPECT_NE(write_compact(*read).find("\"page_number_position\":\"outer\""), std::string::npos);
  }
  EXPECT_EQ(*read_json_text<PageNumberPosition>("\"bottom_center\""), PageNumberPosition::center);
  EXPECT_EQ(write_compact(RunningHeaderContent::title_only), "\"title_only\"");
}

TEST(style_records, PageSizesAndGutter) {
  struct Size {
    PageSize size;
    PageTrim trim;
    EbookBox box;
  };
  // Each box is the trim in hundredths of an inch, rounded to whole numbers: 5.8268 by 8.2677
  // gives 583 by 827. A new page size needs a row here as well as a place in the unknown-variant
  // message above.
  const Size sizes[] = {
      {PageSize::us5x8, {5.0f, 8.0f}, {500, 800}},
      {PageSize::us5_25x8, {5.25f, 8.0f}, {525, 800}},
      {PageSize::us5_5x8_5, {5.5f, 8.5f}, {550, 850}},
      {PageSize::us6x9, {6.0f, 9.0f}, {600, 900}},
      {PageSize::kdp6_14x9_21, {6.14f, 9.21f}, {614, 921}},
      {PageSize::bod135x215, {5.315f, 8.4646f}, {532, 846}},
      {PageSize::a5148x210, {5.8268f, 8.2677f}, {583, 827}},
      {PageSize::us_letter, {8.5f, 11.0f}, {850, 1100}},
      {PageSize::a4210x297, {8.2677f, 11.6929f}, {827, 1169}},
  };
  for (const auto& s : sizes) {
    // The floats are compared exactly, so the trims must be the same literals as in the table, not
    // values converted from millimetres with another rounding.
    EXPECT_EQ(page_trim(s.size).width_in, s.trim.width_in);
    EXPECT_EQ(page_trim(s.size).height_in, s.trim.height_in);
    EXPECT_EQ(ebook_box(s.size).width, s.box.width);
    EXPECT_EQ(ebook_box(s.size).height, s.box.height);
  }
  // The pairs sit on both sides of each step, because the upper bounds are inclusive: 150 pages
  // still get 0.375, and 151 already get 0.5.
  const std::pair<std::uint32_t, float> floors[] = {
      {1, 0.375f}, {150, 0.375f}, {151, 0.5f}, {300, 0.5f}, {301, 0.625f},
      {500, 0.625f}, {501, 0.75f}, {700, 0.75f}, {701, 0.875f},
  };
  for (const auto& [pages, floor] : floors) EXPECT_EQ(gutter_floor_in(PageSize::us6x9, pages), floor) << pages;
  // The effective margin is the larger of the chosen margin and the floor. At 600 pages the floor
  // is 0.75, so 0.25 is raised to it and 1.25 stays.
  EXPECT_EQ(effective_inner_margin_in(PageSize::us6x9, 0.25f, 600), 0.75f);
  EXPECT_EQ(effective_inner_margin_in(PageSize::us6x9, 1.25f, 600), 1.25f);
  // Letter size has no floor to raise the margin to, so even a narrow 0.25 at 600 pages is kept.
  EXPECT_EQ(effective_inner_margin_in(PageSize::us_letter, 0.25f, 600), 0.25f);
  EXPECT_EQ(gutter_floor_in(PageSize::a4210x297, 900), std::nullopt);
}

}  // namespace
}  // namespace tavlen::style
