// The e-book text: block and inline XHTML of each node kind, marks and links, pictures, notes,
// first paragraphs with caps and lead-ins, and a chapter of every kind through EPUBCheck.
#include <gtest/gtest.h>

#include <fstream>

#include "bookparts/rtl.h"
#include "common/json.h"
#include "epub/block_xhtml.h"
#include "epub/build_state.h"
#include "epub/epub_package.h"
#include "epub/first_paragraph.h"
#include "epub/note_refs.h"
#include "epub/tests/epub_fixture.h"

namespace tavlen::epub {
namespace block_xhtml_test {

// The run record the renderers under test read and fill.
EpubRun run;

using style::ProjectStyleConfig;

// Wraps the blocks, given as comma-separated JSON objects, into a document and renders it as a
// section's own text, not as a nested body. It works on the shared run record, so note counts and
// the citation cursor carry on from one call to the next within a test.
std::string render(const std::string& blocks, const ProjectStyleConfig& style = {}, bool first = false) {
  return doc_to_xhtml(run, document::TiptapDoc::parse(R"({"type":"doc","content":[)" + blocks + "]}"), style, first, false);
}

// The text goes into the JSON as it stands, so a quote or backslash in it must come already
// escaped. The marks are a comma-separated list without the square brackets, which are added here.
std::string text(const std::string& t, const std::string& marks = "") {
  return R"({"type":"text","text":")" + t + "\"" + (marks.empty() ? "" : ",\"marks\":[" + marks + "]") + "}";
}

// Unlike the marks of a text, the attributes are one complete JSON object, braces included.
std::string para(const std::string& inlines, const std::string& attrs = "") {
  return R"({"type":"paragraph")" + (attrs.empty() ? "" : ",\"attrs\":" + attrs) + ",\"content\":[" + inlines + "]}";
}

// Gives each test a new run record. Clearing it afterwards as well keeps counters, plans and
// directions away from the plain tests further down, which do not use this fixture but partly
// share the record.
class BlockXhtml : public ::testing::Test {
 protected:
  void SetUp() override { run = EpubRun{}; }
  void TearDown() override { run = EpubRun{}; }
};

TEST_F(BlockXhtml, NodeKinds) {
  // Used by the centred case alone; the other rows take the default style, whose paragraphs are
  // indented.
  ProjectStyleConfig block;
  block.body_text.para_style = style::ParaStyle::block;
  // The one section that internal links can reach. The link to "nope" finds no entry here and must
  // leave its bare text.
  run.current_link_map["s2"] = "section-0002.xhtml#section-s2";
  struct Case {
    const char* what;
    std::string blocks;
    ProjectStyleConfig style;
    std::string xhtml;
  };
  // Marks wrap from the inside out in the order given, so bold then italic puts strong inside em.
  // Relative addresses, script addresses and a bare "http:" lose their link but keep their words.
  // In the odd address the space, bar, braces and backslash become %20, %7C, %7B, %7D and %5C; the
  // first # stays as the start of the fragment and the second becomes %23. The language "fr_FR" is
  // written with a hyphen, and "none" switches hyphenation off instead of naming a language.
  const Case cases[] = {
      {"paragraph", para(text("a < b & c")), {}, "\n<p class=\"se-indent\">a &lt; b &amp; c</p>"},
      {"blank paragraph of two breaks", para(R"({"type":"hardBreak"},{"type":"hardBreak"})"), {},
       "\n<p class=\"se-indent se-blank\"><br/><br/></p>"},
      {"centred block paragraph", para(text("x"), R"({"textAlign":"center"})"), block,
       "\n<div style=\"text-align:center\">\n<p class=\"se-block-paragraph\" style=\"text-indent:0\">x</p></div>"},
      {"justified paragraph", para(text("x"), R"({"textAlign":"justify"})"), {},
       "\n<p class=\"se-indent\" style=\"text-indent:0\">x</p>"},
      {"bold then italic", para(text("t", R"({"type":"bold"},{"type":"italic"})")), {},
       "\n<p class=\"se-indent\"><em><strong>t</strong></em></p>"},
      {"links", para(text("in", R"({"type":"link","attrs":{"linkType":"internal","docId":"s2"}})") +
                     "," + text("gone", R"({"type":"link","attrs":{"linkType":"internal","docId":"nope"}})") +
                     "," + text("web", R"({"type":"link","attrs":{"href":"https://x.org/?a=1&b=2"}})") +
                     "," + text("rel", R"({"type":"link","attrs":{"href":"page.html"}})") +
                     "," + text("js", R"j({"type":"link","attrs":{"href":"javascript:alert(1)"}})j") +
                     "," + text("odd", R"({"type":"link","attrs":{"href":"https://x.org/a b|{c}\\d#e#f"}})") +
                     "," + text("bare", R"({"type":"link","attrs":{"href":"http:"}})")),
       {},
       "\n<p class=\"se-indent\"><a href=\"section-0002.xhtml#section-s2\">in</a>gone<a "
       "href=\"https://x.org/?a=1&amp;b=2\">web</a>reljs<a href=\"https://x.org/a%20b%7C%7Bc%7D%5Cd#e%23f\">odd</a>"
       "bare</p>"},
      {"languages", para(text("Salut", R"({"type":"lang","attrs":{"lang":"fr_FR"}})") + "," +
                         text("x", R"({"type":"lang","attrs":{"lang":"none"}})")),
       {},
       "\n<p class=\"se-indent\"><span xml:lang=\"fr-FR\" lang=\"fr-FR\">Salut</span><span "
       "style=\"-webkit-hyphens:none;hyphens:none\">x</span></p>"},
      {"lists, the ordered one from its start",
       R"({"type":"bulletList","content":[{"type":"listItem","content":[)" + para(text("a")) + R"(]}]},)" +
           R"({"type":"orderedList","attrs":{"start":3},"content":[{"type":"listItem","content":[)" + para(text("b")) +
           "]}]}",
       {},
       "\n<ul><li>\n<p class=\"se-indent\">a</p></li></ul>\n<ol start=\"3\"><li>\n<p class=\"se-indent\">b</p></li></ol>"},
      {"quotation, verse, inset, written note, attribution",
       R"({"type":"blockquote","content":[)" + para(text("q")) + R"(]},{"type":"verseBlock","content":[)" +
           para(text("v")) + R"(]},{"type":"insetBlock","content":[)" + para(text("i")) +
           R"(]},{"type":"writtenNote","content":[)" + para(text("w")) +
           R"(]},{"type":"attributionBlock","content":[)" + text("A") + "]}",
       {},
       "\n<blockquote>\n<p class=\"se-indent\">q</p></blockquote>\n<div class=\"se-verse\">\n<p "
       "class=\"se-indent\">v</p></div>\n<div class=\"se-inset\">\n<p class=\"se-indent\">i</p></div>\n<div "
       "class=\"se-written-note\">\n<p class=\"se-indent\">w</p></div>\n<p class=\"se-attribution\">A</p>"},
      {"conversation",
       R"({"type":"conversation","content":[{"type":"conversationMessage","attrs":{"speakerName":"Ann & Co","msgType":"sent"},"content":[)" +
           text("Hi") + R"(]},{"type":"conversationMessage","attrs":{"msgType":"sent"},"content":[)" + text("Yo") +
           R"(]},{"type":"conversationMessage","attrs":{"speakerName":"Bo"},"content":[)" + text("Hey") + "]}]}",
       {},
       "\n<div class=\"se-conversation\">\n<div class=\"se-conv-msg\">\n<p class=\"se-conv-name se-conv-name-right\" "
       "data-name-align=\"right\">Ann &amp; Co</p>\n<p class=\"se-conv-sent\">Hi</p>\n</div>\n<div "
       "class=\"se-conv-msg\">\n<p class=\"se-conv-sent\">Yo</p>\n</div>\n<div class=\"se-conv-msg\">\n<p "
       "class=\"se-conv-name\" data-name-align=\"left\">Bo</p>\n<p class=\"se-conv-received\">Hey</p>\n</div>\n</div>"},
      {"unknown node writes its children", R"({"type":"tableCell","content":[)" + para(text("c")) + "]}", {},
       "\n<p class=\"se-indent\">c</p>"},
      {"picture without a source", R"({"type":"image","attrs":{"caption":"x"}})", {}, ""},
  };
  for (const Case& c : cases) {
    // Compares the whole output, including the line break that each block writes before itself, so
    // a change of spacing shows up here too.
    EXPECT_EQ(render(c.blocks, c.style), c.xhtml) << c.what;
  }
}

TEST_F(BlockXhtml, TopLevelHeadingsTakeIdsFromTheOffset) {
  // Ids count the top-level blocks from 1 and add this offset. The paragraph is 41 and the
  // quotation 42, so the heading gets h-43 and the subheading h-44, although neither of the first
  // two blocks shows an id.
  run.heading_index_offset = 40;
  // A heading inside a quotation is not a top-level block: it must come out without an id and must
  // not shift the numbers after it.
  const std::string quoted = R"({"type":"blockquote","content":[{"type":"heading","attrs":{"level":2},"content":[)" +
                             text("In") + "]}]}";
  const std::string xhtml =
      render(para(text("a")) + "," + quoted + R"(,{"type":"heading","attrs":{"level":2},"content":[)" + text("H") +
             R"(]},{"type":"subheading","attrs":{"level":3},"content":[)" + text("S") + "]}");
  EXPECT_EQ(xhtml,
            "\n<p class=\"se-indent\">a</p>\n<blockquote>\n<h2>In</h2></blockquote>\n<h2 id=\"h-43\">H</h2>\n<h3 "
            "id=\"h-44\" class=\"se-heading3\">S</h3>");
  // The anchor is handed over through the run record, so it has to be gone once its heading is
  // written; a leftover would end up on some later heading.
  EXPECT_EQ(run.next_heading_anchor, std::nullopt);
}

TEST_F(BlockXhtml, SceneBreakGlyphs) {
  struct Case {
    style::SceneBreakStyle style;
    std::string break_glyph;
    std::string custom_glyph;
    std::string custom_path;
    std::string xhtml;
  };
  using S = style::SceneBreakStyle;
  // A glyph set in the style replaces the asterism's own sign. Whitespace still writes a no-break
  // space, so the div is not empty. A custom picture keeps just its file name: "deep/dir/star.png"
  // is linked as "../Images/star.png".
  const Case cases[] = {
      {S::asterism, "", "", "", "\n  <div class=\"scene-break\">⁂</div>"},
      {S::asterism, "~", "", "", "\n  <div class=\"scene-break\">~</div>"},
      {S::whitespace, "", "", "", "\n  <div class=\"scene-break\">&#160;</div>"},
      // A glyph from a preset is text: markup in it stays text and cannot break the file.
      {S::custom, "", "<script>x</script>", "", "\n  <div class=\"scene-break\">&lt;script&gt;x&lt;/script&gt;</div>"},
      {S::custom, "", "", "deep/dir/star.png",
       "\n  <div class=\"scene-break\"><img src=\"../Images/star.png\" alt=\"\" class=\"scene-break-img\"/></div>"},
  };
  for (const Case& c : cases) {
    ProjectStyleConfig style;
    style.scene_break.style = c.style;
    style.scene_break.break_glyph = c.break_glyph;
    style.scene_break.custom_glyph = c.custom_glyph;
    style.scene_break.custom_path = c.custom_path;
    EXPECT_EQ(render(R"({"type":"sceneBreak"})", style), c.xhtml);
  }
}

TEST_F(BlockXhtml, PicturesCountTheirTextAlternatives) {
  ProjectStyleConfig style;
  // The page size gives the full-page pictures their view box: a page of 5 by 8 becomes 500 by
  // 800.
  style.print_specs.page_size = style::PageSize::us5x8;
  // The first picture's alternative text is blank, so its caption takes over as the alternative.
  // The second has an empty caption and the third has neither text, which leaves both undescribed.
  // The fourth carries its alternative into the SVG as a title element, since an SVG image has no
  // alt attribute. The size "L" is accepted in upper case and written in lower case, and the
  // aspect ratio appears only where the native size is known.
  const std::string xhtml =
      render(R"({"type":"image","attrs":{"src":"a/map.png","alt":"  ","caption":"Map of the valley","sizeVariant":"L","nativeWidth":30,"nativeHeight":20}},)"
             R"({"type":"image","attrs":{"src":"b.png","caption":"","sizeVariant":"m"}},)"
             R"({"type":"image","attrs":{"src":"full.png","sizeVariant":"fpb"}},)"
             R"({"type":"image","attrs":{"src":"dawn.png","alt":"The valley at dawn","sizeVariant":"fpb"}})",
             style);
  EXPECT_EQ(xhtml,
            "\n<figure class=\"book-figure size-l\"><img src=\"../Images/map.png\" alt=\"Map of the valley\" "
            "style=\"width:100%;max-width:100%;height:auto; aspect-ratio: 30/20;\"/><figcaption>\n<p "
            "class=\"se-indent\">Map of the valley</p></figcaption></figure>"
            "\n<figure class=\"book-figure size-m\"><img src=\"../Images/b.png\" alt=\"\" "
            "style=\"width:50%;max-width:100%;height:auto;\"/></figure>"
            "\n<figure class=\"book-figure size-fpb\" style=\"margin:0;padding:0;break-before:page;break-after:page;"
            "page-break-before:always;page-break-after:always;\"><svg xmlns=\"http://www.w3.org/2000/svg\" "
            "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"100%\" height=\"100%\" viewBox=\"0 0 "
            "500 800\" preserveAspectRatio=\"xMidYMid meet\" style=\"display:block;\"><image x=\"0\" y=\"0\" "
            "width=\"500\" height=\"800\" xlink:href=\"../Images/full.png\" preserveAspectRatio=\"xMidYMid "
            "meet\"/></svg></figure>"
            "\n<figure class=\"book-figure size-fpb\" style=\"margin:0;padding:0;break-before:page;break-after:page;"
            "page-break-before:always;page-break-after:always;\"><svg xmlns=\"http://www.w3.org/2000/svg\" "
            "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"100%\" height=\"100%\" viewBox=\"0 0 "
            "500 800\" preserveAspectRatio=\"xMidYMid meet\" style=\"display:block;\"><title>The valley at dawn</title>"
            "<image x=\"0\" y=\"0\" width=\"500\" height=\"800\" xlink:href=\"../Images/dawn.png\" "
            "preserveAspectRatio=\"xMidYMid meet\"/></svg></figure>");
  // Four pictures were met. Two have a description, the first by its caption and the last by its
  // alternative text, and two have none.
  EXPECT_EQ(run.image_alt_stats, (std::pair<std::uint32_t, std::uint32_t>{4, 2}));
  // The two without a description are kept for the export's notes, by their place in the text.
  ASSERT_EQ(run.undescribed_pictures.size(), 2U);
  // Places count every picture from 1, not just the undescribed ones, so the second and third
  // pictures give 2 and 3.
  EXPECT_EQ(run.undescribed_pictures[0].place, 2U);
  EXPECT_EQ(run.undescribed_pictures[1].place, 3U);
}

// A note's content is a whole document stored as a string inside the JSON. The first dump writes
// the document as text, and the second quotes and escapes that text so it can stand as an
// attribute value.
std::string footnote(const std::string& note) {
  Json doc = Json::parse(R"({"type":"doc","content":[)" + para(text(note)) + "]}");
  return R"({"type":"footnoteRef","attrs":{"noteContent":)" + Json(doc.dump()).dump() + "}}";
}

TEST_F(BlockXhtml, FootnotesNumberPerSectionAndNoteHeadingsTakeNoIds) {
  // The markers stay in the paragraph while the note bodies are collected in the run record, in
  // the order of their references.
  const std::string xhtml = render(para(text("a") + "," + footnote("one") + "," + footnote("two")));
  EXPECT_EQ(xhtml,
            "\n<p class=\"se-indent\">a<a epub:type=\"noteref\" role=\"doc-noteref\" href=\"#fn-1\" "
            "id=\"fnref-1\"><sup>1</sup></a><a epub:type=\"noteref\" role=\"doc-noteref\" href=\"#fn-2\" "
            "id=\"fnref-2\"><sup>2</sup></a></p>");
  ASSERT_EQ(run.section_footnote_asides.size(), 2u);
  EXPECT_EQ(run.section_footnote_asides[1].second, "\n<p class=\"se-indent\">two</p>");
  // A heading inside a note, even behind the section's heading, takes none of the section's ids.
  run = EpubRun{};
  // Serves twice: as the body of the note and as the section's second block.
  const std::string heading = R"({"type":"heading","attrs":{"level":2},"content":[)" + text("H") + "]}";
  const Json note_doc = Json::parse(R"({"type":"doc","content":[)" + heading + "]}");
  // Built by hand because footnote() can wrap only a paragraph of text, and this note has to hold
  // a heading.
  const std::string note = R"({"type":"footnoteRef","attrs":{"noteContent":)" + Json(note_doc.dump()).dump() + "}}";
  // The note sits inside the first heading, so its body is met while that heading's id is in play.
  // Top must keep h-1 and the next block must get h-2; an id taken by the note's heading would
  // upset one of them.
  EXPECT_EQ(render(R"({"type":"heading","attrs":{"level":2},"content":[)" + text("Top") + "," + note + "]}," + heading),
            "\n<h2 id=\"h-1\">Top<a epub:type=\"noteref\" role=\"doc-noteref\" href=\"#fn-1\" "
            "id=\"fnref-1\"><sup>1</sup></a></h2>\n<h2 id=\"h-2\">H</h2>");
  EXPECT_EQ(run.section_footnote_asides.at(0).second, "\n<h2>H</h2>");
}

TEST_F(BlockXhtml, NoteFilesLinkBackAndNumbersGoInsideALeadingParagraph) {
  // When the note begins with a paragraph the number goes inside it, so both share a line. A note
  // that begins with a list has no such paragraph, and the number stands before the list.
  EXPECT_EQ(prefix_note_number(run, 3, "\n<p class=\"se-indent\">x</p>"),
            "\n<p class=\"se-indent\"><sup class=\"se-footnote-num\">3</sup> x</p>");
  EXPECT_EQ(prefix_note_number(run, 1, "\n<ul><li>x</li></ul>"), "<sup class=\"se-footnote-num\">1</sup> \n<ul><li>x</li></ul>");
  // The page of collected notes needs to know where each reference was made. Without the section's
  // file name the link back could not leave the notes file.
  run.current_section_href = "section-0002.xhtml";
  run.notes_in_separate_file = true;
  // This call does two things: it returns the marker, which now points into notes.xhtml, and it
  // stores the body that the notes page below is built from.
  EXPECT_EQ(note_marker_xhtml(run, "\n<p>a</p>", style::NoteStyle::footnote),
            "<a epub:type=\"noteref\" role=\"doc-noteref\" href=\"notes.xhtml#fn-1\" id=\"fnref-1\"><sup>1</sup></a>");
  EXPECT_NE(build_notes_page(run, run.separate_file_notes)
                .find("id=\"fn-1\">\n<p><sup class=\"se-footnote-num\">1</sup> a</p> <a "
                      "href=\"section-0002.xhtml#fnref-1\" epub:type=\"backlink\" role=\"doc-backlink\">↩</a></aside>"),
            std::string::npos);
  // Visible numbers follow the digit style; ids and links stay ASCII.
  run.direction.digits = bookparts::rtl::digit_style(style::NumberDigits::automatic, "ar");
  // Endnotes have a count of their own: this one is number 1 although a footnote came before it.
  // The visible digit is Arabic, while the id and the address keep the plain 1 that links are
  // matched by.
  EXPECT_EQ(note_marker_xhtml(run, "b", style::NoteStyle::endnote),
            "<a id=\"note-ref-1\" href=\"endnotes.xhtml#note-1\"><sup>١</sup></a>");
  run.direction.digits = bookparts::rtl::digit_style(style::NumberDigits::automatic, "en");
  // The list item links back to note-ref-1, the id its marker was given above.
  EXPECT_NE(build_endnotes_page(run, run.endnote_collector, compile::ExportTarget::generic, "en")
                .find("    <li id=\"note-1\">b <a href=\"section-0002.xhtml#note-ref-1\" epub:type=\"backlink\">↩</a></li>\n"),
            std::string::npos);
}

TEST_F(BlockXhtml, NoteBodiesTakeTheBooksDirection) {
  // The body is written after the section's text, where the book's direction holds, so it carries
  // its own direction whatever the paragraph around its reference runs in.
  struct Case {
    const char* language;
    std::string paragraph;
    std::string note;
    std::string body;
  };
  // A body is marked when its text runs against the book's direction: Arabic in an English book,
  // English in an Arabic one. In the third row both agree, and no direction is written.
  const Case cases[] = {
      {"en", "مرحبا بكم", "ملاحظة", "\n<p class=\"se-indent se-rtl\" dir=\"rtl\">ملاحظة</p>"},
      {"ar", "Hello", "A note.", "\n<p class=\"se-indent se-ltr\" dir=\"ltr\">A note.</p>"},
      {"en", "Hello", "A note.", "\n<p class=\"se-indent\">A note.</p>"},
  };
  for (const Case& c : cases) {
    // Starts each row afresh, so the one body checked below belongs to that row.
    run = EpubRun{};
    bookparts::rtl::set_book(run.direction, c.language, true);
    // The returned text does not matter here; the call is made for the note body it leaves in the
    // run record.
    render(para(text(c.paragraph) + "," + footnote(c.note)));
    ASSERT_EQ(run.section_footnote_asides.size(), 1u);
    EXPECT_EQ(run.section_footnote_asides[0].second, c.body) << c.language << " " << c.paragraph;
  }
  bookparts::rtl::set_book(run.direction, "en", false);
}

TEST_F(BlockXhtml, IndexMarksAndCitationsNeedTheirPlans) {
  const std::string cite = R"({"type":"citationRef","attrs":{"sourceId":"s1"}})";
  // Without an index or a citation plan neither writes anything; the cursor still moves on.
  EXPECT_EQ(render(para(text("a") + R"(,{"type":"indexMark","attrs":{"term":"x"}},)" + cite)),
            "\n<p class=\"se-indent\">a</p>");
  // The citation wrote nothing but was still counted, so a citation's place does not depend on
  // whether a plan is set.
  EXPECT_EQ(run.citation_cursor, 1u);
  citations::CitationPlan plan;
  citations::RichSpan title{"Book <1>", std::nullopt, true};
  // Two planned citations: the first has one span, set in italics, and the second has no spans at
  // all.
  plan.citations = {{title}, {}};
  set_citation_plan(run, plan);
  // The first citation writes the title, the second is empty by plan, and the third lies beyond
  // the plan's end and must write nothing. The title can appear only if setting the plan takes the
  // cursor back to 0, as the render above left it at 1.
  EXPECT_EQ(render(para(cite + "," + cite + "," + cite)), "\n<p class=\"se-indent\"><i>Book &lt;1&gt;</i></p>");
  set_citation_plan(run, std::nullopt);
}

TEST_F(BlockXhtml, OnlyPlannedCitationsTakeTheirPlaceInThePlan) {
  // The plan holds a citation for each node with a source id in the text itself; any other
  // citation node writes nothing and leaves the next planned citation to the node after it.
  const std::string cite = R"({"type":"citationRef","attrs":{"sourceId":"s1"}})";
  // A small document with a citation of its own. It serves as a note body in the table and as a
  // picture's caption at the end, two places where a citation must not use up the plan.
  const std::string in_body = R"({"type":"doc","content":[)" + para(text("See") + "," + cite) + "]}";
  struct Case {
    const char* what;
    std::string citation;
    // What shows whether the citation took a place: "first" alone means the node under test was
    // passed over, and "firstsecond" means it used the first entry and left the second to the
    // plain citation after it.
    std::string want;  // the citation, then `cite`
  } cases[] = {
      {"no attributes", R"({"type":"citationRef"})", "first"},
      {"an empty source id", R"({"type":"citationRef","attrs":{"sourceId":"","label":"Doe"}})", "first"},
      {"a number for a source id", R"({"type":"citationRef","attrs":{"sourceId":7}})", "first"},
      {"in a footnote", R"({"type":"footnoteRef","attrs":{"noteContent":)" + Json(in_body).dump() + "}}",
       "<a epub:type=\"noteref\" role=\"doc-noteref\" href=\"#fn-1\" id=\"fnref-1\"><sup>1</sup></a>first"},
      {"a source id", cite, "firstsecond"},
  };
  citations::CitationPlan plan;
  citations::RichSpan first, second;
  first.text = "first";
  second.text = "second";
  plan.citations = {{first}, {second}};
  for (const auto& c : cases) {
    // A new record drops the plan along with the counters, so the plan has to be set again after
    // it. It also lets the footnote row expect note number 1.
    run = EpubRun{};
    set_citation_plan(run, plan);
    EXPECT_EQ(render(para(c.citation + "," + cite)), "\n<p class=\"se-indent\">" + c.want + "</p>") << c.what;
  }
  // A caption is a document of its own, as a note body is.
  run = EpubRun{};
  set_citation_plan(run, plan);
  ProjectStyleConfig captioned;
  captioned.show_captions = true;
  // The document is already text here, so a single dump is enough to make a JSON string of it.
  const std::string picture =
      R"({"type":"image","attrs":{"src":"map.png","captionContent":)" + Json(in_body).dump() + "}}";
  const std::string xhtml = render(picture + "," + para(cite), captioned);
  // The caption keeps its words but writes no citation.
  EXPECT_NE(xhtml.find("<figcaption>\n<p class=\"se-indent\">See</p></figcaption>"), std::string::npos) << xhtml;
  // The paragraph after the picture still gets the plan's first entry, so the citation in the
  // caption did not move the cursor.
  EXPECT_NE(xhtml.find("<p class=\"se-indent\">first</p>"), std::string::npos) << xhtml;
  set_citation_plan(run, std::nullopt);
}

TEST_F(BlockXhtml, FirstParagraphCaps) {
  struct Case {
    const char* what;
    style::FirstPara first;
    bool small_caps;
    std::uint8_t words;
    std::string x;
    std::string xhtml;
  };
  using F = style::FirstPara;
  // Opening punctuation goes in a lead span before the capital. When a tag is open around it, the
  // tag is closed and opened again in each span, so the nesting stays valid. A digit, a numeric
  // reference or a self-closing tag at the start gives up the cap and leaves a plain first
  // paragraph. The lead-in counts the capital's word: three words of "Once upon a time" cover "nce
  // upon a" after the O. It also ends before a tag, even when fewer words than asked for have been
  // covered.
  const Case cases[] = {
      {"drop cap", F::drop_cap, false, 4, "Once upon a time",
       "\n<p class=\"se-first-paragraph se-drop-cap\"><span class=\"se-dc-letter\">O</span><span "
       "class=\"se-dc-body\">nce upon a time</span></p>"},
      {"prefix reopened after the letter", F::drop_cap, false, 4, "<em>“Never,</em> she said",
       "\n<p class=\"se-first-paragraph se-drop-cap\"><span class=\"se-dc-lead\"><em>“</em></span><span "
       "class=\"se-dc-letter\"><em>N</em></span><span class=\"se-dc-body\"><em>ever,</em> she said</span></p>"},
      {"digit falls back", F::drop_cap, false, 4, "1984 was", "\n<p class=\"se-first-paragraph\">1984 was</p>"},
      {"numeric reference falls back", F::drop_cap, false, 4, "&#8220;So",
       "\n<p class=\"se-first-paragraph\">&#8220;So</p>"},
      {"self-closing prefix falls back", F::drop_cap, false, 4, "<br/>So", "\n<p class=\"se-first-paragraph\"><br/>So</p>"},
      {"quote entity is lead", F::drop_cap, false, 4, "&quot;So",
       "\n<p class=\"se-first-paragraph se-drop-cap\"><span class=\"se-dc-lead\">&quot;</span><span "
       "class=\"se-dc-letter\">S</span><span class=\"se-dc-body\">o</span></p>"},
      {"raised cap with lead-in", F::raised_cap, true, 3, "Once upon a time there",
       "\n<p class=\"se-first-paragraph se-raised-cap se-small-caps-lead\"><span class=\"se-dc-letter\">O</span><span "
       "class=\"se-dc-body\"><span class=\"sc-lead\">nce upon a</span> time there</span></p>"},
      {"lead-in closes before a tag", F::small_caps, false, 4, "A <strong>bold</strong> start",
       "\n<p class=\"se-first-paragraph se-small-caps-lead\"><span class=\"sc-lead\">A </span><strong>bold</strong> "
       "start</p>"},
      {"no words", F::small_caps, false, 0, "A b", "\n<p class=\"se-first-paragraph se-small-caps-lead\">A b</p>"},
  };
  for (const Case& c : cases) {
    ProjectStyleConfig style;
    style.first_para = c.first;
    // This switch adds the lead-in to a cap, as in the raised cap row. With the small-caps opening
    // the lead-in comes even when the switch is off.
    style.small_caps.enabled = c.small_caps;
    style.small_caps.word_count = c.words;
    // Calls the renderer directly with finished inline XHTML, so entities and tags reach it
    // exactly as written in the table.
    EXPECT_EQ(render_first_para_xhtml(c.x, style, false), c.xhtml) << c.what;
  }
}

TEST_F(BlockXhtml, RightToLeftBlocksAreMarkedAndTakeNoCap) {
  bookparts::rtl::set_book(run.direction, "en", true);
  // Asks for the opening treatment. The right-to-left paragraph takes the first-paragraph class
  // but has no letter or body spans.
  const std::string xhtml = render(para(text("مرحبا بكم")) + "," + para(text("Hello")), {}, true);
  bookparts::rtl::set_book(run.direction, "en", false);
  EXPECT_EQ(xhtml, "\n<p class=\"se-first-paragraph se-rtl\" dir=\"rtl\">مرحبا بكم</p>\n<p class=\"se-indent se-ltr\" dir=\"ltr\">Hello</p>");
}

// Text of n one-letter words, the first a capital: words(3) is "W w w". The capital gives the drop
// cap a letter to take, and zero gives an empty string.
std::string words(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += i ? " w" : "W";
  return out;
}

TEST_F(BlockXhtml, FirstParagraphOfASectionAndDropCapPadding) {
  ProjectStyleConfig style;
  // The cap reaches over three lines, so text too short to fill them has to be padded with line
  // breaks, or the next block would run up beside the letter.
  style.drop_cap.lines = 3;
  const std::string blank = para(R"({"type":"hardBreak"})");
  // The blank paragraph is passed over; a centred one ends the look-ahead: one line is padded.
  const std::string padded = render(blank + "," + para(text(words(20))) + "," + para(text("c"), R"({"textAlign":"center"})"),
                                    style, true);
  // The leading W has moved into the letter span, so the body begins with the second character of
  // the text.
  EXPECT_NE(padded.find("se-dc-body\">" + words(20).substr(1) + "</span><br/>&#160;</p>"), std::string::npos) << padded;
  // The first and the last match are the same, so with the check above there is exactly one padded
  // line.
  EXPECT_EQ(padded.find("<br/>&#160;"), padded.rfind("<br/>&#160;"));
  // A following 40-word paragraph brings the estimate to three lines: nothing is padded.
  const std::string enough =
      render(para(text(words(20))) + "," + para(text(words(40))) + R"(,{"type":"heading","content":[)" + text("H") + "]}",
             style, true);
  EXPECT_EQ(enough.find("<br/>&#160;"), std::string::npos);
  // Two one-line paragraphs then a scene break: the padding goes at the end of the later one.
  const std::string later = render(para(text("Short")) + "," + para(text("x")) + R"(,{"type":"sceneBreak"})", style, true);
  EXPECT_NE(later.find("hort</span></p>\n<p class=\"se-indent\">x<br/>&#160;</p>"), std::string::npos) << later;
  // The same text under a four-line cap is two lines short and gets two breaks.
  style.drop_cap.lines = 4;
  const std::string more = render(para(text("Short")) + "," + para(text("x")) + R"(,{"type":"sceneBreak"})", style, true);
  EXPECT_NE(more.find("x<br/>&#160;<br/>&#160;</p>"), std::string::npos) << more;
  // With a height of one line, the single line of "Short" would already be enough if the setting
  // were taken as it stands.
  style.drop_cap.lines = 1;  // still pads to two lines
  EXPECT_NE(render(para(text("Short")) + R"(,{"type":"sceneBreak"})", style, true).find("hort</span><br/>&#160;</p>"),
            std::string::npos);
  // Nested bodies have no first paragraph.
  EXPECT_EQ(doc_to_xhtml(run, document::TiptapDoc::parse(R"({"type":"doc","content":[)" + para(text("So")) + "]}"), style,
                         true, true),
            "\n<p class=\"se-indent\">So</p>");
}

// Puts every block kind used here into one chapter and builds the package for several targets and
// note styles. EPUBCheck judges the markup, and the checks after it cover where the notes went and
// how they are numbered.
TEST(EpubText, AChapterOfEveryKindPassesEpubcheck) {
  testing::Book book;
  const std::string hash(64, 'a');
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before any package is assembled. The pictures below refer to it by the same name.
  std::ofstream(book.folder / ".tavlen-assets" / (hash + ".png"), std::ios::binary) << testing::tiny_png();
  const std::string picture = R"({"type":"image","attrs":{"src":")" + hash + R"(.png","caption":"A & B","sizeVariant":"m"}})";
  const std::string bleed = R"({"type":"image","attrs":{"src":")" + hash + R"(.png","sizeVariant":"fpb"}})";
  // The angle brackets would break the file if the description reached the SVG title unescaped.
  const std::string described_bleed =
      R"({"type":"image","attrs":{"src":")" + hash + R"(.png","alt":"The valley <at dawn>","sizeVariant":"fpb"}})";
  // Addresses as people paste them: each must come out a valid URI, or as plain text.
  std::string odd_links;
  for (const char* href : {"https://example.com/a b", "https://example.com/a|b", "https://example.com/{q}",
                           "https://example.com/a\\b", "https://example.com/a\"b", "https://example.com/%zz",
                           "https://example.com/^`<>", "https://example.com/a#b#c", "http:", "mailto:", "mailto:a b@c.d",
                           "https://例え.jp/ページ", "https://example.com/a[1]?q=[x]"}) {
    // Built through the JSON library instead of text(), because some of these addresses hold
    // quotes and backslashes that need escaping.
    odd_links += (odd_links.empty() ? "" : ",") +
                 Json{{"type", "text"}, {"text", "x"}, {"marks", {{{"type", "link"}, {"attrs", {{"href", href}}}}}}}.dump();
  }
  const std::string body = R"({"type":"doc","content":[)" + para(text("Once & again") + "," + footnote("A note.")) + "," +
                           para(text("x"), R"({"textAlign":"center"})") + R"(,{"type":"heading","attrs":{"level":3},"content":[)" +
                           text("Head") + R"(]},{"type":"bulletList","content":[{"type":"listItem","content":[)" +
                           para(text("li")) + R"(]}]},{"type":"orderedList","attrs":{"start":2},"content":[{"type":"listItem","content":[)" +
                           para(text("two")) + R"(]}]},{"type":"blockquote","content":[)" + para(text("q")) +
                           R"(]},{"type":"verseBlock","content":[)" + para(text("v") + R"(,{"type":"hardBreak"},)" + text("w")) +
                           R"(]},{"type":"conversation","content":[{"type":"conversationMessage","attrs":{"speakerName":"A","msgType":"sent"},"content":[)" +
                           text("hi") + R"(]}]},{"type":"sceneBreak"},)" + picture + "," + bleed + "," + described_bleed + "," +
                           para(text("l", R"({"type":"link","attrs":{"href":"https://example.org/a?b=1&c=2"}},{"type":"lang","attrs":{"lang":"de"}})")) +
                           "," + para(odd_links) +
                           R"(,{"type":"subheading","content":[)" + text("Sub") + R"(]},{"type":"attributionBlock","content":[)" +
                           text("Someone") + "]}," + para(text("مرحبا بكم")) + "]}";
  book.sections[3].content = body;
  // The first chapter has one note and this one has two. That difference tells the numbering
  // apart: counted per section the last note is 2, counted through the whole book it is 3.
  book.sections[4].content =
      R"({"type":"doc","content":[)" + para(text("Two") + "," + footnote("B.") + "," + footnote("C.")) + "]}";
  struct Run {
    compile::ExportTarget target;
    style::NoteStyle notes;
    const char* notes_file;  // the file that collects the notes; none when they stay in the sections
  };
  using T = compile::ExportTarget;
  // Kindle is the target whose footnotes are gathered in a file of their own; endnotes are
  // gathered whatever the target.
  const Run runs[] = {{T::generic, style::NoteStyle::footnote, nullptr},
                      {T::apple, style::NoteStyle::footnote, nullptr},
                      {T::kobo, style::NoteStyle::footnote, nullptr},
                      {T::kindle, style::NoteStyle::footnote, "OEBPS/Text/notes.xhtml"},
                      {T::generic, style::NoteStyle::endnote, "OEBPS/Text/endnotes.xhtml"}};
  for (const Run& each : runs) {
    SCOPED_TRACE(std::string(compile::target_name(each.target)) + (each.notes_file ? each.notes_file : ""));
    book.request.target = each.target;
    ProjectStyleConfig style;
    style.notes.style = each.notes;
    // Hides the shared record of the same name, so each package starts with empty counters.
    EpubRun run;
    auto package = assemble_epub(run, PackageInput{book.request, book.sections, style, nullptr, "k"});
    // Must stop the test here on failure, since the lines below read the package.
    ASSERT_TRUE(package) << package.error();
    EXPECT_EQ(testing::epubcheck_problems(*package), "");
    EXPECT_EQ(testing::link_faults(*package), std::vector<std::string>{});
    std::string second_chapter, notes;
    bool arabic_marked = false;
    for (const auto& [name, bytes] : testing::entries_of(*package)) {
      // The chapter is found by its section id, so the test does not depend on how the text files
      // are numbered.
      if (bytes.find("id=\"section-ch-2\"") != std::string::npos) second_chapter = bytes;
      if (each.notes_file && name == each.notes_file) notes = bytes;
      // Gathers over all entries, as it is enough for the marked paragraph to appear in one of
      // them.
      arabic_marked |= bytes.find("dir=\"rtl\">مرحبا بكم</p>") != std::string::npos;
    }
    EXPECT_TRUE(arabic_marked);
    if (!each.notes_file) {
      // Each section numbers its own notes from 1 and ends with their asides.
      EXPECT_NE(second_chapter.find("id=\"fn-2\">\n<p class=\"se-indent\"><sup class=\"se-footnote-num\">2</sup> C.</p></aside>\n</section>"),
                std::string::npos) << second_chapter;
      // With numbering per section, a third note here would mean that the first chapter's count
      // had carried over.
      EXPECT_EQ(second_chapter.find("fn-3"), std::string::npos);
    } else {
      // One file for the whole book: the second chapter's notes continue the count.
      EXPECT_NE(notes.find(each.notes == style::NoteStyle::endnote ? "<li id=\"note-3\">" : "id=\"fn-3\""),
                std::string::npos) << notes;
      // The reference stays in the chapter even though the body has moved to the collecting file,
      // so no aside may be left behind.
      EXPECT_NE(second_chapter.find("<sup>"), std::string::npos);
      EXPECT_EQ(second_chapter.find("<aside"), std::string::npos);
    }
  }
}

// A chapter opening with a quotation mark: in every target the capital is the letter, the mark
// stands before it at the text's size, and the package passes EPUBCheck.
TEST(EpubText, TheCapitalIsTheLetterAfterAnOpeningQuotationMark) {
  testing::Book book;
  // The opening mark is a curly quotation mark and the first letter after it is I, which are the
  // two characters looked for in separate spans below.
  book.sections[3].content = testing::tiptap({"p:\u201cIt was late,\u201d she said.", "p:Then the bells."});
  for (compile::ExportTarget target : {compile::ExportTarget::generic, compile::ExportTarget::apple,
                                       compile::ExportTarget::kobo, compile::ExportTarget::kindle}) {
    SCOPED_TRACE(compile::target_name(target));
    book.request.target = target;
    ProjectStyleConfig style;
    style.first_para = style::FirstPara::drop_cap;
    auto package = assemble_epub(run, PackageInput{book.request, book.sections, style, nullptr, "k"});
    ASSERT_TRUE(package) << package.error();
    EXPECT_EQ(testing::epubcheck_problems(*package), "");
    bool found = false;
    for (const auto& [name, bytes] : testing::entries_of(*package)) {
      // Matches the two spans side by side, so nothing may come between the mark and its capital.
      found |= bytes.find("<span class=\"se-dc-lead\">\u201c</span><span class=\"se-dc-letter\">I</span>") !=
               std::string::npos;
      // The lead span depends on its own style rule for its size, so the rule is looked for in
      // each style sheet of the package.
      if (name.ends_with(".css")) {
        EXPECT_NE(bytes.find(kDropCapLeadCss), std::string::npos) << name;
      }
    }
    EXPECT_TRUE(found);
  }
}

TEST(EpubText, NotesInsideNotesAndIndexMarksInNotesLinkWithinThePackage) {
  // A note holding a note and an index mark, ahead of a mark of the same term in the text.
  testing::Book book;
  // The same mark stands in the note and in the text, so both compete for the anchor of one index
  // term.
  const std::string apple = R"({"type":"indexMark","attrs":{"term":"apple"}})";
  const Json outer_doc =
      Json::parse(R"({"type":"doc","content":[)" + para(text("Outer") + "," + apple + "," + footnote("Inner.")) + "]}");
  // Wrapped by hand because this note holds a mark and another note, while footnote() takes plain
  // words.
  const std::string outer = R"({"type":"footnoteRef","attrs":{"noteContent":)" + Json(outer_doc.dump()).dump() + "}}";
  // The outer note comes before the text's own mark, so a renderer that gave the anchor to the
  // first mark it met would place it in the note.
  book.sections[3].content = R"({"type":"doc","content":[)" + para(text("Apples") + "," + outer + "," + apple) + "]}";
  // The book needs an index page for the marks to do anything: without one they write nothing.
  auto index = testing::section("ix", "Index", "index");
  index.is_back_matter = true;
  index.role = compile::SectionRole::back_matter;
  book.sections.push_back(index);
  using T = compile::ExportTarget;
  // Covers three places for note bodies: the collected footnotes file, the endnotes file and the
  // chapter itself.
  const std::pair<T, style::NoteStyle> runs[] = {{T::kindle, style::NoteStyle::footnote},
                                                 {T::generic, style::NoteStyle::endnote},
                                                 {T::generic, style::NoteStyle::footnote}};
  for (const auto& [target, notes] : runs) {
    SCOPED_TRACE(std::string(compile::target_name(target)) + (notes == style::NoteStyle::endnote ? " endnotes" : ""));
    book.request.target = target;
    ProjectStyleConfig style;
    style.notes.style = notes;
    auto package = assemble_epub(run, PackageInput{book.request, book.sections, style, nullptr, "k"});
    ASSERT_TRUE(package) << package.error();
    // With a note inside a note, references and links back run between several bodies, and each
    // must find its target within the package.
    EXPECT_EQ(testing::link_faults(*package), std::vector<std::string>{});
    EXPECT_EQ(testing::epubcheck_problems(*package), "");
    // The text's own mark holds the anchor; the note's places none.
    for (const auto& [name, bytes] : testing::entries_of(*package)) {
      if (!name.ends_with(".xhtml")) continue;
      const bool chapter = bytes.find("id=\"section-ch-1\"") != std::string::npos;
      // An equality, so it checks both ways: the chapter must hold an index anchor, and no other
      // text file may, the files of collected notes included.
      EXPECT_EQ(bytes.find("<span id=\"ix-") != std::string::npos, chapter) << name;
    }
  }
}

}  // namespace block_xhtml_test
}  // namespace tavlen::epub
