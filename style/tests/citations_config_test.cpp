// The citation settings: their JSON form in objects and arrays, and the refusals.
#include "style/citations_config.h"

#include "style/tests/record_cases.h"

namespace tavlen::style {
namespace {

using testing::ReadCase;

TEST(style_records, CitationsConfig) {
  testing::check_default_round_trip(
      CitationsConfig{},
      "{\"enabled\":false,\"style\":\"apa\",\"custom_csl_path\":\"\",\"bibliography_title\":\"\"}");
  // The path has a space inside and at both ends, and all three must survive, since a path is
  // stored exactly as given.
  CitationsConfig custom{true, CitationStyleId::custom, " /home/a b/x.csl ", "Sources"};
  testing::check_default_round_trip(custom, "{\"enabled\":true,\"style\":\"custom\",\"custom_csl_path\":"
                                            "\" /home/a b/x.csl \",\"bibliography_title\":\"Sources\"}");

  // The tail shared by both unknown-variant messages. It lists the names in a fixed order, so
  // adding or moving a style changes this text.
  const std::string nine =
      "expected one of `apa`, `mla`, `chicago_notes`, `chicago_author_date`, `harvard`, `ieee`, `vancouver`, `ama`, "
      "`custom`";
  // A case with one message expects it from both readers. With two, the first is for text and the
  // second for a parsed value, and "reads" there means that the value is accepted. The repeated
  // style key needs this: the text reader refuses it, but in a parsed value only one of the two
  // keys is left.
  testing::check_reads<CitationsConfig>(
      {
          {"{}"},
          {"{\"style\": \"vancouver\", \"unknown\": {\"deep\": [1, null]}}"},
          {"[true, \"ieee\"]"},
          {"[]"},
          {"[false, \"apa\", \"\", \"\"]"},
          {"{\"style\": \"chicago\"}", "unknown variant `chicago`, " + nine},
          {"{\"style\": \"APA\"}", "unknown variant `APA`, " + nine},
          {"{\"style\": \"mla\", \"style\": \"apa\"}", "duplicate field `style`", "reads"},
          {"{\"enabled\": null}", "invalid type: null, expected a boolean"},
          {"{\"enabled\": 1}", "invalid type: integer `1`, expected a boolean"},
          {"{\"custom_csl_path\": null}", "invalid type: null, expected a string"},
          {"{\"bibliography_title\": 5}", "invalid type: integer `5`, expected a string"},
          {"[true, \"ieee\", \"\", \"\", \"extra\"]", "trailing characters",
           "invalid length 5, expected fewer elements in array"},
          {"\"apa\"", "invalid type: string \"apa\", expected struct CitationsConfig"},
      },
      [](const CitationsConfig& read, const ReadCase& c) {
        // An empty object, an empty array and the defaults written out in full must give the same
        // record.
        if (c.json == "{}" || c.json == "[]" || c.json.starts_with("[false")) {
          EXPECT_EQ(read, CitationsConfig{});
        }
        if (c.json.starts_with("{\"style\": \"vancouver\"")) {
          EXPECT_EQ(read.style, CitationStyleId::vancouver);
        }
        // The two fields after the given ones fall back to empty strings.
        if (c.json == "[true, \"ieee\"]") {
          EXPECT_EQ(read, (CitationsConfig{true, CitationStyleId::ieee, "", ""}));
        }
        // Reached only through the parsed value, since the text form is refused. Of the two keys
        // the later one, apa, is kept.
        if (c.json.starts_with("{\"style\": \"mla\"")) {
          EXPECT_EQ(read.style, CitationStyleId::apa);
        }
      });
}

}  // namespace
}  // namespace tavlen::style
