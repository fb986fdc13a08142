// Plain-text and Markdown renderings of every node and mark kind, the collected text and the
// footnotes of a Markdown export.
#include <gtest/gtest.h>

#include "document/markdown.h"
#include "document/plain_text.h"
#include "document/tiptap.h"

using namespace tavlen::document;

namespace {

// Takes the blocks as JSON separated by commas. The strict read makes a mistyped fixture fail the
// test and keeps straight quotes as given, which parse could curl.
TiptapDoc doc_of(const std::string& blocks) {
  auto doc = TiptapDoc::parse_strict(R"({"type":"doc","content":[)" + blocks + "]}");
  // An ASSERT needs a function returning void, so this only records the failure and the caller
  // goes on with an empty document. The error is asked for only when there is one.
  EXPECT_TRUE(doc.ok()) << blocks << ": " << (doc.ok() ? "" : doc.error());
  return doc.ok() ? *doc : TiptapDoc{};
}

const std::string A = R"({"type":"paragraph","content":[{"type":"text","text":"A"}]})";
const std::string B = R"({"type":"paragraph","content":[{"type":"text","text":"B"}]})";

// The text is pasted in unescaped, so it must already be valid inside a JSON string. Empty marks
// give an empty array, which reads the same as no marks.
std::string run(const std::string& text, const std::string& marks) {
  return R"({"type":"text","text":")" + text + R"(","marks":[)" + marks + "]}";
}

std::string para(const std::string& inlines) { return R"({"type":"paragraph","content":[)" + inlines + "]}"; }

// noteContent is a string that itself holds a JSON document, which is why the inner quotes carry
// backslashes. The words end up two strings deep, so a quote in them would need escaping twice.
std::string note(const std::string& words) {
  return R"({"type":"footnoteRef","attrs":{"noteContent":"{\"type\":\"doc\",\"content\":[{\"type\":\"paragraph\",\"content\":[{\"type\":\"text\",\"text\":\")" +
         words + R"(\"}]}]}"}})";
}

}  // namespace

