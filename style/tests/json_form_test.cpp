// The style's JSON form through a small test record and enumerations: every reading message from
// text (with its position) and from values, the number and string writers, and round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "style/field_table.h"
#include "style/font_json.h"
#include "style/json_text.h"

namespace tavlen::style {

// A record and enumerations that use every kind of field the style's records have.
enum class Side { left, center, right };
enum class Note { footnote, endnote };
// The three enumerations have four, two and one accepted names, which gives the three wordings of
// an unknown variant message: "expected one of" a list, "expected `footnote` or `endnote`", and
// plain "expected `solid`".
enum class Edge { solid };

// The pointer argument only selects the overload by its type. The first list holds the written
// names, indexed by enumerator value, so it must follow the order of Side. The second maps each
// accepted name to such an index: `middle` reads as 1, which is Side::center, and is written back
// as `center`.
const EnumTable& enum_table(const Side*) {
  static const EnumTable table({"left", "center", "right"},
                               {{"left", 0}, {"center", 1}, {"middle", 1}, {"right", 2}});
  return table;
}
// With no second list, the written names are also the accepted ones.
const EnumTable& enum_table(const Note*) {
  static const EnumTable table({"footnote", "endnote"});
  return table;
}
const EnumTable& enum_table(const Edge*) {
  static const EnumTable table({"solid"});
  return table;
}

struct Inner {
  float size = 1.0f;
  std::string colour;
  bool operator==(const Inner&) const = default;
};

// A missing `size` becomes 1.0, while a missing `colour` is an error. The order of the entries is
// also that of the array form, so `[3, "c"]` gives size 3 and colour `c`.
const RecordTable<Inner>& record_table(const Inner*) {
  static const auto table =
      make_record_table<Inner>("Inner", field("size", &Inner::size, 1.0f), required("colour", &Inner::colour));
  return table;
}

// Two free texts: a font's stem must be a file stem, so escapes are carried by a record of its own.
struct Texts {
  std::string first;
  std::string second;
  bool operator==(const Texts&) const = default;
};

const RecordTable<Texts>& record_table(const Texts*) {
  static const auto table =
      make_record_table<Texts>("Texts", required("first", &Texts::first), required("second", &Texts::second));
  return table;
}

// The initialisers here are not the values an absent key gives. They differ for count (20 against
// 100), show, side and inner, so a reader that merely left a field untouched would be noticed.
// Keep the two sets apart when adding fields.
struct Probe {
  std::string name;
  float size_pt = 11.0f;
  std::uint8_t count = 20;
  bool show = false;
  Side side = Side::left;
  std::optional<CustomFontSpec> font;
  Inner inner;
  std::optional<BodyFont> family;
  Note note = Note::footnote;
  Edge edge = Edge::solid;
  bool operator==(const Probe&) const = default;
};

// The order of the entries fixes the order in which keys are written and the index of each field
// in the array form: `name` is 0, `font` 5, `note` 8 and `edge` 9. Moving an entry changes the
// expected lengths and texts in the tests below. A nullable field takes both null and an absent
// key as nullopt.
const RecordTable<Probe>& record_table(const Probe*) {
  using P = Probe;
  static const auto table = make_record_table<P>(
      "Probe", required("name", &P::name), field("size_pt", &P::size_pt, 11.0f),
      field("count", &P::count, std::uint8_t{100}), field("show", &P::show, true),
      field("side", &P::side, Side::center), nullable("font", &P::font),
      field("inner", &P::inner, Inner{2.0f, "#000000"}), nullable("family", &P::family),
      required("note", &P::note), field("edge", &P::edge, Edge::solid));
  return table;
}

namespace {

struct Case {
  const char* json;
  const char* text_error;   // nullptr: reads
  const char* value_error;  // nullptr: the text error without its position; "" reads
};

// Cuts at the last " at line ", so an earlier one inside quoted input would stay in the message. A
// message without a position comes back unchanged.
std::string without_position(const std::string& message) {
  auto at = message.rfind(" at line ");
  return at == std::string::npos ? message : message.substr(0, at);
}

// Runs each text through two routes, straight from text to record and through a generic value to
// the record, and compares both outcomes. A failed ASSERT leaves only this function: the remaining
// cases of the list are not run, but the calling test goes on.
void check_record_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto from_text = read_json_text<Probe>(c.json);
    if (c.text_error) {
      ASSERT_FALSE(from_text.ok());
      EXPECT_EQ(from_text.error(), c.text_error);
    } else {
      EXPECT_TRUE(from_text.ok()) << from_text.error();
    }
    // The generic parse reads the whole text, whereas the record reader can stop at an earlier
    // error. `{} x` shows this: the record reader reports the missing `name`, but the parse fails
    // on the trailing `x`, so there is no value to compare.
    auto parsed = parse_json_text(c.json);
    if (!parsed.ok()) continue;  // a text the value readers never see
    auto from_value = read_json_value<Probe>(*parsed);
    // An explicit value error wins, even an empty one, which means that the value reads. The
    // duplicate `name` case needs this: the text reader refuses it, but the generic value has
    // already merged the two keys. Without one, the text error minus its position is expected, or
    // success if there is none.
    std::string expected = c.value_error ? c.value_error : c.text_error ? without_position(c.text_error) : "";
    if (expected.empty()) {
      EXPECT_TRUE(from_value.ok()) << from_value.error();
    } else {
      ASSERT_FALSE(from_value.ok());
      EXPECT_EQ(from_value.error(), expected);
    }
  }
}

