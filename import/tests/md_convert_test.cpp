// Markdown to document conversion: blocks, inline runs, footnotes, links, pictures, and a sweep
// over hostile and deeply nested input.
#include "import/md_convert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "common/json_read.h"
#include "import/internal/md_events.h"
#include "import/tests/docx_fixtures.h"

namespace {

using namespace tavlen::import;
namespace fs = std::filesystem;
using docx_fixture::Folder;
using docx_fixture::write_file;

std::string converted(std::string_view markdown, bool line_breaks = false,
                      const std::unordered_map<std::string, std::string>* note_ids = nullptr) {
  // No picture bag, index or folder is set, so pictures in these inputs have nowhere to come from
  // and leave no node.
  MdImportCtx ctx;
  ctx.note_ids = note_ids;
  ctx.line_breaks = line_breaks;
  // The wrapper before the list is 24 characters and one brace closes it, hence size - 25: an
  // empty document is 27 characters long and leaves the 2 of "[]". This relies on the order in
  // which to_json writes its fields.
  std::string json = markdown_to_tiptap_doc(markdown, ctx).to_json();
  // The content list alone, to keep the expectations short.
  return json.substr(std::string_view(R"({"type":"doc","content":)").size(), json.size() - 25);
}

// These helpers paste their arguments into the JSON as they are, so a caller must pass text
// already escaped, such as "a\\tb" for a tab. Several nodes or marks go in as one string with
// commas between them.
std::string para(std::string inner) { return R"({"type":"paragraph","content":[)" + inner + "]}"; }
std::string text(std::string t) { return R"({"type":"text","text":")" + t + "\"}"; }
std::string marked(std::string t, std::string marks) {
  return R"({"type":"text","text":")" + t + R"(","marks":[)" + marks + "]}";
}

