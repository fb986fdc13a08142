// The RTF reader: runs and marks, character decoding with code pages, destinations, footnotes,
// bookmarks, character styles, pictures, the forms word processors write, and hostile input.
#include "import/rtf_reader.h"

#include <gtest/gtest.h>

#include <random>

#include "import/scriv_paragraphs.h"
#include "import/tests/docx_fixtures.h"

namespace {

using namespace tavlen::import;
using tavlen::document::NodeKind;
namespace fs = std::filesystem;

// The paragraphs as JSON, each an array of nodes.
std::string paragraphs_json(const RtfParseResult& result) {
  tavlen::Json all = tavlen::Json::array();
  for (const auto& paragraph : result.paragraphs) {
    tavlen::Json nodes = tavlen::Json::array();
    for (const auto& node : paragraph) nodes.push_back(node.to_json_value());
    all.push_back(nodes);
  }
  return all.dump();
}

std::string read(std::string_view rtf) { return paragraphs_json(rtf_to_inline_paragraphs(rtf, nullptr, nullptr)); }

std::string run(std::string text, std::string marks = "") {
  return R"({"type":"text","text":")" + text + "\"" + (marks.empty() ? "" : R"(,"marks":[)" + marks + "]") + "}";
}

TEST(RtfReader, RunsMarksAndCharacters) {
  struct Case {
    std::string rtf, json;
  };
  const Case cases[] = {
      {"", "[[]]"},
      {"\\par\\par", "[[],[],[]]"},
      {"{\\b word} text", "[[" + run("word", R"({"type":"bold"})") + "," + run(" text") + "]]"},
      {"a\\b0 b", "[[" + run("ab") + "]]"},
      {"{\\i\\ul x\\ulnone y\\strike1 z}", "[[" + run("x", R"({"type":"italic"},{"type":"underline"})") + "," +
                                              run("y", R"({"type":"italic"})") + "," +
                                              run("z", R"({"type":"italic"},{"type":"strike"})") + "]]"},
      {"\\'93word\\'94 \\'e9\\'81", "[[" + run("\u201Cword\u201D \u00E9\u0081") + "]]"},
      {"a\\'zzb\\'4", "[[" + run("ab4") + "]]"},
      {"\\u8220\\'93x \\u8220?y \\u8220\\u8221", "[[" + run("\u201Cx \u201Cy \u201C\u201D") + "]]"},
      {"\\u-10179?a \\u-10179?\\u-8704?", "[[" + run("a \U0001F600") + "]]"},
      // Line ends are no characters, also between a "\u" and its stand-in or between two halves.
      {"\\u8220 \r\n\\'93We\\u8221\n?", "[[" + run("\u201CWe\u201D") + "]]"},
      {"\\u-10240\\'3f\r\n\\u-8400\\'3f \\u-10179\r\n?\\u-8704 ?", "[[" + run("\U00010330 \U0001F600") + "]]"},
      // "\*" marks a destination only as its group's first word; elsewhere it is passed over.
      {"{\\loch\\f2\\*\\cs7\\cf0 The fox}{\r\n\\*\\unknowndest gone}{\\*\\unknowndest gone}",
       "[[" + run("The fox") + "]]"},
      {"{\\*\\generator Writer;}{\\fonttbl{\\f0 Times;}}{\\colortbl;\\red0;}{\\unknownword kept}",
       "[[" + run("kept") + "]]"},
      {"\\~\\_\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet\\tab\\-\\:x",
       "[[" + run("\u00A0\u2011\u2014\u2013\u2018\u2019\u201C\u201D\u2022\\tx") + "]]"},
      {"a\\line b\\\nc\\\\\\{\\}", "[[" + run("a") + R"(,{"type":"hardBreak"},)" + run("b") + "],[" + run("c\\\\{}") + "]]"},
      {"x}y", "[[" + run("xy") + "]]"},
      // The code page of the file decodes its escaped bytes, runs of them together.
      {"{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1}", "[[" + run("\u0410\u0431") + "]]"},
      {"{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'83e}", "[[" + run("\u3042\u30C6") + "]]"},
      {"{\\rtf1\\ansi\\ansicpg99999 \\'93x\\'94}", "[[" + run("\u201Cx\u201D") + "]]"},
      // Page furniture is skipped; a footnote becomes a note where it stands.
      {"{\\header Page 1}{\\footerf Draft}Body", "[[" + run("Body") + "]]"},
      {"text{\\footnote Note.} more",
       "[[" + run("text") +
           R"(,{"type":"footnoteRef","attrs":{"noteContent":"{\"type\":\"doc\",\"content\":[{\"type\":\"paragraph\",\"content\":[{\"type\":\"text\",\"text\":\"Note.\"}]}]}"}},)" +
           run(" more") + "]]"},
      {"a{\\footnote\\pard {\\super\\chftn} One.\\par {\\b Two.}}\\par b",
       "[[" + run("a") +
           R"(,{"type":"footnoteRef","attrs":{"noteContent":"{\"type\":\"doc\",\"content\":[{\"type\":\"paragraph\",\"content\":[{\"type\":\"text\",\"text\":\"One.\"}]},{\"type\":\"paragraph\",\"content\":[{\"type\":\"text\",\"text\":\"Two.\",\"marks\":[{\"type\":\"bold\"}]}]}]}"}}],[)" +
           run("b") + "]]"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.rtf), c.json) << c.rtf;
}

