// The codex book's reading and shared helpers as tables, and the Markdown export of one small book
// against its golden file.
#include <cmark-gfm.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/ids.h"
#include "common/json.h"
#include "common/text.h"
#include "export/codex_book.h"
#include "export/codex_markdown.h"
#include "export/codex_pdf.h"
#include "pictures/tests/picture_fixtures.h"

namespace fs = std::filesystem;
using tavlen::Json;
using namespace tavlen::exports;

namespace {

// A scratch project folder with pictures in ".tavlen-assets", removed at the end.
struct Folder {
  // The new id in the name gives each fixture a folder of its own, so tests running side by side
  // neither see nor delete one another's files.
  fs::path root = fs::temp_directory_path() / ("tavlen-codex-export-" + tavlen::new_uuid());
  Folder() { fs::create_directories(root / ".tavlen-assets"); }
  ~Folder() { fs::remove_all(root); }
  // `ASSERT_TRUE` returns without a value, so this helper has to stay void. A failed write is
  // recorded and leaves only the helper; the calling test runs on.
  void picture(const std::string& name, const char* format = "png", int w = 8, int h = 6) {
    ASSERT_TRUE(tavlen::write_file_atomic(root / ".tavlen-assets" / name, picture_fixtures::make_picture(format, w, h)));
  }
};

// An unreadable golden file gives "?" instead of an empty text, so it cannot pass for a match with
// empty output.
std::string golden(const std::string& name) { return tavlen::read_file(fs::path(TAVLEN_TEST_DATA) / name).value_or("?"); }

}  // namespace

TEST(CodexBook, ReadingKeepsTheRulesOfEveryRecord) {
  struct Case {
    const char* json;
    const char* error;  // "" when the book reads
  };
  // Each error is looked for as a part of the message, not as the whole of it. The last two rows
  // must read: a null portrait and the unknown keys "id" and "extra" do no harm, and 4294967295,
  // the largest unsigned 32-bit value, still fits a count, while -1 and 2.5 are refused. Null is
  // fine for the portrait but not for the summary.
  const Case cases[] = {
      {R"({"title": "T"})", "missing field `entries`"},
      {R"({"title": "T", "entries": [{"section": "A"}]})", "missing field `name`"},
      {R"({"title": "T", "entries": [{"name": "N", "appears_in": [{"name": "c", "count": -1}]}]})", "count"},
      {R"({"title": "T", "entries": [{"name": "N", "appears_in": [{"name": "c", "count": 2.5}]}]})", "count"},
      {R"({"title": "T", "entries": [{"name": "N", "summary": null}]})", "summary"},
      {R"({"title": "T", "entries": [{"name": "N", "identity": [{"label": "x"}]}]})", "missing field `value`"},
      {R"({"title": "T", "entries": "none"})", "entries"},
      {R"({"title": "T", "entries": [{"name": "N", "portrait": null, "id": "e1"}], "extra": 1})", ""},
      {R"({"title": "T", "entries": [{"name": "N", "appears_in": [{"name": "c", "count": 4294967295}]}]})", ""},
  };
  for (const Case& c : cases) {
    auto book = read_codex_book(Json::parse(c.json));
    if (*c.error == '\0') {
      EXPECT_TRUE(book.ok()) << c.json << ": " << (book ? "" : book.error());
    } else {
      // This has to be an assertion that stops the test, as the next line asks for an error that a
      // book read without failure does not have.
      ASSERT_FALSE(book.ok()) << c.json;
      EXPECT_NE(book.error().find(c.error), std::string::npos) << c.json << ": " << book.error();
    }
  }
  // A null portrait reads as no portrait, and a book that does not mention front matter gets none.
  auto minimal = read_codex_book(Json::parse(R"({"title": "T", "entries": [{"name": "N", "portrait": null}]})"));
  ASSERT_TRUE(minimal.ok());
  EXPECT_FALSE(minimal->entries[0].portrait.has_value());
  EXPECT_FALSE(minimal->front_matter);
}

