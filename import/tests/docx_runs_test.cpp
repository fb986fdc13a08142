// Word styles, runs, tables and comments as the importers read them.
#include "import/docx_runs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/ids.h"
#include "pictures/picture_convert.h"

namespace {

using namespace tavlen::import;
using tavlen::document::NodeKind;
namespace fs = std::filesystem;
using Kind = DocxRunItem::Kind;

// Checks the Word import helpers on small runs, paragraphs and tables built in memory, with no
// .docx file opened. Runs go through collect_run_nodes, which puts text, breaks and notes in one
// list of the caller's and pictures in another. Tables and comments name their paragraphs by index
// into a shared DocxBlocks, so a paragraph has to be added before a reference to it can be made.
// Marks are compared as one joined string, which makes their order part of the check.
TEST(DocxStyleToNode, PairsNormalisedStyleNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"Heading 1", "h1"}, {"heading-1", "h1"}, {"HEADING_1", "h1"}, {"Heading 2", "h2"},
      {"Heading2Char", "paragraph"}, {"Subtitle", "subheading"}, {"Intense Quote", "blockquote"},
      {"Block Text", "blockquote"}, {"List Paragraph", "paragraph"}, {"Normal", "paragraph"},
      {"Part Title", "h1"}, {"Chapter Title", "h2"}, {"Center", "attributionBlock"}, {"", "paragraph"},
  };
  for (const auto& [style, answer] : cases) EXPECT_EQ(docx_style_to_node(style), answer) << style;
}

TEST(StyleNameToNodeType, PairsTrimmedScrivenerNames) {
  // Part Title and Chapter Title answer h2 and h1 here, the reverse of the Word table above. Outer
  // spaces are dropped but a hyphen is not, so "block-quote" falls through to paragraph.
  const std::pair<const char*, const char*> cases[] = {
      {"  Block Quote ", "blockquote"}, {"blockquote", "blockquote"}, {"block-quote", "paragraph"},
      {"Heading 4", "paragraph"}, {"Part Title", "h2"}, {"Chapter Title", "h1"}, {"Center", "insetBlock"},
  };
  for (const auto& [name, answer] : cases) EXPECT_EQ(style_name_to_node_type(name), answer) << name;
}

DocxRunItem item(Kind kind, std::string text = {}, uint64_t note = 0) { return DocxRunItem{kind, std::move(text), note, {}}; }

std::string marks_of(const TiptapNode& node) {
  std::string out;
  for (const auto& mark : node.marks) {
    if (!out.empty()) out += ',';
    out += mark.type;
    if (auto id = mark.attrs.find("commentId")) out += "=" + id->get<std::string>();
  }
  return out;
}

TEST(CollectRunNodes, MarksAndItemsKeepEveryWord) {
  DocxRun run;
  run.props = {true, true, std::string("single"), true, false, {}};
  // Fourteen items give six nodes. "a", the tab and "b" join into one text, as do "c", both
  // hyphens and the symbol. The carriage return and the page break give one hard break between
  // them, the field code gives nothing, and note 9 gives nothing because only note 2 has a body.
  run.items = {item(Kind::text, "a"), item(Kind::tab), item(Kind::text, "b"), item(Kind::line_break),
               item(Kind::text, "c"), item(Kind::no_break_hyphen), item(Kind::soft_hyphen),
               item(Kind::symbol, "\u2665"), item(Kind::carriage_return), item(Kind::line_break, "page"),
               item(Kind::field_code, " PAGE "), item(Kind::footnote_ref, "", 2), item(Kind::footnote_ref, "", 9),
               item(Kind::text, "d")};
  DocxNoteBodies notes;
  notes.footnotes[2] = R"({"type":"doc","content":[]})";
  RunSources sources;
  sources.notes = &notes;
  std::vector<TiptapNode> inlines, pictures;
  collect_run_nodes(run, sources, inlines, pictures, {"c1", "c2"});
  ASSERT_EQ(inlines.size(), 6u);
  EXPECT_EQ(*inlines[0].text, "a\tb");
  EXPECT_EQ(marks_of(inlines[0]), "bold,italic,underline,strike,comment=c1,comment=c2");
  EXPECT_EQ(inlines[1].type, NodeKind::HardBreak);
  EXPECT_EQ(*inlines[2].text, "c\u2011\u00AD\u2665");
  EXPECT_EQ(inlines[3].type, NodeKind::HardBreak);
  EXPECT_EQ(inlines[4].type, NodeKind::FootnoteRef);
  EXPECT_EQ(*inlines[4].attrs.find("noteContent"), notes.footnotes[2]);
  EXPECT_EQ(*inlines[5].text, "d");
  EXPECT_TRUE(pictures.empty());
}

TEST(CollectRunNodes, UnderlineNoneAndPlainRuns) {
  DocxRun run;
  run.props.bold = true;
  // Underline is a string, so "none" is a value that is set and still must give no mark.
  run.props.underline = "none";
  run.props.double_strike = true;
  run.items = {item(Kind::text, "x")};
  std::vector<TiptapNode> inlines, pictures;
  collect_run_nodes(run, {}, inlines, pictures, {});
  ASSERT_EQ(inlines.size(), 1u);
  EXPECT_EQ(marks_of(inlines[0]), "bold,strike");
}