std::string hex_of(std::string_view bytes) {
  std::string hex;
  for (unsigned char b : bytes) {
    hex += "0123456789abcdef"[b >> 4];
    hex += "0123456789abcdef"[b & 15];
  }
  return hex;
}

// A document in short: blocks apart by " | ", <b> and <i> for bold and italic, a note as [^...],
// a picture as [WxH], list items as "- " or "1. " behind two spaces a level.
std::string outline(const tavlen::Json& node, std::string indent = "") {
  std::string type = node.value("type", "");
  std::string out;
  auto inner = [&](std::string_view between, const std::string& deeper) {
    std::string text;
    bool first = true;
    for (const auto& child : node.value("content", tavlen::Json::array())) {
      if (!first) text += between;
      first = false;
      text += outline(child, deeper);
    }
    return text;
  };
  if (type == "text") {
    out = node["text"].get<std::string>();
    for (const auto& mark : node.value("marks", tavlen::Json::array())) {
      std::string tag = mark["type"] == "bold" ? "b" : mark["type"] == "italic" ? "i" : mark["type"].get<std::string>();
      out = "<" + tag + ">" + out + "</" + tag + ">";
    }
  } else if (type == "footnoteRef") {
    out = "[^" + outline(tavlen::Json::parse(node["attrs"]["noteContent"].get<std::string>())) + "]";
  } else if (type == "image") {
    out = "[" + std::to_string(node["attrs"].value("nativeWidth", 0)) + "x" +
          std::to_string(node["attrs"].value("nativeHeight", 0)) + "]";
  } else if (type == "bulletList" || type == "orderedList") {
    for (const auto& item : node["content"]) {
      std::string marker = type == "bulletList" ? "- " : "1. ";
      for (const auto& child : item["content"]) {
        bool list = child["type"] == "bulletList" || child["type"] == "orderedList";
        out += (out.empty() ? "" : " | ") + (list ? "" : indent + marker) + outline(child, indent + "  ");
      }
    }
  } else {
    out = inner(type == "doc" ? " | " : "", indent);
  }
  return out;
}

// The text as the Scrivener import reads it, pictures stored.
std::string imported(const std::string& rtf) {
  PictureBag pictures;
  return outline(tavlen::Json::parse(scriv_rtf_to_doc(rtf, {}, {}, &pictures, nullptr).to_json()));
}

TEST(RtfReader, WordProcessorForms) {
  const std::string png = hex_of(docx_fixture::png(24, 16));
  struct Case {
    std::string rtf, outline;
  };
  const Case cases[] = {
      // "\plain" resets the character formatting a heading's paragraph set.
      {"\\pard\\plain \\s1\\b\\fs32 Heading\\par \\pard\\plain \\s2 Body {\\i it}\\par \\plain\\cs3 end",
       "<b>Heading</b> | Body <i>it</i> | end"},
      // A footnote behind "\*", with its number in the text and again in the note.
      {"sea.{{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain \\s87{ }{\\loch The sea was {\\i grey}.}}}} Nobody",
       "sea.[^The sea was <i>grey</i>.] Nobody"},
      {"a{\\*\\footnote\\ftnalt End note.}", "a[^End note.]"},
      // Table rows: one paragraph each, the cells apart; an empty cell keeps its place.
      {"\\trowd\\cellx100\\cellx200\\pard\\intbl{Ship}\\cell\\pard\\intbl{Cargo}\\cell\\row"
       "\\trowd\\cellx100\\cellx200\\cellx300\\pard\\intbl\\cell\\pard\\intbl coal\\cell\\cell\\row\\pard after",
       "Ship\tCargo | \tcoal | after"},
      {"{\\trowd\\cellx1 \\pard\\intbl A\\nestcell B\\nestcell{\\*\\nesttableprops\\nestrow}\\cell\\row}", "A\tB"},
      // List numbering is the mark of a list item, not its text; "\ilvl" nests.
      {"{\\listtext\\pard\\plain  \\u8226\\'95\\tab}\\ilvl0\\ls1 \\li720{\\loch rope and {\\b tar}}\\par "
       "\\pard\\ls1\\ilvl1{\\listtext\\pard\\plain\\f3 \\'b7\\tab}oil\\par "
       "\\pard{\\listtext\\pard\\plain \\u61623 ?\\tab}salt\\par \\pard plain",
       "- rope and <b>tar</b> |   - oil | - salt | plain"},
      {"{\\listtext 1.\\tab}first\\par {\\listtext iv)\\tab}second\\par {\\pntext\\f1 a.\\tab}third\\par "
       "{\\listtext o\\tab}bullet",
       "1. first | 1. second | 1. third | - bullet"},
      {"{\\listtext\\tab}not a list item", "not a list item"},
      // A picture's data after other words of the picture, or after a group of its own.
      {"{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn wzName}{\\sv }}}\\picscalex133\\pngblip\\picw24\\pich16\\picwgoal360 " +
           png + "}}{\\nonshppict{\\pict\\pngblip " + png + "}}",
       "[24x16]"},
      {"{\\pict\\pngblip\\bliptag255{\\*\\blipuid 00112233445566778899aabbccddeeff}" + png + "}", "[24x16]"},
  };
  for (const auto& c : cases) EXPECT_EQ(imported(c.rtf), c.outline) << c.rtf;
}

