// The genre kits' readers and text functions, one table per function, with strings written here
// and the tiny kit in tests/data/kit.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bookparts/special_page.h"
#include "common/atomic_file.h"
#include "project/tests/scratch.h"
#include "style/field_table.h"
#include "tools/genre_kits.h"

namespace fs = std::filesystem;
namespace kits = tavlen::tools::genre_kits;
using tavlen::Json;

namespace {

const fs::path kKit = fs::path(TAVLEN_TEST_DATA) / "kit";

// The plain text of a converted document, block by block.
std::vector<std::string> texts(const std::string& json) {
  std::vector<std::string> out;
  const Json doc = Json::parse(json);
  // A std::function, because the lambda calls itself by name. A node with "text" is a leaf, and
  // the texts of other nodes' children are joined without a separator, so the runs of one block
  // read as one string. A node with neither key yields "", which keeps an empty block in the list
  // as an entry of its own.
  std::function<std::string(const Json&)> text = [&](const Json& node) -> std::string {
    if (node.contains("text")) return node["text"].get<std::string>();
    std::string joined;
    if (node.contains("content")) {
      for (const auto& child : node["content"]) joined += text(child);
    }
    return joined;
  };
  for (const auto& block : doc["content"]) out.push_back(text(block));
  return out;
}

}  // namespace

// A tag counts only at the very end of the text, with blanks after it allowed. The names inside
// are split at commas and trimmed, and the text before the braces loses its trailing blank.
TEST(GenreKitsText, SplitTag) {
  using Tags = std::optional<std::vector<std::string>>;
  struct Case {
    std::string text, name;
    // No braces and empty braces differ: "Epigraph: Words" has no tags at all, while "Name {}" has
    // a list holding one empty tag.
    Tags tags;
  } cases[] = {
      {"Epigraph: Words {literary}", "Epigraph: Words", Tags{{"literary"}}},
      {"Draft | #aaa {literary, memoir}  ", "Draft | #aaa", Tags{{"literary", "memoir"}}},
      {"Epigraph: Words", "Epigraph: Words", std::nullopt},
      {"Name {}", "Name", Tags{{""}}},
      {"Braces {a} in the middle", "Braces {a} in the middle", std::nullopt},
  };
  for (const auto& c : cases) {
    auto [name, tags] = kits::split_tag(c.text);
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(tags, c.tags) << c.text;
  }
}

// A comment may span lines, and the line breaks around it stay. "<!-->" is a whole comment, its
// closing arrow sharing the opening dashes. A comment that is never closed takes everything after
// it, so "lost" is gone.
TEST(GenreKitsText, StripCommentsAndSections) {
  struct Case {
    std::string text, stripped;
  } cases[] = {
      {"a<!-- one\ntwo -->b", "ab"},
      {"a\n<!-->\nb", "a\n\nb"},
      {"keep\n<!-- never closed\nlost", "keep\n"},
      {"no comment", "no comment"},
  };
  for (const auto& c : cases) EXPECT_EQ(kits::strip_comments(c.text), c.stripped) << c.text;

  // The marker includes its space, so "### not a heading" does not match "## " and stays in the
  // body of "One". The input also checks that CRLF becomes LF, that a title loses its trailing
  // blank, and that a heading on the last line gets an empty body.
  const kits::Sections split = kits::sections("intro\r\n## One\nbody\n### not a heading\n## Two \n", "## ");
  EXPECT_EQ(split.preamble, "intro\n");
  ASSERT_EQ(split.sections.size(), 2u);
  EXPECT_EQ(split.sections[0], (std::pair<std::string, std::string>{"One", "body\n### not a heading\n"}));
  EXPECT_EQ(split.sections[1], (std::pair<std::string, std::string>{"Two", ""}));
}

