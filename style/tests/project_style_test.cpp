// The book design's root record: the default's written forms (reviewed once against the tables),
// required and optional root keys, null, the array form, and the independent copy.
#include "style/project_style.h"

#include <fstream>
#include <sstream>

#include "style/tests/record_cases.h"

namespace tavlen::style {
namespace {

using testing::check_reads;
using testing::ReadCase;

// Checks the root style record as a whole: its written bytes, what each root key does when it is
// absent, null or wrong, its array form, its use as an entry in a larger object, and its copying.
// Most tests start from a fresh JSON value of the default style, damage one part of it and read
// the result back, comparing with a constructed style or an exact message. One list of required
// keys drives both the optional-key loop and the missing-field cases, so it must agree with the
// record's own table.
std::string golden(const char* name) {
  // Binary mode keeps line endings as they are in the file; a translated newline would break both
  // the byte comparison and the size checks.
  std::ifstream in(std::string(TAVLEN_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream text;
  // If the file could not be opened nothing is inserted, so the function returns an empty string
  // and the caller's comparison fails.
  text << in.rdbuf();
  return text.str();
}

// A key moved between required and optional must be moved here too. If one is wrongly listed, the
// loop over optional keys skips it and the missing-field case built for it fails instead.
const char* kRequired[] = {"body_font",   "body_size_pt",   "chapter_header", "first_para", "drop_cap",
                           "small_caps",  "body_text",      "scene_break",    "special_blocks",
                           "print_specs", "colors",         "verse_style",    "attribution_style"};

bool is_required(const std::string& key) {
  // `key` is a std::string, so this compares characters and not pointers.
  for (const char* required : kRequired)
    if (key == required) return true;
  return false;
}

// Each call builds a new value, so callers may erase or overwrite keys without affecting one
// another.
Json default_json() { return write_json_value(ProjectStyleConfig{}); }

TEST(style_records, DefaultStyleWrittenForms) {
  const ProjectStyleConfig style;
  const std::string compact = write_compact(style);
  const std::string pretty = write_pretty(style);
  EXPECT_EQ(compact, golden("default_style.compact.json"));
  EXPECT_EQ(pretty, golden("default_style.pretty.json"));
  // The sizes are fixed in the code as well, so regenerating the golden files alone does not make
  // a changed format pass.
  EXPECT_EQ(compact.size(), 14897u);
  EXPECT_EQ(pretty.size(), 21381u);
  // With a start position of 0, rfind can match only at the very beginning, so a result of 0 means
  // that the text starts with this prefix.
  EXPECT_EQ(compact.rfind("{\"body_font\":\"ebgaramond\",\"body_size_pt\":11.0,\"header_font\":\"none\","
                          "\"header_font_size\":20.0,\"custom_body_font\":null,\"custom_header_font\":null,"
                          "\"chapter_header\":{",
                          0),
            0u);
  // The thirty keys, in declaration order, read back whole from every writer.
  Json value = default_json();
  // This has to stop the test on failure, since the lookups of the first and last key below need a
  // value that is not empty.
  ASSERT_EQ(value.size(), 30u);
  EXPECT_EQ(value.begin().key(), "body_font");
  EXPECT_EQ((--value.end()).key(), "forced_edge");
  testing::check_default_round_trip(style, compact);
  EXPECT_EQ(default_project_style(), style);
  EXPECT_EQ(default_language(), "en");
}

TEST(style_records, AbsentRootKeys) {
  // Each optional key left out reads as the new style, but doc_image_size reads 100.
  const Json defaults = default_json();
  // The loop walks `defaults` and erases from a separate copy, as erasing from the object being
  // walked would upset the iteration.
  for (const auto& [key, member] : defaults.items()) {
    if (is_required(key)) continue;
    SCOPED_TRACE(key);
    Json without = default_json();
    without.erase(key);
    ProjectStyleConfig expected;
    // Only the case that leaves out doc_image_size expects 100; in the others the key is still
    // present with its written default.
    if (key == "doc_image_size") expected.doc_image_size = 100;
    auto from_text = read_json_text<ProjectStyleConfig>(without.dump());
    ASSERT_TRUE(from_text.ok()) << from_text.error();
    EXPECT_EQ(*from_text, expected);
    auto from_value = read_json_value<ProjectStyleConfig>(without);
    ASSERT_TRUE(from_value.ok()) << from_value.error();
    EXPECT_EQ(*from_value, expected);
  }
  // Exactly the thirteen required keys.
  Json only_required = Json::object();
  for (const char* key : kRequired) only_required[key] = default_json()[key];
  auto read = read_json_value<ProjectStyleConfig>(only_required);
  ASSERT_TRUE(read.ok()) << read.error();
  ProjectStyleConfig expected;
  // All seventeen optional keys are absent here, doc_image_size among them, so its missing-key
  // value applies again.
  expected.doc_image_size = 100;
  EXPECT_EQ(*read, expected);

  // The required keys are checked in declaration order after the object ends, so a bad value
  // anywhere wins over a missing key.
  std::vector<ReadCase> cases = {{"{}", "missing field `body_font`"}};
  // One key is removed at a time, so each message must name exactly that key.
  for (const char* key : kRequired) {
    Json without = default_json();
    without.erase(key);
    cases.push_back({without.dump(), "missing field `" + std::string(key) + "`"});
  }
  Json two = default_json();
  // The later key is erased first, yet the message names body_font: the order of declaration
  // decides, not the order of removal.
  two.erase("chapter_header");
  two.erase("body_font");
  cases.push_back({two.dump(), "missing field `body_font`"});
  Json last_two = default_json();
  last_two.erase("attribution_style");
  last_two.erase("verse_style");
  cases.push_back({last_two.dump(), "missing field `verse_style`"});
  // Many root keys are missing here too, but the empty colors object fails while it is being read,
  // so its own missing key `text` is reported first.
  cases.push_back({"{\"colors\": {}, \"body_size_pt\": 11}", "missing field `text`"});
  cases.push_back({"{\"doc_image_size\": 300}", "invalid value: integer `300`, expected u8"});
  check_reads<ProjectStyleConfig>(cases);

  // Column 2 is the closing brace. The missing key is noticed there, before the reader gets to the
  // stray x.
  auto position = read_json_text<ProjectStyleConfig>("{} x");
  EXPECT_EQ(position.ok() ? "" : position.error(), "missing field `body_font` at line 1 column 2");
}

TEST(style_records, BookMetadataAbsentOrEmptyAtTheRoot) {
  Json absent = default_json();
  absent.erase("book_metadata");
  Json empty = default_json();
  // An empty object is not the same input as an absent key: it is read as a record, whose own
  // missing-key values must supply the language and the fiction flag.
  empty["book_metadata"] = Json::object();
  EXPECT_EQ(read_json_value<ProjectStyleConfig>(absent)->book_metadata, BookMetadata{});
  auto present = read_json_value<ProjectStyleConfig>(empty);
  ASSERT_TRUE(present.ok()) << present.error();
  EXPECT_EQ(present->book_metadata.language, "en");
  EXPECT_TRUE(present->book_metadata.is_fiction);
}

TEST(style_records, NullAtTheRoot) {
  struct NullCase {
    const char* key;
    const char* value_error;  // empty: reads as none
  };
  // Only the two custom fonts accept null. For the other keys the message follows the type:
  // numbers and booleans name it, enumerations ask for a string or map, and records give their
  // struct name.
  const NullCase cases[] = {
      {"custom_body_font", ""},
      {"custom_header_font", ""},
      {"body_size_pt", "invalid type: null, expected f32"},
      {"doc_image_size", "invalid type: null, expected u8"},
      {"show_captions", "invalid type: null, expected a boolean"},
      {"header_font", "invalid type: null, expected string or map"},
      {"number_digits", "invalid type: null, expected string or map"},
      {"chapter_header", "invalid type: null, expected struct ChapterHeaderConfig"},
      {"special_pages", "invalid type: null, expected struct SpecialPagesConfig"},
      {"book_metadata", "invalid type: null, expected struct BookMetadata"},
      {"citations", "invalid type: null, expected struct CitationsConfig"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Json style = default_json();
    style[c.key] = nullptr;
    auto read = read_json_value<ProjectStyleConfig>(style);
    // Tests the first character, so an empty message marks a key for which null must read.
    if (*c.value_error == 0) {
      ASSERT_TRUE(read.ok()) << read.error();
      // The default already has no custom fonts, so null in either key gives back the unchanged
      // default.
      EXPECT_EQ(*read, ProjectStyleConfig{});
    } else {
      EXPECT_EQ(read.ok() ? "" : read.error(), c.value_error);
    }
  }
  Json custom = default_json();
  // One font is given by position and the other by key, and both must read. The extra `weight` key
  // is ignored.
  custom["custom_header_font"] = Json::array({"my-font", "My Font"});
  custom["custom_body_font"] = {{"stem", "s"}, {"display", "S"}, {"weight", 400}};
  auto read = read_json_value<ProjectStyleConfig>(custom);
  ASSERT_TRUE(read.ok()) << read.error();
  // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(read->custom_header_font, (CustomFontSpec{"my-font", "My Font"}));
  EXPECT_EQ(read->custom_body_font, (CustomFontSpec{"s", "S"}));
  // An empty object is not taken as "no font" the way null is; it is read as a font and lacks its
  // stem.
  custom["custom_body_font"] = Json::object();
  EXPECT_EQ(read_json_value<ProjectStyleConfig>(custom).error(), "missing field `stem`");
}

TEST(style_records, RootArrayForm) {
  const Json defaults = default_json();
  Json values = Json::array();
  for (const auto& [key, member] : defaults.items()) values.push_back(member);
  // Seventeen values are enough because the positions after them can all be filled from
  // missing-key values.
  Json seventeen(values.begin(), values.begin() + 17);
  Json thirty_one = values;
  thirty_one.push_back(1);
  // Two values give length 6: positions 2 to 5, the header font settings and custom fonts, can be
  // filled in, but chapter_header at position 6 cannot. Unlike running_header_font in the print
  // setup, the custom fonts here may be passed over by position.
  check_reads<ProjectStyleConfig>({
      {values.dump()},
      {seventeen.dump()},
      {"[]", "invalid length 0, expected struct ProjectStyleConfig with 30 elements"},
      {"[\"ebgaramond\", 11]", "invalid length 6, expected struct ProjectStyleConfig with 30 elements"},
      {thirty_one.dump(), "trailing characters", "invalid length 31, expected fewer elements in array"},
      {"5", "invalid type: integer `5`, expected struct ProjectStyleConfig"},
  });
  EXPECT_EQ(read_json_value<ProjectStyleConfig>(seventeen)->doc_image_size, 100);
}

// A preset as its library file holds one: the style as an entry beside others.
struct Preset {
  std::string name;
  ProjectStyleConfig config;
  bool operator==(const Preset&) const = default;
};

// The pointer is unnamed and never read; its type alone selects this overload for Preset. The
// table is built on the first call and shared afterwards, and its field order is the order of the
// written keys.
const RecordTable<Preset>& record_table(const Preset*) {
  static const auto table =
      make_record_table<Preset>("Preset", field("name", &Preset::name), field("config", &Preset::config));
  return table;
}

TEST(style_records, StyleAsAnEntryOfALargerObject) {
  Preset preset{"Mine", ProjectStyleConfig{}};
  preset.config.special_pages.toc.title_text = "Inhalt";
  // The last argument says whether the entry is the first in its object. With false the entry
  // brings its own leading comma, so it can be appended straight after the name.
  EXPECT_EQ("{\"name\":\"Mine\"" + write_compact_entry("config", preset.config, false) + "}", write_compact(preset));
  EXPECT_EQ(write_compact_entry("config", preset.config, true), "\"config\":" + write_compact(preset.config));
  EXPECT_EQ("{\n  \"name\": \"Mine\"" + write_pretty_entry("config", preset.config, 1, false) + "\n}",
            write_pretty(preset));
  // One level deeper, every line of the style moves two spaces right, its closing brace included.
  const std::string deeper = write_pretty_entry("config", preset.config, 2, true);
  // The searched text is six characters long: a newline, four spaces and the brace. Finding it at
  // size minus 6 means that the entry ends with it.
  EXPECT_EQ(deeper.rfind("\n    }"), deeper.size() - 6);
  const std::string library = "{\n  \"mine\": {" + deeper + "\n  }\n}";
  // The object under "mine" holds only config, so this read also depends on an absent name being
  // accepted.
  EXPECT_EQ(read_json_text<ProjectStyleConfig>(write_pretty(preset.config)).value(),
            read_json_value<Preset>(Json::parse(library)["mine"]).value().config);
}

TEST(style_records, CloneSharesNothing) {
  ProjectStyleConfig source;
  // The source needs a font of its own here, so that changing the copy's stem below can show
  // whether the two share it.
  source.custom_body_font = CustomFontSpec{"a", "A"};
  source.special_pages.toc.title_text = "Inhalt";
  ProjectStyleConfig copy = source.clone();
  EXPECT_EQ(copy, source);
  // The changes reach different depths and kinds of member: a nested flag, a string extended in
  // place, an empty optional that gets filled, a filled one edited, and an enumeration. A member
  // that the two styles shared would show up in the source checks below.
  copy.special_pages.dedication.body_style.italic = false;
  copy.special_pages.toc.title_text += " und mehr";
  copy.advanced_elements.verse.custom_font = CustomFontSpec{"v", "V"};
  copy.custom_body_font->stem = "b";
  copy.print_specs.page_size = PageSize::a4210x297;
  copy.book_metadata.title = "Other";
  EXPECT_TRUE(source.special_pages.dedication.body_style.italic);
  EXPECT_EQ(source.special_pages.toc.title_text, "Inhalt");
  EXPECT_EQ(source.advanced_elements.verse.custom_font, std::nullopt);
  EXPECT_EQ(source.custom_body_font->stem, "a");
  EXPECT_EQ(source.print_specs.page_size, PageSize::us6x9);
  EXPECT_EQ(source.book_metadata.title, "");
}

}  // namespace
}  // namespace tavlen::style