TEST(RtfReader, HostileInputEndsInParagraphs) {
  std::string nested = std::string(20'000, '{') + "deep" + std::string(20'000, '}') + "after";
  // Groups past the depth limit save no formatting, and their words still count.
  EXPECT_EQ(read(nested), "[[" + run("deep") + "," + run("after") + "]]");
  std::string shallow = std::string(5'000, '{') + "kept" + std::string(5'000, '}');
  EXPECT_EQ(read(shallow), "[[" + run("kept") + "]]");

  std::mt19937 random(7);
  std::string noise;
  for (int i = 0; i < 100'000; ++i) noise += static_cast<char>(random());
  const std::string inputs[] = {"\\", "{\\rtf1 {\\b half", "\\'", "\\'4", "\\u", "\\u-", "\\u99999999999999999 x",
                                "{\\*", "\\pict", "{\\stylesheet{\\cs", "\\bkmkstart", noise,
                                std::string(50'000, '}') + "x" + std::string(50'000, '{')};
  for (const auto& input : inputs) {
    auto result = rtf_to_inline_paragraphs(input, nullptr, nullptr);
    EXPECT_GE(result.paragraphs.size(), 1u);
    (void)rtf_to_plain_text(input);
  }
}

TEST(RtfReader, BookmarksOpenAndCloseComments) {
  const std::unordered_map<std::string, std::string> texts{{"k", "A remark"}, {"7", "Numbered"}};
  struct Case {
    std::string rtf;
    std::size_t comments;
    std::vector<std::string> anchored;
  };
  const Case cases[] = {
      {"a\\bkmkstart k word\\bkmkend k b", 1, {"k"}},
      {"\\bkmkstart7 x\\bkmkend7 ", 1, {"7"}},
      // A key no comment has marks nothing; a comment still open at the end covers the words to it.
      {"\\bkmkstart none word\\bkmkend none", 0, {}},
      {"\\bkmkstart k word", 1, {"k"}},
      {"\\bkmkstart k\\bkmkend k word", 0, {}},
      {"{\\*\\bkmkstart k}word", 0, {}},
  };
  for (const auto& c : cases) {
    RtfCommentContext context(texts);
    auto result = rtf_to_inline_paragraphs(c.rtf, nullptr, &context);
    EXPECT_EQ(result.comments.size(), c.comments) << c.rtf;
    EXPECT_EQ(std::vector<std::string>(context.anchored_keys.begin(), context.anchored_keys.end()), c.anchored) << c.rtf;
    if (c.anchored.empty()) continue;
    // The bookmarked word carries the comment's mark.
    bool marked = false;
    for (const auto& node : result.paragraphs.front())
      for (const auto& mark : node.marks) marked |= mark.type == "comment";
    EXPECT_TRUE(marked) << c.rtf;
    if (c.comments) {
      EXPECT_EQ(result.comments[0].second, texts.at(c.anchored[0]));
    }
  }
}

// A field HYPERLINK "scrivcmt://{key}" marks its result with the comment of that key until the
// field ends; no instruction is ever text, whatever link it names.
TEST(RtfReader, FieldsAnchorComments) {
  const std::unordered_map<std::string, std::string> texts{{"K-1", "A remark"}};
  struct Case {
    std::string rtf;
    std::string text;    // the paragraph's text
    std::string marked;  // the text the comment's mark covers
    std::size_t comments;
  };
  const Case cases[] = {
      {R"(a {\field{\*\fldinst HYPERLINK "scrivcmt://K-1"}{\fldrslt word}} b)", "a word b", "word", 1},
      {R"(a {\field{\*\fldinst{\f0 HYPERLINK "scrivcmt://K-1" }}{\fldrslt{\b word}}} b)", "a word b", "word", 1},
      {R"({\field{\fldinst HYPERLINK "scrivcmt://none"}{\fldrslt x}}y)", "xy", "", 0},
      {R"({\field{\fldinst HYPERLINK "https://example.com/{}"}{\fldrslt site}} z)", "site z", "", 0},
      {R"({\field{\*\fldinst HYPERLINK "scrivcmt://K-1")", "", "", 0},
  };
  for (const auto& c : cases) {
    RtfCommentContext context(texts);
    auto result = rtf_to_inline_paragraphs(c.rtf, nullptr, &context);
    std::string text, marked;
    for (const auto& node : result.paragraphs.front()) {
      text += node.text.value_or("");
      for (const auto& mark : node.marks)
        if (mark.type == "comment") marked += node.text.value_or("");
    }
    EXPECT_EQ(text, c.text) << c.rtf;
    EXPECT_EQ(marked, c.marked) << c.rtf;
    EXPECT_EQ(result.comments.size(), c.comments) << c.rtf;
  }
}

TEST(RtfReader, CharacterStylesAndAnnotations) {
  std::u32string sheet = U"{\\*\\cs10 \\additive Default Paragraph Font;}{\\s1 Heading;}{\\cs2\\sbasedon10 Emphasis;}"
                         U"{\\cs2 Strong;}{\\cs Nameless;}{\\cs3   ;}}{\\cs4 After;}";
  auto styles = parse_stylesheet_cs(sheet, 0, 1);
  EXPECT_EQ(styles, (std::unordered_map<std::uint32_t, std::string>{{10, "Default Paragraph Font"}, {2, "Strong"}}));

  auto set = annotation_styles({{1, "Inline Annotation"}, {2, "  scrivener annotation "}, {3, "annotations"}, {4, "annotation"}});
  EXPECT_EQ(set, (std::unordered_set<std::uint32_t>{1, 2, 4}));

  RtfFormat format;
  format.bold = format.underline = true;
  auto marks = build_marks(format, true, {"outer", "inner"});
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_EQ(marks[0].type, "bold");
  EXPECT_EQ(marks[1].type, "underline");
  EXPECT_EQ(marks[2].type, "annotation");
  EXPECT_EQ(marks[3], TiptapMark::comment("inner"));
  EXPECT_TRUE(build_marks({}, false, {}).empty());

  std::string rtf = "{\\stylesheet{\\*\\cs2 \\additive  Inline ANNOTATION ;}}Plain {\\cs2 noted\\par still} {\\cs2 again} out";
  EXPECT_EQ(read(rtf), "[[" + run("Plain ") + "," + run("noted", R"({"type":"annotation"})") + "],[" + run("still") + "," +
                           run(" ") + "," + run("again", R"({"type":"annotation"})") + "," + run(" out") + "]]");
}

TEST(RtfReader, PicturesAreStoredOnlyWithAFolder) {
  std::string png = docx_fixture::png(2, 3), hex;
  for (unsigned char b : png) {
    static const char* digits = "0123456789abcdef";
    hex += digits[b >> 4];
    hex += digits[b & 15];
    if (hex.size() % 64 == 0) hex += "\n";
  }
  std::string rtf = "before{\\*\\shppict{\\pict{\\*\\picprop}\\picw2\\pngblip " + hex + "}}{\\nonshppict{\\pict\\wmetafile8 0100}}after";
  RtfPictures pictures;
  auto result = rtf_to_inline_paragraphs(rtf, &pictures, nullptr);
  ASSERT_EQ(result.paragraphs.size(), 1u);
  const auto& nodes = result.paragraphs[0];
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[1].type, NodeKind::Image);
  EXPECT_EQ(nodes[1].image_native_dims(), std::make_pair(2u, 3u));
  EXPECT_EQ(*nodes[2].text, "after");
  EXPECT_EQ(pictures.pictures().size(), 1u);
  EXPECT_EQ(rtf_to_plain_text(rtf), "beforeafter");
  EXPECT_EQ(read(rtf), "[[" + run("before") + "," + run("after") + "]]");
}

TEST(RtfReader, PlainTextTrimsAndJoinsParagraphs) {
  EXPECT_EQ(rtf_to_plain_text("  One \\line\\par\\par{\\b Two}\\tab\\par\\~"), "One\nTwo");
  // A hard break ends a line of a note or synopsis as a paragraph does.
  EXPECT_EQ(rtf_to_plain_text("Mrs Bennet\\line Description \\line\\line  of her"), "Mrs Bennet\nDescription\nof her");
}

}  // namespace
