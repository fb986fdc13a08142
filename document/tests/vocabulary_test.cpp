// The node and mark vocabulary: attribute accessors with their defaults, the importers'
// constructors, the block accumulator, contents headings, locales and blank paragraphs.
#include <gtest/gtest.h>

#include "document/contents_headings.h"
#include "document/tiptap.h"

using namespace tavlen::document;

namespace {

// The first top-level node of a document given as JSON text.
TiptapNode node_of(const std::string& json) {
  // The strict parse is used because TiptapDoc::parse would also curl quotes and fold old
  // conversation names, and would turn a bad text into an empty document without an error to show.
  auto doc = TiptapDoc::parse_strict(R"({"type":"doc","content":[)" + json + "]}");
  // ASSERT_TRUE cannot be used here, as it returns without a value and this function must answer a
  // node.
  EXPECT_TRUE(doc.ok()) << json << ": " << (doc.ok() ? "" : doc.error());
  // After a failed read an empty node is answered, so the caller's checks go on and fail in the
  // ordinary way instead of reading a missing element.
  return doc.ok() && !doc->content.empty() ? doc->content[0] : TiptapNode{};
}

TiptapMark mark_of(const std::string& json) {
  // The mark needs a text run to carry it. With no mark read, at(0) throws, which fails the test
  // instead of reading past the end.
  return node_of(R"({"type":"text","text":"a","marks":[)" + json + "]}").marks.at(0);
}

// The node is written inside a document, so expected texts must include the
// {"type":"doc","content":[...]} around it.
std::string json_of(const TiptapNode& node) {
  TiptapDoc doc;
  doc.content.push_back(node);
  return doc.to_json();
}

}  // namespace

TEST(Vocabulary, PictureAccessors) {
  // The percentage follows from the variant: s is 25, m is 50, l is 75 and the other values listed
  // give 100. Matching is case-sensitive, so "S" gives 100 and not 25. The number 1 counts as
  // missing and gives "m", while the empty string is a real value, is kept and gives 100.
  struct Case {
    std::string attrs;
    uint32_t pct;
    bool full_page;
    std::string variant;
  } cases[] = {
      {"{}", 50, false, "m"},
      {R"({"sizeVariant":"xl"})", 100, false, "xl"},
      {R"({"sizeVariant":"fpb"})", 100, true, "fpb"},
      {R"({"sizeVariant":"XL"})", 100, false, "XL"},
      {R"({"sizeVariant":1})", 50, false, "m"},
      {R"({"sizeVariant":"s"})", 25, false, "s"},
      {R"({"sizeVariant":"l"})", 75, false, "l"},
      {R"({"sizeVariant":"S"})", 100, false, "S"},
      {R"({"sizeVariant":""})", 100, false, ""},
  };
  for (const auto& c : cases) {
    TiptapNode image = node_of(R"({"type":"image","attrs":)" + c.attrs + "}");
    EXPECT_EQ(image.image_size_pct(), c.pct) << c.attrs;
    EXPECT_EQ(image.is_full_page_bleed(), c.full_page) << c.attrs;
    EXPECT_EQ(image.image_size_variant(), c.variant) << c.attrs;
  }

  // Null and 7 are both not strings and so count as missing. The alt text can report that as
  // nullopt, but the caption accessor returns a plain string and gives the empty text.
  TiptapNode image = node_of(R"({"type":"image","attrs":{"src":"a.png","alt":null,"caption":7}})");
  EXPECT_EQ(image.image_src(), "a.png");
  EXPECT_EQ(image.image_alt(), std::nullopt);
  EXPECT_EQ(image.image_caption(), "");
}

