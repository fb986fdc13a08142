// The fast JSON writer writes exactly what the plain writer writes, escapes, faulty UTF-8 and
// numbers included.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "common/json_write.h"

using tavlen::Json;
using tavlen::json_text;

namespace {

std::string plain(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

TEST(JsonWrite, WritesWhatThePlainWriterWrites) {
  const std::string texts[] = {
      "",
      "plain words",
      R"(<svg width="432pt"><path d="M 0 0"/></svg>)",
      "back\\slash \"quoted\" \b\f\n\r\t",
      std::string("controls \x01\x1f\x7f and a nul ") + '\0' + " inside",
      "two-byte \xc3\xa9, three-byte \xe2\x80\x9c\xe2\x9d\xa7\xe2\x80\x9d, four-byte \xf0\x9f\x98\x80",
      "\xef\xbf\xbd already a replacement",
      // Not UTF-8: a lone continuation, an overlong form, a surrogate, a byte never used, a
      // sequence cut short at the end and in the middle.
      "lone \x80 continuation",
      "overlong \xc0\x80 and \xe0\x80\x80",
      "surrogate \xed\xa0\x80",
      "beyond \xf4\x90\x80\x80 and \xf5",
      "cut short \xe2\x80",
      "cut \xe2\x80 short inside",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(json_text(Json(text)), plain(Json(text))) << text;
    Json keyed = Json::object();
    keyed[text] = text;
    EXPECT_EQ(json_text(keyed), plain(keyed)) << text;
  }
  const Json values[] = {
      Json(),
      Json::object(),
      Json::array(),
      Json::parse(R"({"ok": [1, -2, 3.25, 1e300, true, false, null, {"a": {}, "b": [[]]}, "x"]})"),
      Json(std::numeric_limits<std::uint64_t>::max()),
      Json(std::numeric_limits<std::int64_t>::min()),
      Json(std::nan("")),
      Json(0.1),
      Json::array({std::string(200000, '"') + "\xc3\xa9", std::string(100000, 'a')}),
  };
  for (const Json& value : values) EXPECT_EQ(json_text(value), plain(value)) << plain(value).substr(0, 200);
}

TEST(JsonWrite, WritesRandomBytesAsThePlainWriterDoes) {
  // Bytes around every boundary the UTF-8 check and the escapes draw.
  const unsigned char kBytes[] = {0x00, 0x08, 0x1f, ' ', '"', '\\', 'a', 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf,
                                  0xc0, 0xc2, 0xdf, 0xe0, 0xe1, 0xed, 0xee, 0xef, 0xf0, 0xf1, 0xf4, 0xf5, 0xff};
  std::mt19937 random(120);
  for (int i = 0; i < 5000; ++i) {
    std::string text(random() % 12, ' ');
    for (char& c : text) c = static_cast<char>(kBytes[random() % sizeof kBytes]);
    ASSERT_EQ(json_text(Json(text)), plain(Json(text))) << Json(text).dump(-1, ' ', true, Json::error_handler_t::replace);
  }
}