TEST(Rendering, EveryBlockInMarkdownAndPlainText) {
  // Its two paragraphs show how list items differ between the renderings: Markdown joins them as
  // "onetwo" and drops the bold, while plain text puts a space after each paragraph. That space is
  // also why plain list lines end in one, except where the document's end is trimmed.
  const std::string item_one = R"({"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"one","marks":[{"type":"bold"}]}]},{"type":"paragraph","content":[{"type":"text","text":"two"}]}]})";
  const std::string item_x = R"({"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"x"}]}]})";
  struct Case {
    const char* name;
    std::string blocks;
    // Two spaces before a line break are Markdown's hard break, so they matter in the verse and
    // hard break cases. An editor that strips trailing spaces would not touch them here, as they
    // stand before an escaped line end.
    std::string markdown;
    std::string plain;
  } cases[] = {
      {"no blocks", "", "", ""},
      {"only empty blocks", R"({"type":"image"},{"type":"unknownThing"})", "", ""},
      {"two paragraphs", A + "," + B, "A\n\nB", "A\n\nB"},
      {"empty paragraph between", A + R"(,{"type":"paragraph"},)" + B, "A\n\n\nB", "A\n\n\nB"},
      {"heading levels",
       R"({"type":"heading","attrs":{"level":9},"content":[{"type":"text","text":"H"}]},{"type":"heading","content":[{"type":"text","text":"G"}]},{"type":"heading","attrs":{"level":2.0},"content":[{"type":"text","text":"F"}]},{"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"E"}]})",
       "###### H\n\n# G\n\n# F\n\n### E", "H\n\nG\n\nF\n\nE"},
      {"subheading holding text", R"({"type":"subheading","attrs":{"level":3},"content":[{"type":"text","text":" Sub "}]})",
       "#### Sub", "Sub"},
      {"subheading holding paragraphs",
       R"({"type":"subheading","content":[)" + A + R"(,{"type":"paragraph","content":[{"type":"text","text":"  "}]},)" + B + "]}",
       "#### A\n#### B", "A\n  \nB"},
      {"blockquote with a paragraph and a list",
       R"({"type":"blockquote","content":[)" + A + R"(,{"type":"bulletList","content":[)" + item_x + "," + item_x + "]}]}",
       "> A\n> - x\n> - x", "A\n- x \n- x"},
      {"nested blockquote", R"({"type":"blockquote","content":[{"type":"blockquote","content":[)" + A + "]}]}",
       "> > A", "A"},
      {"inset, note and attribution in paragraphs",
       R"({"type":"insetBlock","content":[)" + A + R"(]},{"type":"writtenNote","content":[)" + B +
           R"(]},{"type":"attributionBlock","content":[)" + A + "]}",
       "> A\n\n> B\n\n> A", "A\n\nB\n\nA"},
      {"attribution holding text", R"({"type":"attributionBlock","content":[{"type":"text","text":"Ann"}]})",
       "> Ann", "Ann"},
      {"verse", R"({"type":"verseBlock","content":[)" + A + "," + B + "]}", "A  \nB", "A\nB"},
      {"bullet list with a two-paragraph item",
       R"({"type":"bulletList","content":[)" + item_one + R"(,{"type":"paragraph"}]})", "- onetwo", "- one two"},
      {"ordered list numbers by position",
       R"({"type":"orderedList","attrs":{"start":5},"content":[)" + item_x + R"(,{"type":"paragraph"},)" + item_x + "]}",
       "1. x\n3. x", "1. x \n3. x"},
      {"conversation", R"({"type":"conversation","content":[{"type":"conversationMessage","attrs":{"speakerName":"Ann"},"content":[{"type":"text","text":"Hi"}]},{"type":"conversationMessage"}]})",
       "Hi", "Hi"},
      {"scene breaks", A + R"(,{"type":"horizontalRule"},{"type":"sceneBreak"},)" + B,
       "A\n\n---\n\n---\n\nB", "A\n\n* * *\n\n* * *\n\nB"},
      {"pictures", R"({"type":"image","attrs":{"src":"p.png","alt":"Alt"}},{"type":"image","attrs":{"src":"q.png","alt":null}},{"type":"image","attrs":{"alt":"x"}})",
       "![Alt](p.png)\n\n![](q.png)", ""},
      {"unknown block", R"({"type":"codeBlock","content":[{"type":"text","text":"  code  "}]})", "code", "code"},
      {"hard break", para(R"({"type":"text","text":"one"},{"type":"hardBreak"},{"type":"text","text":"two"})"),
       "one  \ntwo", "onetwo"},
      {"markup characters are escaped", para(R"({"type":"text","text":"*a* #b [c]"})"), "\\*a\\* #b \\[c\\]", "*a* #b [c]"},
      {"trailing and leading white space", para(R"({"type":"text","text":"  x \u00a0"})"), "  x", "  x"},
      {"footnote outside a collection writes nothing", para(R"({"type":"text","text":"a"},)" + note("n")), "a", "a"},
  };
  for (const auto& c : cases) {
    TiptapDoc doc = doc_of(c.blocks);
    EXPECT_EQ(to_markdown(doc), c.markdown) << c.name;
    EXPECT_EQ(to_plain_text(doc), c.plain) << c.name;
  }
}

