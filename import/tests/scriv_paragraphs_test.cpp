// Scrivener paragraphs to document blocks: styles, typed blocks, lists, scene breaks, markers,
// tokens and pictures.
#include "import/scriv_paragraphs.h"

#include <gtest/gtest.h>

#include "import/tests/docx_fixtures.h"

namespace scriv_paragraphs_test {

using namespace tavlen::import;
using tavlen::document::NodeKind;
namespace fs = std::filesystem;

// Feeds short RTF strings holding Scrivener tokens to scriv_rtf_to_doc and checks the document
// blocks that come out. The small builders here spell the expected JSON, and converted() cuts a
// document down to its content array, so the two can be compared as strings. The picture and
// comment tests look at the nodes instead, because they also check what the converter hands back
// through its picture bag and comment context. Words go into the JSON unescaped, so a test word
// must hold no quote or backslash.
std::string text(std::string t) { return R"({"type":"text","text":")" + t + "\"}"; }
// The inner string must already be JSON; several text nodes are joined with commas by the caller.
std::string para(std::string inner) { return R"({"type":"paragraph","content":[)" + inner + "]}"; }
std::string list(std::string type, std::vector<std::string> items) {
  std::string out = R"({"type":")" + type + R"(","content":[)";
  for (std::size_t i = 0; i < items.size(); ++i)
    out += (i ? "," : "") + std::string(R"({"type":"listItem","content":[)") + para(text(items[i])) + "]}";
  return out + "]}";
}

std::string converted(const std::string& rtf, const std::vector<std::string>& types = {}) {
  std::string json = scriv_rtf_to_doc(rtf, types, {}, nullptr, nullptr).to_json();
  // Cuts off the 24 characters of {"type":"doc","content": in front and the closing brace behind,
  // so an empty document leaves "[]".
  return json.substr(24, json.size() - 25);
}

TEST(ScrivParagraphs, StylesMarkersListsAndBreaks) {
  const std::vector<std::string> types{"h1", "blockquote"};
  struct Case {
    std::string rtf, json;
  };
  // A style number indexes types: 0 is h1, 1 is blockquote, and 5 lies past the end and gives a
  // plain paragraph. "Three" has no style but stays in the open blockquote until the scene break.
  // "* * *" is a break although it starts like a bullet. "3." and "b)" share one ordered list,
  // while a change of list kind starts a new one.
  const Case cases[] = {
      {"", "[]"},
      {"<$Scr_Ps::0>Chapter One</$Scr_Ps>", R"([{"type":"heading","attrs":{"level":1},"content":[)" + text("Chapter One") + "]}]"},
      {"<$Scr_Ps::5>{\\b Loud} words</$Scr_Ps>", "[" + para(text("Loud words")) + "]"},
      {"<$Scr_Ps::1>One</$Scr_Ps>\\par <$Scr_Ps::1>Two</$Scr_Ps>\\par Three\\par ***\\par After",
       R"([{"type":"blockquote","content":[)" + para(text("One")) + "," + para(text("Two")) + "," + para(text("Three")) +
           R"(]},{"type":"horizontalRule"},)" + para(text("After")) + "]"},
      {"* word\\par * * *\\par 3. third\\par b) bee\\par\\par - next",
       "[" + list("bulletList", {"word"}) + R"(,{"type":"horizontalRule"},)" + list("orderedList", {"third", "bee"}) + "," +
           list("bulletList", {"next"}) + "]"},
      {"- a\\par 1. b", "[" + list("bulletList", {"a"}) + "," + list("orderedList", {"b"}) + "]"},
      {"[VERSE] Roses are red\\par violets\\par\\par [Verse]\\par [attribution]  Poet ",
       R"([{"type":"verseBlock","content":[)" + para(text("Roses are red")) + "," + para(text("violets")) +
           R"(,{"type":"paragraph"}]},{"type":"attributionBlock","content":[)" + para(text("Poet")) + "]}]"},
      {"{\\b <$Scr_Cs::1>}plain{<!$Scr_Cs::2>}", "[" + para(text("plain")) + "]"},
      {"{\\b Bold}{ }{\\i It} <$wc> words", "[" + para(R"({"type":"text","text":"Bold","marks":[{"type":"bold"}]},)" + text(" ") +
                                                       R"(,{"type":"text","text":"It","marks":[{"type":"italic"}]},)" +
                                                       text("  words")) + "]"},
      {"\\{$SCRImageLink:ABC-123:10:20\\}\\par text", "[" + para(text("text")) + "]"},
  };
  for (const auto& c : cases) EXPECT_EQ(converted(c.rtf, types), c.json) << c.rtf;
}

TEST(ScrivParagraphs, PicturesLinkedAndEmbedded) {
  PictureBag created;
  ScrivPictures pictures{{"ABC-123", docx_fixture::png(4, 5)}};
  std::string hex;
  // RTF carries picture bytes as hex, high digit first: 0x89 becomes "89".
  for (unsigned char b : docx_fixture::png(1, 1)) {
    hex += "0123456789abcdef"[b >> 4];
    hex += "0123456789abcdef"[b & 15];
  }
  std::string rtf = "[Blockquote] Quoted\\par {\\pict\\pngblip " + hex + "}\\par \\{$SCRImageLink:ABC-123:10:20\\}\\par "
                    "\\{$SCRImageLink:FFFF:1:1\\}";
  auto doc = scriv_rtf_to_doc(rtf, {}, pictures, &created, nullptr);
  // Four picture or text paragraphs give three nodes, because FFFF is not in the picture map. The
  // assert also guards the indexing below.
  ASSERT_EQ(doc.content.size(), 3u);
  EXPECT_EQ(doc.content[0].type, NodeKind::Blockquote);
  // A paragraph of a picture and no words keeps its picture, after the block it ends.
  EXPECT_EQ(doc.content[1].image_native_dims(), std::make_pair(1u, 1u));
  // The size comes from the PNG itself, 4 by 5, not from the 10:20 in the placeholder.
  EXPECT_EQ(doc.content[2].image_native_dims(), std::make_pair(4u, 5u));
  EXPECT_EQ(created.pictures().size(), 2u);
  // Without a picture folder nothing is stored and the placeholders leave nothing.
  EXPECT_EQ(scriv_rtf_to_doc(rtf, {}, pictures, nullptr, nullptr).content.size(), 1u);
}

TEST(ScrivParagraphs, CommentsReachTheContext) {
  const std::unordered_map<std::string, std::string> texts{{"c1", "Check this"}};
  RtfCommentContext context(texts);
  auto doc = scriv_rtf_to_doc("Some \\bkmkstart c1 words\\bkmkend c1 here", {}, {}, nullptr, &context);
  ASSERT_EQ(context.anchored.size(), 1u);
  EXPECT_EQ(context.anchored[0].second, "Check this");
  // The bookmark splits the paragraph into runs, so the marked words are the second one, and their
  // mark must carry the id the context recorded.
  EXPECT_EQ(doc.content[0].content[1].marks[0], tavlen::document::TiptapMark::comment(context.anchored[0].first));
}

TEST(ScrivParagraphs, TokensAndPlaceholdersAreStripped) {
  EXPECT_EQ(strip_scriv_tokens_from_text("<$Scr_Ps::0>A<!$Scr_Cs::1>b</$Scr_Ps><$n:chapter> c<$wc>"), "Ab c");
  // A space after "<$" means it is no token, so such text and bare angle brackets stay.
  EXPECT_EQ(strip_scriv_tokens_from_text("a < b > c <$ 1>"), "a < b > c <$ 1>");
}

}  // namespace scriv_paragraphs_test