// One text is read for two variants: entries without a tag belong to both, and tagged ones only to
// the variant they name. The second half checks that an entry that cannot be used fails the whole
// read with a message naming it.
TEST(GenreKitsSetup, ReadsTheListsAndNamesWhatItCannotUse) {
  const std::string good =
      "# Setup\n## Labels\n- Draft | #aaa\n- Late | #bbb {memoir}\nnot a bullet | #ccc\n"
      "## Statuses\n- One, Two\n- Idea, Done\n## Word target\n80000 {literary}\n- 70000\n- +65000 {memoir}\n"
      "## Codex sections\n- People | icon: book-user\n- Places | map-pin\n"
      "## Outliner columns\n- POV | dropdown: Hero, Villain\n- When | date\n"
      "## Timeline plotlines\n- Main | #123456\n## Other\n- ignored\n";
  auto literary = kits::parse_setup(good, "literary");
  ASSERT_TRUE(literary) << literary.error();
  // "Late" is tagged for memoir, and "not a bullet" has no dash, so only "Draft" is left.
  ASSERT_EQ(literary->labels.size(), 1u);
  EXPECT_EQ(literary->labels[0].name, "Draft");
  EXPECT_EQ(literary->labels[0].color, "#aaa");
  // Each status line replaces the one before it, so "One, Two" leaves no trace.
  EXPECT_EQ(literary->statuses, (std::vector<std::string>{"Idea", "Done"}));
  EXPECT_EQ(literary->word_target, 70000);  // the last number that parses wins
  ASSERT_EQ(literary->codex_sections.size(), 2u);
  // An icon may be written with or without the "icon:" prefix.
  EXPECT_EQ(literary->codex_sections[0].icon, "book-user");
  EXPECT_EQ(literary->codex_sections[1].icon, "map-pin");
  ASSERT_EQ(literary->columns.size(), 2u);
  EXPECT_EQ(literary->columns[0].field_type, "dropdown");
  EXPECT_EQ(literary->columns[0].options, (std::vector<std::string>{"Hero", "Villain"}));
  EXPECT_EQ(literary->columns[1].field_type, "date");
  EXPECT_EQ(literary->plotlines.size(), 1u);
  auto memoir = kits::parse_setup(good, "memoir");
  ASSERT_TRUE(memoir);
  // The memoir variant also gets "Late", and its own target line comes after 70000 and wins. The
  // leading plus sign of "+65000" is accepted.
  EXPECT_EQ(memoir->labels.size(), 2u);
  EXPECT_EQ(memoir->word_target, 65000);

  // A complete setup without tags, to which the later cases add a single bad entry, so that the
  // error can only come from that entry. The first three cases instead lack a usable required
  // list: "80,000", "+-5" and "1 000" do not count as numbers, which leaves the word target
  // missing.
  const std::string base = "## Labels\n- A | #aaa\n## Statuses\n- Idea\n## Word target\n- 1000\n";
  struct Case {
    std::string text, error;
  } cases[] = {
      {"## Labels\n- A | #aaa\n## Statuses\n- Idea\n## Word target\n- 80,000\n",
       "setup.md needs Labels, Statuses and a Word target"},
      {"## Labels\n- A | #aaa\n## Word target\n- 1000\n", "setup.md needs Labels, Statuses and a Word target"},
      {"## Labels\n- A | #aaa\n## Statuses\n- Idea\n## Word target\n- +-5\n- 1 000\n",
       "setup.md needs Labels, Statuses and a Word target"},
      {base + "## Outliner columns\n- POV | select\n", "column \"POV\": type \"select\""},
      {base + "## Outliner columns\n- POV\n", "column \"POV\""},
      {base + "## Labels\n- Lonely\n", "label \"Lonely\""},
      {base + "## Codex sections\n- People\n", "Codex section \"People\""},
      {base + "## Timeline plotlines\n- Main\n", "plotline \"Main\""},
  };
  for (const auto& c : cases) {
    auto setup = kits::parse_setup(c.text, "outline");
    ASSERT_FALSE(setup) << c.text;
    EXPECT_EQ(setup.error(), c.error);
  }
}