TEST(MdConvert, Blocks) {
  struct Case {
    std::string markdown, json;
  };
  // The number an ordered list starts at is not kept: "3. a" gives the same nodes as "1. a". An
  // empty item still holds an empty paragraph, while an empty heading has no content at all. Marks
  // are listed from the outermost inwards, and italic inside italic is listed once, as "c" in "*a
  // **b *c* b** a*" shows.
  const Case cases[] = {
      {"", "[]"},
      {"#\n", R"([{"type":"heading","attrs":{"level":1}}])"},
      {"<span></span>\n", "[]"},
      {"![gone](missing.png)\n", "[]"},
      {"1. a\n", R"([{"type":"orderedList","content":[{"type":"listItem","content":[)" + para(text("a")) + "]}]}]"},
      {"3. a\n", R"([{"type":"orderedList","content":[{"type":"listItem","content":[)" + para(text("a")) + "]}]}]"},
      {"- a\n-\n", R"([{"type":"bulletList","content":[{"type":"listItem","content":[)" + para(text("a")) +
                       R"(]},{"type":"listItem","content":[{"type":"paragraph"}]}]}])"},
      {"- [x] done\n", R"([{"type":"bulletList","content":[{"type":"listItem","content":[)" + para(text("done")) +
                           "]}]}]"},
      // A table's rows as paragraphs, the cells a tab apart.
      {"Before\n\n| a | b |\n|---|:-:|\n| c | d |\n\nAfter\n",
       "[" + para(text("Before")) + "," + para(text("a\\tb")) + "," + para(text("c\\td")) + "," + para(text("After")) + "]"},
      {"```\none\n\ntwo\n\n\n```\n", "[" + para(text("one\\n\\ntwo")) + "]"},
      {"```\n\n```\n", "[]"},
      {"**a *b* c**\n", "[" +
                            para(marked("a ", R"({"type":"bold"})") + "," +
                                 marked("b", R"({"type":"bold"},{"type":"italic"})") + "," +
                                 marked(" c", R"({"type":"bold"})")) +
                            "]"},
      {"*a **b *c* b** a*\n", "[" +
                                  para(marked("a ", R"({"type":"italic"})") + "," +
                                       marked("b ", R"({"type":"italic"},{"type":"bold"})") + "," +
                                       marked("c", R"({"type":"italic"},{"type":"bold"})") + "," +
                                       marked(" b", R"({"type":"italic"},{"type":"bold"})") + "," +
                                       marked(" a", R"({"type":"italic"})")) +
                                  "]"},
      {"~~gone~~ `code`\n", "[" + para(marked("gone", R"({"type":"strike"})") + "," + text(" ") + "," + text("code")) + "]"},
      {"a  \n   b\n", "[" + para(text("a") + R"(,{"type":"hardBreak"},)" + text("b")) + "]"},
      {"a \n  b\tc  d\n", "[" + para(text("a") + "," + text(" ") + "," + text("b c d")) + "]"},
      {"***\n", R"([{"type":"horizontalRule"}])"},
      {"> [!WARNING] Word\n", R"([{"type":"insetBlock","content":[)" + para(marked("Word", R"({"type":"bold"})")) + "]}]"},
      {"> [!tip]\n", R"([{"type":"writtenNote","content":[{"type":"paragraph"}]}])"},
      {"<div>\nraw\n</div>\n\nkept\n", "[" + para(text("raw ")) + "," + para(text("kept")) + "]"},
      // A comment that opens a block of raw HTML leaves the rest of its line to be read.
      {"<!-- foo -->*bar*\n*baz*\n", "[" + para(text("*bar* ")) + "," + para(marked("baz", R"({"type":"italic"})")) + "]"},
      {"<!-->a\n\n<!--->b\n\n<!-- x --> <!-- y -->\n", "[" + para(text("a ")) + "," + para(text("b ")) + "]"},
      {"<!-- never closed\n\nstill a comment\n", "[]"},
      // Comments among the text as today's rule reads them, whatever they hold; an escaped or
      // unclosed opening is text.
      {"foo <!--> foo -->\n\nfoo <!---> foo -->\n", "[" + para(text("foo foo -->")) + "," + para(text("foo foo -->")) + "]"},
      {"foo <!-- this is a --\ncomment - *with* hyphens --> end\n", "[" + para(text("foo ") + "," + text("end")) + "]"},
      {"foo \\<!--> a --> &lt;!--> b -->\n", "[" + para(text("foo <!--> a --> <!--> b -->")) + "]"},
      {"a <!-- never closed\n", "[" + para(text("a <!-- never closed")) + "]"},
      {"[[Some Note|shown]] and [[Other]]\n", "[" + para(text("shown") + "," + text(" and ") + "," + text("Other")) + "]"},
  };
  // Whole strings are compared, so the cuts between text nodes count too. A soft line end is a
  // text node of its own: "a \n  b\tc  d" gives "a", " " and "b c d", the spaces around the line
  // end gone and each inner run of white space made one space.
  for (const auto& c : cases) EXPECT_EQ(converted(c.markdown), c.json) << c.markdown;
}

TEST(MdConvert, ACalloutsTitleStandsApartFromItsBody) {
  // The title becomes a bold paragraph and the body a second one, with no space or break left over
  // from the line end between them.
  const std::string note = R"([{"type":"writtenNote","content":[)" + para(marked("Keeper rule", R"({"type":"bold"})")) + "," +
                           para(text("Never leave the lamp unattended.")) + "]}]";
  // Inside a vault that shows line breaks and outside one alike.
  for (bool line_breaks : {true, false}) {
    EXPECT_EQ(converted("> [!note] Keeper rule\n> Never leave the lamp unattended.\n", line_breaks), note);
    // Two spaces at the end of the title would make a hard break in ordinary text; here they must
    // leave no trace in either paragraph.
    EXPECT_EQ(converted("> [!note] Keeper rule  \n> Never leave the lamp unattended.\n", line_breaks), note);
  }
  // A quote whose first line is no marker stays one paragraph.
  EXPECT_EQ(converted("> Not [!note] a marker\n> next\n"),
            R"([{"type":"blockquote","content":[)" + para(text("Not [!note] a marker") + "," + text(" ") + "," + text("next")) + "]}]");
}