TEST(Vocabulary, NativeDimensions) {
  using Dims = std::optional<std::pair<uint32_t, uint32_t>>;
  // Both sides must be unsigned JSON integers above zero, or there is no pair at all. The reader
  // stores 1200.0 as a floating-point value because of its point, so it does not count as whole,
  // and a missing height discards a good width.
  struct Case {
    std::string attrs;
    Dims dims;
  } cases[] = {
      {R"({"nativeWidth":1200,"nativeHeight":800})", std::make_pair(1200u, 800u)},
      {R"({"nativeWidth":1200.0,"nativeHeight":800})", std::nullopt},
      {R"({"nativeWidth":0,"nativeHeight":800})", std::nullopt},
      {R"({"nativeWidth":1200})", std::nullopt},
      {R"({"nativeWidth":-2,"nativeHeight":800})", std::nullopt},
      {R"({"nativeWidth":"1200","nativeHeight":800})", std::nullopt},
      {R"({"nativeWidth":4294967297,"nativeHeight":800})", std::make_pair(1u, 800u)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(node_of(R"({"type":"image","attrs":)" + c.attrs + "}").image_native_dims(), c.dims)
        << c.attrs;
}

TEST(Vocabulary, Captions) {
  // The two results answer different questions. A caption of three spaces still makes a
  // one-paragraph document, yet has no visible text, so has_caption is false. A filled
  // captionContent wins over caption even when its own paragraph is empty, which is why "Harbour"
  // is ignored in the fourth case.
  struct Case {
    std::string attrs;
    std::string caption_json;
    bool has_caption;
  } cases[] = {
      {R"({"caption":"Harbour"})", R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Harbour"}]}]})", true},
      {R"({"caption":"   "})", R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"   "}]}]})", false},
      {R"({"caption":"","captionContent":""})", "", false},
      {R"({"caption":"Harbour","captionContent":"{\"type\":\"doc\",\"content\":[{\"type\":\"paragraph\"}]}"})",
       R"({"type":"doc","content":[{"type":"paragraph"}]})", false},
      {R"({"captionContent":"{\"type\":\"doc\",\"content\":[{\"type\":\"paragraph\",\"content\":[{\"type\":\"text\",\"text\":\"Rich\"}]}]}"})",
       R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Rich"}]}]})", true},
  };
  for (const auto& c : cases) {
    TiptapNode image = node_of(R"({"type":"image","attrs":)" + c.attrs + "}");
    EXPECT_EQ(image.image_caption_json(), c.caption_json) << c.attrs;
    EXPECT_EQ(image.image_has_caption(), c.has_caption) << c.attrs;
  }
}

