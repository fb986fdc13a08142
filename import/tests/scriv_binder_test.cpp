// The Scrivener binder file, style lists, comment files and colours, read case by case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/scriv_archive.h"
#include "import/scriv_binder.h"
#include "import/scriv_import.h"

using namespace tavlen::import;

namespace {

// The table fixes how a colour is read: the first three numbers count, a word that is no number is
// passed over, and fewer than three numbers give the grey #888888. In "1 x 0 1 0.5" the "x" is
// skipped, which leaves 1, 0 and 1, so #FF00FF.
TEST(ScrivColor, ComponentsFromZeroToOneOrInByteUnits) {
  struct Case {
    std::string color, hex;
  };
  // A component is scaled by 255 and rounded: 0.5 gives 127.5, then 128, hex 80. "255 128 0"
  // reaches the same colour with its numbers taken as bytes, and -1 is raised to 0. Tab and
  // no-break space separate numbers as a blank does.
  for (const auto& c : std::vector<Case>{{"1 0.5 0", "#FF8000"},
                                         {"0.2 0.4", "#888888"},
                                         {"255 128 0", "#FF8000"},
                                         {"-1 0 1", "#0000FF"},
                                         {"1 x 0 1 0.5", "#FF00FF"},
                                         {"0.1\t0.2\u00a00.6", "#1A3399"},
                                         {"", "#888888"}})
    EXPECT_EQ(scriv_color_to_hex(c.color), c.hex) << c.color;
}

TEST(ScrivBinder, ItemsLabelsStatusesAndTheirRules) {
  // One document holds many rules at once, so a changed item here can move several expectations
  // below. The draft has its id in "ID" instead of "UUID", padded with blanks, and a second Title
  // after its Children that must not replace the first.
  auto binder = parse_scrivx(
      "<ScrivenerProject><Binder>"
      "<BinderItem ID=\" A \" Type=\" DraftFolder \"><Title>Draft</Title><Children>"
      "<BinderItem UUID=\"B\" Type=\"Text\"><Title>  One &amp; <![CDATA[<two>]]></Title>"
      "<MetaData><LabelID>-1</LabelID><StatusID> 4 </StatusID></MetaData>"
      "<TextSettings><Target Type=\"Words\">1999.5</Target></TextSettings></BinderItem>"
      "<BinderItem UUID=\"C\" Type=\"Text\"><Title>Chars</Title>"
      "<TextSettings><Target Type=\"Characters\">500</Target></TextSettings></BinderItem>"
      "<BinderItem UUID=\"D\" Type=\"Text\"><Title>Neg</Title><TextSettings><Target>-5</Target></TextSettings></BinderItem>"
      "<BinderItem UUID=\"SELF\" Type=\"Text\"/>"
      "</Children><Title>Not the draft's title</Title></BinderItem>"
      "</Binder>"
      "<Labels><Label ID=\"1\" Color=\"1 0 0\">Red</Label><Label ID=\"-1\" Color=\"1 1 1\">Gone</Label>"
      "<Label ID=\"2\">NO LABEL</Label><Label ID=\"3\"/><Label ID=\"4\">Plain</Label></Labels>"
      "<Statuses><Status ID=\"5\">Done</Status><Status ID=\"6\">no status</Status></Statuses>"
      "<Collections><Collection><Title>Search</Title></Collection></Collections></ScrivenerProject>");
  ASSERT_TRUE(binder) << binder.error();
  // The Title inside Collections makes no item, so the draft folder stands alone at the top.
  ASSERT_EQ(binder->items.size(), 1u);
  const ScrivItem& draft = binder->items[0];
  EXPECT_EQ(draft.uuid, "A");
  EXPECT_EQ(draft.item_type, "DraftFolder");
  EXPECT_EQ(draft.title, "Draft");
  // Four children are written and three come back: SELF, an element with nothing inside, is
  // dropped. The size is asserted because the lines below index into the list.
  ASSERT_EQ(draft.children.size(), 3u);
  // Each text is trimmed on its own, the CDATA taken as it is.
  EXPECT_EQ(draft.children[0].title, "One &<two>");
  // The label id -1 stands for no label and becomes nullopt, while the status id " 4 " is kept
  // trimmed, although no status 4 is listed.
  EXPECT_EQ(draft.children[0].label_id, std::nullopt);
  EXPECT_EQ(draft.children[0].status_id, "4");
  // 1999.5 words round up to 2000. A target counted in characters gives no word target, nor does
  // the -5 without a Type.
  EXPECT_EQ(draft.children[0].target_words, 2000);
  EXPECT_EQ(draft.children[1].target_words, std::nullopt);
  EXPECT_EQ(draft.children[2].target_words, std::nullopt);
  // Of five labels two remain: -1, the name "NO LABEL" in any case of letters, and the label
  // without a name are left out. "Plain" has no Color and takes the default grey.
  ASSERT_EQ(binder->labels.size(), 2u);
  EXPECT_EQ(binder->labels[0].color, "#FF0000");
  EXPECT_EQ(binder->labels[1].name, "Plain");
  EXPECT_EQ(binder->labels[1].color, "#888888");
  ASSERT_EQ(binder->statuses.size(), 1u);
  EXPECT_EQ(binder->statuses[0].name, "Done");
}

TEST(ScrivBinder, RefusedBinders) {
  std::string deep, wide;
  // 257 levels are one more than the 256 accepted at the end of this test, so the two loops hold
  // the limit from both sides.
  for (int i = 0; i < 257; ++i) deep += "<BinderItem><Children>";
  for (int i = 0; i < 257; ++i) deep += "</Children></BinderItem>";
  // One item more than the 100,000 that the message names.
  for (int i = 0; i < 100'001; ++i) wide += "<BinderItem><Title>t</Title></BinderItem>";
  struct Case {
    std::string text, error;
  };
  for (const auto& c : std::vector<Case>{
           {"<Binder>" + deep + "</Binder>", "This .scriv project's binder is nested too deeply to import."},
           {"<Binder>" + wide + "</Binder>", "This .scriv project has too many items to import (more than 100,000)."},
           {"<Binder><BinderItem></Binder>", "XML parse error: "},
           {"<Binder", "XML parse error: "}}) {
    auto binder = parse_scrivx(c.text);
    ASSERT_FALSE(binder);
    // The comparison stops at the length of the expected text, since the XML parser's own words
    // follow "XML parse error: ".
    EXPECT_EQ(binder.error().substr(0, c.error.size()), c.error);
  }
  // 256 levels are a binder like any other.
  std::string fits;
  // These items nest directly, without Children elements between them, and the inner ones still do
  // not count as items of the top level.
  for (int i = 0; i < 256; ++i) fits += "<BinderItem><Title>t</Title>";
  for (int i = 0; i < 256; ++i) fits += "</BinderItem>";
  auto binder = parse_scrivx("<Binder>" + fits + "</Binder>");
  ASSERT_TRUE(binder) << binder.error();
  EXPECT_EQ(binder->items.size(), 1u);
}

TEST(ScrivFiles, StyleListsCommentsAndSynopses) {
  const std::map<std::string, std::string> names = {{"3", "Heading 1"}, {"7", "Block Quote"}, {"9", "Title"}};
  struct Case {
    std::string styles;
    std::vector<std::string> types;
  };
  // A blank entry in a comma list is skipped, while an id without a name, such as 12, becomes a
  // paragraph. In the plist form the dicts inside the array count, also in a nested array, but not
  // those before or after it, nor a dict within a dict. So 7, the empty dict, 3 and 9 give the
  // four types.
  for (const auto& c : std::vector<Case>{
           {"3, ,7", {"h1", "blockquote"}},
           {"3,12", {"h1", "paragraph"}},
           {"  <plist><dict><key>ID</key><string>9</string></dict><array>"
            "<dict><key>Name</key><string>x</string><key>ID</key><string> 7 </string>"
            "<dict><key>ID</key><string>3</string></dict></dict>"
            "<dict/><array><dict><key>StyleID</key><string>3</string></dict></array>"
            "<dict><key>_uniqueID</key><string>9</string></dict></array><dict><key>ID</key><string>3</string></dict>",
            {"blockquote", "paragraph", "h1", "h1"}},
       })
    EXPECT_EQ(parse_doc_styles(c.styles, names), c.types) << c.styles;

  // A comment without an ID is left out. When "a" comes twice the later text wins, yet its place
  // in the order stays that of its first appearance.
  ScrivDocData data;
  parse_scriv_comments("<Comments><Comment ID=\"a\"><Text> First <![CDATA[&]]></Text></Comment>"
                       "<Comment><Text>no id</Text></Comment><Comment ID=\"b\"><Text>Second</Text></Comment>"
                       "<Comment ID=\"a\"><Text>Again</Text></Comment></Comments>",
                       data);
  EXPECT_EQ(data.comments.size(), 2u);
  EXPECT_EQ(data.comments["a"], "Again");
  EXPECT_EQ(data.comment_order, (std::vector<std::string>{"a", "b"}));

  ScrivDocData synopsis;
  // With no document data the binder's synopsis is used, trimmed. A typed or RTF synopsis goes
  // before it, but RTF that holds no words falls back to the binder again.
  EXPECT_EQ(resolve_synopsis(nullptr, "  from the binder "), "from the binder");
  synopsis.synopsis = "  typed  ";
  synopsis.synopsis_is_text = true;
  EXPECT_EQ(resolve_synopsis(&synopsis, "binder"), "typed");
  synopsis.synopsis = "{\\rtf1 written\\par}";
  synopsis.synopsis_is_text = false;
  EXPECT_EQ(resolve_synopsis(&synopsis, "binder"), "written");
  synopsis.synopsis = "{\\rtf1  }";
  EXPECT_EQ(resolve_synopsis(&synopsis, "binder"), "binder");
}

}  // namespace