// What a CommonMark reader would take as markup gets a backslash, so that the text reads back as
// written; what is markup only where a line starts is escaped only there.
TEST(Rendering, MarkdownEscapesWhatReadsAsMarkup) {
  struct Case {
    std::string text, markdown;
  } cases[] = {
      {"<grin> and Vec<T>", "\\<grin> and Vec\\<T>"},
      {"[x](y) and ![p](q)", "\\[x\\](y) and !\\[p\\](q)"},
      {"# Not a heading", "\\# Not a heading"},
      {"1986. A good year", "1986\\. A good year"},
      {"3) three, 4.5 and 12.", "3\\) three, 4.5 and 12."},
      {"- + = > at the start", "\\- + = > at the start"},
      {"> quoted?", "\\> quoted?"},
      {"a_b*c`d~e|f^g\\h", "a\\_b\\*c\\`d\\~e\\|f\\^g\\\\h"},
      {"&amp; stays, & too, &#38; stays", "\\&amp; stays, & too, \\&#38; stays"},
      {"        code?", "code?"},
      {"  two spaces", "  two spaces"},
      {"\tTabbed", "Tabbed"},
      {"***", "\\*\\*\\*"},
  };
  for (const auto& c : cases) {
    // Building the node through Json escapes backslashes and tabs, so the table can hold the plain
    // characters.
    tavlen::Json text = {{"type", "text"}, {"text", c.text}};
    EXPECT_EQ(to_markdown(doc_of(para(text.dump()))), c.markdown) << c.text;
  }
  // A line after a hard break, a list item's text and a heading's end are where markup begins.
  EXPECT_EQ(to_markdown(doc_of(para(R"({"type":"text","text":"one"},{"type":"hardBreak"},{"type":"text","text":"# two"})"))),
            "one  \n\\# two");
  // The list marker does not use up the start of the line: "1986." right after "- " would open a
  // list inside the item.
  EXPECT_EQ(to_markdown(doc_of(R"({"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"1986. Spring"}]}]}]})")),
            "- 1986\\. Spring");
  // A "#" at the end of a heading, after a space, would be taken as its closing sequence and
  // vanish.
  EXPECT_EQ(to_markdown(doc_of(R"({"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"Learn C #"}]})")),
            "## Learn C \\#");
  // Italics inside a word take "*", which opens there where "_" does not; a link's address is
  // kept whole whatever it holds.
  EXPECT_EQ(to_markdown(doc_of(para(R"({"type":"text","text":"un"},{"type":"text","text":"believ","marks":[{"type":"italic"}]},{"type":"text","text":"able "},{"type":"text","text":"word","marks":[{"type":"italic"}]})"))),
            "un*believ*able _word_");
  // The raw string needs the delimiter j because the address ends in a parenthesis followed by a
  // quote, which would close a plain one. The space becomes %20 and the parentheses get
  // backslashes, since either could end the link's target early.
  EXPECT_EQ(to_markdown(doc_of(para(R"j({"type":"text","text":"see","marks":[{"type":"link","attrs":{"href":"https://example.com/a b_(c)"}}]})j"))),
            "[see](https://example.com/a%20b_\\(c\\))");
  // Emphasis leaves the spaces at a run's ends outside its markers, which would open nothing.
  EXPECT_EQ(to_markdown(doc_of(para(R"({"type":"text","text":"a "},{"type":"text","text":" bold ","marks":[{"type":"bold"}]},{"type":"text","text":"b"})"))),
            "a  **bold** b");
}

// Nesting is fixed and does not follow the order of the marks: the link is outermost, then bold
// and italic, and strike is inside bold. An empty address still writes a link, but a null one
// writes none, and a second link mark does not step in for it.
TEST(Rendering, MarksInMarkdown) {
  struct Case {
    std::string marks;
    std::string markdown;
  } cases[] = {
      {"", "t"},
      {R"({"type":"bold"})", "**t**"},
      {R"({"type":"italic"})", "_t_"},
      {R"({"type":"bold"},{"type":"italic"})", "***t***"},
      {R"({"type":"boldItalic"})", "***t***"},
      {R"({"type":"strike"})", "~~t~~"},
      {R"({"type":"strikethrough"})", "~~t~~"},
      {R"({"type":"link","attrs":{"href":"u"}},{"type":"italic"},{"type":"bold"})", "[***t***](u)"},
      {R"({"type":"bold"},{"type":"strike"},{"type":"link","attrs":{"href":"u"}})", "[**~~t~~**](u)"},
      {R"({"type":"link","attrs":{"href":""}})", "[t]()"},
      {R"({"type":"link","attrs":{"href":null}},{"type":"link","attrs":{"href":"v"}})", "t"},
      {R"({"type":"underline"},{"type":"color","attrs":{"color":"red"}},{"type":"comment"},{"type":"pasted"},{"type":"lang"})", "t"},
      {R"({"type":"annotation"},{"type":"code"},{"type":"subscript"},{"type":"superscript"},{"type":"highlight"})", "t"},
  };
  for (const auto& c : cases) {
    TiptapDoc doc = doc_of(para(run("t", c.marks)));
    EXPECT_EQ(to_markdown(doc), c.markdown) << c.marks;
    // Marks leave no trace in plain text, including those Markdown writes out.
    EXPECT_EQ(to_plain_text(doc), "t") << c.marks;
  }
}

TEST(Rendering, InlineLeavesAndCollectedText) {
  // The citation's label is not written, and a text node without text counts as empty.
  TiptapDoc doc = doc_of(para(
      R"({"type":"text","text":"a"},{"type":"citationRef","attrs":{"label":"L"}},{"type":"indexMark"},{"type":"text"},{"type":"text","text":"b"})"));
  EXPECT_EQ(inlines_to_markdown(doc.content[0]), "ab");
  std::string collected;
  // Appends to the string it is given, with a space after each paragraph, so the result ends in
  // one. The picture adds neither text nor a space.
  collect_text(doc_of(R"({"type":"blockquote","content":[)" + A + R"(,{"type":"image"},)" + B + "]}").content[0], collected);
  EXPECT_EQ(collected, "A B ");
  EXPECT_EQ(plain_text_of(doc_of(para(R"({"type":"text","text":"x"},{"type":"hardBreak"},{"type":"text","text":"y"})")).content[0].content), "xy");
}

TEST(Rendering, FootnotesNumberAcrossDocuments) {
  // The notes cover four situations: a body with a double space, which is reduced to one, a plain
  // body, a body that is not JSON and a reference without any body.
  TiptapDoc doc = doc_of(para(R"({"type":"text","text":"one"},)" + note("first  note") + R"(,{"type":"text","text":" two"},)" + note("second")) +
                         R"(,{"type":"paragraph","content":[{"type":"footnoteRef","attrs":{"noteContent":"not json"}},{"type":"footnoteRef"}]})");
  // The body that is not JSON makes the tolerant parse complain on stderr. The capture keeps that
  // out of the test output, and its text is dropped on purpose.
  testing::internal::CaptureStderr();
  // The second argument is the last number already used, so numbering starts at 4. The returned
  // count is of this document's notes and not the last number: a caller goes on from 3 + 4 = 7.
  auto [markdown, count] = to_markdown_with_notes_from(doc, 3);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(count, 4u);
  // Notes without a usable body still get a number and a line, so references and definitions stay
  // paired. The last line lacks the space after its colon because the end of the text is trimmed.
  EXPECT_EQ(markdown, "one[^4] two[^5]\n\n[^6][^7]\n\n[^4]: first note\n[^5]: second\n[^6]: \n[^7]:");
  // The collection ends with the call.
  EXPECT_EQ(to_markdown(doc), "one two");
  // Without footnotes no list is appended, and a count of 0 leaves the caller's running number at
  // 9.
  auto [plain, none] = to_markdown_with_notes_from(doc_of(A), 9);
  EXPECT_EQ(plain, "A");
  EXPECT_EQ(none, 0u);
}

TEST(Rendering, FootnotesInsideANoteAreNumberedBeforeIt) {
  // Stores the note as it is at the moment of the call, in text form, with Json taking care of the
  // nested escaping that note() spells out by hand.
  auto reference = [](const TiptapDoc& note) {
    TiptapNode node;
    node.type = NodeKind::FootnoteRef;
    node.attrs.set("noteContent", Json(note.to_json()));
    return node;
  };
  // Filled from the inside out: each document must be complete before reference() turns it into
  // text, because later changes would not reach the copy.
  TiptapDoc inner, outer, doc;
  inner.content.push_back(TiptapNode::paragraph({TiptapNode::text_node("inner")}));
  outer.content.push_back(TiptapNode::paragraph({TiptapNode::text_node("outer"), reference(inner)}));
  doc.content.push_back(TiptapNode::paragraph({TiptapNode::text_node("body"), reference(outer)}));
  auto [markdown, count] = to_markdown_with_notes_from(doc, 0);
  // The nested note counts as well, though the body refers to only one.
  EXPECT_EQ(count, 2u);
  // The outer note's text is rendered before it takes its own number, so the inner one gets 1 and
  // the outer 2. The body's first reference therefore does not carry the lowest number.
  EXPECT_EQ(markdown, "body[^2]\n\n[^1]: inner\n[^2]: outer[^1]");
}