TEST(Vocabulary, LevelsMessagesAndLinks) {
  // One node is read in three ways. The heading level is the stored number, or 1 when it is
  // missing or not a whole number; the subheading level is held to 2 or 3, so 1 gives 2 and 7
  // gives 3. The contents level matches the subheading level for headings and subheadings, and is
  // none for a paragraph although the accessors still read its level.
  struct Level {
    std::string node;
    uint8_t heading;
    uint8_t subheading;
    std::optional<uint8_t> contents;
  } levels[] = {
      {R"({"type":"heading"})", 1, 2, 2},
      {R"({"type":"heading","attrs":{"level":4}})", 4, 3, 3},
      {R"({"type":"heading","attrs":{"level":1}})", 1, 2, 2},
      {R"({"type":"heading","attrs":{"level":2.0}})", 1, 2, 2},
      {R"({"type":"subheading","attrs":{"level":3}})", 3, 3, 3},
      {R"({"type":"subheading","attrs":{"level":7}})", 7, 3, 3},
      {R"({"type":"subheading","attrs":{"level":"3"}})", 1, 2, 2},
      {R"({"type":"subheading"})", 1, 2, 2},
      {R"({"type":"paragraph","attrs":{"level":3}})", 3, 3, std::nullopt},
  };
  for (const auto& c : levels) {
    TiptapNode node = node_of(c.node);
    EXPECT_EQ(node.heading_level(), c.heading) << c.node;
    EXPECT_EQ(node.subheading_level(), c.subheading) << c.node;
    EXPECT_EQ(heading_level_of(node), c.contents) << c.node;
  }

  // With no attributes at all, the message counts as received and its speaker as unnamed, so
  // callers need no check of their own.
  TiptapNode message = node_of(R"({"type":"conversationMessage"})");
  EXPECT_EQ(message.msg_type(), "received");
  EXPECT_EQ(message.speaker_name(), "");
  message = node_of(R"({"type":"conversationMessage","attrs":{"msgType":"sent","speakerName":"Ann"}})");
  EXPECT_EQ(message.msg_type(), "sent");
  EXPECT_EQ(message.speaker_name(), "Ann");

  // A null href and an absent linkType give the same answer, so a caller cannot tell the two
  // apart.
  TiptapMark link = mark_of(R"({"type":"link","attrs":{"href":null}})");
  EXPECT_EQ(link.link_href(), std::nullopt);
  EXPECT_EQ(link.link_type(), std::nullopt);
  link = mark_of(R"({"type":"link","attrs":{"href":"#x","linkType":"internal","docId":"d1"}})");
  EXPECT_EQ(link.link_href(), "#x");
  EXPECT_EQ(link.link_type(), "internal");
  EXPECT_EQ(link.link_doc_id(), "d1");
  // Here "none" is an ordinary string and is returned as it stands, unlike a mark without the
  // attribute. Only the locale functions turn it into no language.
  EXPECT_EQ(mark_of(R"({"type":"lang","attrs":{"lang":"none"}})").lang(), "none");
  EXPECT_EQ(mark_of(R"({"type":"lang"})").lang(), std::nullopt);
}

TEST(Vocabulary, GlossarySplit) {
  TiptapNode bold = TiptapNode::text_with_marks("Term", {TiptapMark{"bold", {}}});
  // Italic comes before bold here, so the split must look through all the marks of a run and not
  // just the first.
  TiptapNode both = TiptapNode::text_with_marks(" too", {TiptapMark{"italic", {}}, TiptapMark{"bold", {}}});
  TiptapNode plain = TiptapNode::text_node(": meaning");

  // The term takes nodes while they carry bold and ends at the first that does not, so two runs go
  // left and the plain one goes right.
  auto split = TiptapNode::split_glossary_entry({bold, both, plain});
  ASSERT_TRUE(split);
  EXPECT_EQ(split->first, (std::vector<TiptapNode>{bold, both}));
  EXPECT_EQ(split->second, (std::vector<TiptapNode>{plain}));
  // Bold that comes later does not count: the first node decides whether there is a term.
  EXPECT_FALSE(TiptapNode::split_glossary_entry({plain, bold}));
  EXPECT_FALSE(TiptapNode::split_glossary_entry({}));
  // A term without a definition is still an entry. The second list is then empty, which differs
  // from answering none.
  split = TiptapNode::split_glossary_entry({bold});
  ASSERT_TRUE(split);
  EXPECT_TRUE(split->second.empty());
}

TEST(Vocabulary, ConstructorsAreWrittenAsImportersStoreThem) {
  using N = TiptapNode;
  // Each expected text also fixes what is left out: an empty paragraph has no "content" key, while
  // an empty text keeps its "text" key.
  struct Case {
    TiptapNode node;
    std::string json;
  } cases[] = {
      {N::text_node(""), R"({"type":"text","text":""})"},
      {N::text_with_marks("a", {TiptapMark{"bold", {}}, TiptapMark::comment("c1")}),
       R"({"type":"text","text":"a","marks":[{"type":"bold"},{"type":"comment","attrs":{"commentId":"c1"}}]})"},
      {N::hard_break(), R"({"type":"hardBreak"})"},
      {N::horizontal_rule(), R"({"type":"horizontalRule"})"},
      {N::paragraph({}), R"({"type":"paragraph"})"},
      {N::heading(2, {N::text_node("H")}), R"({"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"H"}]})"},
      {N::subheading({N::text_node("S")}), R"({"type":"subheading","content":[{"type":"text","text":"S"}]})"},
      {N::attribution_block({N::text_node("A")}), R"({"type":"attributionBlock","content":[{"type":"text","text":"A"}]})"},
      {N::blockquote({N::paragraph({})}), R"({"type":"blockquote","content":[{"type":"paragraph"}]})"},
      {N::verse_block({N::paragraph({})}), R"({"type":"verseBlock","content":[{"type":"paragraph"}]})"},
      {N::inset_block({N::paragraph({})}), R"({"type":"insetBlock","content":[{"type":"paragraph"}]})"},
      {N::written_note({N::paragraph({})}), R"({"type":"writtenNote","content":[{"type":"paragraph"}]})"},
      {N::conversation({N::paragraph({})}), R"({"type":"conversation","content":[{"type":"paragraph"}]})"},
      {N::bullet_list({}), R"({"type":"bulletList"})"},
      {N::ordered_list(N::list_items({{N::text_node("one")}})),
       R"({"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"one"}]}]}]})"},
      {N::image("p.png"), R"({"type":"image","attrs":{"src":"p.png","sizeVariant":"m","caption":""}})"},
      {N::image_with_dims("p.png", 640, 480),
       R"({"type":"image","attrs":{"src":"p.png","sizeVariant":"m","caption":"","nativeWidth":640,"nativeHeight":480}})"},
  };
  for (const auto& c : cases) {
    std::string expected = R"({"type":"doc","content":[)" + c.json + "]}";
    EXPECT_EQ(json_of(c.node), expected);
    // Reading the text back must give an equal node. This catches a field that is lost in writing,
    // such as an empty text read back as absent.
    EXPECT_EQ(TiptapDoc::parse_strict(expected)->content.at(0), c.node) << c.json;
  }
  EXPECT_EQ(N::image("p.png").image_size_pct(), 50u);
  // An empty line still becomes a paragraph of its own, so blank lines keep their place.
  EXPECT_EQ(N::paragraphs({{}, {N::text_node("x")}}).size(), 2u);
}

