// The passes every parse applies: smart quotes with the elided words, and old conversation
// "name" messages folded into "speakerName".
#include <gtest/gtest.h>

#include "document/plain_text.h"
#include "document/tiptap.h"

using namespace tavlen::document;

namespace {

// Straight quotes written as ' and " in the table; curly ones as their UTF-8.
const std::string L1 = "\xE2\x80\x98", R1 = "\xE2\x80\x99", L2 = "\xE2\x80\x9C", R2 = "\xE2\x80\x9D";

TiptapNode text(std::string s) { return TiptapNode::text_node(std::move(s)); }

// Takes the block by value, so the table's own node stays straight. Runs are joined with a bar to
// show where one ends. A child without text adds no bar of its own, so a hard break can't be seen
// in the result.
std::string curled(TiptapNode block) {
  apply_smart_quotes(block);
  std::string out;
  for (const auto& child : block.content)
    if (child.text) out += *child.text + "|";
  // Removes the bar after the last run. A block without text gives an empty string, which has
  // nothing to pop.
  if (!out.empty()) out.pop_back();
  return out;
}

std::string doc_json(const std::string& blocks) { return R"({"type":"doc","content":[)" + blocks + "]}"; }

}  // namespace

// Runs single paragraphs of one run through the pass, so the start of the input is also the start
// of the block.
TEST(SmartQuotes, CurlsQuotesAndKeepsElisions) {
  // The close pairs mark the limits of the rules. "'90s" is a decade but "'905" is not. "'em's" is
  // an elision while "'em'" is a quoted word. "'twasn't" is found through "twas", but "'isn't"
  // opens a quote because neither "isn" nor "is" is listed. Two marks with nothing between them
  // both open, since the second sees the first as an opening quote.
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"'Twas the night", R1 + "Twas the night"},
      {"'TWAS", R1 + "TWAS"},
      {"in the '90s and in '69", "in the " + R1 + "90s and in " + R1 + "69"},
      {"a '905 b", "a " + L1 + "905 b"},
      {"'a1 b", L1 + "a1 b"},
      {"'em's", R1 + "em" + R1 + "s"},
      {"'twasn't", R1 + "twasn" + R1 + "t"},
      {"'tain't", R1 + "tain" + R1 + "t"},
      {"'isn't", L1 + "isn" + R1 + "t"},
      {"rock 'n' roll", "rock " + R1 + "n" + R1 + " roll"},
      {"say 'em' here", "say " + L1 + "em" + R1 + " here"},
      {"'is", L1 + "is"},
      {"'cause", R1 + "cause"},
      {"'Hello,' she said", L1 + "Hello," + R1 + " she said"},
      {"He said, \"Go.\"", "He said, " + L2 + "Go." + R2},
      {"\"\"", L2 + L2},
      {"''", L1 + L1},
      {"wait\xE2\x80\x94\"", "wait\xE2\x80\x94" + R2},
      {"so\xE2\x80\xA6\"", "so\xE2\x80\xA6" + R2},
      {"(\"a\") [\"b\"] {'c'} <\"d\">", "(" + L2 + "a" + R2 + ") [" + L2 + "b" + R2 + "] {" + L1 + "c" + R1 + "} <" + L2 + "d" + R2 + ">"},
      {"\xC2\xA0\"x\"", "\xC2\xA0" + L2 + "x" + R2},
      {"it's John's", "it" + R1 + "s John" + R1 + "s"},
      {"no quotes here", "no quotes here"},
      {L2 + "already" + R2 + " 'done'", L2 + "already" + R2 + " " + L1 + "done" + R1},
      // A word outside the Basic Multilingual Plane and a Kelvin sign lower-cased to "kay".
      {"'\xF0\x9D\x90\x80x", L1 + "\xF0\x9D\x90\x80x"},
      {"'\xE2\x84\xAA" "ay", R1 + "\xE2\x84\xAA" "ay"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(curled(TiptapNode::paragraph({text(c.input)})), c.expected) << c.input;
}

