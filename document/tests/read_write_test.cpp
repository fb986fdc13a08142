// Reading and writing rich texts: the tolerant parse and its log lines, the strict read, and the
// byte-exact compact writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "common/applog.h"
#include "document/json_text.h"
#include "document/tiptap.h"
#include "testing/temporary_folder.h"

using namespace tavlen::document;
namespace fs = std::filesystem;

namespace {

// The application log of this test process, started once in a private folder removed at exit.
fs::path test_log() {
  // The lambda runs on the first call and later calls only return the path, so any test can ask
  // for the log without starting it again. The process id keeps test processes that run side by
  // side apart, and the folder is emptied first because an id can be reused.
  static const tavlen::testing::RemovedAtExit dir = [] {
    fs::path d = fs::temp_directory_path() / ("tavlen-document-test-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    tavlen::applog::init(d);
    return tavlen::testing::RemovedAtExit{{d}};
  }();
  return tavlen::applog::path();
}

// Reads the whole file afresh, so two calls around an action show what it appended. This relies on
// a log line having reached the file by the time the logging call returns.
std::vector<std::string> log_lines() {
  std::ifstream in(test_log());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A count of 3 gives [[[]]]. Zero gives an empty string, which is no JSON value, and a negative
// count would turn into a huge size in the cast.
std::string nested_arrays(int count) {
  return std::string(static_cast<size_t>(count), '[') + std::string(static_cast<size_t>(count), ']');
}

}  // namespace

// Both readers must agree on each case. The escapes case holds a straight quote in a text node
// directly under the document and expects parse to leave it alone, unlike the quotes within a
// paragraph in ParseCurlsQuotesWhileTheStrictReadKeepsThem.
TEST(ReadWrite, ValidTextsAreWrittenBackExactly) {
  // The written text is compared byte for byte. In the numbers case a value with a fraction or
  // exponent stays a floating-point number, so 1e2 comes back as 100.0. 18446744073709551615 still
  // fits an unsigned 64-bit integer and keeps its digits, while the 24-digit value does not and is
  // rounded to a double.
  struct Case {
    const char* name;
    std::string input;
    std::string written;
  } cases[] = {
      {"document with only a type", R"({"type":"doc"})", R"({"type":"doc","content":[]})"},
      {"empty document", R"({"type":"doc","content":[]})", R"({"type":"doc","content":[]})"},
      {"null text is absent", R"({"type":"doc","content":[{"type":"text","text":null}]})",
       R"({"type":"doc","content":[{"type":"text"}]})"},
      {"empty text is kept", R"({"type":"doc","content":[{"type":"text","text":""}]})",
       R"({"type":"doc","content":[{"type":"text","text":""}]})"},
      {"empty attrs, content and marks are left out",
       R"({"type":"doc","content":[{"type":"paragraph","attrs":{},"content":[],"marks":[]}]})",
       R"({"type":"doc","content":[{"type":"paragraph"}]})"},
      {"unknown keys are dropped",
       R"({"type":"doc","x":{"a":[1,2]},"content":[{"type":"p","foo":1,"marks":[{"type":"bold","zz":null}],"text":"a","content":[],"extra":[{}]}]})",
       R"({"type":"doc","content":[{"type":"p","text":"a","marks":[{"type":"bold"}]}]})"},
      {"any document type", R"({"type":"paragraph","content":[]})",
       R"({"type":"paragraph","content":[]})"},
      {"white space around the value",
       " \n{ \"type\" : \"doc\" ,\r\n\t\"content\" : [ { \"type\" : \"paragraph\" } ] } \n\t\r ",
       R"({"type":"doc","content":[{"type":"paragraph"}]})"},
      {"editor key order", R"({"type":"doc","content":[{"marks":[{"attrs":{"href":"x"},"type":"link"}],"text":"é","type":"text"}]})",
       R"({"type":"doc","content":[{"type":"text","text":"é","marks":[{"type":"link","attrs":{"href":"x"}}]}]})"},
      {"keys in order type, text, attrs, content, marks",
       R"({"content":[{"marks":[{"type":"b"}],"content":[{"type":"x"}],"attrs":{"a":1},"text":"t","type":"n"}],"type":"doc"})",
       R"({"type":"doc","content":[{"type":"n","text":"t","attrs":{"a":1},"content":[{"type":"x"}],"marks":[{"type":"b"}]}]})"},
      {"numbers keep integer or fraction",
       R"({"type":"doc","content":[{"type":"n","attrs":{"a":1e2,"b":-5,"c":1.5,"d":0,"e":18446744073709551615,"f":1E-7,"g":2.50,"h":-0.0,"i":123456789012345678901234}}]})",
       R"({"type":"doc","content":[{"type":"n","attrs":{"a":100.0,"b":-5,"c":1.5,"d":0,"e":18446744073709551615,"f":1e-07,"g":2.5,"h":-0.0,"i":1.2345678901234569e+23}}]})"},
      {"escapes only where JSON requires",
       R"({"type":"doc","content":[{"type":"text","text":"a\"b\\c\n\t\b\f\r\u0001\u001F\u00e9\ud83d\ude00\/ü"}]})",
       R"({"type":"doc","content":[{"type":"text","text":"a\"b\\c\n\t\b\f\r\u0001\u001fé😀/ü"}]})"},
      {"attribute values keep their inner order",
       R"({"type":"doc","content":[{"type":"n","attrs":{"z":{"y":2,"b":[true,false,null,"s",{}]},"a":[]}}]})",
       R"({"type":"doc","content":[{"type":"n","attrs":{"z":{"y":2,"b":[true,false,null,"s",{}]},"a":[]}}]})"},
      {"escaped key names", R"({"typ\u0065":"doc","\u0063ontent":[{"type":"p"}]})",
       R"({"type":"doc","content":[{"type":"p"}]})"},
  };
  for (const auto& c : cases) {
    auto strict = TiptapDoc::parse_strict(c.input);
    // Must be an ASSERT because the next line dereferences the result. It leaves the whole test,
    // so the cases after a failing one are not run.
    ASSERT_TRUE(strict.ok()) << c.name << ": " << strict.error();
    EXPECT_EQ(strict->to_json(), c.written) << c.name;
    EXPECT_EQ(TiptapDoc::parse(c.input).to_json(), c.written) << c.name;
    // What the writer produces reads back to the same records.
    EXPECT_EQ(TiptapDoc::parse_strict(c.written).value(), strict.value()) << c.name;
  }
}