TEST(CollectRunNodes, PicturesOnlyWithAPictureFolder) {
  std::map<std::string, std::string> media{{"word/media/p.png", *tavlen::pictures::rgba_to_png(2, 2, std::string(16, 'x'))}};
  std::map<std::string, DocxRelationship> relationships{{"rId5", {"word/media/p.png", false}}};
  DocxRun run;
  // rId5 leads through the relationships to the PNG, while rId404 has no relationship and yields
  // no node. The drawing and the VML picture share one file, hence two nodes but one picture in
  // the bag.
  run.items = {item(Kind::drawing, "rId5"), item(Kind::drawing, "rId404"), item(Kind::vml_picture, "rId5")};
  PictureBag created;
  RunSources with{&created, &media, nullptr, nullptr, &relationships};
  std::vector<TiptapNode> inlines, pictures;
  collect_run_nodes(run, with, inlines, pictures, {});
  EXPECT_TRUE(inlines.empty());
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].type, NodeKind::Image);
  EXPECT_EQ(pictures[0].image_native_dims(), (std::pair{2u, 2u}));
  EXPECT_EQ(created.pictures().size(), 1u);

  // Emptied so that the two nodes of the first call cannot pass for results of the second, which
  // has no picture bag.
  pictures.clear();
  collect_run_nodes(run, RunSources{nullptr, &media, nullptr, nullptr, &relationships}, inlines, pictures, {});
  EXPECT_TRUE(pictures.empty() && inlines.empty());
}

// A paragraph holding runs with the given texts, each behind a wrapper.
size_t add_paragraph(DocxBlocks& blocks, std::vector<std::pair<DocxWrap, std::string>> runs) {
  DocxParagraph p;
  for (auto& [wrap, text] : runs) {
    DocxChild child;
    child.wrap = wrap;
    child.run.items = {item(Kind::text, text)};
    p.children.push_back(std::move(child));
  }
  blocks.paragraphs.push_back(std::move(p));
  // An index stays right when later additions make the vector move its paragraphs; a pointer would
  // not.
  return blocks.paragraphs.size() - 1;
}

TEST(DocxBodyParagraphs, TablesRowByRowWithNestedTablesInPlace) {
  DocxBlocks blocks;
  using Ref = DocxBlockRef;
  auto p = [&](const char* text) { return Ref{Ref::Kind::paragraph, add_paragraph(blocks, {{DocxWrap::direct, text}})}; };
  // The indices run from 0 to 4 in this order, so the expected 0, 1, 3, 2, 4 shows the nested
  // table read at its place in the cell, between b and c.
  Ref a = p("a"), b = p("b"), c = p("c"), inner = p("inner"), d = p("d");
  blocks.tables.push_back(DocxTable{{DocxRow{{DocxCell{{inner}}}}}});
  Ref nested{Ref::Kind::table, 0};
  DocxTable outer{{DocxRow{{DocxCell{{a}}, DocxCell{{b, nested, c}}}}, DocxRow{{DocxCell{{d}}}}}};
  std::vector<size_t> out;
  docx_body_paragraphs::table(blocks, outer, out);
  EXPECT_EQ(out, (std::vector<size_t>{a.index, b.index, inner.index, c.index, d.index}));
}

TEST(DocxBodyParagraphs, HundredThousandNestedTablesNeedNoStack) {
  DocxBlocks blocks;
  using Ref = DocxBlockRef;
  size_t last = add_paragraph(blocks, {{DocxWrap::direct, "deep"}});
  blocks.tables.push_back(DocxTable{{DocxRow{{DocxCell{{Ref{Ref::Kind::paragraph, last}}}}}}});
  // Table i holds table i - 1, so the last one is the outermost; a walk with one call per level
  // could run out of stack.
  for (size_t i = 1; i < 100'000; ++i)
    blocks.tables.push_back(DocxTable{{DocxRow{{DocxCell{{Ref{Ref::Kind::table, i - 1}}}}}}});
  std::vector<size_t> out;
  docx_body_paragraphs::table(blocks, blocks.tables.back(), out);
  EXPECT_EQ(out, std::vector<size_t>{last});
}

TEST(FlattenCommentParagraphs, JoinsParagraphsAndKeepsLinkedAndInsertedWords) {
  DocxBlocks blocks;
  using Ref = DocxBlockRef;
  Ref hello{Ref::Kind::paragraph, add_paragraph(blocks, {{DocxWrap::direct, " Hel"}, {DocxWrap::hyperlink, "lo"}})};
  Ref world{Ref::Kind::paragraph,
            add_paragraph(blocks, {{DocxWrap::inserted, "World"}, {DocxWrap::deleted, " gone"}})};
  // These blocks hold no table 7, so the reference has to be passed over without being looked up.
  EXPECT_EQ(flatten_comment_paragraphs(blocks, {hello, Ref{Ref::Kind::table, 7}, world}), "Hello\nWorld");
  Ref blank{Ref::Kind::paragraph, add_paragraph(blocks, {{DocxWrap::direct, "  \t "}})};
  EXPECT_EQ(flatten_comment_paragraphs(blocks, {blank}), "");
}

}  // namespace