// The page text covers the places guidance can come from: a line in parentheses, a quoted block,
// and a quoted block after a rule. None of it may reach the page's content.
TEST(GenreKitsPages, ReadsKindsGuidanceAndVariants) {
  const std::string text =
      "# Front\n<!-- a comment\nover lines -->\n"
      "## Contents: Contents\n(Filled in automatically.)\n> Keep it.\n"
      "## Epigraph: Words {literary}\nThe sea keeps\nevery name.\n\n— Harbour saying\n"
      "## Dedication: For\nTo Ann\n---\n> Guidance (delete this block): Keep it short.\n>\n> Builder note: skip\n"
      "## Note (not a page): Extra\nLine one\nLine two\n";
  auto literary = kits::parse_pages(text, "literary");
  ASSERT_TRUE(literary) << literary.error();
  ASSERT_EQ(literary->size(), 4u);
  const kits::Page& toc = (*literary)[0];
  EXPECT_EQ(toc.kind, "toc");
  EXPECT_EQ(toc.title, "Contents");
  // The body of a contents page is the application's own special page content, not something
  // converted from the kit's text.
  EXPECT_EQ(toc.content, tavlen::bookparts::special_page::special_page_meta("toc").content);
  // The parenthesised line loses its parentheses and the quote its marker, and a blank line parts
  // the two.
  EXPECT_EQ(toc.guidance, "Filled in automatically.\n\nKeep it.");
  EXPECT_EQ((*literary)[1].kind, "epigraph");
  EXPECT_EQ((*literary)[1].content, kits::epigraph_json("The sea keeps\nevery name.\n\n— Harbour saying"));
  const kits::Page& dedication = (*literary)[2];
  // The "Guidance (delete this block):" lead and the builder note are both dropped, so only the
  // advice itself is left.
  EXPECT_EQ(dedication.guidance, "Keep it short.");
  EXPECT_EQ(texts(dedication.content), (std::vector<std::string>{"To Ann"}));
  EXPECT_EQ((*literary)[3].kind, "note");
  // The epigraph is tagged for literary, so memoir gets the other three pages.
  EXPECT_EQ(kits::parse_pages(text, "memoir")->size(), 3u);

  // An empty error means the text must be read without failure. In the last case the unclosed
  // comment swallows "## Nonsense", a heading that has no colon and would otherwise be refused
  // like "## Contents" in the first.
  struct Case {
    std::string text, error;
  } cases[] = {
      {"## Contents\nx\n", "page heading \"Contents\""},
      {"## Preface: Hello\nx\n", "page type \"Preface\""},
      {"## Intro: Hi {memoir}\n", ""},  // skipped for this variant, so never checked
      {"## Dedication: x\n<!-- unclosed\n## Nonsense\n", ""},
  };
  for (const auto& c : cases) {
    auto pages = kits::parse_pages(c.text, "outline");
    if (c.error.empty()) {
      EXPECT_TRUE(pages) << c.text;
    } else {
      ASSERT_FALSE(pages) << c.text;
      EXPECT_EQ(pages.error(), c.error);
    }
  }
}

// A beat takes the part heading above it unless it says "Outside parts: yes". That field affects
// its own beat alone: "Apart" has no part, while "Kept", which follows it, is in "Act One" again.
TEST(GenreKitsOutline, ReadsBeatsPartsAndNotes) {
  const std::string text =
      "# Outline\nIntro line.\n\nMore intro.\n"
      "## Part: Act One\n"
      "### Meet\n- Label: Meeting\n- Position: around 10%\n- Chapters: 3 chapters\n- Synopsis: They meet\n  and talk.\n"
      "- Notes:\n  Line one\n\n  Line two\n"
      "### Apart\n- Label: Crisis\n- Outside parts: yes\n- Synopsis: S\n- Notes: N\n"
      "### Kept\n- Label: Crisis\n- Synopsis: S\n- Notes: N\n";
  auto outline = kits::parse_outline(text);
  ASSERT_TRUE(outline) << outline.error();
  EXPECT_EQ(outline->intro, "Intro line.\n\nMore intro.");
  ASSERT_EQ(outline->beats.size(), 3u);
  const kits::Beat& meet = outline->beats[0];
  EXPECT_EQ(meet.part, "Act One");
  // Only the leading number of "3 chapters" counts. A value that starts with a word, such as
  // "three", is an error below.
  EXPECT_EQ(meet.chapters, 3u);
  EXPECT_EQ(meet.position, "around 10%");
  // A synopsis continued on an indented line is joined with a space, whereas notes lose the indent
  // but keep their line breaks and blank lines.
  EXPECT_EQ(meet.synopsis, "They meet and talk.");
  EXPECT_EQ(meet.notes, "Line one\n\nLine two");
  EXPECT_EQ(outline->beats[1].part, std::nullopt);
  EXPECT_EQ(outline->beats[2].part, "Act One");

  // A bad field is reported before the check for required fields: the cases with too many digits
  // and with "Mood" also lack a synopsis and notes, yet the message names the field. Twenty nines
  // exceed 64 bits and must fail instead of wrapping. Notes with nothing but blank lines count as
  // missing.
  struct Case {
    std::string text, error;
  } cases[] = {
      {"### Meet\n- Label: L\n- Chapters: three\n- Synopsis: S\n- Notes: N\n", "Meet: Chapters: three"},
      {"### Meet\n- Label: L\n- Chapters: 99999999999999999999\n", "Meet: Chapters: 99999999999999999999"},
      {"### Meet\n- Label: L\n- Mood: grim\n", "Meet: unknown outline field \"Mood\""},
      {"### Meet\n- Label: L\n- Synopsis: S\n", "beat \"Meet\" needs a Label, a Synopsis and Notes"},
      {"### Meet\n- Label: L\n- Synopsis: S\n- Notes:\n\n", "beat \"Meet\" needs a Label, a Synopsis and Notes"},
  };
  for (const auto& c : cases) {
    auto read = kits::parse_outline(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error(), c.error);
  }
  // Zero chapters is a valid value, not a missing one.
  auto zero = kits::parse_outline("### Meet\n- Label: L\n- Chapters: 0\n- Synopsis: S\n- Notes: N\n");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->beats[0].chapters, 0u);
}