// Checks what crosses from one inline node to the next. The previous character does, but the
// lookahead for an elided word does not.
TEST(SmartQuotes, PreviousCharacterRunsAcrossInlineNodes) {
  // In the first case "Yes" is still the context after the break, so the quote before "Hi" closes.
  // In the second the apostrophe ends its run, so "em" in the next run can't make it an elision.
  // Subheadings and attributions show which blocks the pass leaves alone.
  struct Case {
    const char* name;
    TiptapNode block;
    std::string expected;
  } cases[] = {
      {"hard break keeps the previous character",
       TiptapNode::paragraph({text("Yes"), TiptapNode::hard_break(), text("\"Hi\"")}),
       "Yes|" + R2 + "Hi" + R2},
      {"apostrophe ending a run does not see the next run",
       TiptapNode::paragraph({TiptapNode::text_with_marks("say '", {TiptapMark{"bold", {}}}), text("em")}),
       "say " + L1 + "|em"},
      {"the previous run's last character is the context",
       TiptapNode::paragraph({text("word"), text("\"x\"")}), "word|" + R2 + "x" + R2},
      {"headings are curled", TiptapNode::heading(1, {text("\"T\"")}), L2 + "T" + R2},
      {"subheadings stay straight", TiptapNode::subheading({text("\"T\"")}), "\"T\""},
      {"attributions stay straight", TiptapNode::attribution_block({text("'T'")}), "'T'"},
      {"empty paragraph", TiptapNode::paragraph({}), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(curled(c.block), c.expected) << c.name;
}

TEST(SmartQuotes, ParseCurlsParagraphsAtAnyDepthButNotAttributes) {
  // The backslashes inside the raw strings are JSON escapes, so the text the parser sees is a
  // plain double quote, q and a double quote.
  TiptapDoc doc = TiptapDoc::parse(doc_json(
      R"({"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"\"q\""}]}]},)"
      R"({"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"'em"}]}]}]},)"
      R"({"type":"paragraph","content":[{"type":"footnoteRef","attrs":{"noteContent":"\"x\""}}]})"));
  EXPECT_EQ(*doc.content[0].content[0].content[0].text, L2 + "q" + R2);
  EXPECT_EQ(*doc.content[1].content[0].content[0].content[0].text, R1 + "em");
  // The pass walks the content and not the attributes, so the note held as a string in
  // "noteContent" keeps its straight quotes.
  EXPECT_EQ(doc.content[2].content[0].attrs.find("noteContent")->get<std::string>(), "\"x\"");
}

TEST(SmartQuotes, ElisionListAndContexts) {
  // Pins the size of the embedded word list. Adding or removing a word means changing this number
  // too.
  EXPECT_EQ(elisions().size(), 43u);
  for (const char* word : {"alf", "em", "n", "twas", "twould", "specially"}) EXPECT_TRUE(elisions().count(word)) << word;
  // Short words that also begin quotations in ordinary text. Listing one would turn the opening
  // quote before it into an apostrophe.
  for (const char* word : {"is", "er", "and", "ere", "ow"}) EXPECT_FALSE(elisions().count(word)) << word;
  EXPECT_TRUE(is_open_quote_context(std::nullopt));
  // The ideographic space shows that white space is judged by Unicode and not by ASCII alone.
  EXPECT_TRUE(is_open_quote_context(U'\u3000'));
  EXPECT_TRUE(is_open_quote_context(U'\u201C'));
  // A closing quote is not an opening context, so a mark straight after it closes as well.
  EXPECT_FALSE(is_open_quote_context(U'\u201D'));
  EXPECT_FALSE(is_open_quote_context(U'a'));
  EXPECT_TRUE(starts_elision(U"90s"));
  // The decade's "s" must be small, although listed words are matched whatever their case.
  EXPECT_FALSE(starts_elision(U"90S"));
  EXPECT_FALSE(starts_elision(U""));
  // The word has to start right at the mark. A leading space leaves a word of no length, as the
  // empty text does.
  EXPECT_FALSE(starts_elision(U" em"));
}

