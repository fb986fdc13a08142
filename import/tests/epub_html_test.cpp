// The EPUB content converter: tiny XHTML pages against the blocks they give, the notes a book
// links to, pictures, and hostile markup.
#include "import/epub_html.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "import/internal/markup_events.h"
#include "import/tests/docx_fixtures.h"

namespace {

using namespace tavlen::import;
using tavlen::document::TiptapNode;
namespace fs = std::filesystem;

// A compact picture of blocks: type(children,...), text as "..." with its marks before it.
std::string describe(const TiptapNode& node) {
  // Text nodes return early, so only the first letter of each mark shows: a bold run reads
  // b"bold". Marks that share a first letter look alike here.
  if (node.text) {
    std::string marks;
    for (const auto& mark : node.marks) marks += mark.type.substr(0, 1);
    return marks + "\"" + *node.text + "\"";
  }
  std::string out(node.type.name());
  // The level is glued to the type name, so a level 2 heading reads heading2(...) and a wrong
  // level fails the comparison.
  if (node.type == tavlen::document::NodeKind::Heading) out += std::to_string(node.heading_level());
  // A childless block gets no parentheses, which is how the empty list in the table reads as a
  // bare bulletList.
  if (!node.content.empty()) {
    out += "(";
    for (std::size_t i = 0; i < node.content.size(); ++i) out += (i ? "," : "") + describe(node.content[i]);
    out += ")";
  }
  return out;
}
// Top-level blocks are parted by a space and children by a comma, so a block that slipped into its
// neighbour shows. An empty string means no blocks came out at all.
std::string describe(const std::vector<TiptapNode>& blocks) {
  std::string out;
  for (std::size_t i = 0; i < blocks.size(); ++i) out += (i ? " " : "") + describe(blocks[i]);
  return out;
}

// The head holds a title and a style rule, so any test built on this page also fails if head text
// leaks into the blocks. The epub prefix is declared because the bodies use epub:type.
std::string page(std::string_view body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
         "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>T</title><style>p{}</style></head><body>" +
         std::string(body) + "</body></html>";
}

// The fixed path is the base for relative addresses: from OEBPS/Text, "../Images/cover.jpg" means
// OEBPS/Images/cover.jpg. Without a picture map an empty local one stands in, and it lives until
// the conversion has returned.
std::vector<TiptapNode> convert(std::string_view html, EpubPictureMap* pictures = nullptr) {
  EpubPictureMap none;
  return epub_html_to_tiptap(html, "OEBPS/Text/ch.xhtml", pictures ? *pictures : none);
}

TEST(EpubHtml, BodyToBlocks) {
  struct Case {
    const char* body;
    const char* blocks;
  };
  // Rules that are easy to break: outside pre a run of white space becomes one space, and a
  // paragraph loses it at its start but keeps one at its end. Class names match by case, so
  // "Verse" is no verse. A class outranks epub:type, so an epigraph marked as a footnote is an
  // attributionBlock. A paragraph right after a subheading joins it.
  const Case cases[] = {
      {"loose<p>para</p>", "paragraph(\"loose\") paragraph(\"para\")"},
      {"<p><b>bold</b><br/>text</p>", "paragraph(b\"bold\",hardBreak,\"text\")"},
      {"<p>  a \n  <i>b</i>  c </p>", "paragraph(\"a \",i\"b\",\" c \")"},
      {"<pre>a\n  b</pre>", "verseBlock(paragraph(\"a\n  b\"))"},
      {"<p>a\n  b</p>", "paragraph(\"a b\")"},
      {"<div class=\"verse\"><p>a</p><p>b</p><p>c</p></div>", "verseBlock(paragraph(\"a\"),paragraph(\"b\"),paragraph(\"c\"))"},
      {"<div class=\"Verse\"><p>a</p><p>b</p><p>c</p></div>", "paragraph(\"a\") paragraph(\"b\") paragraph(\"c\")"},
      {"<p class=\"subheading\">S</p>", "subheading(\"S\")"},
      {"<p class=\"epigraph\" epub:type=\"footnote\">E</p>", "attributionBlock(\"E\")"},
      {"<aside epub:type=\"footnote\"><p>a</p><p>b</p></aside>", "writtenNote(paragraph(\"a\"),paragraph(\"b\"))"},
      {"<h2 class=\"subheading\">S</h2><p>a</p><h1>T</h1>", "subheading(\"S\",\"a\") heading1(\"T\")"},
      {"<div class=\"verse\"><p>a</p><h4>b</h4></div>", "verseBlock(paragraph(\"a\"),paragraph(\"b\"))"},
      {"<h3>Sub</h3><h2>Two</h2>", "subheading(\"Sub\") heading2(\"Two\")"},
      {"<ul><li>a</li><li>b</li></ul>", "bulletList(listItem(paragraph(\"a\")),listItem(paragraph(\"b\")))"},
      {"<ol><li>a</li></ol><ul></ul>", "orderedList(listItem(paragraph(\"a\"))) bulletList"},
      {"<blockquote>q</blockquote><blockquote><p>p</p></blockquote>", "blockquote(paragraph(\"q\")) paragraph(\"p\")"},
      {"<p>a</p><hr/><p>b</p>", "paragraph(\"a\") horizontalRule paragraph(\"b\")"},
      {"<script>x()</script><style>p{}</style><p>kept</p>", "paragraph(\"kept\")"},
      {"<p>a&#160;b &amp; c</p>", "paragraph(\"a\u00A0b & c\")"},
      {"<p><s>gone</s> <u>under</u></p>", "paragraph(s\"gone\",\" \",u\"under\")"},
      // Mended: HTML's entities, unmatched end tags, paragraphs in items, inline code, tables.
      {"<p>a&nbsp;b&mdash;c</p>", "paragraph(\"a\u00A0b\u2014c\")"},
      {"<p>one</p></div><p>two</p>", "paragraph(\"one\") paragraph(\"two\")"},
      {"<ul><li><p>x</p></li><li><p>y</p><p>z</p></li></ul>",
       "bulletList(listItem(paragraph(\"x\")),listItem(paragraph(\"y\"),paragraph(\"z\")))"},
      {"<p>x <code>y</code> z</p>", "paragraph(\"x y z\")"},
      {"<table><tr><td>a</td><td><p>b</p></td></tr><tr><th>c</th><td>d</td></tr></table>",
       "paragraph(\"a\") paragraph(\"b\") paragraph(\"c\") paragraph(\"d\")"},
      // Nested lists inside their items, no empty items; blocks that end the text before them.
      {"<ol><li><p>Q</p><ol><li>A<ul><li>x</li></ul>tail</li></ol></li><li></li></ol>",
       "orderedList(listItem(paragraph(\"Q\"),orderedList(listItem(paragraph(\"A\"),bulletList(listItem(paragraph(\"x\"))),"
       "paragraph(\"tail\")))))"},
      {"<div>a<div>b</div></div><dl><dt>c</dt><dd>d</dd></dl><div><span>e</span><div>f</div></div>",
       "paragraph(\"a\") paragraph(\"b\") paragraph(\"c\") paragraph(\"d\") paragraph(\"e\") paragraph(\"f\")"},
      // Our own writer's chapter opener, drop-cap padding and scene break.
      {"<div class=\"chapter-label\">Chapter</div><div class=\"chapter-number\">1</div><hr class=\"chapter-rule\"/><h1>T</h1>"
       "<p><span class=\"se-dc-letter\">B</span><span>oats</span><br/>&#160;<br/>&#160;</p><p>a<br/>b </p>",
       "heading1(\"T\") paragraph(\"Boats\") paragraph(\"a\",hardBreak,\"b \")"},
      {"<p>a</p><div class=\"scene-break\">\u2042</div><p>b</p>", "paragraph(\"a\") horizontalRule paragraph(\"b\")"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the body is
  // printed to tell which row failed.
  for (const auto& c : cases) EXPECT_EQ(describe(convert(page(c.body))), c.blocks) << c.body;
}

// A page without a body and an empty string both give no blocks rather than an error.
TEST(EpubHtml, NothingOutsideTheBody) {
  EXPECT_EQ(describe(convert("<html><head><title>x</title></head></html>")), "");
  EXPECT_EQ(describe(convert("")), "");
}

TEST(EpubHtml, NotesLinkedFromTheTextBecomeFootnotes) {
  // As our own writer sets them: a numbered reference, the note as an aside with its number
  // and a link back.
  std::string html = page(
      "<p>Word<a epub:type=\"noteref\" href=\"#fn-1\" id=\"fnref-1\"><sup>1</sup></a> on.</p>"
      "<aside epub:type=\"footnote\" id=\"fn-1\"><p><sup class=\"se-footnote-num\">1</sup> The <i>note</i>. "
      "<a href=\"#fnref-1\" epub:type=\"backlink\">\u21A9</a></p></aside>"
      "<aside epub:type=\"footnote\"><p>Loose</p></aside>");
  // No notes are passed in, so the converter has to pair reference and aside within this one page.
  auto blocks = convert(html);
  // The linked aside leaves the flow of blocks, while the one nothing links to stays as a
  // writtenNote. ASSERT guards the indexing below.
  ASSERT_EQ(describe(blocks), "paragraph(\"Word\",footnoteRef,\" on.\") writtenNote(paragraph(\"Loose\"))");
  const auto* content = blocks[0].content[1].attrs.find("noteContent");
  ASSERT_TRUE(content && content->is_string());
  // The note travels as a serialized document inside a string attribute, so it has to be parsed
  // before it can be compared.
  auto note = tavlen::document::TiptapDoc::parse(content->get<std::string>());
  // The leading number, the space after it and the link back are gone; the italic mark survives.
  EXPECT_EQ(describe(note.content), "paragraph(\"The \",i\"note\",\". \")");
  EXPECT_FALSE(blocks[0].content[1].attrs.contains("noteKey"));
}

TEST(EpubHtml, NotesInAnotherFile) {
  // A plain link to an endnote in a notes file, its number written before the text.
  std::string chapter = page("<p>See<a href=\"notes.xhtml#n1\">[1]</a>.</p>");
  std::string notes_page = page("<section epub:type=\"endnotes\"><h1>Notes</h1><ol><li id=\"n1\"><p>[1] Far away.</p></li></ol></section>");
  // The order matters: links are matched over all the files first, then each file is converted
  // with the same notes object, and placing comes last because the chapter is converted before the
  // file that holds its note.
  EpubNotes notes = epub_find_notes({{"OEBPS/ch.xhtml", chapter}, {"OEBPS/notes.xhtml", notes_page}});
  EpubPictureMap pictures;
  auto blocks = epub_html_to_tiptap(chapter, "OEBPS/ch.xhtml", pictures, notes);
  auto rest = epub_html_to_tiptap(notes_page, "OEBPS/notes.xhtml", pictures, notes);
  epub_place_notes(blocks, notes);
  // The note was the list's only item, so the whole list goes with it and just the heading
  // remains.
  EXPECT_EQ(describe(rest), "heading1(\"Notes\")");
  ASSERT_EQ(describe(blocks), "paragraph(\"See\",footnoteRef,\".\")");
  auto note = tavlen::document::TiptapDoc::parse(blocks[0].content[1].attrs.find("noteContent")->get<std::string>());
  EXPECT_EQ(describe(note.content), "paragraph(\"Far away.\")");
}

TEST(EpubHtml, HostileMarkup) {
  std::string deep;
  // At 200,000 levels, a walk that recursed once per element could exhaust the stack.
  for (int i = 0; i < 200'000; ++i) deep += "<div>";
  deep += "word";
  for (int i = 0; i < 200'000; ++i) deep += "</div>";
  EXPECT_EQ(describe(convert(page(deep))), "paragraph(\"word\")");

  // Too deep for the HTML reading: the XML reading stands, the entity kept as written.
  std::string nested;
  for (int i = 0; i < 2'000; ++i) nested += "<div>";
  nested += "a&nbsp;b";
  for (int i = 0; i < 2'000; ++i) nested += "</div>";
  EXPECT_EQ(describe(convert(page(nested))), "paragraph(\"a&nbsp;b\")");

  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE html [<!ENTITY a \"aaaaaaaaaa\">";
  char prev = 'a';
  // The step sets prev to the old e before e moves on, so each entity names the one before it ten
  // times. With a at 10 letters, b is 100 and k, ten steps up, would be 100,000,000,000.
  for (char e = 'b'; e <= 'k'; prev = e++) {
    bomb += std::string("<!ENTITY ") + e + " \"";
    for (int i = 0; i < 10; ++i) bomb += std::string("&") + prev + ";";
    bomb += "\">";
  }
  bomb += "]><html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>&k;</p></body></html>";
  auto blocks = convert(bomb);
  std::string all = describe(blocks);
  // Only the size is bounded, not the exact text, and the message is cut so that a failure can't
  // flood the log.
  EXPECT_LT(all.size(), 200u) << all.substr(0, 200);

  // Formatting elements left open multiply an HTML reading's work: past 64 it is not used.
  std::string formatting;
  // The classes differ, c0 to c64, because HTML's parsing rules reopen at most three identical
  // formatting elements.
  for (int i = 0; i < 65; ++i) formatting += "<b class=\"c" + std::to_string(i) + "\"><p>x";
  EXPECT_EQ(html_nesting_bound(formatting, kMaxHtmlNesting), kMaxHtmlNesting + 1);
  // The result is not the depth reached: this input nests three deep and still gives 0.
  EXPECT_EQ(html_nesting_bound("<div><b><p>x</b></div><br><img>", kMaxHtmlNesting), 0u);

  std::string noise;
  std::uint32_t seed = 7;
  for (int i = 0; i < 100'000; ++i) {
    // Unsigned arithmetic wraps by definition and the seed is fixed, so every run gets the same
    // bytes. The top byte is taken because the low bits of such a generator repeat after short
    // cycles.
    seed = seed * 1664525u + 1013904223u;
    noise += static_cast<char>(seed >> 24);
  }
  EXPECT_EQ(describe(convert(noise)), "");
}

TEST(EpubHtml, Pictures) {
  PictureBag store;
  EpubPictureMap pictures;
  int reads = 0;
  std::map<std::string, std::string> members = {{"OEBPS/Images/cover.jpg", docx_fixture::png(3, 2)},
                                                {"OEBPS/Images/a.png", docx_fixture::png(5, 5)}};
  for (const auto& [name, bytes] : members) pictures.names.insert(name);
  // The lambda holds references to the counter and the members, so both must outlive the map.
  // Since at() throws for an unknown name, missing.png must be turned away by the names set before
  // any read.
  pictures.read = [&](const std::string& name) -> std::optional<std::string> {
    ++reads;
    return members.at(name);
  };
  pictures.bag = &store;
  std::string html = page(
      "<p><img src=\"../Images/cover.jpg\"/></p><img src=\"/OEBPS/Images/a.png\"/>"
      "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"><image xlink:href=\"../Images/cover.jpg\"/></svg>"
      "<img src=\"../Images/missing.png\"/>");
  auto blocks = convert(html, &pictures);
  ASSERT_EQ(describe(blocks), "image image image");
  EXPECT_EQ(blocks[0].image_src(), blocks[2].image_src());
  // The size comes from the bytes, a 3 by 2 PNG, although the member is named .jpg.
  EXPECT_EQ(blocks[0].image_native_dims(), std::make_optional(std::make_pair(3u, 2u)));
  // Three pictures but two reads: the cover is used twice and fetched once.
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(store.pictures().size(), 2u);

  EpubPictureMap no_folder = pictures;
  no_folder.bag = nullptr;
  // The copy brings along what the first conversion stored, which has to go so that the missing
  // bag is really put to the test.
  no_folder.stored.clear();
  EXPECT_EQ(describe(convert(html, &no_folder)), "");
}

TEST(EpubHtml, NamesAndHeadingText) {
  // The prefix is dropped up to the last colon and the rest is lowercased.
  EXPECT_EQ(epub_tag_name("EPUB:TYPE"), "type");
  EXPECT_EQ(epub_tag_name("a:b:href"), "href");
  TiptapNode heading = TiptapNode::heading(1, {TiptapNode::text_node("  One"), TiptapNode::text_node(" Two ")});
  // The pieces are joined before the ends are trimmed, so the space that opens the second one
  // survives between the words.
  EXPECT_EQ(epub_heading_text(heading), "One Two");
  // A heading with nothing but a line break has no text, reported as nullopt and not as an empty
  // string.
  EXPECT_EQ(epub_heading_text(TiptapNode::heading(1, {TiptapNode::hard_break()})), std::nullopt);
}

}  // namespace