TEST(style_json, RecordShapeAndKeyMessages) {
  // Present keys are checked in the order of the input, so `note` fails before `name` when both
  // are wrong and `note` comes first. Missing fields are reported in table order, so `{}` names
  // `name` and not `note`. Key names are case-sensitive, and unknown keys are skipped even when
  // repeated. Null is no substitute for an absent `inner`, which is not nullable.
  check_record_cases({
      {"{}", "missing field `name` at line 1 column 2", nullptr},
      {"", "EOF while parsing a value at line 1 column 0", nullptr},
      {"hello", "expected value at line 1 column 1", nullptr},
      {"{} x", "missing field `name` at line 1 column 2", nullptr},
      {"{\"name\": \"n\"}", "missing field `note` at line 1 column 13", nullptr},
      {"{\"Name\": \"n\", \"note\": \"endnote\"}", "missing field `name` at line 1 column 32", nullptr},
      {"5", "invalid type: integer `5`, expected struct Probe at line 1 column 1", nullptr},
      {"null", "invalid type: null, expected struct Probe at line 1 column 4", nullptr},
      {"\"x\\\"y\"", "invalid type: string \"x\\\"y\", expected struct Probe at line 1 column 6", nullptr},
      {"{\"name\": \"a\",\n \"name\": \"b\", \"note\": \"endnote\"}",
       "duplicate field `name` at line 2 column 7", ""},
      {"{\"name\": \"n\", \"note\": \"endnote\", \"x\": [{\"a\": 1}], \"x\": \"again\"}", nullptr, nullptr},
      {"{\"name\": 5, \"size_pt\": \"11\"}", "invalid type: integer `5`, expected a string at line 1 column 10",
       nullptr},
      {"{\"note\": 3, \"name\": 5}", "expected value at line 1 column 10",
       "invalid type: integer `3`, expected string or map"},
      {"{\"name\": \"n\", \"note\": \"endnote\", \"inner\": null}",
       "invalid type: null, expected struct Inner at line 1 column 46", nullptr},
      {"{\"name\": \"n\", \"note\": \"endnote\", \"inner\": {}}",
       "missing field `colour` at line 1 column 44", nullptr},
      {"{\"name\": \"n\", \"note\": \"endnote\", \"font\": {\"display\": \"X\"}}",
       "missing field `stem` at line 1 column 57", nullptr},
      {"{\"name\": \"n\", \"note\": \"endnote\", \"font\": {\"stem\": \"x\", \"weight\": 4}}",
       "missing field `display` at line 1 column 67", nullptr},
      {"{\"name\": \"n\", \"note\": \"endnote\", \"font\": null, \"family\": null}", nullptr, nullptr},
      {"{\"name\": \"n\", \"note\": \"endnote\", \"family\": \"none\"}",
       "unknown variant `none`, expected one of `atkinsonhyperlegible`, `bebasneue`, `biorhyme`, `bodonimoda`, "
       "`cardo`, `chivo`, `cinzel`, `cormorantgaramond`, `crimsonpro`, `amiri`, `ebgaramond`, `gentiumbookplus`, "
       "`ibarrarealnova`, `inter`, `jetbrainsmono`, `leaguespartan`, `librebaskerville`, `lora`, `marcellus`, "
       "`montserrat`, `opendyslexic`, `oswald`, `playfairdisplay`, `sourceserif4`, `spectral`, `tinos`, `unna`, "
       "`worksans`, `zillaslab` at line 1 column 49",
       nullptr},
  });
}

