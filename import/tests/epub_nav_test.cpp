// Around an EPUB's chapters: percent escapes, titles from the NCX and the navigation document,
// stub chapters and page titles.
#include "import/epub_nav.h"

#include <gtest/gtest.h>

#include <map>

#include "import/internal/html_title.h"

namespace {

using namespace tavlen::import;
using tavlen::document::TiptapNode;

// Copies the titles into an ordered map, so that they compare with the expected std::map and print
// in a fixed order when a test fails.
std::map<std::string, std::string> sorted(const EpubTitleMap& map) { return {map.begin(), map.end()}; }

TEST(EpubNav, PercentDecode) {
  struct Case {
    const char* in;
    const char* out;
  };
  // An escape that is cut short or not hexadecimal stays as written, and so does "%FF", whose byte
  // alone is not valid UTF-8. Decoding runs once: "%2541" gives "%41" and not "A".
  const Case cases[] = {
      {"Chapter%20One.xhtml", "Chapter One.xhtml"}, {"caf%C3%A9.jpg", "caf\xC3\xA9.jpg"}, {"100%zz", "100%zz"},
      {"%41", "A"}, {"%FF", "%FF"}, {"end%4", "end%4"}, {"%2541", "%41"},
  };
  for (const auto& c : cases) EXPECT_EQ(epub_percent_decode(c.in), c.out) << c.in;
}

TEST(EpubNav, NcxTitles) {
  // The part's navPoint encloses those of its chapters, so a label must be paired with the content
  // of its own entry and not with a nested one.
  const char* ncx = R"(<?xml version="1.0"?><ncx xmlns="http://www.daisy.org/z3986/2005/ncx/"><navMap>
    <navPoint id="p"><navLabel><text>Part One</text></navLabel><content src="Text/part.xhtml"/>
      <navPoint id="a"><navLabel><text>  The &amp; Harbour </text></navLabel><content src="Text/ch1.xhtml#p3"/></navPoint>
      <navPoint id="b"><navLabel><text>Two</text></navLabel><content src="Text/My%20ch2.xhtml"/></navPoint>
    </navPoint></navMap></ncx>)";
  // Keys are the base folder joined with src, without the fragment. Percent escapes are left in
  // these keys, unlike in those from the navigation document below.
  EXPECT_EQ(sorted(epub_parse_ncx_titles(ncx, "OEBPS")),
            (std::map<std::string, std::string>{{"OEBPS/Text/part.xhtml", "Part One"},
                                                {"OEBPS/Text/ch1.xhtml", "The & Harbour"},
                                                {"OEBPS/Text/My%20ch2.xhtml", "Two"}}));
  // With an empty base folder the key has no leading slash.
  EXPECT_EQ(epub_parse_ncx_titles(ncx, "").count("Text/ch1.xhtml"), 1u);
  // "." and ".." resolve as the spine's paths do.
  EXPECT_EQ(epub_parse_ncx_titles(R"(<navPoint><navLabel><text>X</text></navLabel><content src="../Text/./x.xhtml"/></navPoint>)",
                                  "OEBPS/Sub")
                .count("OEBPS/Text/x.xhtml"),
            1u);
  // Elements are matched by their plain names, so a document that writes them with a namespace
  // prefix gives no titles.
  EXPECT_TRUE(epub_parse_ncx_titles(R"(<ncx:ncx xmlns:ncx="n"><ncx:navPoint><ncx:navLabel><ncx:text>A</ncx:text></ncx:navLabel>
    <ncx:content src="a.xhtml"/></ncx:navPoint></ncx:ncx>)", "")
                  .empty());
  // Cut by an XML error: the entries before it stay.
  EXPECT_EQ(sorted(epub_parse_ncx_titles(R"(<ncx><navPoint><navLabel><text>A</text></navLabel><content src="a.xhtml"/></navPoint>
    <navPoint><navLabel><text>B</text></navLabel><content src="b.xhtml"/></navPoint></wrong>)", "")),
            (std::map<std::string, std::string>{{"a.xhtml", "A"}, {"b.xhtml", "B"}}));
  // Here the error falls inside the second entry, before its content is reached, so that entry is
  // left out and the finished one stays.
  EXPECT_EQ(sorted(epub_parse_ncx_titles(R"(<ncx><navPoint><navLabel><text>A</text></navLabel><content src="a.xhtml"/></navPoint>
    <navPoint><navLabel><text>B</text></bad></navLabel><content src="b.xhtml"/></navPoint></ncx>)", "")),
            (std::map<std::string, std::string>{{"a.xhtml", "A"}}));
}

TEST(EpubNav, NavigationDocumentTitles) {
  // The landmarks list comes first and must not supply titles: just the nav typed toc counts. Text
  // is gathered across nested elements, so " Chapter " and the span's "2" give "Chapter 2".
  const char* nav = R"(<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops"><body>
    <nav epub:type="landmarks"><ol><li><a href="cover.xhtml">Cover</a></li></ol></nav>
    <nav epub:type="toc"><ol><li><a href="Text/My%20ch1.xhtml#x">One</a></li>
      <li><a href="ch2.xhtml"> Chapter <span>2</span></a></li></ol></nav></body></html>)";
  EXPECT_EQ(sorted(epub_parse_nav_doc_titles(nav, "OEBPS")),
            (std::map<std::string, std::string>{{"OEBPS/Text/My ch1.xhtml", "One"}, {"OEBPS/ch2.xhtml", "Chapter 2"}}));
  // A link without text names nothing, so it makes no entry.
  EXPECT_TRUE(epub_parse_nav_doc_titles(R"(<nav epub:type="toc"><a href="a.xhtml"></a></nav>)", "").empty());
}

// Each paragraph is one block with a word in it, so the number given is the content size that the
// merge tests count from; 0 makes a stub.
EpubChap chap(std::string title, std::string type, std::size_t paragraphs) {
  EpubChap c{std::move(title), "", std::move(type), {}};
  for (std::size_t i = 0; i < paragraphs; ++i) c.content.push_back(TiptapNode::paragraph({TiptapNode::text_node("p")}));
  return c;
}

TEST(EpubNav, StubChapters) {
  // A title and nothing else (an empty paragraph or a scene break at most) opens the chapter after it.
  EpubChap opener = chap("Opener", "chapter", 0);
  // Neither a paragraph of spaces nor a rule counts as content, so this is still a stub although
  // it has two blocks.
  opener.content = {TiptapNode::paragraph({TiptapNode::text_node(" ")}), TiptapNode::horizontal_rule()};
  // The opener's two blocks move to the front of One, 2 + 10 = 12, but its title is dropped; a
  // title is passed on just by a stub with no blocks at all. Tail has no chapter after it to open,
  // so it stays.
  auto merged = epub_merge_stubs({opener, chap("One", "chapter", 10), chap("Tail", "chapter", 0)});
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].title, "One");
  EXPECT_EQ(merged[0].content.size(), 12u);
  EXPECT_EQ(merged[1].title, "Tail");

  // A stub does not merge into a document of another type, here an epigraph, nor skip past it to
  // the chapter behind.
  merged = epub_merge_stubs({chap("Stub", "chapter", 0), chap("Quote", "epigraph", 1), chap("One", "chapter", 3)});
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].title, "Stub");

  // Titles standing alone (a part's page, a heading group's numeral in a file of its own) join
  // the title of the chapter they open, a repeat once; a longer run than a heading group's
  // stands as pages of their own.
  auto titles = [](const std::vector<EpubChap>& chapters) {
    // Writes each chapter as its title and its number of blocks, as in "Three (2)".
    std::string out;
    for (const auto& c : chapters) out += (out.empty() ? "" : " | ") + c.title + " (" + std::to_string(c.content.size()) + ")";
    return out;
  };
  EXPECT_EQ(titles(epub_merge_stubs({chap("A", "chapter", 0), chap("B", "chapter", 0), chap("C", "chapter", 5)})),
            "A: B: C (5)");
  EXPECT_EQ(titles(epub_merge_stubs({chap("Three", "chapter", 0), chap("Three", "chapter", 2)})), "Three (2)");
  // After a full stop the titles are joined with a space instead of ": ". The opener between them
  // adds its two blocks but not its title, so One ends with 3.
  EXPECT_EQ(titles(epub_merge_stubs({chap("Part One.", "chapter", 0), opener, chap("One", "chapter", 1)})),
            "Part One. One (3)");
  // At most four titles join. The fifth stub starts a new run, which opens C, and the first four
  // remain as a page without content.
  EXPECT_EQ(titles(epub_merge_stubs({chap("1", "chapter", 0), chap("2", "chapter", 0), chap("3", "chapter", 0),
                                     chap("4", "chapter", 0), chap("5", "chapter", 0), chap("C", "chapter", 1)})),
            "1: 2: 3: 4 (0) | 5: C (1)");
  // The last field says that this title is already made of four, so it has no room for another and
  // stays by itself.
  EpubChap group{"1: 2: 3: 4", "", "chapter", {}, 4};
  EXPECT_EQ(titles(epub_merge_stubs({group, chap("5", "chapter", 1)})), "1: 2: 3: 4 (0) | 5 (1)");
  EXPECT_EQ(titles(epub_merge_stubs({chap("Part Two", "chapter", 0), chap("Quote", "epigraph", 1)})),
            "Part Two (0) | Quote (1)");

  // A chapter with a word or a picture of its own keeps its title, however short.
  EpubChap pictured = chap("Map", "chapter", 0);
  // A picture counts as content even without a word, so the chapter is no stub.
  pictured.content.push_back(TiptapNode::image("map.png"));
  merged = epub_merge_stubs({chap("One", "chapter", 3), chap("Two", "chapter", 1), pictured, chap("Three", "chapter", 3)});
  ASSERT_EQ(merged.size(), 4u);
  EXPECT_EQ(merged[1].title, "Two");
  EXPECT_EQ(merged[2].title, "Map");

  EpubChap headed = chap("H", "chapter", 0);
  // A heading with text counts as content too, even when it just repeats the title.
  headed.content.push_back(TiptapNode::heading(1, {TiptapNode::text_node("H")}));
  EXPECT_FALSE(epub_is_stub(headed));
}

TEST(EpubNav, PageTitles) {
  // Tag names match in either case, attributes are allowed, and the text is trimmed. A title that
  // is never closed or holds just spaces gives none, so that the caller can fall back on another
  // name.
  EXPECT_EQ(epub_extract_html_title("<HTML><HEAD><TITLE lang=\"en\">  My Page \n</TITLE>"), "My Page");
  EXPECT_EQ(epub_extract_html_title("<title>Never closed"), std::nullopt);
  EXPECT_EQ(epub_extract_html_title("<title>  </title>"), std::nullopt);
  EXPECT_EQ(epub_extract_html_title("<title>A &amp; B &lt;C&gt;</title>"), "A & B <C>");
}

}  // namespace