TEST(CodexBook, TheRootIsAlwaysTheOpenProjectsFolder) {
  CodexBook book;
  book.project_root = "/sent/by/the/page";
  // The root sent with the book is dropped even when no project is open. With one open, the root
  // is the parent of the project file, which for a bare "Mine.tavlen" is empty.
  EXPECT_EQ(codex_book_with_root(book, std::nullopt).project_root, "");
  EXPECT_EQ(codex_book_with_root(book, fs::path("/books/Mine/Mine.tavlen")).project_root, "/books/Mine");
  EXPECT_EQ(codex_book_with_root(book, fs::path("Mine.tavlen")).project_root, "");
}

TEST(CodexBook, ColoursAndParagraphs) {
  // Three digits are doubled, so "#ABC" becomes "#aabbcc". The "#" may be missing, outer blanks
  // are trimmed and letters are lowered. Whatever is not three or six hex digits after at most one
  // "#" gives the fallback "#8a7a63".
  const std::pair<const char*, const char*> colours[] = {
      {"#ABC", "#aabbcc"}, {" 12Ab9F ", "#12ab9f"}, {"#8A7A63", "#8a7a63"}, {"red", "#8a7a63"},
      {"", "#8a7a63"},     {"##abc", "#8a7a63"},    {"#12345", "#8a7a63"},  {"#12345g", "#8a7a63"},
  };
  for (auto [in, out] : colours) EXPECT_EQ(safe_color(in), out) << in;

  using V = std::vector<std::string_view>;
  // The blank line separates the two texts without yielding an empty paragraph, and the "\r"
  // before the newline goes. A carriage return on its own, as in the next check, separates
  // nothing, and a no-break space counts as blank.
  EXPECT_EQ(paragraphs("First\r\n\n  Second  \n"), (V{"First", "Second"}));
  EXPECT_EQ(paragraphs("one\rtwo"), (V{"one\rtwo"}));
  EXPECT_EQ(paragraphs(" \n\t \u00a0"), V{});
  EXPECT_EQ(paragraphs("last"), V{"last"});
}

TEST(CodexBook, MarkdownEscapesOnlyItsOwnCharacters) {
  EXPECT_EQ(md("  a*b_c #1 <x> [y] `z` | \\  "), "a\\*b\\_c \\#1 \\<x\\> \\[y\\] \\`z\\` \\| \\\\");
  EXPECT_EQ(md("line\nbreak & \"quotes\""), "line\nbreak & \"quotes\"");
  // The block form escapes within each paragraph, trims it and joins the paragraphs with exactly
  // one blank line.
  EXPECT_EQ(md_block("One *\r\n\n Two "), "One \\*\n\nTwo");
}

TEST(CodexMarkdown, ABookWithFrontMatterMatchesItsGoldenFile) {
  Folder folder;
  folder.picture("face.png");
  auto book = read_codex_book(Json::parse(R"({
    "title": "Storm", "subtitle": "3 entries", "front_matter": true,
    "entries": [
      {"name": "a*b_c", "section": "Characters", "role": "Lead", "role_color": "#abc",
       "summary": "A sailor.\nOf few words.", "description": "Born at sea.\r\n\r\nNever left it.",
       "aliases": ["Kit", " ", "K_"], "portrait": "face.png",
       "identity": [{"label": "Age", "value": "31"}, {"label": "", "value": "unlabelled"},
                    {"label": "Blank", "value": "  "}],
       "groups": [{"title": "Looks", "fields": [{"label": "Eye colour", "value": "Grey"},
                                                  {"label": "Bio", "value": "Tall.\nQuiet.", "long": true}]},
                  {"title": "Empty", "fields": [{"label": "Nothing", "value": " "}]},
                  {"title": "", "fields": [{"label": "Loose", "value": "end"}]}],
       "gallery": ["face.png", "gone.png"],
       "appears_in": [{"name": "Chapter [1]", "count": 3}, {"name": "Chapter 2", "count": 0}]},
      {"name": "Bea", "section": "Characters", "appears_in": [{"name": "Chapter 2", "count": 0}]},
      {"name": "Harbour", "section": "Places", "portrait": "missing.png"}
    ]})"));
  ASSERT_TRUE(book.ok()) << book.error();
  // "Storm.tavlen" is never created: only its parent folder is used, to find the pictures.
  CodexBook rooted = codex_book_with_root(*book, folder.root / "Storm.tavlen");
  CodexMarkdown out = build_markdown(rooted, "Storm images");
  EXPECT_EQ(out.text, golden("codex_three_entries.md"));
  // "gone.png" and "missing.png" do not exist in the folder and so are not listed. The check stops
  // the test on a wrong size because the first element is read below.
  ASSERT_EQ(out.pictures.size(), 1u);  // the portrait and the gallery picture are one file

  // Read by a CommonMark reader, a long field after a short one is a paragraph of its own, not a
  // part of the short one's list item.
  char* html = cmark_markdown_to_html(out.text.data(), out.text.size(), CMARK_OPT_DEFAULT);
  // cmark hands over a buffer that the caller must free, so the text is copied out first.
  const std::string read(html);
  free(html);
  EXPECT_NE(read.find("<li><strong>Eye colour:</strong> Grey</li>\n</ul>\n<p><strong>Bio</strong></p>"),
            std::string::npos)
      << read;
  EXPECT_EQ(out.pictures[0].second, "face.png");
}