TEST(MdConvert, LineBreaksOfAVaultThatShowsThem) {
  EXPECT_EQ(converted("a  \nb\n", true), "[" + para(text("a") + R"(,{"type":"hardBreak"},)" + text("b")) + "]");
  // One space and a line end make only a soft break in Markdown. With the flag set it becomes a
  // hard break, just like the two spaces above, and the spaces on both sides of it are dropped.
  EXPECT_EQ(converted("a \n b\n", true), "[" + para(text("a") + R"(,{"type":"hardBreak"},)" + text("b")) + "]");
}

TEST(MdConvert, Footnotes) {
  // A note's body is a whole document written as a string inside an attribute, so its quotes are
  // escaped once more. Only quotes are escaped here, so a body given to this helper must hold no
  // backslash.
  auto note = [](std::string body) {
    std::string doc = R"({"type":"doc","content":[)" + body + "]}";
    std::string escaped;
    for (char c : doc) {
      if (c == '"') escaped += '\\';
      escaped += c;
    }
    return R"({"type":"footnoteRef","attrs":{"noteContent":")" + escaped + "\"}}";
  };
  struct Case {
    std::string markdown, json;
  };
  // Labels match whatever their case: "[^r]" with definitions under "r" and "R" gets the body
  // "Second.". A reference to an undefined label vanishes together with one of the spaces around
  // it, so "See [^x] here" gives "See here". An empty definition still gives a body with one empty
  // paragraph, and a quote that held nothing but a definition stays behind as an empty quote.
  const Case cases[] = {
      {"Text[^n].\n\n[^n]: A *short* note.\n",
       "[" + para(text("Text") + "," + note(para(text("A ") + "," + marked("short", R"({"type":"italic"})") + "," + text(" note."))) +
                  "," + text(".")) +
           "]"},
      {"X[^e]\n\n[^e]:\n", "[" + para(text("X") + "," + note(R"({"type":"paragraph"})")) + "]"},
      // The parser keeps the first of two definitions of a label and drops the later one.
      {"X[^r]\n\n[^r]: First.\n[^R]: Second.\n", "[" + para(text("X") + "," + note(para(text("Second.")))) + "]"},
      // An undefined label is no reference: its text stays.
      {"See [^x] here\n", "[" + para(text("See here")) + "]"},
      // A reference inside a definition gives nothing.
      {"A[^a]\n\n[^a]: see[^b]\n\n[^b]: bee\n", "[" + para(text("A") + "," + note(para(text("see")))) + "]"},
      // Numbers follow the references, not the definitions.
      {"A[^b] B[^a]\n\n> [^a]: Ay.\n\n[^b]: Bee.\n",
       "[" + para(text("A") + "," + note(para(text("Bee."))) + "," + text(" B") + "," + note(para(text("Ay.")))) +
           R"(,{"type":"blockquote"}])"},
  };
  for (const auto& c : cases) EXPECT_EQ(converted(c.markdown), c.json) << c.markdown;
}