// The strict reader supplies the exact error text, and the tolerant reader is then held to three
// effects for the same input: an empty document, one line on stderr and one line in the log.
TEST(ReadWrite, InvalidTextsReadAsTheEmptyDocumentWithOneLogLine) {
  struct Case {
    const char* name;
    std::string input;
    std::string error;  // the start of the reader's description
  } cases[] = {
      {"one space", " ", "unexpected end of text"},
      {"HTML", "<p>Hello</p>", "expected an object"},
      {"not JSON", "Chapter one", "expected an object"},
      {"not an object", "[]", "expected an object"},
      {"null content", R"({"type":"doc","content":null})", "\"content\" must be an array, not null"},
      {"object content", R"({"type":"doc","content":{}})", "\"content\" must be an array, not an object"},
      {"missing type", R"({"content":[]})", "missing key \"type\""},
      {"number type", R"({"type":1})", "\"type\" must be a string, not a number"},
      {"deep node without type",
       R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"},{"text":"b"}]}]})",
       "missing key \"type\" in a node"},
      {"node not an object", R"({"type":"doc","content":[1]})", "a node must be an object"},
      {"null attrs", R"({"type":"doc","content":[{"type":"p","attrs":null}]})", "\"attrs\" must be an object"},
      {"null marks", R"({"type":"doc","content":[{"type":"p","marks":null}]})", "\"marks\" must be an array"},
      {"string marks", R"({"type":"doc","content":[{"type":"text","marks":"bold"}]})", "\"marks\" must be an array"},
      {"null node content", R"({"type":"doc","content":[{"type":"p","content":null}]})", "\"content\" must be an array"},
      {"number text", R"({"type":"doc","content":[{"type":"text","text":5}]})", "\"text\" must be a string"},
      {"null mark attrs", R"({"type":"doc","content":[{"type":"t","marks":[{"type":"b","attrs":null}]}]})", "\"attrs\" must be an object"},
      {"mark without type", R"({"type":"doc","content":[{"type":"t","marks":[{"attrs":{}}]}]})", "missing key \"type\" in a mark"},
      {"two attrs keys", R"({"type":"doc","content":[{"type":"p","attrs":{},"attrs":{}}]})", "key \"attrs\" given twice"},
      {"two type keys", R"({"type":"doc","type":"doc"})", "key \"type\" given twice"},
      {"repeated attribute", R"({"type":"doc","content":[{"type":"p","attrs":{"a":1,"a":2}}]})", "key \"a\" given twice"},
      {"repeated key inside a value", R"({"type":"doc","content":[{"type":"p","attrs":{"a":{"k":1,"k":2}}}]})", "key \"k\" given twice"},
      {"repeated unknown key", R"({"type":"doc","x":1,"x":2})", "key \"x\" given twice"},
      {"trailing comma after the value", R"({"type":"doc"},)", "trailing characters"},
      {"second value", R"({"type":"doc"}{"type":"doc"})", "trailing characters"},
      {"trailing comma in an object", R"({"type":"doc",})", "expected a key"},
      {"unclosed object", R"({"type":"doc")", "unexpected end of text"},
      {"unclosed string", R"({"type":"doc)", "unexpected end of text in a string"},
      {"invalid UTF-8", "{\"type\":\"d\xff\"}", "invalid UTF-8"},
      {"overlong UTF-8", "{\"type\":\"\xc0\xaf\"}", "invalid UTF-8"},
      {"lone surrogate", R"({"type":"\ud800"})", "unpaired surrogate"},
      {"lone low surrogate", R"({"type":"\udc00x"})", "unpaired surrogate"},
      {"raw control character", "{\"type\":\"a\x01\"}", "control character"},
      {"bad escape", R"({"type":"\x"})", "invalid escape"},
      {"leading zero", R"({"type":"doc","x":01})", "expected ',' or '}'"},
      {"bare fraction point", R"({"type":"doc","x":1.})", "invalid number"},
      {"number too large", R"({"type":"doc","x":1e999})", "number out of range"},
      {"bare word", R"({"type":"doc","x":nul})", "expected a JSON value"},
  };
  // The log has to be running before the first read. The calls through log_lines() below find it
  // already started.
  test_log();
  for (const auto& c : cases) {
    auto strict = TiptapDoc::parse_strict(c.input);
    ASSERT_FALSE(strict.ok()) << c.name;
    // Searching backwards from position 0 can match only at the very start, so the result is 0
    // exactly when the message begins with the expected words.
    EXPECT_EQ(strict.error().rfind(c.error, 0), 0u) << c.name << ": " << strict.error();
    // Only the end is anchored: whatever the description says, the position must close the
    // message.
    EXPECT_TRUE(std::regex_search(strict.error(), std::regex(" at line \\d+ column \\d+$")))
        << c.name << ": " << strict.error();

    // Counted after the strict read and just before the tolerant one, so the difference below
    // belongs to parse alone.
    size_t lines_before = log_lines().size();
    // GoogleTest allows one stderr capture at a time. It is ended right after the call, before any
    // ASSERT could leave the loop with the capture still open.
    testing::internal::CaptureStderr();
    TiptapDoc doc = TiptapDoc::parse(c.input);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(doc, TiptapDoc{}) << c.name;
    EXPECT_EQ(doc.to_json(), R"({"type":"doc","content":[]})") << c.name;
    // Full equality, line end included, so a second message on stderr would fail here as well.
    EXPECT_EQ(err, "[tiptap] Failed to parse doc JSON: " + strict.error() + "\n") << c.name;
    auto lines = log_lines();
    // Must stop the test on a mismatch, because lines.back() below needs at least one line.
    ASSERT_EQ(lines.size(), lines_before + 1) << c.name;
    // The log message is longer than the one on stderr, and it is searched for within the line, so
    // the logger may put text of its own around it. The three escaped bytes are an em dash in
    // UTF-8.
    EXPECT_NE(lines.back().find("[tiptap] Failed to parse doc JSON (falling back to empty doc "
                                "\xE2\x80\x94 content may appear lost): " + strict.error()),
              std::string::npos)
        << lines.back();
  }
}