// Quoted lines under a field become its help text, joined with spaces, and the list after
// "dropdown:" becomes its options. A section without fields is kept, so a template may hold an
// empty heading.
TEST(GenreKitsCodex, ReadsTemplatesAndNamesWhatItCannotUse) {
  const std::string text =
      "# Sheets\n\nThe intro.\n## Template: Character\n### Section: Basics\n- Role | dropdown: Lead, Friend\n"
      "  > Where they stand.\n  > In the story.\n- Age | text\n### Section: Empty\n";
  auto codex = kits::parse_codex(text);
  ASSERT_TRUE(codex) << codex.error();
  EXPECT_EQ(codex->intro, "The intro.");
  ASSERT_EQ(codex->templates.size(), 1u);
  const auto& basics = codex->templates[0].sections[0];
  EXPECT_EQ(basics.fields[0].options, (std::vector<std::string>{"Lead", "Friend"}));
  EXPECT_EQ(basics.fields[0].help, "Where they stand. In the story.");
  EXPECT_EQ(codex->templates[0].sections[1].fields.size(), 0u);

  // Each message starts with the template's name, "T: ", so that a bad line can be found in a file
  // of several templates.
  struct Case {
    std::string text, error;
  } cases[] = {
      {"## Template: T\n- Role | text\n", "T: field before any section"},
      {"## Template: T\n### Section: S\n- Role text\n", "T: \"Role text\" has no type"},
      {"## Template: T\n### Section: S\n- Role | number\n", "T: field type \"number\""},
  };
  for (const auto& c : cases) {
    auto read = kits::parse_codex(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error(), c.error);
  }
}

