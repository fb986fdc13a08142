// The reader of outside JSON: the same values as the plain parser, a depth limit instead of a
// crash, and large objects read with their order and the plain parser's handling of repeats.
#include <gtest/gtest.h>

#include <string>

#include "common/json_read.h"

using tavlen::Json;
using tavlen::parse_json_text;

namespace {

std::string nested(std::size_t depth, const std::string& open, const std::string& close) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += "0";
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

}  // namespace

TEST(JsonRead, ReadsWhatThePlainParserReads) {
  const char* texts[] = {
      R"({"b": 1, "a": [true, null, -2, 3.5, "x\u00e9"], "c": {"d": {}}})",
      R"([1, {"k": [[], {}]}, 18446744073709551615])",
      R"("just a text")",
      R"({"k": 1, "k": 2, "j": 3})",
  };
  for (const char* text : texts) {
    auto read = parse_json_text(text);
    ASSERT_TRUE(read) << text << ": " << read.error();
    EXPECT_EQ(*read, Json::parse(text)) << text;
    EXPECT_EQ(read->dump(), Json::parse(text).dump()) << text;  // same key order
  }
}

TEST(JsonRead, RefusesMalformedTextAndDepthPastTheLimit) {
  for (const char* text : {"", "{", "[1,]", "{\"a\" 1}", "1 2", "{} x"}) {
    EXPECT_FALSE(parse_json_text(text)) << text;
  }
  // At the limit the text reads; one level more and 100,000 levels answer the same sentence.
  EXPECT_TRUE(parse_json_text(nested(tavlen::kMaxJsonDepth, "[", "]")));
  EXPECT_TRUE(parse_json_text(nested(tavlen::kMaxJsonDepth - 1, "{\"a\":", "}")));
  for (std::size_t depth : {tavlen::kMaxJsonDepth + 1, std::size_t{100000}}) {
    for (auto [open, close] : {std::pair{"[", "]"}, std::pair{"{\"a\":", "}"}}) {
      auto read = parse_json_text(nested(depth, open, close));
      ASSERT_FALSE(read) << depth;
      EXPECT_EQ(read.error(),
                "The JSON text nests arrays and objects more than 512 levels deep.");
    }
  }
  tavlen::JsonReadOptions shallow;
  shallow.max_depth = 2;
  EXPECT_TRUE(parse_json_text("[[1]]", shallow));
  EXPECT_FALSE(parse_json_text("[[[1]]]", shallow));
}

TEST(JsonRead, LargeObjectsKeepTheirOrderAndTheLastOfARepeatedKey) {
  // 200,000 keys, written in descending order; every tenth key repeated at the end.
  const int keys = 200000;
  std::string text = "{";
  for (int i = keys; i > 0; --i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  for (int i = 10; i <= keys; i += 10) text += "\"k" + std::to_string(i) + "\":-1,";
  text.back() = '}';
  std::string repeated;
  auto read = parse_json_text(text, {tavlen::kMaxJsonDepth, &repeated});
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), static_cast<std::size_t>(keys));
  EXPECT_EQ(read->begin().key(), "k200000");
  EXPECT_EQ((--read->end()).key(), "k1");
  EXPECT_EQ((*read)["k200000"], -1);
  EXPECT_EQ((*read)["k199999"], 199999);
  EXPECT_EQ(repeated, "k10");

  std::string none = "unchanged";
  auto plain = parse_json_text(R"({"a": {"b": 1}, "b": 2})", {tavlen::kMaxJsonDepth, &none});
  ASSERT_TRUE(plain);
  EXPECT_EQ(none, "unchanged");
}
