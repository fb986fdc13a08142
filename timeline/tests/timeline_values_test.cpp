// The values the timeline reads and writes as text: entry id lists and the story calendar.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "timeline/linked_entry_ids.h"
#include "timeline/timeline_settings.h"

using namespace tavlen::timeline;

// Pins down how id lists and the calendar behave at the edges where text meets typed values. Each
// test walks a table and streams the input into the failure message, so a broken row can be found
// without a debugger. In this first table anything that is not a JSON array holding strings alone
// falls back to "[]", with no error raised. A valid list loses its spaces but keeps its order and
// its repeated ids.
TEST(LinkedEntryIds, BatchesStoreArraysOfStringsCompactly) {
  struct Case {
    std::optional<std::string> sent;
    const char* stored;
  } cases[] = {
      {std::nullopt, "[]"},
      {"", "[]"},
      {"not json", "[]"},
      {"[1, 2]", "[]"},
      {"[\"a\", 1]", "[]"},
      {"{\"a\": 1}", "[]"},
      {"\"a\"", "[]"},
      {"[ \"a\", \"b\", \"a\" ]", "[\"a\",\"b\",\"a\"]"},
      {" [] ", "[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(compact_entry_ids(c.sent), c.stored) << c.sent.value_or("(none)");
}

// An empty result means "leave the stored text alone", which is different from "[]", the result
// when the last id goes. Each occurrence is removed: a, b, a, c without a becomes b, c.
TEST(LinkedEntryIds, DroppingIdsRewritesOnlyTheListsThatChange) {
  const std::unordered_set<std::string> dropped = {"a"};
  struct Case {
    const char* list;
    std::optional<std::string> rewritten;
  } cases[] = {
      {"[\"a\",\"b\",\"a\",\"c\"]", "[\"b\",\"c\"]"},
      {"[ \"a\" ]", "[]"},
      {"[ \"x\", \"b\" ]", std::nullopt},  // keeps its bytes
      {"[\"a\", 3]", std::nullopt},        // not a list of strings
      {"null", std::nullopt},
      {"{\"a\":1}", std::nullopt},
      {"a", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(without_entry_ids(c.list, dropped), c.rewritten) << c.list;

  // The callback records its calls in order, so the expected text also proves that e2, which does
  // not hold a, is not written at all.
  std::string written;
  auto swept = sweep_entry_ids({{"e1", "[\"a\"]"}, {"e2", "[\"b\"]"}, {"e3", "[\"b\",\"a\"]"}}, dropped,
                               [&](const std::string& id, const std::string& list) -> tavlen::Status {
                                 written += id + "=" + list + " ";
                                 return {};
                               });
  ASSERT_TRUE(swept);
  EXPECT_EQ(written, "e1=[] e3=[\"b\"] ");
}

// Input keys may come in any order and unknown ones such as `more` are ignored, while the output
// order is fixed. A whole number comes back as 1.0 and an absent date_field_id as null. The array
// form is read by position and may leave out its fourth element.
TEST(TimelineCalendarText, ReadsObjectsAndArraysAndNamesTheKeyItRefuses) {
  struct Case {
    const char* text;
    const char* written;  // or the reason it is refused
  } cases[] = {
      {R"({"enabled":true,"epoch_date":"1815-06-18","days_per_unit":1})",
       R"({"enabled":true,"epoch_date":"1815-06-18","days_per_unit":1.0,"date_field_id":null})"},
      {R"({"days_per_unit":0.25,"date_field_id":"f","epoch_date":"","enabled":false,"more":1})",
       R"({"enabled":false,"epoch_date":"","days_per_unit":0.25,"date_field_id":"f"})"},
      {R"([true,"2001-01-01",-2])", R"({"enabled":true,"epoch_date":"2001-01-01","days_per_unit":-2.0,"date_field_id":null})"},
      {R"([false,"",1,"f"])", R"({"enabled":false,"epoch_date":"","days_per_unit":1.0,"date_field_id":"f"})"},
      {R"({"enabled":true,"epoch_date":""})", "missing field `days_per_unit`"},
      {R"({"enabled":true,"enabled":false,"epoch_date":"","days_per_unit":1})", "duplicate field `enabled`"},
      {R"({"enabled":"yes","epoch_date":"","days_per_unit":1})", "field `enabled`: expected true or false, found a text"},
      {R"({"enabled":true,"epoch_date":3,"days_per_unit":1})", "field `epoch_date`: expected a text, found the number 3"},
      {R"({"enabled":true,"epoch_date":"","days_per_unit":"1"})", "field `days_per_unit`: expected a number, found a text"},
      {R"(42)", "invalid type: the number 42, expected struct TimelineCalendar"},
      {R"([true])", "invalid length 1, expected struct TimelineCalendar with 4 elements"},
  };
  for (const Case& c : cases) {
    auto calendar = calendar_from_text(c.text);
    // Success and refusal share one comparison: a calendar that should have been refused shows up
    // as its JSON in place of the expected reason.
    EXPECT_EQ(calendar ? to_json(*calendar).dump() : calendar.error(), c.written) << c.text;
  }
}