// Contrast with the one-space case above, which is a failed parse and does log. Only a text of
// length zero counts as a document not yet written.
TEST(ReadWrite, EmptyTextIsTheEmptyDocumentWithoutALogLine) {
  size_t lines_before = log_lines().size();
  testing::internal::CaptureStderr();
  TiptapDoc doc = TiptapDoc::parse("");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(log_lines().size(), lines_before);
  EXPECT_EQ(doc.type, "doc");
  EXPECT_TRUE(doc.content.empty());
  // The strict read has no special case for the empty text.
  EXPECT_FALSE(TiptapDoc::parse_strict("").ok());
}

// Columns count characters from 1. In the second case x is the 14th character but the 15th byte,
// since é takes two bytes. A wrong type is reported where the value starts, whereas a missing key
// is known only once the object closes, hence column 15 after a 14-character text.
TEST(ReadWrite, ErrorPositionsCountLinesAndCharacters) {
  struct Case {
    std::string input;
    std::string error;
  } cases[] = {
      {"{\n  \"type\": 1\n}", "\"type\" must be a string, not a number at line 2 column 11"},
      {"{\"type\":\"é\", x}", "expected a key in double quotes at line 1 column 14"},
      {"{\"type\":\"doc\"}\n\n  x", "trailing characters after the value at line 3 column 3"},
      {"{\"content\":[]}", "missing key \"type\" at line 1 column 15"},
  };
  for (const auto& c : cases) EXPECT_EQ(TiptapDoc::parse_strict(c.input).error(), c.error);
}

