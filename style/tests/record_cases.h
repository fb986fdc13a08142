// Shared checks of the record tests: one case reads a JSON text through the text reader and
// through the value reader and compares the outcome.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "style/field_table.h"
#include "style/json_text.h"

namespace tavlen::style::testing {

struct ReadCase {
  std::string json;
  std::string error = {};        // empty: reads; the text reader adds " at line L column C"
  std::string value_error = {};  // when the value reader differs: its message, or "reads"
};

inline std::string strip_position(const std::string& message) {
  auto at = message.rfind(" at line ");
  return at == std::string::npos ? message : message.substr(0, at);
}

// Reads each case both ways; `check` runs on every successful read.
template <class R, class Check>
void check_reads(const std::vector<ReadCase>& cases, Check check) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto from_text = read_json_text<R>(c.json);
    if (c.error.empty()) {
      ASSERT_TRUE(from_text.ok()) << from_text.error();
      check(*from_text, c);
    } else {
      ASSERT_FALSE(from_text.ok());
      EXPECT_EQ(strip_position(from_text.error()), c.error);
      EXPECT_NE(from_text.error(), strip_position(from_text.error())) << "no position";
    }
    auto parsed = parse_json_text(c.json);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    auto from_value = read_json_value<R>(*parsed);
    std::string expected = c.value_error.empty() ? c.error : c.value_error == "reads" ? "" : c.value_error;
    if (expected.empty()) {
      ASSERT_TRUE(from_value.ok()) << from_value.error();
      check(*from_value, c);
    } else {
      ASSERT_FALSE(from_value.ok());
      EXPECT_EQ(from_value.error(), expected);
    }
  }
}

template <class R>
void check_reads(const std::vector<ReadCase>& cases) {
  check_reads<R>(cases, [](const R&, const ReadCase&) {});
}

// The default written compact equals the reviewed text, and every writer's output reads back equal.
template <class R>
void check_default_round_trip(const R& value, const std::string& golden) {
  EXPECT_EQ(write_compact(value), golden);
  Json as_value = write_json_value(value);
  for (const auto& text : {write_compact(value), write_pretty(value), as_value.dump()}) {
    auto back = read_json_text<R>(text);
    ASSERT_TRUE(back.ok()) << back.error() << "\n" << text;
    EXPECT_TRUE(*back == value) << text;
  }
  auto back = read_json_value<R>(as_value);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_TRUE(*back == value);
}

// An array of `count` values taken from the written value of `value`, in key order.
template <class R>
std::string first_values(const R& value, std::size_t count) {
  Json object = write_json_value(value);
  Json array = Json::array();
  for (auto it = object.begin(); it != object.end() && array.size() < count; ++it) array.push_back(*it);
  return array.dump();
}

}  // namespace tavlen::style::testing