TEST(style_json, ArrayForm) {
  // In the array form a nullable field has no missing-key value. `["x"]` can fill indices 1 to 4
  // but stops at `font`, hence length 5; eight elements stop at `note`, hence 8. With surplus
  // elements, the text reader stops at the first one, while the value reader knows the full size
  // and reports it, 11 or 3.
  check_record_cases({
      // Position of the first field without a missing-key value, not the count of elements.
      {"[\"x\"]", "invalid length 5, expected struct Probe with 10 elements at line 1 column 5", nullptr},
      {"[]", "invalid length 0, expected struct Probe with 10 elements at line 1 column 2", nullptr},
      {"[\"x\", 1, 2, true, \"left\", null, {\"colour\": \"c\"}, null]",
       "invalid length 8, expected struct Probe with 10 elements at line 1 column 54", nullptr},
      {"[\"x\", 1, 2, true, \"left\", null, [3, \"c\"], null, \"endnote\"]", nullptr, nullptr},
      {"[\"x\", 1, 2, true, \"left\", null, [3, \"c\"], null, \"endnote\", \"solid\", 7]",
       "trailing characters at line 1 column 69", "invalid length 11, expected fewer elements in array"},
      {"[\"x\", 1, 2, true, \"left\", [\"s\"]]",
       "invalid length 1, expected struct CustomFontSpec with 2 elements at line 1 column 31", nullptr},
      {"[\"x\", 1, 2, true, \"left\", []]",
       "invalid length 0, expected struct CustomFontSpec with 2 elements at line 1 column 28", nullptr},
      {"[\"x\", 1, 2, true, \"left\", [\"s\", \"S\", \"t\"]]", "trailing characters at line 1 column 38",
       "invalid length 3, expected fewer elements in array"},
      {"[\"x\", 1, 2, true, \"left\", [1, \"S\"]]",
       "invalid type: integer `1`, expected a string at line 1 column 28", nullptr},
  });
  // Nine elements are enough, because only `edge` at index 9 is left out and it has a missing-key
  // value.
  auto read = read_json_text<Probe>("[\"x\", 1, 2, true, \"left\", null, [3, \"c\"], null, \"endnote\"]");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->inner, (Inner{3.0f, "c"}));
  EXPECT_EQ(read->edge, Edge::solid);
}