TEST(ReadWrite, NestingLimitCountsEveryOpenArrayAndObject) {
  // Document, content, node and attrs are four levels; the arrays inside the value add the rest.
  auto with_arrays = [](int count) {
    // The closing characters end attrs, the node, the content array and the document, in that
    // order.
    return R"({"type":"doc","content":[{"type":"p","attrs":{"a":)" + nested_arrays(count) + "}}]}";
  };
  // 4 + 123 = 127 open levels are accepted, and one more array makes 128, which is refused.
  // Changing the reader's limit means changing both numbers here and the node counts below.
  EXPECT_TRUE(TiptapDoc::parse_strict(with_arrays(123)).ok());
  EXPECT_FALSE(TiptapDoc::parse_strict(with_arrays(124)).ok());

  // 63 nested nodes reach 127 levels; an empty "marks" array on the innermost is the 128th.
  auto nested_nodes = [](int count, const std::string& innermost) {
    // The document's brace stays open, and so does each node's, so that the next key can be
    // appended to the innermost one. Each "}]" then closes a node and the array around it, and the
    // final brace closes the document. Every node thus costs two levels: 1 + 2 * 63 = 127.
    std::string text = R"({"type":"doc")";
    for (int i = 0; i < count; ++i) text += R"(,"content":[{"type":"blockquote")";
    text += innermost;
    for (int i = 0; i < count; ++i) text += "}]";
    return text + "}";
  };
  EXPECT_TRUE(TiptapDoc::parse_strict(nested_nodes(63, "")).ok());
  // An array counts as a level as soon as it opens, even though it holds nothing.
  EXPECT_FALSE(TiptapDoc::parse_strict(nested_nodes(63, R"(,"marks":[])")).ok());
  // Far deeper texts fail cleanly instead of exhausting the stack.
  EXPECT_FALSE(TiptapDoc::parse_strict(nested_nodes(100000, "")).ok());
  // The generic reader needs the same protection, since it can be called without a document around
  // the value.
  EXPECT_FALSE(read_json(nested_arrays(1000000)).ok());
}

// The quote after the space becomes U+201C and the one after the letter U+201D, written here as
// UTF-8 bytes. Code that needs the text unchanged has to use the strict read.
TEST(ReadWrite, ParseCurlsQuotesWhileTheStrictReadKeepsThem) {
  std::string text = R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"say \"hi\""}]}]})";
  EXPECT_EQ(*TiptapDoc::parse(text).content[0].content[0].text, "say \xE2\x80\x9Chi\xE2\x80\x9D");
  EXPECT_EQ(*TiptapDoc::parse_strict(text)->content[0].content[0].text, "say \"hi\"");
}