TEST(CodexMarkdown, EmptyBooks) {
  CodexBook book;
  book.title = "Storm";
  // Without front matter even the title is left out, and an empty book comes to a single newline.
  EXPECT_EQ(build_markdown(book, "x").text, "\n");
  book.front_matter = true;
  book.subtitle = "0 entries";
  EXPECT_EQ(build_markdown(book, "x").text, "# Storm — Codex\n\n*0 entries*\n\n*This Codex is empty.*\n");
}

TEST(CodexMarkdown, PicturesAreCopiedBesideTheFileOnceAndFailuresLeaveNoFile) {
  Folder folder;
  folder.picture("face.png");
  CodexBook book;
  book.title = "T";
  // The root is set directly here, without `codex_book_with_root`, since the export takes it from
  // the book as it stands.
  book.project_root = folder.root.string();
  SheetEntry ann;
  ann.name = "Ann";
  ann.portrait = "face.png";
  ann.gallery = {"face.png"};
  book.entries.push_back(ann);
  const fs::path out = folder.root / "out" / "My Codex.md";
  fs::create_directories(out.parent_path());
  ASSERT_TRUE(export_codex_markdown(out, book));
  EXPECT_TRUE(fs::is_regular_file(folder.root / "out" / "My Codex images" / "face.png"));
  // The picture folder takes its name from the output file without its extension. The angle
  // brackets let the link target hold spaces, which would otherwise end it in Markdown.
  EXPECT_NE(tavlen::read_file(out)->find("![Ann](<My Codex images/face.png>)"), std::string::npos);

  // The picture folder's place is taken by a file: no folder, no Markdown file.
  const fs::path blocked = folder.root / "out" / "Blocked.md";
  // A plain file under the name the folder needs makes creating the folder fail. The Markdown file
  // must not have been written by then, or it would link to pictures that are not there.
  ASSERT_TRUE(tavlen::write_file_atomic(folder.root / "out" / "Blocked images", "x"));
  auto failed = export_codex_markdown(blocked, book);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().rfind("Could not make the images folder: ", 0), 0u) << failed.error();
  EXPECT_FALSE(fs::exists(blocked));

  // Without pictures no folder is made.
  book.project_root.clear();
  // The entry still names "face.png" as portrait and gallery picture, but with an empty root it is
  // not found, so there is nothing to copy.
  ASSERT_TRUE(export_codex_markdown(folder.root / "out" / "Plain.md", book));
  EXPECT_FALSE(fs::exists(folder.root / "out" / "Plain images"));
}