TEST(Vocabulary, BlockAccumulator) {
  auto line = [](const char* text) { return std::vector<TiptapNode>{TiptapNode::text_node(text)}; };
  auto json = [](const std::optional<TiptapNode>& node) { return node ? json_of(*node) : "none"; };
  auto doc = [](const std::string& nodes) { return R"({"type":"doc","content":[)" + nodes + "]}"; };

  // One accumulator runs through the whole test, so the order of steps matters: each part relies
  // on the flush before it having closed the block.
  BlockAcc acc;
  EXPECT_EQ(json(acc.flush()), "none");
  // Nothing was open, so start has no node to answer. The flush that follows closes an open block
  // without lines, which also gives none.
  EXPECT_EQ(json(acc.start(NodeKind::VerseBlock)), "none");
  EXPECT_EQ(json(acc.flush()), "none");

  acc.start(NodeKind::VerseBlock);
  acc.push_line(line("a"));
  // A line without inline nodes is kept and becomes an empty paragraph, the second one in the
  // verse block below.
  acc.push_line({});
  // Starting a block hands back the one it closes. A caller that ignores this result loses those
  // lines.
  EXPECT_EQ(json(acc.start(NodeKind::InsetBlock)),
            doc(R"({"type":"verseBlock","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"paragraph"}]})"));
  acc.push_line(line("b"));
  EXPECT_EQ(json(acc.flush()),
            doc(R"({"type":"insetBlock","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]})"));
  EXPECT_FALSE(acc.kind);

  acc.start(NodeKind::VerseBlock);
  acc.push_line(line("1"));
  EXPECT_EQ(json(acc.start(NodeKind::VerseBlock)),
            doc(R"({"type":"verseBlock","content":[{"type":"paragraph","content":[{"type":"text","text":"1"}]}]})"));
  acc.push_line(line("2"));
  EXPECT_EQ(json(acc.flush()),
            doc(R"({"type":"verseBlock","content":[{"type":"paragraph","content":[{"type":"text","text":"2"}]}]})"));

  // The last flush closed the block, so this line has nowhere to go and is dropped without an
  // error.
  acc.push_line(line("lost"));
  EXPECT_EQ(json(acc.flush()), "none");

  // The first five names keep their own type. "paragraph" is a real kind but not a gathered one,
  // and "Verse" does not match verseBlock, so both come out as a blockquote.
  struct Kind {
    const char* kind;
    const char* type;
  } kinds[] = {{"writtenNote", "writtenNote"}, {"conversation", "conversation"},
               {"subheading", "subheading"},   {"attributionBlock", "attributionBlock"},
               {"blockquote", "blockquote"},   {"paragraph", "blockquote"},
               {"Verse", "blockquote"}};
  for (const auto& k : kinds) {
    acc.start(node_kind_named(k.kind));
    acc.push_line(line("x"));
    auto node = acc.flush();
    ASSERT_TRUE(node) << k.kind;
    EXPECT_EQ(node->type.name(), k.type) << k.kind;
    // Lines are wrapped in paragraphs whatever the outer kind, even inside a subheading.
    EXPECT_EQ(node->content.at(0).type, NodeKind::Paragraph);
  }
}