TEST(MdConvert, Links) {
  // The keys are names in lower case without an extension. "other NOTE#Part" loses its heading
  // part and is lowered to "other note", id-1; "Chapter%20Two.md#scene" is also decoded and loses
  // ".md", which gives "chapter two", id-2.
  const std::unordered_map<std::string, std::string> notes{{"other note", "id-1"}, {"chapter two", "id-2"}};
  auto external = [](std::string t, std::string href) {
    return marked(t, R"({"type":"link","attrs":{"href":")" + href + R"(","linkType":"external"}})");
  };
  auto internal = [](std::string t, std::string id) {
    return marked(t, R"({"type":"link","attrs":{"docId":")" + id + R"(","linkType":"internal"}})");
  };
  struct Case {
    std::string markdown, inner;
  };
  // Only web and mail addresses become external links. A target with another scheme, or a file
  // that is no known note, loses the link but keeps its words. In the last case the link spans two
  // text nodes, so each carries the link mark, listed after bold.
  const Case cases[] = {
      {"[web](https://example.com/a)", external("web", "https://example.com/a")},
      {"[mail](mailto:me@example.com)", external("mail", "mailto:me@example.com")},
      {"[[other NOTE#Part|wiki]]", internal("wiki", "id-1")},
      {"[[Nobody]]", text("Nobody")},
      {"[file](Chapter%20Two.md#scene)", internal("file", "id-2")},
      {"[unknown](elsewhere.md)", text("unknown")},
      {"[pdf](papers/a.pdf)", text("pdf")},
      {"[js](javascript:alert(1))", text("js")},
      {"[local](file:///etc/passwd)", text("local")},
      {"[data](data:text/html,hi)", text("data")},
      {"[**bold** web](https://example.com)", marked("bold", R"({"type":"bold"},{"type":"link","attrs":{"href":"https://example.com","linkType":"external"}})") +
                                                  "," + external(" web", "https://example.com")},
  };
  for (const auto& c : cases) EXPECT_EQ(converted(c.markdown, false, &notes), "[" + para(c.inner) + "]") << c.markdown;
}

TEST(MdConvert, PercentDecodePath) {
  // Decoding is all or nothing: the byte FF cannot stand in UTF-8, so "x%FFy%20" comes back whole,
  // with even its valid "%20" untouched. Three escapes may make one character, as in the euro
  // sign, and hex digits may be in either case.
  const std::pair<std::string, std::string> cases[] = {
      {"Chapter%20One.md", "Chapter One.md"}, {"%41%62", "Ab"}, {"%", "%"},         {"a%4", "a%4"},
      {"%zz", "%zz"},                         {"x%FFy%20", "x%FFy%20"}, {"%e2%82%ac", "€"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode_path(in), out) << in;
}

// The bag and the index live as long as the fixture because each conversion's context only points
// to them. The bag therefore gathers pictures over all calls of a test, and the counts checked
// there depend on the calls made before.
struct PictureFolder {
  Folder vault;
  PictureBag saved;
  MdImageIndex index;

  PictureFolder() {
    fs::create_directories(vault / "book" / "chapters");
    fs::create_directories(vault / "attachments");
    write_file(vault / "book" / "chapters" / "my pic.png", docx_fixture::png(3, 2));
    write_file(vault / "attachments" / "Elsewhere.PNG", docx_fixture::png(5, 4));
    // This picture lies beside the vault, not in it, so a conversion that shows it has left the
    // folder. Its name carries the vault's own, which keeps it apart from that of a vault with
    // another name.
    write_file(vault.path.parent_path() / ("secret-" + vault.path.filename().string() + ".png"), docx_fixture::png(1, 1));
    // The walk has to come after the files are written, since the index holds what it finds at
    // that moment.
    md_image_index::walk(vault.path, index);
  }
  // The outside picture has to be removed by its own path. The vault member is still alive here,
  // because members are destroyed only after this body has run.
  ~PictureFolder() { fs::remove(vault.path.parent_path() / ("secret-" + vault.path.filename().string() + ".png")); }

  // Relative targets start from the folder "chapters", while the root given sets how far up a
  // picture may be taken from. A test can thus move the limit without moving the file.
  std::vector<TiptapNode> convert(const std::string& markdown, fs::path root) {
    MdImportCtx ctx;
    ctx.base_dir = vault / "book" / "chapters";
    ctx.pictures = &saved;
    ctx.image_index = &index;
    ctx.picture_root = std::move(root);
    return markdown_to_tiptap_doc(markdown, ctx).content;
  }
};

TEST(MdConvert, PicturesFromTheFolderOnly) {
  PictureFolder f;
  // A picture is a block of its own between the words around it.
  auto cut = f.convert("# Title ![a](my%20pic.png)\n\nBefore ![a](my%20pic.png) after", f.vault.path);
  // The five blocks are the heading, its picture, "Before", the second picture and "after". The
  // spaces that stood next to a picture are trimmed from the words, as the exact texts below
  // check.
  ASSERT_EQ(cut.size(), 5u);
  EXPECT_EQ(cut[0].type, tavlen::document::NodeKind::Heading);
  EXPECT_EQ(cut[1].type, tavlen::document::NodeKind::Image);
  EXPECT_EQ(*cut[2].content[0].text, "Before");
  EXPECT_EQ(cut[3].type, tavlen::document::NodeKind::Image);
  EXPECT_EQ(*cut[4].content[0].text, "after");

  auto escaped = f.convert("![a](my%20pic.png)", f.vault.path);
  ASSERT_EQ(escaped.size(), 1u);
  EXPECT_EQ(escaped[0].image_native_dims(), std::make_pair(3u, 2u));
  // The same file has been shown three times by now, twice in the first call and once in this one,
  // yet the bag holds it once.
  ASSERT_EQ(f.saved.pictures().size(), 1u);
  EXPECT_EQ(f.saved.pictures()[0].name, *escaped[0].image_src());

  // The name alone is given, and "Elsewhere.PNG" lies in another folder, so it can be found only
  // through the index, whatever its case.
  auto by_name = f.convert("![[elsewhere.png]]", f.vault.path);
  ASSERT_EQ(by_name.size(), 1u);
  EXPECT_EQ(by_name[0].image_native_dims(), std::make_pair(5u, 4u));

  std::string secret = "secret-" + f.vault.path.filename().string() + ".png";
  // The relative path climbs three folders from "chapters", which ends beside the vault, where the
  // file does exist; the last entry names the same file by its full path. The result must be
  // empty, without even a blank paragraph where the picture stood.
  for (std::string markdown : {std::string("![w](https://example.com/a.png)"),
                               std::string("![d](data:image/png;base64,iVBORw0KGgo=)"), "![s](../../../" + secret + ")",
                               "![s](<" + (f.vault.path.parent_path() / secret).string() + ">)"})
    EXPECT_TRUE(f.convert(markdown, f.vault.path).empty()) << markdown;
  // The folder of the file is the limit when no root is given: the attachments are outside it.
  EXPECT_TRUE(f.convert("![[elsewhere.png]]", f.vault / "book" / "chapters").empty());

  // By its spelling the path "up/..." stays under the vault, but the link leads to the vault's
  // parent. A check on the spelling alone would let it through; the link has to be resolved before
  // the comparison.
  fs::create_directory_symlink(f.vault.path.parent_path(), f.vault / "book" / "chapters" / "up");
  EXPECT_TRUE(f.convert("![s](up/" + secret + ")", f.vault.path).empty());
  // The two are "my pic.png" and "Elsewhere.PNG": a refused picture must not reach the bag either.
  EXPECT_EQ(f.saved.pictures().size(), 2u);
}

TEST(MdConvert, PictureIndexKeepsTheFirstOfAName) {
  Folder folder;
  fs::create_directories(folder / "a");
  fs::create_directories(folder / "b");
  write_file(folder / "a" / "Pic.png", "x");
  write_file(folder / "b" / "pic.PNG", "y");
  write_file(folder / "b" / "photo.heic", "z");
  write_file(folder / "b" / "notes.md", "n");
  // This link points back to the folder being walked, so a walk that followed it would come round
  // to the same files again and again.
  fs::create_directory_symlink(folder.path, folder / "b" / "loop");
  MdImageIndex index;
  md_image_index::walk(folder.path, index);
  // Both pictures share the key "pic.png", as keys are lowered; the HEIC file and the note get
  // none.
  ASSERT_EQ(index.size(), 1u);
  // Folder "a" must be visited before "b" for this to hold, an order that the standard directory
  // iterators do not promise by themselves.
  EXPECT_EQ(index.at("pic.png"), folder / "a" / "Pic.png");
}

TEST(MdConvert, JsonWithoutContext) {
  // Without a context the top heading comes out as a subheading, the wikilink as plain text, and
  // the picture is dropped. The spaces on its two sides become the single one after "Text".
  EXPECT_EQ(markdown_to_tiptap_json("# Title\n\nText ![p](p.png) [[Note]]\n"),
            R"({"type":"doc","content":[{"type":"subheading","content":[)" + text("Title") + "]}," +
                para(text("Text ") + "," + text("Note")) + "]}");
}

TEST(MdConvert, TrimTrailingSpace) {
  std::vector<TiptapNode> nodes{TiptapNode::text_node("a "), TiptapNode::text_node("b \t ")};
  trim_trailing_space(nodes);
  // Only spaces are cut, and only from the last node: the tab stops the trimming, and the space
  // after "a" stays because another text follows it.
  EXPECT_EQ(*nodes.back().text, "b \t");
  nodes.push_back(TiptapNode::text_node("   "));
  trim_trailing_space(nodes);
  // A last node of nothing but spaces is removed whole, not left behind as an empty text.
  EXPECT_EQ(nodes.size(), 2u);
  nodes.push_back(TiptapNode::hard_break());
  trim_trailing_space(nodes);
  // A hard break at the end is no text, so nothing is cut.
  EXPECT_EQ(nodes.size(), 3u);
}

TEST(MdConvert, PreparingTurnsTablesIntoRowsAndCutsDeepMarkers) {
  struct Case {
    std::string markdown, cut;
  };
  // A row becomes a paragraph between blank lines, its cells parted by \x1F, and the dashed row
  // goes. The string literals are split after \x1F because a hex escape would swallow a following
  // "b" or "d" as another digit.
  const Case cases[] = {
      {"| a | b |\n|---|---|\n| c | d |\nrow\n\nafter\n", "\na\x1F" "b\n\nc\x1F" "d\n\nrow\n\n\nafter\n"},
      {"x\n| a | b |\n|---|---|\n", "x\n| a | b |\n|---|---|\n"},
      {"| a | b |\n|---|\n", "| a | b |\n|---|\n"},
      {"a\n---\n", "a\n---\n"},
      {"```\n| a | b |\n|---|---|\n```\n", "```\n| a | b |\n|---|---|\n```\n"},
      {"| a | b |\n| - | - |\n| c |\n# Heading\n", "\na\x1F" "b\n\nc\n\n# Heading\n"},
      // Rows stay paragraphs whatever their first cell: "\#", "\>", "1\.", "\-", "\```" escaped.
      {"| # a | b |\n|---|---|\n| > q | |\n| 1. x | |\n| - y | |\n| ``` | |\n| | |\n| `+` | *e* |\n",
       "\n\\# a\x1F" "b\n\n\\> q\x1F\n\n1\\. x\x1F\n\n\\- y\x1F\n\n\\```\x1F\n\n`+`\x1F*e*\n\n"},
      {"    | a | b |\n    |---|---|\n", "    | a | b |\n    |---|---|\n"},
      {std::string(40, '>') + " a\r\n", std::string(32, '>') + "a\r\n"},
      {"> - 1. " + std::string(40, '>') + "b\n", "> - 1. " + std::string(29, '>') + "b\n"},
      {"```\n" + std::string(40, '>') + "\n```\n", "```\n" + std::string(40, '>') + "\n```\n"},
      {"-1. - +x -\n", "-1. - +x -\n"},
  };
  // A table needs as many dashed cells as header cells and cannot interrupt a paragraph, but a
  // line without bars right after its rows still counts as a row. Nested markers are cut to 32 in
  // all: in "> - 1. " and 40 quote marks the first three count, so 29 remain. Fenced text passes
  // unchanged.
  for (const auto& c : cases) EXPECT_EQ(prepare_blocks(c.markdown), c.cut) << c.markdown;
}

// Every word of the JSON text, footnote bodies included.
std::set<std::string> words_of(const std::string& json) {
  std::set<std::string> words;
  // A word needs letters and then digits, so names in the JSON such as "paragraph" do not match
  // and cannot pass for text of the input.
  std::regex word("[A-Za-z]+[0-9]+");
  std::string unescaped;
  for (std::size_t i = 0; i < json.size(); ++i) {
    // An escaped tab or line end parts the words around it.
    if (json[i] == '\\' && i + 1 < json.size() && (json[i + 1] == 't' || json[i + 1] == 'n')) {
      // Without the space the letter of the escape would join the next word: "keep1\nkeep2" would
      // be read as "keep1" and "nkeep2". In a footnote body the backslash is doubled; the first is
      // dropped below and the second is the one that meets the "n" here.
      unescaped += ' ';
      ++i;
    } else if (json[i] != '\\') {
      unescaped += json[i];
    }
  }
  for (std::sregex_iterator it(unescaped.begin(), unescaped.end(), word), end; it != end; ++it) words.insert(it->str());
  return words;
}

TEST(MdConvert, SweepKeepsEveryWordTheConversionDoesNotDrop) {
  // Words numbered "keep" must come through and those numbered "drop" must not: the latter stand
  // in link titles, comments, missing pictures and an embed. The length 15 given near the end
  // carries the text past its zero byte, where a plain literal would stop, and the two bytes
  // before it are not valid UTF-8.
  const std::string markdown =
      "---\ntitle: x\n---\n"
      "# keep1 *keep2*\n\nSetext keep3\n===\n\nkeep4 **keep5** _keep6_ ~keep7~ `keep8` <b>keep9</b>\n"
      "[keep10](https://e.com \"drop1\") [keep11][ref] <https://keep12.example> keep13\\\nkeep14&amp;keep15\n\n"
      "[ref]: https://e.com\n\n"
      "> keep16\n> > keep17\n>\n> - keep18\n\n"
      "1. keep19\n   1. keep20\n\n      keep21\n2) keep22\n\n"
      "* [ ] keep23\n+ [x] keep24\n\n"
      "    keep25 indented\n\n```js\nkeep26\n```\n\n~~~\nkeep27\n~~~\n\n"
      "<div>\nkeep44\n</div>\n\n<!-- drop3 -->\n\n"
      "| keep45 | keep46 |\n| --- | --- |\n| keep47 | keep48 |\n\n"
      "![drop8](missing.png \"drop9\") keep28[^n]\n\n[^n]: keep29 [keep30](http://x.y)\n\n"
      "***\n___\n\nkeep31 [unclosed *keep32 **keep33 [^undefined34] <b keep35\n\n"
      "%% drop10 %% keep36 ^block-id\n\n[[keep37|keep38]] ![[drop11.png]]\n\n"
      "\\*keep39\\* &#x2603; &bogus; keep40\xff\xfe " +
      std::string("keep41\0 keep42\n", 15) + ">>>>>>>>>> - - - 1. keep43\n";
  std::string json = converted(markdown);
  auto words = words_of(json);
  for (int i = 1; i <= 48; ++i) {
    if (i == 34) continue;  // "[^undefined34]" names no note and is left out: checked below
    if (i == 37) continue;  // a wikilink shows its alias
    EXPECT_TRUE(words.count("keep" + std::to_string(i))) << "keep" << i << " in " << json;
  }
  EXPECT_FALSE(words.count("undefined34"));
  for (int i = 1; i <= 11; ++i) EXPECT_FALSE(words.count("drop" + std::to_string(i))) << "drop" << i;
  // The wrapper cut off by converted is put back, so the strict reader sees a whole document. It
  // has to accept it in spite of the zero byte and the broken UTF-8 in the input.
  EXPECT_TRUE(TiptapDoc::parse_strict(R"({"type":"doc","content":)" + json + "}"));
}

TEST(MdConvert, DeepNestingKeepsItsWordsAndStaysReadable) {
  // The first two inputs nest on a single line. The third indents each item two spaces more than
  // the last, about nine million spaces in all, and the fourth mixes 4,000 quote and list markers
  // with long runs of stars. A conversion that recursed once for each marker would risk running
  // out of stack.
  const std::string inputs[] = {
      std::string(100'000, '>') + " deep1 *deep2*\n",
      [] {
        std::string s;
        for (int i = 0; i < 3'000; ++i) s += "- ";
        return s + "deep1 deep2\n";
      }(),
      [] {
        std::string s;
        for (int i = 0; i < 3'000; ++i) s += std::string(2 * i, ' ') + "- deep1\n";
        return s + "deep2\n";
      }(),
      [] {
        std::string s;
        for (int i = 0; i < 2'000; ++i) s += "> 1. ";
        return s + "deep1\n\n" + std::string(50'000, '*') + "deep2" + std::string(50'000, '*') + "\n";
      }(),
  };
  for (const auto& markdown : inputs) {
    std::string json = converted(markdown);
    auto words = words_of(json);
    EXPECT_TRUE(words.count("deep1") && words.count("deep2")) << markdown.substr(0, 40);
    // Keeping the words is not enough: the result must also be shallow enough for the strict
    // reader to take it back. Failure messages show only the first 40 characters, as the inputs
    // run to megabytes.
    EXPECT_TRUE(TiptapDoc::parse_strict(R"({"type":"doc","content":)" + json + "}")) << markdown.substr(0, 40);
  }
}

}  // namespace