TEST(style_json, FieldValueMessages) {
  // Supplies both required fields, so that the member under test is the only possible cause of an
  // error.
  auto with = [](const std::string& member) {
    return "{\"name\": \"n\", \"note\": \"endnote\", " + member + "}";
  };
  struct FieldCase {
    std::string member;
    std::string error;  // without position; empty: reads
  };
  // A number of the right kind but out of range is an "invalid value"; the wrong kind is an
  // "invalid type". So 256 is the first for a u8, and 20.0 the second although it is whole.
  // Messages print the parsed number, not its spelling, so `2e0` appears as `2.0`. The expected
  // names of `side` include the alias `middle`, since the list comes from the accepted names.
  const FieldCase cases[] = {
      {"\"size_pt\": \"11\"", "invalid type: string \"11\", expected f32"},
      {"\"size_pt\": null", "invalid type: null, expected f32"},
      {"\"size_pt\": 1e39", "invalid value: floating point `1e39`, expected f32"},
      {"\"size_pt\": -4e38", "invalid value: floating point `-4e38`, expected f32"},
      {"\"size_pt\": 3.4028235e38", ""},
      {"\"count\": 255", ""},
      {"\"count\": 256", "invalid value: integer `256`, expected u8"},
      {"\"count\": -1", "invalid value: integer `-1`, expected u8"},
      {"\"count\": 20.0", "invalid type: floating point `20.0`, expected u8"},
      {"\"count\": 2e0", "invalid type: floating point `2.0`, expected u8"},
      {"\"count\": true", "invalid type: boolean `true`, expected u8"},
      {"\"show\": 1", "invalid type: integer `1`, expected a boolean"},
      {"\"show\": \"true\"", "invalid type: string \"true\", expected a boolean"},
      {"\"side\": \"middle\"", ""},
      {"\"side\": \"top\"", "unknown variant `top`, expected one of `left`, `center`, `middle`, `right`"},
      {"\"side\": {\"top\": null}", "unknown variant `top`, expected one of `left`, `center`, `middle`, `right`"},
      {"\"edge\": \"ornate\"", "unknown variant `ornate`, expected `solid`"},
      {"\"note\": \"sidenote\"", "unknown variant `sidenote`, expected `footnote` or `endnote`"},
      {"\"note\": {\"endnote\": 1}", "invalid type: integer `1`, expected unit"},
      {"\"font\": {}", "missing field `stem`"},
      {"\"inner\": \"big\"", "invalid type: string \"big\", expected struct Inner"},
      {"\"inner\": [1]", "invalid length 1, expected struct Inner with 2 elements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    // "note" is given twice in these texts when the case sets it, so the value path alone is used
    // for those; the text path is checked where the key is new.
    auto text = c.member.rfind("\"note\"", 0) == 0 ? "{\"name\": \"n\", " + c.member + "}" : with(c.member);
    auto from_text = read_json_text<Probe>(text);
    // The parse result is dereferenced directly, so each text in the table must be well-formed
    // JSON. 1e39 and -4e38 qualify: they overflow a float but not the double of the generic value.
    auto from_value = read_json_value<Probe>(*parse_json_text(text));
    if (c.error.empty()) {
      EXPECT_TRUE(from_text.ok()) << from_text.error();
      EXPECT_TRUE(from_value.ok()) << from_value.error();
    } else {
      ASSERT_FALSE(from_text.ok());
      EXPECT_EQ(without_position(from_text.error()), c.error);
      EXPECT_NE(from_text.error().find(" at line 1 column "), std::string::npos);
      ASSERT_FALSE(from_value.ok());
      EXPECT_EQ(from_value.error(), c.error);
    }
  }
  // A whole number is accepted for a float field, and the one-key object form of an enumeration
  // accepts an alias as its key.
  auto read = read_json_text<Probe>(with("\"size_pt\": 12, \"side\": {\"middle\": null}"));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->size_pt, 12.0f);
  EXPECT_EQ(read->side, Side::center);
}

TEST(style_json, EnumerationObjectForms) {
  // The one-key object form differs between the two readers only in its messages.
  struct EnumCase {
    const char* json;
    const char* text_error;
    const char* value_error;
  };
  // The text reader answers any wrong shape with "expected value", while the value reader names
  // what it found. For two keys the position is the end of the first member: `{"auto": null` is 13
  // characters long. A null value_error leaves the value route unchecked, either because the text
  // does not parse or, for `persian`, because it is checked after the loop.
  const EnumCase cases[] = {
      {"{\"persian\": null}", nullptr, nullptr},
      {"{}", "expected value at line 1 column 2", "invalid value: map, expected map with a single key"},
      {"{\"auto\": null, \"western\": null}", "expected value at line 1 column 13",
       "invalid value: map, expected map with a single key"},
      {"{1: null}", "key must be a string at line 1 column 2", nullptr},
      {"{\"auto\" null}", "expected `:` at line 1 column 9", nullptr},
      {"null", "expected value at line 1 column 1", "invalid type: null, expected string or map"},
      {"3", "expected value at line 1 column 1", "invalid type: integer `3`, expected string or map"},
      {"[\"auto\"]", "expected value at line 1 column 1", "invalid type: sequence, expected string or map"},
      {"\"latin\"", "unknown variant `latin`, expected one of `auto`, `western`, `arabic`, `persian` at line 1 column 7",
       "unknown variant `latin`, expected one of `auto`, `western`, `arabic`, `persian`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto from_text = read_json_text<NumberDigits>(c.json);
    if (!c.text_error) {
      ASSERT_TRUE(from_text.ok()) << from_text.error();
      EXPECT_EQ(*from_text, NumberDigits::persian);
    } else {
      // An unexpected success compares as an empty text and fails here, without asking a
      // successful result for its error.
      EXPECT_EQ(from_text.ok() ? "" : from_text.error(), c.text_error);
    }
    auto parsed = parse_json_text(c.json);
    if (!parsed.ok() || !c.value_error) continue;
    auto from_value = read_json_value<NumberDigits>(*parsed);
    EXPECT_EQ(from_value.ok() ? "" : from_value.error(), c.value_error);
  }
  // Covers the value route of the `persian` case, which the loop passes over because its
  // value_error is null.
  EXPECT_EQ(*read_json_value<NumberDigits>(Json::parse("{\"persian\": null}")), NumberDigits::persian);
}

TEST(style_json, FontEnumerationLists) {
  std::string stems;
  // Builds the list from the table itself, in table order and in the form "`a`, `b`", so a new
  // family needs no edit in this test.
  for (const auto& family : body_font_families()) stems += (stems.empty() ? "`" : ", `") + std::string(family.stem) + "`";
  auto body = read_json_value<BodyFont>(Json("Lora"));
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error(), "unknown variant `Lora`, expected one of " + stems);
  // The header fonts accept `none` ahead of the same stems in the same order. For a body font
  // `none` is an unknown variant, as checked below.
  auto header = read_json_value<HeaderFont>(Json("Lora"));
  ASSERT_FALSE(header.ok());
  EXPECT_EQ(header.error(), "unknown variant `Lora`, expected one of `none`, " + stems);
  EXPECT_EQ(*read_json_value<HeaderFont>(Json("none")), HeaderFont::none);
  EXPECT_EQ(*read_json_value<HeaderFont>(Json("amiri")), header_font(BodyFont::amiri));
  EXPECT_FALSE(read_json_value<BodyFont>(Json("none")).ok());
  // Casting each number below the count relies on the HeaderFont enumerators running from 0
  // without gaps. Each one must be written as its quoted name and read back to itself.
  for (std::size_t k = 0; k < kHeaderFontCount; ++k) {
    auto font = static_cast<HeaderFont>(k);
    EXPECT_EQ(*read_json_text<HeaderFont>(write_compact(font)), font);
    EXPECT_EQ(write_compact(font), "\"" + std::string(header_font_name(font)) + "\"");
  }
}