TEST(ReadWrite, WriterOutputOfBuiltRecords) {
  EXPECT_EQ(TiptapDoc{}.to_json(), R"({"type":"doc","content":[]})");
  // Together with the comparison above this fixes the length in bytes: no line end or other
  // padding follows the closing brace.
  EXPECT_EQ(TiptapDoc{}.to_json().size(), 27u);

  TiptapDoc doc;
  doc.content.push_back(TiptapNode::text_with_marks("\xC3\xA9", {TiptapMark{"bold", {}}}));
  EXPECT_EQ(doc.to_json(), "{\"type\":\"doc\",\"content\":[{\"type\":\"text\",\"text\":\"\xC3\xA9\",\"marks\":[{\"type\":\"bold\"}]}]}");

  // Bytes that are not UTF-8 can only come from records built by hand; they become U+FFFD.
  TiptapDoc broken;
  // The literal is split because a hex escape takes in all hex digits that follow it: without the
  // gap, b would become part of \xFF.
  broken.content.push_back(TiptapNode::text_node("a\xFF" "b\x01"));
  // The one bad byte turns into the three bytes of U+FFFD, while the control character, which is
  // valid UTF-8, is only escaped.
  EXPECT_EQ(broken.to_json(), "{\"type\":\"doc\",\"content\":[{\"type\":\"text\",\"text\":\"a\xEF\xBF\xBD" "b\\u0001\"}]}");

  TiptapNode node = TiptapNode::paragraph({TiptapNode::text_node("x")});
  // JSON has no notation for NaN, so the value comes out as null while its key stays. The two keys
  // are set in an order that is not alphabetical, which shows that attrs keep the order of
  // insertion.
  node.attrs.set("nan", Json(std::nan("")));
  node.attrs.set("level", Json(2));
  EXPECT_EQ(node.to_json_value().dump(),
            R"({"type":"paragraph","attrs":{"nan":null,"level":2},"content":[{"type":"text","text":"x"}]})");
}

TEST(ReadWrite, NodeTypesReadAsKindsAndWriteBackTheirNames) {
  // The argument is a JSON string with its own quotes, so that a case can pass escapes for the
  // reader to resolve.
  auto one_node = [](const std::string& type) { return R"({"type":"doc","content":[{"type":)" + type + "}]}"; };
  for (const auto& [kind, name] : kNodeKindNames) {
    // Other stands for names outside the table, so it has no single name to read back. The second
    // table below covers it.
    if (kind == NodeKind::Other) continue;
    std::string text = one_node("\"" + std::string(name) + "\"");
    TiptapDoc doc = TiptapDoc::parse_strict(text).value();
    // The checked at() throws if the node was lost in reading. After it, plain indexing is in
    // range.
    EXPECT_EQ(doc.content.at(0).type, kind) << name;
    EXPECT_EQ(doc.content[0].type, NodeType(name)) << name;
    EXPECT_EQ(doc.to_json(), text) << name;
    EXPECT_EQ(doc.content[0].to_json_value().at("type"), std::string(name));
  }
  // Names the table does not list are kept as read; an escaped listed name is that kind.
  struct Case {
    std::string type;
    NodeKind kind;
    std::string written;
  } cases[] = {
      {R"("Paragraph")", NodeKind::Other, R"("Paragraph")"},
      {R"("")", NodeKind::Other, R"("")"},
      {R"("para\u0067raph")", NodeKind::Paragraph, R"("paragraph")"},
      {R"("a\"b\u0001")", NodeKind::Other, R"("a\"b\u0001")"},
  };
  for (const auto& c : cases) {
    TiptapDoc doc = TiptapDoc::parse_strict(one_node(c.type)).value();
    EXPECT_EQ(doc.content.at(0).type, c.kind) << c.type;
    EXPECT_EQ(doc.to_json(), one_node(c.written)) << c.type;
  }
  // Comparing kinds alone would make any two unlisted names equal, so the name has to count too.
  EXPECT_NE(NodeType("x"), NodeType("y"));
  // A default NodeType and one made from an empty name must be interchangeable.
  EXPECT_EQ(NodeType(""), NodeType());
  EXPECT_EQ(NodeType(NodeKind::Image).name(), "image");
}

// The input has its keys in another order than the writer uses, and an attribute that is null,
// which must survive.
TEST(ReadWrite, NodeAsJsonValueHasTheWrittenKeysAndOrder) {
  std::string text =
      R"({"type":"doc","content":[{"content":[{"marks":[{"type":"bold"},{"attrs":{"href":"u"},"type":"link"}],"text":"a","type":"text"},{"type":"hardBreak"}],"attrs":{"textAlign":null},"type":"paragraph"}]})";
  TiptapDoc doc = TiptapDoc::parse_strict(text).value();
  std::string expected = doc.to_json();
  Json value = doc.content[0].to_json_value();
  // to_json_value() covers one node, so the document around it is spelled out by hand. That sets
  // two routes to the same text against each other: the document writer, and a Json value passed
  // through write_json().
  EXPECT_EQ("{\"type\":\"doc\",\"content\":[" + write_json(value) + "]}", expected);
}