// Checks two rewrites that run at different points: kit_markdown turns tables and task boxes into
// plain lists, and page_markdown keeps short lines apart.
TEST(GenreKitsText, KitMarkdownAndPageMarkdown) {
  // In a table each row becomes a list item with its first cell in bold and the second cell
  // introduced by its column header. The first column's header is dropped, and a table without
  // rows leaves an empty line. A line with a pipe but no dashed row under it is ordinary text. "[
  // ]" and "[x]" both become the open ballot box, while "[X]" stays as written.
  struct Case {
    std::string text, markdown;
  } cases[] = {
      {"| Trope | Why it works |\n| --- | :---: |\n| Enemies to lovers | Friction. |\nAfter\n",
       "- **Enemies to lovers**. Why it works: Friction.\n\nAfter\n"},
      {"| A | B |\n| - | - |\n", "\n"},
      {"| not a table\nplain\n", "| not a table\nplain\n"},
      {"  - [x] Print proofs\n- [ ] Blurb\n", "  - \u2610 Print proofs\n- \u2610 Blurb\n"},
      {"  - [X] Print proofs\n", "  - [X] Print proofs\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(kits::kit_markdown(c.text), c.markdown) << c.text;

  // Two blanks at a line's end are a hard break in Markdown, which keeps credits such as "Text by
  // Ann Lee" on their own line. A line of 60 characters is taken for wrapped prose and gets none.
  // Neither do lines next to a list item or a heading, nor the last line of a paragraph.
  const std::string sixty(60, 'x');
  struct Page {
    std::string text, markdown;
  } pages[] = {
      {"Text by Ann Lee\nCover by Bo Tan\n\nMore", "Text by Ann Lee  \nCover by Bo Tan\n\nMore\n"},
      {sixty + "\nnext", sixty + "\nnext\n"},
      {"Intro\n- item\n# Head\nline", "Intro\n- item\n# Head\nline\n"},
  };
  for (const auto& p : pages) EXPECT_EQ(kits::page_markdown(p.text), p.markdown) << p.text;

  // The converter makes one list item of the table and an item with its ballot box of the task.
  EXPECT_EQ(texts(kits::md_json("- [ ] Blurb\n")), (std::vector<std::string>{"\u2610 Blurb"}));
}

TEST(GenreKitsText, EpigraphAfterH1AndThousands) {
  // A closing paragraph that starts with a dash becomes the attribution, outside the quote, and
  // the quote's wrapped lines are joined with single spaces. The comparison is on the text, not on
  // parsed JSON, so key order and compact form count too.
  EXPECT_EQ(kits::epigraph_json("The sea keeps\n every name.\n\n— Harbour saying\n"),
            R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text",)"
            R"("text":"The sea keeps every name."}]}]},{"type":"attributionBlock","content":[{"type":"text",)"
            R"("text":"— Harbour saying"}]}]})");
  EXPECT_EQ(kits::epigraph_json("The sea keeps every name."),
            R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text",)"
            R"("text":"The sea keeps every name."}]}]}]})");
  // Empty text still gives a quote block, with no paragraph in it.
  EXPECT_EQ(kits::epigraph_json(""), R"({"type":"doc","content":[{"type":"blockquote","content":[]}]})");

  // The first level-one heading gives the title and leaves the body, while the text before it is
  // kept and a second heading stays in the body. Without a heading the title is empty.
  struct Case {
    std::string text, title, body;
  } cases[] = {
      {"Draft\n\n# Launch list\n\nStep one\n", "Launch list", "Draft\n\nStep one\n"},
      {"No heading\n\nhere", "", "No heading\nhere\n"},
      {"# One\n# Two\n", "One", "# Two\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kits::after_h1(c.text), (std::pair<std::string, std::string>{c.title, c.body})) << c.text;
  }

  // Groups are counted from the right and the sign is not a digit, so 100000 gets no leading comma
  // and -1234 becomes "-1,234".
  const std::pair<std::int64_t, std::string> numbers[] = {
      {0, "0"}, {999, "999"}, {1500, "1,500"}, {1234567, "1,234,567"}, {100000, "100,000"}, {-1234, "-1,234"}};
  for (const auto& [n, text] : numbers) EXPECT_EQ(kits::thousands(n), text);
}

// A folder without style.json yields the default style. A file with one key changes that setting
// and leaves the rest at the default.
TEST(GenreKitsStyle, LaysStyleJsonOverTheDefault) {
  scratch::Folder folder;
  // ASSERT_TRUE returns only from the lambda, so a failed write is reported but the test body goes
  // on.
  auto write = [&](const std::string& json) {
    ASSERT_TRUE(tavlen::write_file_atomic(folder.path / "style.json", json));
  };
  auto plain = kits::kit_style(folder.path);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(*plain, tavlen::style::default_project_style());

  write(R"({"print_specs": {"print_in_colour": true}})");
  auto colour = kits::kit_style(folder.path);
  ASSERT_TRUE(colour) << colour.error();
  auto expected = tavlen::style::default_project_style();
  expected.print_specs.print_in_colour = true;
  EXPECT_EQ(*colour, expected);

  // Messages start with the path of the file, and an unknown nested key is named by its dotted
  // path. For the wrong type and the broken JSON only that start is fixed, which leaves the detail
  // after it free to change.
  const std::string file = (folder.path / "style.json").string();
  struct Case {
    std::string json, error_start;
  } cases[] = {
      {R"({"no_such_key": 1})", file + ": no setting \"no_such_key\""},
      {R"({"print_specs": {"colour": "red"}})", file + ": no setting \"print_specs.colour\""},
      {R"({"print_specs": 5})", file + ": "},
      {"{not json", file + ": "},
  };
  for (const auto& c : cases) {
    write(c.json);
    auto style = kits::kit_style(folder.path);
    ASSERT_FALSE(style) << c.json;
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(style.error().rfind(c.error_start, 0), 0u) << style.error();
  }
}

// The percentage is applied to the word target: 25% of 80,000 is 20,000, and 10-15% of 90,000 runs
// from 9,000 to 13,500. A range from 0 is worded as "the first 4,000 words". Without a percentage
// or with a target of 0 the position stands alone. The 400 nines check that a huge number stops at
// the largest 64-bit value.
TEST(GenreKitsStyle, PositionLineUnwrapAndCodexGuide) {
  struct Case {
    std::string position;
    std::int64_t target;
    std::string line;
  } cases[] = {
      {"around 25%", 80000,
       "Where it falls: around 25% of the book, about 20,000 words in (of a 80,000-word draft). A guide, not a rule."},
      {"10-15%", 90000,
       "Where it falls: 10-15% of the book, about 9,000 to 13,500 words in (of a 90,000-word draft). A guide, not a "
       "rule."},
      {"0-5%", 80000, "Where it falls: 0-5% of the book, the first 4,000 words (of a 80,000-word draft). A guide, not a rule."},
      {"50% (the middle)", 1000, "Where it falls: 50% (the middle) of the book, about 500 words in (of a 1,000-word draft). A guide, not a rule."},
      {"Midpoint", 80000, "Where it falls: Midpoint."},
      {std::string(400, '9') + "%", 80000,
       "Where it falls: " + std::string(400, '9') +
           "% of the book, about 9,223,372,036,854,775,807 words in (of a 80,000-word draft). A guide, not a rule."},
      {"around 25%", 0, "Where it falls: around 25%."},
      {"", 80000, "Where it falls: ."},
  };
  for (const auto& c : cases) EXPECT_EQ(kits::position_line(c.position, c.target), c.line) << c.position;

  // A line is joined to the one before it unless it is blank or starts a list item, numbered or
  // indented items included, so "b" joins "- a" but "- c" keeps its own line and indent.
  EXPECT_EQ(kits::unwrap_lines("One\ntwo\n\n- a\nb\n  - c\n3. d\ne"), "One two\n\n- a b\n  - c\n3. d e");

  const std::vector<kits::CodexTemplateDef> templates = {
      {"Character", {{"Basics", {{"Role", "text", {}, "Who they are"}, {"Age", "text", {}, ""}}}, {"Empty", {}}}}};
  // A field without help text is listed by name alone, and a section without fields still gets its
  // heading.
  EXPECT_EQ(kits::codex_guide("", templates),
            "Make a new entry from one of these sheets with the + beside any Codex section.\n\n## Character\n\n"
            "### Basics\n\n- **Role**: Who they are\n- **Age**\n\n### Empty\n\n\n");
  // An intro goes in front of the fixed sentence and does not replace it.
  EXPECT_EQ(kits::codex_guide("Intro.", {}).rfind("Intro.\n\nMake a new entry", 0), 0u);
}

TEST(GenreKitsFixture, TheTinyKitReads) {
  // The setup and the pages depend on the variant and are read for both tags. The codex sheets and
  // the outline take no tag.
  for (const char* tag : {"outline", "bring"}) {
    auto setup = kits::parse_setup(*kits::read(kKit / "setup.md"), tag);
    ASSERT_TRUE(setup) << setup.error();
    auto codex = kits::parse_codex(*kits::read(kKit / "codex.md"));
    ASSERT_TRUE(codex) << codex.error();
    auto front = kits::parse_pages(*kits::read(kKit / "front-matter.md"), tag);
    ASSERT_TRUE(front) << front.error();
  }
  auto outline = kits::parse_outline(*kits::read(kKit / "outline.md"));
  ASSERT_TRUE(outline) << outline.error();
  scratch::Folder folder;
  // The byte 0xFF never occurs in UTF-8, so the read must fail and name the file.
  ASSERT_TRUE(tavlen::write_file_atomic(folder.path / "bad.md", "ok\xff\r\n"));
  auto bad = kits::read(folder.path / "bad.md");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), (folder.path / "bad.md").string() + ": the file is not UTF-8 text");
  ASSERT_TRUE(tavlen::write_file_atomic(folder.path / "crlf.md", "a\r\nb\r\n"));
  // Line ends are turned into LF on reading, so kit files saved with CRLF give the same text.
  EXPECT_EQ(*kits::read(folder.path / "crlf.md"), "a\nb\n");
  auto missing = kits::read(kKit / "none.md");
  ASSERT_FALSE(missing);
  // Only the path is compared, because the reason after it may depend on the system.
  EXPECT_EQ(missing.error().rfind((kKit / "none.md").string() + ": ", 0), 0u);
}