TEST(style_json, SyntaxMessages) {
  // The deepest nesting allowed is 127 levels. The 128th bracket is refused as it opens, hence
  // column 128 in the last case of the table.
  std::string deep_ok = std::string(127, '[') + std::string(127, ']');
  std::string too_deep = std::string(128, '[') + std::string(128, ']');
  const std::pair<std::string, std::string> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"hello", "expected value at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{\"a\": 1", "EOF while parsing an object at line 1 column 7"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\": 1 \"b\": 2}", "expected `,` or `}` at line 1 column 9"},
      {"nulx", "expected ident at line 1 column 4"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"-x", "invalid number at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {"\"\\uDC00\"", "invalid unicode code point at line 1 column 7"},
      {"\"a\xff\"", "invalid unicode code point at line 1 column 3"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"{1: 2}", "key must be a string at line 1 column 2"},
      {"\"\\uD800x\"", "lone leading surrogate in hex escape at line 1 column 8"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\": 1,}", "trailing comma at line 1 column 9"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"\"\\u12\"", "unexpected end of hex escape at line 1 column 6"},
      {too_deep, "recursion limit exceeded at line 1 column 128"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    auto parsed = parse_json_text(text);
    EXPECT_EQ(parsed.ok() ? "" : parsed.error(), message);
  }
  EXPECT_TRUE(parse_json_text(deep_ok).ok());
  // A skipped key of a record still has to be well-formed, and counts towards the depth.
  auto skipped = read_json_text<Probe>("{\"x\": " + std::string(127, '[') + "}");
  // The record's own brace is the first level, so the 127th bracket is level 128 and fails. Six
  // characters come before the brackets, which puts it at column 6 + 127 = 133.
  EXPECT_EQ(skipped.ok() ? "" : skipped.error(), "recursion limit exceeded at line 1 column 133");
}

TEST(style_json, PlainValueParse) {
  // The integer text `-0` has to become a floating point number, since an integer would lose its
  // sign. The two surrogate escapes join into one character of four UTF-8 bytes.
  auto value = parse_json_text("{\"b\": 1, \"a\": [true, null, -0, 2.5, \"\\ud83d\\ude00\"], \"b\": 3}");
  ASSERT_TRUE(value.ok()) << value.error();
  // A repeated key keeps its first place and its last value.
  EXPECT_EQ(value->dump(), "{\"b\":3,\"a\":[true,null,-0.0,2.5,\"\xF0\x9F\x98\x80\"]}");
  // This is 2^64, one more than the largest unsigned 64-bit integer, so it falls back to a double
  // instead of failing.
  EXPECT_EQ(parse_json_text("18446744073709551616")->dump(), "1.8446744073709552e+19");
  // A number too small for a double becomes zero, whereas one too large, such as 1e400, is an
  // error.
  EXPECT_EQ(parse_json_text("1e-400")->get<double>(), 0.0);
}