// The lowest signed 64-bit integer stays an integer. One less becomes a double, which rounds to
// the same value and is told apart by its ".0". A number too small for a double becomes 0.0,
// whereas one too large is an error in the table of invalid texts.
TEST(ReadWrite, GenericJsonRoundTrip) {
  struct Case {
    std::string input;
    std::string written;
  } cases[] = {
      {R"( {"b":1,"a":[1.0,-2,"x\u00e9"],"c":{}} )", R"({"b":1,"a":[1.0,-2,"xé"],"c":{}})"},
      {"\"\\u2028\"", "\"\xE2\x80\xA8\""},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9223372036854775808.0"},
      {"1e-400", "0.0"},
  };
  for (const auto& c : cases) {
    auto value = read_json(c.input);
    ASSERT_TRUE(value.ok()) << c.input << ": " << value.error();
    EXPECT_EQ(write_json(*value), c.written) << c.input;
  }
  EXPECT_FALSE(read_json(R"({"a":1,"a":1})").ok());
  EXPECT_FALSE(read_json("1 2").ok());
}

// The window's bridge hands every answer to its page as this text, which the page parses: any
// value must read back as itself, and text that is not UTF-8 must still make valid JSON.
TEST(ReadWrite, WrittenTextReadsBackAsTheValueItWasWrittenFrom) {
  // Holds the ASCII characters from 1 to 127. The zero byte is added separately in the first case,
  // built by count because a literal would end at it.
  std::string every_byte;
  for (int c = 1; c < 0x80; ++c) every_byte += static_cast<char>(c);
  const Json cases[] = {
      Json{{"ok", Json::array({std::string("<svg a=\"1\">\n\t</svg>") + std::string(1, '\0') + "\\", every_byte})}},
      Json{{"error", "caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80"}, {"nested", Json{{"n", -3}, {"x", 2.5}, {"b", true}}}},
      Json::array({nullptr, 0, 18446744073709551615ull, std::string(3000, '"')}),
  };
  // Read back with the JSON library's parser and not with read_json(), so a mistake shared by this
  // writer and its own reader cannot hide.
  for (const Json& value : cases) EXPECT_EQ(Json::parse(write_json(value)), value) << value.dump();
  // Long runs are copied eight bytes at a time: a byte to escape or to check is seen wherever it
  // falls in a run, and a byte of 0x20 or above beside it is not taken for one.
  for (const std::string& mark : std::initializer_list<std::string>{"\"", "\\", "\n", std::string(1, '\0'), "\x1f", "\xC3\xA9", "\xFF"}) {
    // Offsets 0 to 16 put the mark at each place in an eight-byte block twice. At offset 7 the two
    // bytes of é fall on both sides of a block border.
    for (std::size_t at = 0; at < 17; ++at) {
      // The neighbours sit at the edges of plain ASCII: space is 0x20, the first value needing no
      // escape, "!" is 0x21 and "~" is 0x7E. The 19 at the end leave two full blocks and a
      // remainder after the mark.
      const std::string text = std::string(at, ' ') + mark + std::string(at % 3, '!') + std::string(19, '~');
      const std::string written = write_json(Json(text));
      // The library's dump() throws on invalid UTF-8 by default, so it cannot serve as the
      // reference for this byte. The expected text is put together by hand, with U+FFFD in place
      // of the single byte.
      if (mark == "\xFF") {
        EXPECT_EQ(Json::parse(written).get<std::string>(), std::string(at, ' ') + "\xEF\xBF\xBD" + text.substr(at + 1));
      } else {
        EXPECT_EQ(written, Json(text).dump()) << at;
      }
    }
  }
  // In turn: a two-byte sequence cut short, a byte that UTF-8 does not use, a three-byte sequence
  // cut short, an encoded surrogate (U+D800) and a value above U+10FFFF.
  for (std::string broken : {"\xC3", "a\xFF" "b", "\xE2\x82", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    const std::string text = write_json(Json{{"ok", broken}});
    EXPECT_TRUE(Json::accept(text)) << text;
    // Asks for at least one replacement character and leaves open how many a broken sequence
    // yields.
    EXPECT_NE(Json::parse(text)["ok"].get<std::string>().find("\xEF\xBF\xBD"), std::string::npos) << text;
  }
}