TEST(CodexPdf, EscapesKeepEveryCharacterPlain) {
  // The text becomes a Typst string literal, in which "*" and "#" are ordinary characters; just
  // the quotes need a backslash here.
  EXPECT_EQ(tx(R"(*x* #y "z")"), R"(#"*x* #y \"z\"")");
  // A backslash is an ordinary character of a file name here: it stays, escaped, naming that file.
  EXPECT_EQ(tpath(fs::path(R"(/p/a\b"c.png)")), R"(/p/a\\b\"c.png)");
  EXPECT_EQ(ts_array({}), "()");
  // The trailing comma matters: in Typst, parentheses around one value without a comma are mere
  // grouping, not an array.
  EXPECT_EQ(ts_array({"one"}), R"(("one", ))");
  EXPECT_EQ(ts_array({"a\"b", "c"}), R"(("a\"b", "c", ))");
  // The first letters of the first and last words count, so "marie" is skipped; one word gives one
  // letter and a blank name gives "·". "ß" grows to "SS" in upper case, so initials can be longer
  // than two letters. No-break and em spaces separate words too.
  const std::pair<const char*, const char*> names[] = {
      {"anne marie dubois", "AD"}, {"Anne", "A"}, {"   ", "·"}, {"", "·"},
      {" ßen  émile ", "SSÉ"}, {"\u00A0x\u2003y", "XY"},
  };
  for (const auto& [name, letters] : names) EXPECT_EQ(initials(name, ""), letters) << name;
  // The case of the book's language, never the machine's.
  EXPECT_EQ(initials("ilhan işık", "tr"), "İİ");
  // In Turkish "i" becomes "İ" and the dotless "ı" becomes "I"; a tag with a region follows the
  // same rule. In English both become "I".
  EXPECT_EQ(initials("ilhan ırmak", "tr-TR"), "İI");
  EXPECT_EQ(initials("ilhan işık", "en"), "II");
}

TEST(CodexPdf, TwoSheetsMatchTheirGoldenMarkup) {
  Folder folder;
  folder.picture("face.png");
  folder.picture("wide.png", "png", 12, 6);
  // This file exists but is no picture, whereas "gone.png" does not exist at all, so the markup is
  // tested against both kinds of unusable picture.
  ASSERT_TRUE(tavlen::write_file_atomic(folder.root / ".tavlen-assets" / "noise.png", std::string(500, 'x')));
  auto book = read_codex_book(Json::parse(R"({
    "title": " Storm ", "subtitle": "2 entries", "front_matter": true,
    "entries": [
      {"name": "a*b \"c\"", "section": "Characters", "role": "Lead", "role_color": "#ABC",
       "summary": " A sailor. ", "description": "Born at sea.",
       "aliases": ["Kit", " ", "K_"], "portrait": "face.png",
       "identity": [{"label": "Age", "value": " 31 "}, {"label": "Blank", "value": "  "}],
       "groups": [{"title": "Looks", "fields": [{"label": "Eye colour", "value": "Grey"},
                                                  {"label": "Bio", "value": "Tall.\nQuiet.", "long": true}]},
                  {"title": "Empty", "fields": [{"label": "Nothing", "value": " "}]},
                  {"title": "", "fields": [{"label": "", "value": "Only long", "long": true}]}],
       "gallery": ["wide.png", "gone.png", "noise.png"],
       "appears_in": [{"name": "Chapter #1", "count": 3}, {"name": "Chapter 2", "count": 0}]},
      {"name": "anne marie dubois", "section": "Places", "role_color": "red", "portrait": "noise.png",
       "appears_in": [{"name": "Chapter 2", "count": 1}]}
    ]})"));
  ASSERT_TRUE(book.ok()) << book.error();
  tavlen::typeset::BuildState build;
  std::string markup = build_typst(build, codex_book_with_root(*book, folder.root / "Storm.tavlen"));
  // The markup holds absolute paths into the scratch folder, whose name changes with every run.
  // Putting "{root}" in their place is what makes a comparison with a fixed golden file possible.
  tavlen::replace_all(markup, tavlen::path_text(folder.root), "{root}");
  EXPECT_EQ(markup, golden("codex_two_entries.typ"));
}
