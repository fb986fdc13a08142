// Book metadata and custom fonts as the records that hold them read and write them.
#include <gtest/gtest.h>

#include "style/book_metadata.h"
#include "style/font_json.h"

namespace tavlen::style {

// Holds the two records the way the style's root does: an absent book_metadata takes the
// record's default, an absent custom font reads as none.
struct Holder {
  BookMetadata book_metadata;
  std::optional<CustomFontSpec> custom_body_font;
  // Lets the tests compare two holders as a whole, including whether the optional font is present
  // at all.
  bool operator==(const Holder&) const = default;
};

// The pointer is never read. Its type alone picks this overload, so the table for Holder is found
// without an instance.
const RecordTable<Holder>& record_table(const Holder*) {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid. The order of the fields here is also the order in which the keys are written.
  static const auto table =
      make_record_table<Holder>("Holder", field("book_metadata", &Holder::book_metadata, BookMetadata{}),
                                nullable("custom_body_font", &Holder::custom_body_font));
  return table;
}

namespace {

// Two sets of defaults are at work. When the key is absent, the holder supplies BookMetadata{},
// with an empty language and is_fiction false. When the key holds an object, even an empty one,
// the record's own missing-key values apply instead, and these are "en" and true.
TEST(style_json, BookMetadataAbsentAndEmptyDiffer) {
  auto absent = read_json_text<Holder>("{}");
  ASSERT_TRUE(absent.ok()) << absent.error();
  EXPECT_EQ(absent->book_metadata, BookMetadata{});
  EXPECT_EQ(absent->book_metadata.language, "");
  EXPECT_FALSE(absent->book_metadata.is_fiction);

  // The missing-key values, spelled out field by field because BookMetadata{} does not hold them.
  BookMetadata present;
  present.language = "en";
  present.is_fiction = true;
  // Text and parsed values go through separate readers, so the same input is given to both.
  EXPECT_EQ(read_json_text<Holder>("{\"book_metadata\": {}}")->book_metadata, present);
  EXPECT_EQ(read_json_value<Holder>(Json::parse("{\"book_metadata\": {}}"))->book_metadata, present);

  // "en" replaces only an absent language; nothing is trimmed.
  EXPECT_EQ(read_json_text<BookMetadata>("{\"language\": \"\"}")->language, "");
  // The number under the unknown key edition is skipped without an error, and the spaces around
  // the title survive.
  EXPECT_EQ(read_json_text<BookMetadata>("{\"title\": \" T \", \"edition\": 2}")->title, " T ");

  // An array fills the fields by position: "T" goes to title and "S" to subtitle. The fields after
  // them take their missing-key values, just as they do in an object, so the language becomes
  // "en".
  auto array = read_json_text<BookMetadata>("[\"T\", \"S\"]");
  ASSERT_TRUE(array.ok());
  BookMetadata expected = present;
  expected.title = "T";
  expected.subtitle = "S";
  EXPECT_EQ(*array, expected);
}

TEST(style_json, BookMetadataAndCustomFontMessages) {
  // A null is a present value of the wrong type, not an absent key, so no default steps in for it.
  // In the twelve-element array the seventh element has to be true, because that position is
  // is_fiction. A string there would fail on its type before the length was looked at.
  const std::pair<const char*, const char*> cases[] = {
      {"{\"book_metadata\": {\"language\": null}}", "invalid type: null, expected a string"},
      {"{\"book_metadata\": {\"year\": 2024}}", "invalid type: integer `2024`, expected a string"},
      {"{\"book_metadata\": {\"is_fiction\": \"true\"}}", "invalid type: string \"true\", expected a boolean"},
      {"{\"book_metadata\": {\"is_fiction\": 1}}", "invalid type: integer `1`, expected a boolean"},
      {"{\"book_metadata\": null}", "invalid type: null, expected struct BookMetadata"},
      {"{\"book_metadata\": \"x\"}", "invalid type: string \"x\", expected struct BookMetadata"},
      {"{\"book_metadata\": [\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",true,\"8\",\"9\",\"10\",\"11\",\"12\"]}",
       "invalid length 12, expected fewer elements in array"},
      {"{\"custom_body_font\": {}}", "missing field `stem`"},
      {"{\"custom_body_font\": {\"display\": \"X\"}}", "missing field `stem`"},
      {"{\"custom_body_font\": {\"stem\": \"x\"}}", "missing field `display`"},
      {"{\"custom_body_font\": [\"x\"]}", "invalid length 1, expected struct CustomFontSpec with 2 elements"},
      {"{\"custom_body_font\": []}", "invalid length 0, expected struct CustomFontSpec with 2 elements"},
      {"{\"custom_body_font\": [\"x\", \"X\", \"y\"]}", "invalid length 3, expected fewer elements in array"},
      {"{\"custom_body_font\": [1]}", "invalid type: integer `1`, expected a string"},
      {"{\"custom_body_font\": {\"stem\": \"a}b\", \"display\": \"X\"}}",
       "invalid font stem \"a}b\": a stem holds 1 to 64 ASCII letters, digits, \"-\" and \"_\""},
      {"{\"custom_body_font\": [\"\", \"X\"]}",
       "invalid font stem \"\": a stem holds 1 to 64 ASCII letters, digits, \"-\" and \"_\""},
  };
  for (const auto& [json, message] : cases) {
    SCOPED_TRACE(json);
    // Only the reader of parsed values runs here, which is why these messages carry no line or
    // column.
    auto read = read_json_value<Holder>(Json::parse(json));
    // A read that succeeds yields an empty string, which matches none of the listed messages, so
    // an input accepted by mistake fails here too.
    EXPECT_EQ(read.ok() ? "" : read.error(), message);
  }
  // The text reader sees both keys and stops at the second one. Column 22 is the closing quote of
  // the second "title".
  auto twice = read_json_text<BookMetadata>("{\"title\": \"A\", \"title\": \"B\"}");
  EXPECT_EQ(twice.ok() ? "" : twice.error(), "duplicate field `title` at line 1 column 22");
  // The comma stands at column 10, and the error points at the bracket after it, column 11.
  auto comma = read_json_text<CustomFontSpec>("[\"x\", \"X\",]");
  EXPECT_EQ(comma.ok() ? "" : comma.error(), "trailing comma at line 1 column 11");
  // After the last field the text reader expects the closing bracket, so it reports the third
  // element where it starts, at column 12. The reader of parsed values knows the whole length and
  // says "invalid length 3" for the same input.
  auto surplus = read_json_text<CustomFontSpec>("[\"x\", \"X\", \"y\"]");
  EXPECT_EQ(surplus.ok() ? "" : surplus.error(), "trailing characters at line 1 column 12");
  auto font = read_json_text<Holder>("{\"custom_body_font\": [\"x\", \"X\"]}");
  ASSERT_TRUE(font.ok());
  EXPECT_EQ(font->custom_body_font, (CustomFontSpec{"x", "X"}));
  // The object form gives the same font as the array form, and the unknown weight is skipped.
  EXPECT_EQ(read_json_text<Holder>("{\"custom_body_font\": {\"stem\": \"x\", \"display\": \"X\", \"weight\": 400}}")
                ->custom_body_font,
            (CustomFontSpec{"x", "X"}));
}

TEST(style_json, BookMetadataWrittenInOrder) {
  Holder holder;
  holder.book_metadata.year = "2024";
  holder.book_metadata.is_fiction = true;
  std::string text = write_compact(holder);
  // Empty strings are written out, and an unset font becomes null instead of being left out. The
  // empty language must appear: if its key were dropped, reading the text back would turn it into
  // "en".
  EXPECT_EQ(text,
            "{\"book_metadata\":{\"title\":\"\",\"subtitle\":\"\",\"author\":\"\",\"publisher\":\"\",\"language\":\"\","
            "\"year\":\"2024\",\"is_fiction\":true,\"author_photo_path\":\"\",\"cover_image_path\":\"\","
            "\"contact_info\":\"\",\"isbn\":\"\"},\"custom_body_font\":null}");
  holder.custom_body_font = CustomFontSpec{"s", "S"};
  // Compact text, indented text and a dumped value must all read back to the same holder, so
  // layout carries no meaning.
  for (const auto& written : {write_compact(holder), write_pretty(holder), write_json_value(holder).dump()}) {
    EXPECT_EQ(*read_json_text<Holder>(written), holder) << written;
  }
  // The same round trip without passing through text, so the value reader is tested on what the
  // value writer produces.
  EXPECT_EQ(*read_json_value<Holder>(write_json_value(holder)), holder);
}

}  // namespace
}  // namespace tavlen::style
