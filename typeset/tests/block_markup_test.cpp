// Block and inline markup compared exactly with the text the engine is given: every node type,
// the indent after breaks, lists (nested and resumed), conversations, scene breaks, pictures and
// their warnings, notes and endnotes, citations, links and code runs.
#include "typeset/block_markup.h"

#include <gtest/gtest.h>

#include "bookparts/rtl.h"
#include "common/json.h"
#include "document/tiptap.h"
#include "common/atomic_file.h"
#include "pictures/picture_convert.h"
#include "typeset/build_state.h"
#include "typeset/engine_world.h"
#include "typeset/inline_markup.h"
#include "typeset/markup_state.h"
#include "typeset/notes_markup.h"
#include "typeset/tests/pdf_tools.h"
#include "typeset/tests/tiptap_json.h"

using namespace tavlen;
using tavlen::Json;
using namespace tavlen::typeset::testing;

namespace block_markup_test {

// The run record the writer functions under test read and fill.
typeset::TypstRun run;

// Compares the markup written for Tiptap nodes with the exact Typst text expected. Small JSON
// documents are parsed and sent through the block writer, or straight to the inline, note and
// element-style writers, and the strings are matched character by character, line ends included.
// The writers read and advance state in one shared run record: note numbers, heading labels, the
// citation cursor, text direction and picture warnings. Tests that depend on it therefore start
// with a FreshBuild, and the order of calls inside a test is part of what it checks.
Json item(const std::string& t) { return node("listItem", {para(t)}); }

// Parses the blocks as a stored document would be and writes them without a project folder. With
// `first_para` false an opening paragraph is an ordinary indented one, which is why many expected
// texts start with "#h(1.5em)"; with true it may take the drop capital.
std::string markup(std::initializer_list<Json> blocks, const style::ProjectStyleConfig& style = {},
                   bool first_para = false) {
  auto parsed = document::TiptapDoc::parse(doc(blocks).dump());
  return typeset::doc_to_typst(run, parsed.content, style, first_para, false, std::nullopt, false);
}

// Puts the shared run into a known state: left-to-right English, western digits, new build data,
// and markup begun with the given note style. It has to be constructed before anything is written.
// The destructor only ends the markup, so digits changed by a test last until the next FreshBuild
// sets them again.
struct FreshBuild {
  FreshBuild(style::NoteStyle notes = style::NoteStyle::footnote) {
    style::ProjectStyleConfig style;
    style.notes.style = notes;
    typeset::begin_markup(run.markup, {}, style);
    run.build = typeset::BuildState{};
    bookparts::rtl::set_book(run.direction, "en", false);
    run.direction.digits = bookparts::rtl::digit_style(style::NumberDigits::western, "en");
  }
  ~FreshBuild() { typeset::end_markup(run.markup); }
};

// The note's document is stored as JSON text inside an attribute, not as child nodes, so it is
// dumped here and the writer has to parse it a second time.
Json footnote(const std::string& t) {
  Json note{{"type", "doc"}, {"content", Json::array({para(t)})}};
  return node("footnoteRef", {}, {{"noteContent", note.dump()}});
}

// The rows are written while the table is being filled, from top to bottom and on one run record,
// so counters carry over from row to row. The subheading row expects the labels h-1 and h-2
// because no row before it has subheadings; a new row with one placed above it would shift both
// numbers.
TEST(BlockMarkup, NodesAsMarkup) {
  FreshBuild build;
  style::ProjectStyleConfig asterisks;
  asterisks.scene_break.style = style::SceneBreakStyle::asterisks;
  style::ProjectStyleConfig whitespace;
  whitespace.scene_break.style = style::SceneBreakStyle::whitespace;
  style::ProjectStyleConfig glyph;
  // Both characters have a meaning in Typst markup, so the expected text has a backslash before
  // each of them.
  glyph.scene_break.break_glyph = "#~";
  // Some rules seen in the rows: heading level 4 is written with three signs, the same depth as
  // level 3 would need. Hard breaks at either end of a paragraph are dropped, and a paragraph of
  // breaks alone becomes the gap of an empty one. Each list level adds two spaces. A scene break
  // prints only if something with content follows, so a break, an empty paragraph and a rule at
  // the end leave just the paragraph's gap of 0.8em.
  struct Case {
    const char* what;
    std::string got;
    std::string want;
  } cases[] = {
      {"after a heading the first two paragraphs stand flush, the third is indented",
       markup({node("heading", {text("H")}, {{"level", 1}}), para("a"), para("b"), para("c")}, {}, true),
       "\n= #text(\"H\")\n\n\n#text(\"a\")\n\n#text(\"b\")\n\n#h(1.5em)#text(\"c\")\n"},
      {"a picture and an empty paragraph keep the break",
       markup({node("horizontalRule"), node("paragraph"), para("x"), para("y")}, whitespace),
       "\n#v(1.72em)\n#v(1.72em)\n#v(0.8em)\n\n#text(\"x\")\n\n#h(1.5em)#text(\"y\")\n"},
      {"heading levels", markup({node("heading", {text("d")}, {{"level", 4}}), node("heading", {text("e")}, {{"level", 2}})}),
       "\n=== #text(\"d\")\n\n\n== #text(\"e\")\n\n"},
      {"centred and justified paragraphs are not indented",
       markup({node("paragraph", {text("c")}, {{"textAlign", "center"}}), node("paragraph", {text("j")}, {{"textAlign", "justify"}}),
               node("paragraph", {text("l")}, {{"textAlign", "left"}})}),
       "\n#align(center)[\n#text(\"c\")\n]\n\n#text(\"j\")\n\n#h(1.5em)#text(\"l\")\n"},
      {"hard breaks", markup({para({node("hardBreak"), text("a"), node("hardBreak"), text("b"), node("hardBreak")}),
                              node("paragraph", {node("hardBreak"), node("hardBreak")})}),
       "\n#h(1.5em)#text(\"a\")#linebreak()#text(\"b\")\n#v(0.8em)\n"},
      {"advanced elements never indent",
       markup({node("blockquote", {para("q")}), node("verseBlock", {para("v")}), node("insetBlock", {para("i")}),
               node("writtenNote", {para("w")}), node("attributionBlock", {text("a")})}),
       "\n#blockquote-block[\n#text(\"q\")\n]\n\n#verse-block[\n#text(\"v\")\n]\n\n#inset-block[\n#text(\"i\")\n]\n"
       "\n#written-note[\n#text(\"w\")\n]\n\n#attribution-block[#text(\"a\")]\n"},
      {"subheadings, each after its hidden outline heading", markup({node("subheading", {text("s")}), node("subheading", {text("t")}, {{"level", 5}})}),
       "\n#[\n  #show heading: none\n  #heading(level: 2, outlined: true)[#text(\"s\")] <head--h-1>\n]\n"
       "#subheading-block[#text(\"s\")]\n\n#[\n  #show heading: none\n  #heading(level: 3, outlined: true)[#text(\"t\")] "
       "<head--h-2>\n]\n#heading3-block[#text(\"t\")]\n"},
      {"a nested numbered list two levels down",
       markup({node("bulletList", {node("listItem", {para("a"), node("bulletList", {node("listItem", {para("b"),
               node("orderedList", {item("c"), item("d")})})})})})}),
       "\n#block[\n#set par(first-line-indent: 0pt)\n#set enum(numbering: \"1.a.i.\")\n- #text(\"a\")\n  - #text(\"b\")\n"
       "    1. #text(\"c\")\n    2. #text(\"d\")\n]\n\n"},
      {"an item opening with a list writes its marker alone",
       markup({node("orderedList", {node("listItem", {node("bulletList", {item("x")})}), node("listItem")})}),
       "\n#block[\n#set par(first-line-indent: 0pt)\n#set enum(numbering: \"1.a.i.\")\n1. \n  - #text(\"x\")\n2. \n]\n\n"},
      {"a resumed list counts from its start",
       markup({node("orderedList", {item("e"), item("f")}, {{"start", 5}})}),
       "\n#block[\n#set par(first-line-indent: 0pt)\n#set enum(numbering: \"1.a.i.\")\n5. #text(\"e\")\n6. #text(\"f\")\n]\n\n"},
      {"a conversation",
       markup({node("conversation", {node("conversationMessage", {para("hi")}, {{"speakerName", "A\"n"}, {"msgType", "sent"}}),
                                     node("conversationMessage", {para("yo")}, {{"speakerName", ""}})})}),
       "\n#conv-block[\n#conv-sent(name: \"A\\\"n\")[\n#text(\"hi\")\n]\n#conv-received()[\n#text(\"yo\")\n]\n]\n"},
      {"a message alone", markup({node("conversationMessage", {text("m")})}),
       "\n#conv-block[#conv-received()[#text(\"m\")]]\n"},
      {"an empty conversation", markup({node("conversation")}), "\n"},
      {"asterisks, kept with the scene after them", markup({node("sceneBreak"), para("x")}, asterisks),
       "\n#v(1.72em)\n#context block(sticky: true, above: par.spacing, below: par.spacing)[#align(center)[#text(size: 1em, tracking: 0.3em)[\\* \\* \\*]]]\n"
       "#v(1.72em)\n\n#text(\"x\")\n"},
      {"the book's glyph, escaped", markup({node("sceneBreak"), para("x")}, glyph),
       "\n#v(1.72em)\n#context block(sticky: true, above: par.spacing, below: par.spacing)[#align(center)[#text(size: 1em, tracking: 0.3em)[\\#\\~]]]\n#v(1.72em)\n"
       "\n#text(\"x\")\n"},
      {"scene breaks that close the chapter print nothing, empty paragraphs after them or not",
       markup({para("a"), node("sceneBreak"), node("paragraph"), node("horizontalRule")}, asterisks),
       "\n#h(1.5em)#text(\"a\")\n#v(0.8em)\n"},
      {"a missing custom picture falls back to the custom glyph",
       [] {
         // Built in a lambda called on the spot, so the altered style stays within this row. The
         // file does not exist, so the glyph "*" is used, escaped because a bare asterisk would
         // open bold text.
         style::ProjectStyleConfig s;
         s.scene_break.style = style::SceneBreakStyle::custom;
         s.scene_break.custom_path = "/no/such/ornament.png";
         s.scene_break.custom_glyph = "*";
         return markup({node("sceneBreak"), para("x")}, s);
       }(),
       "\n#v(1.72em)\n#context block(sticky: true, above: par.spacing, below: par.spacing)[#align(center)[#text(size: 1em, tracking: 0.3em)[\\*]]]\n#v(1.72em)\n"
       "\n#text(\"x\")\n"},
      {"marks nest first innermost",
       markup({para({text("b", Json::array({Json{{"type", "bold"}}, Json{{"type", "italic"}}}))})}),
       "\n#h(1.5em)#emph[#strong[#text(\"b\")]]\n"},
      {"code is a raw string, never raw markup",
       markup({para({text("a`#b\\", Json::array({Json{{"type", "code"}}, Json{{"type", "bold"}}}))})}),
       "\n#h(1.5em)#strong[#raw(\"a`#b\\\\\")]\n"},
      {"a footnote inside a verse block keeps its text",
       markup({node("verseBlock", {para({text("v"), footnote("note")})})}),
       "\n#verse-block[\n#text(\"v\")#footnote[#text(\"note\")]\n]\n"},
      {"an index mark without an index writes nothing", markup({para({node("indexMark", {}, {{"term", "x"}})})}),
       "\n#h(1.5em)\n"},
      {"an unknown node gives its children", markup({node("codeBlock", {text("k")})}), "#text(\"k\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// A link that may not be followed loses its target but keeps its words. The same test covers
// language marks, which go through the same text-run writer.
TEST(BlockMarkup, LinksFollowOnlyWebAndMailAndTheBook) {
  FreshBuild build;
  // Maps a document id to the label of its section. An internal link to an id that is not in the
  // map has no label to point at and becomes plain text.
  run.markup.link_map = {{"doc-1", "sec-doc-1"}};
  auto link = [](Json attrs) { return Json::array({Json{{"type", "link"}, {"attrs", attrs}}}); };
  // The quote and the space in an address turn into %22 and %20, so the address cannot end its
  // Typst string early. The scheme is matched without regard to case and written as given, and
  // "http:" with nothing after it is no link. The region "BR" is kept, "419" is dropped as it is
  // not a two-letter code, and the language "none" switches hyphenation off.
  struct Case {
    Json marks;
    const char* want;
  } cases[] = {
      {link({{"href", "https://x.org/a\"b c"}}), "#link(\"https://x.org/a%22b%20c\")[#text(\"t\")]"},
      {link({{"href", "http:"}}), "#text(\"t\")"},
      {link({{"href", "MAILTO:a@b.c"}}), "#link(\"MAILTO:a@b.c\")[#text(\"t\")]"},
      {link({{"href", "javascript:alert(1)"}}), "#text(\"t\")"},
      {link({{"href", "file:///etc/passwd"}}), "#text(\"t\")"},
      {link({{"linkType", "internal"}, {"docId", "doc-1"}}), "#link(<sec-doc-1>)[#text(\"t\")]"},
      {link({{"linkType", "internal"}, {"docId", "elsewhere"}}), "#text(\"t\")"},
      {Json::array({Json{{"type", "lang"}, {"attrs", {{"lang", "pt-BR"}}}}}), "#text(lang: \"pt\", region: \"BR\")[#text(\"t\")]"},
      {Json::array({Json{{"type", "lang"}, {"attrs", {{"lang", "es-419"}}}}}), "#text(lang: \"es\")[#text(\"t\")]"},
      {Json::array({Json{{"type", "lang"}, {"attrs", {{"lang", "none"}}}}}), "#text(hyphenate: false)[#text(\"t\")]"},
  };
  for (const auto& c : cases) {
    auto parsed = document::TiptapDoc::parse(Json{{"type", "doc"}, {"content", Json::array({para({text("t", c.marks)})})}}.dump());
    // Takes the single text run out of its paragraph, so no indent or line end appears in the
    // expected text.
    EXPECT_EQ(typeset::text_run_typst(run, parsed.content[0].content[0]), c.want) << c.marks.dump();
  }
}

TEST(BlockMarkup, LabelsKeepLettersNumbersAndUnderscores) {
  // The dot, the space and the hyphen each give one hyphen. The accented letter and the Arabic
  // digit stay, so letters and digits are not limited to ASCII.
  EXPECT_EQ(typeset::sanitize_typst_label("a.b c_d-\u00e9\u0663"), "a-b-c_d-\u00e9\u0663");
}

TEST(BlockMarkup, EndnotesAreNumberedLinkedAndCollected) {
  FreshBuild build(style::NoteStyle::endnote);
  style::ProjectStyleConfig style;
  style.notes.style = style::NoteStyle::endnote;
  std::string last;
  // Keeps only the third marker, whose number shows that the two before it were counted.
  for (int i = 0; i < 3; ++i) last = typeset::note_marker_typst(run, "n" + std::to_string(i), style.notes.style);
  EXPECT_EQ(last, "#link(<note-3>)[#super[3]]<note-ref-3>");
  // Taking the notes empties the list but does not restart the count: the next marker below is
  // number 4.
  EXPECT_EQ(typeset::take_endnotes(run.markup).size(), 3u);

  run.direction.digits = bookparts::rtl::digit_style(style::NumberDigits::arabic, "ar");
  // The digit style is read when the marker is written, and it changes the visible number only;
  // both labels keep the western 4.
  EXPECT_EQ(typeset::note_marker_typst(run, "x", style.notes.style), "#link(<note-4>)[#super[\u0664]]<note-ref-4>");
  // A single section alone collects nothing and still counts.
  run.markup.endnotes_linkable = false;
  EXPECT_EQ(typeset::note_marker_typst(run, "x", style.notes.style), "#super[\u0665]");
  // One note, the fourth: the fifth was numbered while linking was off and was not collected.
  EXPECT_EQ(typeset::take_endnotes(run.markup).size(), 1u);
}

TEST(BlockMarkup, NotesBeforeAPendingCapitalFollowItsParagraph) {
  FreshBuild build;
  style::ProjectStyleConfig style;  // drop capitals
  bool pending = true;
  // From this declaration on, the local name hides the doc() helper, so the document is spelled
  // out as JSON.
  auto doc = document::TiptapDoc::parse(Json{{"type", "doc"}, {"content", Json::array({para({text("a"), footnote("kept")})})}}.dump());
  // A walk that sees the capital still pending (the capital's own renderer) defers the note ...
  std::string inside = typeset::walk_node_to_typst(run, doc.content[0].content[1], style, pending, false, std::nullopt, false);
  // Writing nothing here does not lose the note, which waits in the run record until the deferred
  // notes are taken.
  EXPECT_EQ(inside, "");
  // ... and the notes come back after the paragraph.
  EXPECT_EQ(typeset::take_deferred_notes_typst(run, style), "#footnote[#text(\"kept\")]");
  // Taking empties the list, so a second call cannot print the note twice.
  EXPECT_EQ(typeset::take_deferred_notes_typst(run, style), "");
  // A note inside the first paragraph is set in place, as one of the words beside the capital.
  EXPECT_EQ(markup({para({text("ab"), footnote("in place")})}, style, true),
            "\n#drop-cap(prefix: \"\", \"a\", (\"b\", [#footnote[#text(\"in place\")]],))\n");
}

TEST(BlockMarkup, CitationsReadThePlanInOrder) {
  FreshBuild build;
  Json cite = node("citationRef", {}, {{"sourceId", "s1"}});
  // No plan: nothing, the cursor still moves.
  EXPECT_EQ(markup({para({cite})}), "\n#h(1.5em)\n");
  // The cursor counts citations passed, whether or not a plan gave them text.
  EXPECT_EQ(run.markup.citation_cursor, 1u);

  citations::CitationPlan plan;
  citations::RichSpan italic;
  italic.text = "Ti*tle";
  italic.italic = true;
  citations::RichSpan plain;
  plain.text = " (2001)";
  // The first entry is empty because its place was already used: the cursor stands at 1 after the
  // call above, so the next citation reads the second entry.
  plan.citations = {{}, {italic, plain}};
  run.markup.citation_plan = plan;
  // The asterisk needs no escape, as the title is written inside a string literal and not as
  // markup.
  EXPECT_EQ(markup({para({cite})}), "\n#h(1.5em)#emph[#text(\"Ti*tle\")]#text(\" (2001)\")\n");
  // The last call moved the cursor to 2; setting it back reads the same entry again, this time in
  // note style, where the whole citation is wrapped in a footnote.
  run.markup.citation_cursor = 1;
  run.markup.citation_plan->note_style = true;
  EXPECT_EQ(markup({para({cite})}), "\n#h(1.5em)#footnote[#emph[#text(\"Ti*tle\")]#text(\" (2001)\")]\n");
  // The cursor is now 2 and the plan has two entries, so the citation writes nothing instead of
  // reading beyond the end.
  EXPECT_EQ(markup({para({cite})}), "\n#h(1.5em)\n");  // past the plan's end
}

TEST(BlockMarkup, OnlyPlannedCitationsTakeTheirPlaceInThePlan) {
  // The plan holds a citation for each node with a source id in the text itself; any other
  // citation node writes nothing and leaves the next planned citation to the node after it.
  const Json cite = node("citationRef", {}, {{"sourceId", "s1"}});
  // The citation sits in the note's own document, not in the text, so it uses no entry of the
  // plan: the note prints "See" alone and the citation after it still gets "first".
  const Json noted = node("footnoteRef", {}, {{"noteContent", doc({para({text("See"), cite})}).dump()}});
  struct Case {
    const char* what;
    Json citation;
    std::string want;  // the citation, then `cite`
  } cases[] = {
      {"no attributes", node("citationRef"), "#text(\"first\")"},
      {"an empty source id", node("citationRef", {}, {{"sourceId", ""}, {"label", "Doe"}}), "#text(\"first\")"},
      {"a number for a source id", node("citationRef", {}, {{"sourceId", 7}}), "#text(\"first\")"},
      {"in a footnote", noted, "#footnote[#text(\"See\")]#text(\"first\")"},
      {"a source id", cite, "#text(\"first\")#text(\"second\")"},
  };
  citations::CitationPlan plan;
  citations::RichSpan first, second;
  first.text = "first";
  second.text = "second";
  plan.citations = {{first}, {second}};
  for (const auto& c : cases) {
    // Constructed anew for each case, which returns the cursor to the first entry; the plan is set
    // afterwards so that beginning the markup cannot affect it.
    FreshBuild build;
    run.markup.citation_plan = plan;
    EXPECT_EQ(markup({para({c.citation, cite})}), "\n#h(1.5em)" + c.want + "\n") << c.what;
  }
}

TEST(BlockMarkup, WebAndMissingPicturesWarnAndVanish) {
  FreshBuild build;
  // The quotes in the title are expected unchanged in the warning, which is a message for people
  // and not Typst markup.
  run.build.section_title = "Ch \"1\"";
  run.build.section_id = "doc-9";
  Json web = node("image", {}, {{"src", "https://example.org/p.png"}});
  // The result is wholly empty: a picture that cannot be shown leaves no gap or line end behind.
  EXPECT_EQ(markup({web}), "");
  Json doc{{"type", "doc"}, {"content", Json::array({node("image", {}, {{"src", "gone.png"}})})}};
  auto parsed = document::TiptapDoc::parse(doc.dump());
  // A project folder is passed because the source is a relative name. Neither folder nor file
  // exists, which gives the second warning.
  EXPECT_EQ(typeset::doc_to_typst(run, parsed.content, {}, false, false, std::string("/no/such/project"), false), "");
  const auto& warnings = run.build.image_warnings;
  // One warning for each picture, in the order they were written; the checks below rely on that
  // order.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].kind, "image");
  EXPECT_EQ(warnings[0].message,
            "External image URL in \"Ch \"1\"\" was never saved locally. Delete it and re-insert using the image picker.");
  EXPECT_EQ(warnings[0].doc_id, std::optional<std::string>("doc-9"));
  EXPECT_NE(warnings[1].message.find("\"gone.png\""), std::string::npos) << warnings[1].message;
}

TEST(BlockMarkup, RightToLeftBlocksChangeDirectionOnce) {
  FreshBuild build;
  bookparts::rtl::set_book(run.direction, "ar", true);
  // Tells the writer that the surrounding text runs right to left, so the English quotation
  // differs from it and needs a change of direction.
  run.direction.context = bookparts::rtl::Dir::Rtl;
  std::string got = markup({node("blockquote", {para("English here")})});
  // The direction is set once, around the outer block. The paragraph inside already runs left to
  // right and gets no second wrapper.
  EXPECT_EQ(got, "\n#[#set text(dir: ltr)\n\n#blockquote-block[\n#text(\"English here\")\n]\n\n]\n");
  bookparts::rtl::set_book(run.direction, "en", false);
  // Clears the direction set by hand above, so later tests on the shared run do not inherit it.
  run.direction.context.reset();
}

TEST(ElementStyle, WrapsContentInTheElementSettings) {
  style::ProjectStyleConfig book;
  book.custom_header_font = style::CustomFontSpec{"hdr", "Header Family"};
  style::ElementStyle plain;
  plain.font_family = "body";
  // The body font at normal size needs no text settings, so only the justification is written, and
  // it is written even when it is off.
  EXPECT_EQ(typeset::apply_element_style_gap(run, plain, book, "C", false), "#[\n#set par(justify: false)\nC\n]");
  style::ElementStyle rich = plain;
  // The part after "custom:" is the id of a font in the book; here it finds "Header Family", and
  // that family name is what gets written.
  rich.font_family = "custom:hdr";
  rich.font_size_multiplier = 1.2f;
  rich.italic = true;
  rich.alignment = style::ElemAlignment::center_block;
  // Typst takes the gap between lines, not a line height: 1.5 comes out as a leading of 0.50em,
  // with a paragraph spacing of 0.90em.
  rich.line_height = 1.5f;
  rich.small_caps = true;
  EXPECT_EQ(typeset::apply_element_style_gap(run, rich, book, "C", true),
            "#align(center)[\n\n#set text(font: \"Header Family\", size: 1.20em, style: \"italic\", )\n"
            "#set par(leading: 0.50em, spacing: 0.90em)\n#set par(justify: false)\n#smallcaps[\nC\n]\n]");
  style::ElementStyle justified = plain;
  justified.alignment = style::ElemAlignment::justified;
  // So close to 1 that it counts as no change: printed with two decimals it would read 1.00em, and
  // no size is written.
  justified.font_size_multiplier = 1.0005f;
  EXPECT_EQ(typeset::apply_element_style_gap(run, justified, book, "C", false), "#[\n#set par(justify: true)\nC\n]");
}

// A note stands inside a line of text, so its paragraphs are joined by a space and not by a break.
// Text that cannot be parsed, the empty string included, gives an empty note and no error.
TEST(NoteContent, ParagraphsJoinWithASpaceAndBadTextIsEmpty) {
  FreshBuild build;
  Json two{{"type", "doc"}, {"content", Json::array({para("one"), para("two")})}};
  EXPECT_EQ(typeset::render_note_content_typst(run, two.dump(), {}, std::nullopt), "#text(\"one\") #text(\"two\")");
  EXPECT_EQ(typeset::render_note_content_typst(run, "{not json", {}, std::nullopt), "");
  EXPECT_EQ(typeset::render_note_content_typst(run, "", {}, std::nullopt), "");
}

TEST(BlockMarkup, PicturesOnFileAsFiguresAndPages) {
  FreshBuild build;
  typeset::testing::TempFolder temp("block-markup-pictures");
  auto png = pictures::rgba_to_png(2, 2, std::string(16, '\x20'));
  ASSERT_TRUE(png);
  // The quote in the file name makes the path need escaping inside the Typst string, which the
  // expected texts take from the same escape function.
  std::filesystem::path file = temp.path / "p\"ic.png";
  ASSERT_TRUE(tavlen::write_file_atomic(file, *png));
  std::string path = file.string();
  std::string escaped = typeset::typst_escape_path(path);

  Json caption = doc({para("Cap*")});
  Json figure = node("image", {}, {{"src", path}, {"sizeVariant", "s"}, {"captionContent", caption.dump()}});
  // The same picture is written twice below, and the book's bleed setting decides the form.
  // Without bleed it is fitted whole inside the page margins; with bleed the margins are zero and
  // it covers the page, cropped where the shapes differ.
  Json full = node("image", {}, {{"src", path}, {"sizeVariant", "fpb"}});
  style::ProjectStyleConfig bleed;
  bleed.print_specs.has_bleed = true;
  std::string rule;
  for (int i = 0; i < 37; ++i) rule += "\u2500";
  style::ProjectStyleConfig ornament;
  ornament.scene_break.style = style::SceneBreakStyle::custom;
  ornament.scene_break.custom_path = path;
  style::ProjectStyleConfig no_captions;
  no_captions.show_captions = false;
  // Size "s" sets the surrounding block to 25% of the text width, and the picture then fills that
  // block. Turning captions off removes the caption argument and leaves the figure otherwise the
  // same.
  struct Case {
    const char* what;
    std::string got;
    std::string want;
  } cases[] = {
      {"a figure with its caption", markup({figure}),
       "\n#v(1em)\n#align(center)[#block(width: 25%)[#figure(image(\"" + escaped +
           "\", width: 100%, fit: \"contain\"), caption: [#text(\"Cap*\")])]]\n#v(1em)\n"},
      {"captions off", markup({figure}, no_captions),
       "\n#v(1em)\n#align(center)[#block(width: 25%)[#figure(image(\"" + escaped +
           "\", width: 100%, fit: \"contain\"))]]\n#v(1em)\n"},
      {"a full page without bleed", markup({full}),
       "\n#page(header: none, footer: none)[#align(center + horizon, image(\"" + escaped +
           "\", width: 100%, height: 100%, fit: \"contain\"))]\n"},
      {"a full page with bleed", markup({full}, bleed),
       "\n// \u2500\u2500 Full-page-bleed inline image " + rule + "\n#page(margin: 0in, background: none)[#image(\"" +
           escaped + "\", width: 100%, height: 100%, fit: \"cover\")]\n"},
      {"a picture ornament", markup({node("sceneBreak"), para("x")}, ornament),
       "\n#v(1.72em)\n#context block(sticky: true, above: par.spacing, below: par.spacing)[#align(center)[#image(\"" + escaped + "\", height: 1em)]]\n#v(1.72em)\n"
       "\n#text(\"x\")\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // The picture is found in each case although markup() passes no project folder, so nothing is
  // reported as missing.
  EXPECT_TRUE(run.build.image_warnings.empty());
}

}  // namespace block_markup_test