TEST(ConversationNames, LabelsBecomeSpeakerNames) {
  // Messages as "type:text" with the label messages written as "name:text".
  auto message = [](const std::string& row) {
    // Splits at the first colon, so the body may hold further ones. A row has to contain at least
    // one.
    size_t colon = row.find(':');
    std::string kind = row.substr(0, colon), body = row.substr(colon + 1);
    TiptapNode node;
    node.type = kind == "p" ? NodeKind::Paragraph : NodeKind::ConversationMessage;
    // A "msg" row gets no "msgType" at all, which tests a message without the attribute. Other
    // kinds are stored as written, so "Name" keeps its capital.
    if (kind != "p" && kind != "msg") node.attrs.set("msgType", Json(kind == "name" ? "name" : kind));
    if (!body.empty()) node.content.push_back(TiptapNode::text_node(body));
    return node;
  };
  // Builds a conversation from the rows, migrates it in place and lists what is left as "text" or
  // "text=name". A label that was folded in is missing from the list.
  auto migrated = [&](std::vector<std::string> rows) {
    std::vector<TiptapNode> children;
    for (const auto& row : rows) children.push_back(message(row));
    TiptapNode conversation = TiptapNode::conversation(std::move(children));
    migrate_conversation_names(conversation);
    std::vector<std::string> out;
    for (const auto& child : conversation.content) {
      std::string line = plain_text_of(child.content);
      // The name is added just where the attribute exists, so a bare "B" proves that the label did
      // not reach that message.
      if (const Json* name = child.attrs.find("speakerName")) line += "=" + name->get<std::string>();
      out.push_back(line);
    }
    return out;
  };
  using V = std::vector<std::string>;
  // A label goes to the nearest message before it: A, Ann, B gives "A=Ann" and "B". With no
  // message before it, it goes to the one after. A second label for the same message replaces the
  // first, so Ann then Bob leaves Bob. A label with no message to take it disappears, as a blank
  // one does. Just the exact kind "name" is a label.
  struct Case {
    const char* name;
    V input;
    V expected;
  } cases[] = {
      {"label belongs to the message before", {"msg:A", "name:Ann", "msg:B"}, {"A=Ann", "B"}},
      {"label first looks forward", {"name:Ann", "msg:A"}, {"A=Ann"}},
      {"later label wins", {"msg:A", "name:Ann", "name:Bob"}, {"A=Bob"}},
      {"other children are passed over", {"msg:A", "p:para", "name:Ann"}, {"A=Ann", "para"}},
      {"blank label disappears", {"msg:A", "name:   "}, {"A"}},
      {"name is trimmed", {"msg:A", "name:  Ann  "}, {"A=Ann"}},
      {"Name with a capital is a message", {"msg:A", "Name:Ann"}, {"A", "Ann"}},
      {"names is a message", {"msg:A", "names:Ann"}, {"A", "Ann"}},
      {"sent messages are labellable", {"sent:A", "name:Ann"}, {"A=Ann"}},
      {"only labels", {"name:Ann", "name:Bob"}, {}},
      {"no target", {"p:x", "name:Ann"}, {"x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(migrated(c.input), c.expected) << c.name;
}

TEST(ConversationNames, ParseMigratesNestedConversationsAndReplacesNames) {
  // The first conversation sits inside a quotation, so the migration has to descend to find it.
  // The second label stands in a paragraph and has no conversation around it.
  TiptapDoc doc = TiptapDoc::parse(doc_json(
      R"({"type":"blockquote","content":[{"type":"conversation","content":[)"
      R"({"type":"conversationMessage","attrs":{"msgType":"sent","speakerName":"Old"},"content":[{"type":"text","text":"Hi"}]},)"
      R"({"type":"conversationMessage","attrs":{"msgType":"name"},"content":[{"type":"text","text":"Ann"},{"type":"hardBreak"},{"type":"text","text":"Lee"}]}]}]},)"
      R"({"type":"paragraph","content":[{"type":"conversationMessage","attrs":{"msgType":"name"}}]})"));
  const TiptapNode& conversation = doc.content[0].content[0];
  // Stops the test here if the label was not removed, before the message is indexed.
  ASSERT_EQ(conversation.content.size(), 1u);
  // "Ann", a hard break and "Lee" join without a space, and the label replaces the "Old" name the
  // message already carried.
  EXPECT_EQ(conversation.content[0].speaker_name(), "AnnLee");
  EXPECT_EQ(conversation.content[0].msg_type(), "sent");
  // Label messages outside a conversation are not recognised.
  EXPECT_EQ(doc.content[1].content.size(), 1u);
}