TEST(Vocabulary, ContentsHeadings) {
  auto doc = TiptapDoc::parse_strict(R"({"type":"doc","content":[
    {"type":"paragraph","content":[{"type":"text","text":"intro"}]},
    {"type":"heading","content":[{"type":"text","text":"   "}]},
    {"type":"heading","content":[{"type":"text","text":" Part "},{"type":"text","text":"One "}]},
    {"type":"blockquote","content":[{"type":"heading","content":[{"type":"text","text":"Inside"}]}]},
    {"type":"subheading","attrs":{"level":3},"content":[{"type":"text","text":"Later"}]}]})");
  ASSERT_TRUE(doc.ok()) << doc.error();
  // Ids count top-level blocks from 1, including those that are not listed. The intro is 1, the
  // blank heading 2 and the blockquote 4, so the two entries get h-3 and h-5. The blank heading
  // and the one inside the blockquote are left out.
  auto headings = collect_headings(*doc);
  ASSERT_EQ(headings.size(), 2u);
  // The runs join to " Part One " before trimming, so the space between the words survives and the
  // outer ones go.
  EXPECT_EQ(headings[0].text, "Part One");
  EXPECT_EQ(headings[0].id, "h-3");
  EXPECT_EQ(headings[0].level, 2);
  EXPECT_EQ(headings[1].text, "Later");
  EXPECT_EQ(headings[1].id, "h-5");
  EXPECT_EQ(headings[1].level, 3);
}

TEST(Vocabulary, Locales) {
  // Either separator is accepted, and the language is lowered and the region raised. Only the
  // second part can be a region: "Hant" does not fit, and the TW after it is not tried. A bad
  // region leaves the language alone, but a bad language, such as "e1" or one with a leading
  // space, rejects the whole locale.
  struct Case {
    std::string locale;
    std::optional<std::string> language;
    std::optional<std::string> region;
    std::optional<std::string> tag;
  } cases[] = {
      {"en-US", "en", "US", "en-US"},
      {"en_gb", "en", "GB", "en-GB"},
      {"EN", "en", std::nullopt, "en"},
      {"pt-br", "pt", "BR", "pt-BR"},
      {"es-419", "es", "419", "es-419"},
      {"zh-Hant-TW", "zh", std::nullopt, "zh"},
      {"en-US-POSIX", "en", "US", "en-US"},
      {"en_US.UTF-8", "en", std::nullopt, "en"},
      {"en-", "en", std::nullopt, "en"},
      {"none", std::nullopt, std::nullopt, std::nullopt},
      {"NoNe", std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
      {"english", std::nullopt, std::nullopt, std::nullopt},
      {"e1", std::nullopt, std::nullopt, std::nullopt},
      {"-US", std::nullopt, std::nullopt, std::nullopt},
      {" en", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto split = split_locale(c.locale);
    EXPECT_EQ(split.has_value(), c.language.has_value()) << c.locale;
    if (split) {
      EXPECT_EQ(split->first, *c.language) << c.locale;
      EXPECT_EQ(split->second, c.region) << c.locale;
    }
    // The tag is built from the cleaned parts, so en_gb gives en-GB, and it is none exactly where
    // the split is none.
    EXPECT_EQ(lang_export_tag(c.locale), c.tag) << c.locale;
  }
}

// Blank here means no inline nodes other than hard breaks. A single space is a text node and so
// not blank, and the node's type is not checked, as the empty heading shows.
TEST(Vocabulary, BlankParagraphs) {
  EXPECT_TRUE(is_blank_paragraph(TiptapNode::paragraph({})));
  EXPECT_TRUE(is_blank_paragraph(TiptapNode::paragraph({TiptapNode::hard_break(), TiptapNode::hard_break()})));
  EXPECT_FALSE(is_blank_paragraph(TiptapNode::paragraph({TiptapNode::text_node(" ")})));
  EXPECT_TRUE(is_blank_paragraph(TiptapNode::heading(1, {})));
}