TEST(style_json, NumbersWritten) {
  // The writer gives the fewest digits that read back to the same float, not the exact value:
  // 123456789 is stored as 123456792 and written as 123456790.0. Exponents start at 1e13 and below
  // 1e-6, with a plus sign when positive, so 9.5e12 is still written out. Whole numbers keep `.0`.
  const std::pair<float, const char*> cases[] = {
      {11.0f, "11.0"}, {0.875f, "0.875"}, {0.85f, "0.85"}, {-3.0f, "-3.0"}, {0.0f, "0.0"}, {-0.0f, "-0.0"},
      {1e13f, "1e+13"}, {9.5e12f, "9500000000000.0"}, {1e12f, "1000000000000.0"}, {123456789.0f, "123456790.0"},
      {0.0000015f, "0.0000015"}, {0.000001f, "0.000001"}, {1.5e-7f, "1.5e-7"}, {1e-7f, "1e-7"},
      {9.9e-7f, "9.9e-7"}, {1.5e14f, "1.5e+14"}, {3.4028235e38f, "3.4028235e+38"}, {11.123456789f, "11.123457"},
      {std::numeric_limits<float>::infinity(), "null"}, {std::nanf(""), "null"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(format_f32(value), text) << text;
    // Infinity and NaN are written as null, which a float field refuses, so they have no round
    // trip to check.
    if (!std::isfinite(value)) continue;
    auto back = read_json_text<Inner>("{\"size\": " + std::string(text) + ", \"colour\": \"\"}");
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_TRUE(back->size == value || (std::isnan(back->size) && std::isnan(value))) << text;
  }
  // The doubles quoted in error messages follow other rules than written floats: the exponent has
  // no plus sign, starts only at 1e16, and is used for 0.000001 but not for 0.00001.
  const std::pair<double, const char*> found[] = {
      {20.0, "20.0"}, {1e39, "1e39"}, {1.5e-7, "1.5e-7"}, {1e16, "1e16"}, {1e15, "1000000000000000.0"},
      {0.00001, "0.00001"}, {0.000001, "1e-6"}, {-2.5, "-2.5"},
  };
  for (const auto& [value, text] : found) EXPECT_EQ(describe_f64(value), text);

  // A float in the value form is the double of exactly its value; text made from it later shows
  // the double's digits, and reads back to the same float.
  Inner inner{0.85f, "c"};
  Json value = write_json_value(inner);
  EXPECT_EQ(value.dump(), "{\"size\":0.8500000238418579,\"colour\":\"c\"}");
  EXPECT_EQ(*read_json_text<Inner>(value.dump()), inner);
  // The value form also turns a non-finite number into null, as the text writers do.
  EXPECT_TRUE(write_json_value(Inner{std::numeric_limits<float>::infinity(), ""})["size"].is_null());
  // What a non-finite number writes reads back as nothing.
  auto infinite = read_json_text<Inner>(write_compact(Inner{std::numeric_limits<float>::infinity(), ""}));
  // The error points at the end of the null: `{"size":null` is 12 characters long.
  EXPECT_EQ(infinite.ok() ? "" : infinite.error(), "invalid type: null, expected f32 at line 1 column 12");
}

TEST(style_json, StringEscapes) {
  Texts texts{"\"\\\n\x01/\xC3\xA9\xF0\x9F\x98\x80", "\b\t\f\r\x1f\x7f\xE2\x80\xA8"};
  std::string text = write_compact(texts);
  EXPECT_EQ(text,
            "{\"first\":\"\\\"\\\\\\n\\u0001/\xC3\xA9\xF0\x9F\x98\x80\","
            "\"second\":\"\\b\\t\\f\\r\\u001f\x7f\xE2\x80\xA8\"}");
  EXPECT_EQ(*read_json_text<Texts>(text), texts);
  EXPECT_EQ(*read_json_text<Texts>("[\"\\/\\u00e9\\uD83D\\uDE00\", \"\"]"),
            (Texts{"/\xC3\xA9\xF0\x9F\x98\x80", ""}));
}

TEST(style_json, WritersAndReadersAgree) {
  // Sets the fields away from their initialisers, except show and edge, so that a field lost on
  // the way shows in the comparison. The count of 255 is the upper limit of its type.
  Probe probe;
  probe.name = "n";
  probe.size_pt = 0.85f;
  probe.count = 255;
  probe.side = Side::right;
  probe.font = CustomFontSpec{"my", "My Font"};
  probe.inner = Inner{1.2f, "#fff"};
  probe.family = BodyFont::amiri;
  probe.note = Note::endnote;
  std::string compact = write_compact(probe);
  EXPECT_EQ(compact,
            "{\"name\":\"n\",\"size_pt\":0.85,\"count\":255,\"show\":false,\"side\":\"right\","
            "\"font\":{\"stem\":\"my\",\"display\":\"My Font\"},\"inner\":{\"size\":1.2,\"colour\":\"#fff\"},"
            "\"family\":\"amiri\",\"note\":\"endnote\",\"edge\":\"solid\"}");
  // The writer leaves nothing out, neither a null nor a field at its default. This matters for the
  // round trip: an omitted count of 20 would be read back as the missing-key value 100.
  std::string pretty = write_pretty(Probe{});
  EXPECT_EQ(pretty,
            "{\n  \"name\": \"\",\n  \"size_pt\": 11.0,\n  \"count\": 20,\n  \"show\": false,\n"
            "  \"side\": \"left\",\n  \"font\": null,\n  \"inner\": {\n    \"size\": 1.0,\n    \"colour\": \"\"\n  },\n"
            "  \"family\": null,\n  \"note\": \"footnote\",\n  \"edge\": \"solid\"\n}");
  Json value = write_json_value(probe);
  // The dumped value spells the size with the digits of a double, the other two texts as 0.85; all
  // three must give the same float.
  for (const auto& text : {compact, write_pretty(probe), value.dump()}) {
    EXPECT_EQ(*read_json_text<Probe>(text), probe) << text;
  }
  // The value route is taken with a named value, with a temporary, and with the bare object inside
  // a value; all three must give the same record.
  EXPECT_EQ(*read_json_value<Probe>(value), probe);
  EXPECT_EQ(*read_json_value<Probe>(Json(value)), probe);
  EXPECT_EQ(*read_json_object<Probe>(value.get_ref<const Json::object_t&>()), probe);
  // The reference points into a temporary value, which lives until the end of this full expression
  // and so outlasts the call. The result must not refer back to it.
  auto partial = read_json_object<Probe>(Json::parse("{\"name\": \"n\"}").get_ref<const Json::object_t&>());
  EXPECT_EQ(partial.ok() ? "" : partial.error(), "missing field `note`");

  // Absent keys take their missing-key values, which differ from the record's defaults.
  auto sparse = read_json_text<Probe>("{\"note\": \"footnote\", \"name\": \"\"}");
  ASSERT_TRUE(sparse.ok());
  EXPECT_EQ(sparse->count, 100);
  EXPECT_TRUE(sparse->show);
  EXPECT_EQ(sparse->side, Side::center);
  // The missing-key value applies to the whole nested record: its size is 2.0, not the 1.0 that
  // Inner's own table gives when only `size` is absent.
  EXPECT_EQ(sparse->inner, (Inner{2.0f, "#000000"}));
  EXPECT_EQ(sparse->font, std::nullopt);
}

TEST(style_json, ValueInsideALargerText) {
  // Reads records one at a time from a list that the caller walks. The order matters: enter the
  // list first, then call next_element before each value, with the same `first` flag throughout so
  // that the reader can tell the first element from those that follow a comma.
  JsonTextReader reader("[\n  {\"stem\": \"a\", \"display\": \"A\"}, 5]");
  ASSERT_TRUE(reader.enter().ok());
  bool first = true;
  ASSERT_TRUE(*reader.next_element(first));
  // Reads exactly one value and leaves the reader behind it, which lets the next call to
  // next_element carry on with the list.
  auto font = read_json_at<CustomFontSpec>(reader);
  ASSERT_TRUE(font.ok()) << font.error();
  EXPECT_EQ(font->display, "A");
  ASSERT_TRUE(*reader.next_element(first));
  auto bad = read_json_at<CustomFontSpec>(reader);
  // The position counts from the start of the whole text, not of the element: the `5` is the 34th
  // character of the second line.
  EXPECT_EQ(bad.ok() ? "" : bad.error(), "invalid type: integer `5`, expected struct CustomFontSpec at line 2 column 34");
}

}  // namespace
}  // namespace tavlen::style
