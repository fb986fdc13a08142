// "import_markdown_manuscript" and "import_markdown_folder" as black boxes: folders made in the
// test, read back through "get_all_documents".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <functional>
#include <map>
#include <string>

#include "common/digest.h"
#include "common/json.h"
#include "import/tests/docx_fixtures.h"
#include "project/database.h"
#include "testing/cmd_session.h"
#include "testing/outside_program.h"

using tavlen::Json;
namespace fs = std::filesystem;
using docx_fixture::write_file;

namespace md_import_cmd_test {

// A fresh sandbox with a project named "Book" and a command session running on it. `CmdSandbox` is
// the first base, so it is built before `CmdSession` receives it. The ids of the system folders
// are fetched once and kept in `roots`.
struct Session : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  Session() : CmdSandbox("md-import-cmd"), CmdSession(static_cast<const CmdSandbox&>(*this)) {
    ok("create_project", {{"name", "Book"}, {"parentDir", books.string()}});
    roots = ok("get_system_folder_ids");
  }
  // The check on `finish()` runs in the destructor body, while both bases still exist, so every
  // test that uses a session also checks how it ended.
  ~Session() { EXPECT_EQ(finish(), 0); }

  fs::path book() const { return books / "Book"; }
  Json roots;

  // The documents under `parent`, in binder order.
  std::vector<Json> children(const std::string& parent) {
    std::vector<Json> out;
    // Asks for the whole list again on each call, so the result shows the project as the last
    // command left it.
    for (const auto& doc : ok("get_all_documents"))
      if (doc["parent_id"] == parent) out.push_back(doc);
    // Sorted by position so that tests can index the result. Two documents with the same position
    // would have no fixed order between them.
    std::sort(out.begin(), out.end(), [](const Json& a, const Json& b) { return a["position"] < b["position"]; });
    return out;
  }
  std::vector<std::string> names(const std::string& parent) {
    std::vector<std::string> out;
    for (const auto& doc : children(parent)) out.push_back(doc["name"]);
    return out;
  }
  // The names of the stored picture files, sorted because a directory is listed in no fixed order.
  // A missing folder gives an empty list, so "no pictures" holds whether or not the folder was
  // ever made.
  std::vector<std::string> pictures() {
    std::vector<std::string> out;
    if (fs::exists(book() / ".tavlen-assets"))
      for (const auto& entry : fs::directory_iterator(book() / ".tavlen-assets")) out.push_back(entry.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Makes a later import fail partway: a trigger put in through a second connection aborts each
  // insert into `documents` for which the SQL condition `when` holds. The condition may use `NEW`
  // for the incoming row. The trigger has a fixed name, so call `allow` before setting another one
  // in the same project. A failed `ASSERT_TRUE` leaves just this helper, and the test itself runs
  // on.
  void refuse(const std::string& when) {
    auto db = tavlen::project::Database::open_bare(book() / "Book.tavlen");
    ASSERT_TRUE(db) << db.error();
    std::string sql = "CREATE TRIGGER refused BEFORE INSERT ON documents WHEN " + when +
                      " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;";
    ASSERT_TRUE(db->exec(sql.c_str()));
  }
  // Takes the trigger away again, so that later commands in the same session can insert.
  void allow() {
    auto db = tavlen::project::Database::open_bare(book() / "Book.tavlen");
    ASSERT_TRUE(db) << db.error();
    ASSERT_TRUE(db->exec("DROP TRIGGER refused;"));
  }
};

// Searches the stored body as raw JSON text. That lets a test look for a node type such as
// "\"subheading\"", but a phrase that is split by bold or italic text is not found.
bool holds(const Json& doc, const std::string& words) { return doc["content"].get<std::string>().find(words) != std::string::npos; }

// Comments come out and the text around them comes in: the text after a comment that opens a
// block of raw HTML ("<!-- foo -->*bar*"), and around comments among the text as today's rule
// reads them ("<!-->", a comment holding "--").
TEST(MdImportCommands, CommentsComeOutAndTheTextAroundThemComesIn) {
  Session cmd;
  docx_fixture::Folder work;
  fs::create_directories(work / "Book");
  // "<!-->" is a complete comment by itself, so the "kept -->" after it is plain text and stays.
  // The blanks on both sides of a removed comment shrink to one, which gives "Inline WORDS kept
  // -->".
  write_file(work / "Book" / "01 One.md",
             "Before.\n\n<!-- a remark -->AFTERCOMMENT words\n*baz*\n\nInline <!-- a -- b --> WORDS <!--> kept -->\n");
  std::string id = cmd.ok("import_markdown_manuscript", {{"path", (work / "Book").string()}});
  auto top = cmd.children(id);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_TRUE(holds(top[0], "AFTERCOMMENT words"));
  EXPECT_TRUE(holds(top[0], "Inline WORDS kept -->")) << top[0]["content"];
  EXPECT_FALSE(holds(top[0], "a remark"));
  EXPECT_FALSE(holds(top[0], "a -- b"));
}

TEST(MdImportCommands, ManuscriptFolderIntoTheDraft) {
  Session cmd;
  docx_fixture::Folder work;
  fs::path novel = work / "My Novel";
  fs::create_directories(novel / "02 Part Two");
  fs::create_directories(novel / ".obsidian");
  write_file(novel / "01 Opening.md", "It was *dark*.\r\n");
  write_file(novel / "02 Part Two" / "a.md", "\xEF\xBB\xBFScene a words.");
  // This heading stands in the middle of the text, so "b" stays one document and the heading
  // becomes a subheading inside it.
  write_file(novel / "02 Part Two" / "b.md", "Scene b words.\n\n# Heading kept\n\nMore.");
  write_file(novel / "Acknowledgments.md", "Thanks to all.");
  // Two top headings split this file into the chapters "One" and "Two", and its own name "notes"
  // appears nowhere.
  write_file(novel / "notes.md", "# One\n\nFirst words.\n\n# Two\n\nSecond words.\n");
  write_file(novel / "picture.png", docx_fixture::png(3, 3));
  // With a document already in the draft, the check on `back()` shows that the import is added
  // after what is there.
  cmd.ok("create_document", {{"parentId", cmd.roots["draftId"]}, {"name", "Existing"}, {"docType", "chapter"}, {"position", 0}});
  std::size_t before = cmd.children(cmd.roots["draftId"]).size();

  std::string id = cmd.ok("import_markdown_manuscript", {{"path", novel.string()}});
  auto draft = cmd.children(cmd.roots["draftId"]);
  ASSERT_EQ(draft.size(), before + 1);
  EXPECT_EQ(draft.back()["id"], id);
  EXPECT_EQ(draft.back()["name"], "My Novel");
  auto top = cmd.children(id);
  std::vector<std::pair<std::string, std::string>> kinds;
  for (const auto& doc : top) kinds.emplace_back(doc["name"], doc["doc_type"]);
  // The number is dropped from "01 Opening" and "02 Part Two", though it still decides their
  // place. A folder becomes a chapter with its files as scenes, and the name "Acknowledgments"
  // gives that file a type of its own.
  EXPECT_EQ(kinds, (std::vector<std::pair<std::string, std::string>>{{"Opening", "chapter"},
                                                                      {"Part Two", "chapter"},
                                                                      {"Acknowledgments", "acknowledgments"},
                                                                      {"One", "chapter"},
                                                                      {"Two", "chapter"}}));
  EXPECT_TRUE(holds(top[0], "dark"));
  EXPECT_TRUE(holds(top[2], "Thanks to all."));
  EXPECT_TRUE(holds(top[3], "First words.") && !holds(top[3], "Second"));
  EXPECT_TRUE(holds(top[4], "Second words."));
  EXPECT_EQ(cmd.names(top[1]["id"]), (std::vector<std::string>{"a", "b"}));
  auto scenes = cmd.children(top[1]["id"]);
  EXPECT_EQ(scenes[0]["doc_type"], "scene");
  EXPECT_TRUE(holds(scenes[0], "Scene a words."));
  EXPECT_TRUE(holds(scenes[1], "\"subheading\"") && holds(scenes[1], "Heading kept"));
  EXPECT_TRUE(cmd.pictures().empty());  // a picture no text names is not imported
}

TEST(MdImportCommands, TitlesTypesEncodingsAndPictures) {
  Session cmd;
  docx_fixture::Folder work;
  fs::path folder = work / "Book";
  fs::create_directories(folder / "art");
  write_file(folder / "03 - The Storm.md", "Rain.");
  // The title in the front matter wins over the file name "04 x".
  write_file(folder / "04 x.md", "---\ntitle: \"Chosen Title\"\n---\nBody.");
  // The first line repeats the name of the file, so it is taken as a title and must not show up
  // again in the body.
  write_file(folder / "Dedication.md", "Dedication\n\nFor you.");
  write_file(folder / "Prologue.md", "Before it all.");
  // 0xE9 before a blank is not valid UTF-8. It is stored as the replacement character U+FFFD, the
  // bytes EF BF BD checked below, and the text around it is kept.
  write_file(folder / "Latin.md", "Caf\xE9 au lait.");
  // "%20" has to be decoded to a blank before the file "cat one.png" can be found.
  write_file(folder / "Pictured.md", "![a cat](art/cat%20one.png)");
  std::string png = docx_fixture::png(6, 4);
  write_file(folder / "art" / "cat one.png", png);

  std::string id = cmd.ok("import_markdown_manuscript", {{"path", folder.string()}});
  std::map<std::string, Json> by_name;
  for (const auto& doc : cmd.children(id)) by_name[doc["name"]] = doc;
  // Six files give six names. The map would merge two documents with the same name, so the count
  // also catches a doubled title; "art" holds no Markdown and adds nothing.
  ASSERT_EQ(by_name.size(), 6u);
  EXPECT_TRUE(holds(by_name["The Storm"], "Rain."));
  EXPECT_TRUE(holds(by_name["Chosen Title"], "Body."));
  EXPECT_EQ(by_name["Dedication"]["doc_type"], "dedication");
  EXPECT_TRUE(holds(by_name["Dedication"], "For you.") && !holds(by_name["Dedication"], "\"Dedication\""));
  EXPECT_EQ(by_name["Prologue"]["chapter_kind"], "prologue");
  EXPECT_TRUE(holds(by_name["Latin"], "Caf\xEF\xBF\xBD au lait."));
  // A picture is stored under the SHA-256 of its bytes plus its extension, so the test can work
  // out the name beforehand. The document must point to that same name.
  std::string stored = tavlen::sha256_hex(png) + ".png";
  EXPECT_EQ(cmd.pictures(), std::vector<std::string>{stored});
  EXPECT_TRUE(holds(by_name["Pictured"], "\"src\":\"" + stored + "\""));
}

TEST(MdImportCommands, ACalloutKeepsItsTitleApartFromItsBody) {
  Session cmd;
  docx_fixture::Folder work;
  const std::string rule = "> [!note] Keeper rule\n> Never leave the lamp unattended.\n";
  // The ".obsidian" folder is the one difference between the two inputs, and it is what marks the
  // first as a vault.
  fs::create_directories(work / "Vault" / ".obsidian");
  write_file(work / "Vault" / "Rules.md", rule);
  fs::create_directories(work / "Plain");
  write_file(work / "Plain" / "Rules.md", rule);
  const Json title = {{"type", "paragraph"},
                      {"content", {{{"type", "text"}, {"text", "Keeper rule"}, {"marks", {{{"type", "bold"}}}}}}}};
  const Json body = {{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", "Never leave the lamp unattended."}}}}};
  // A vault shows single line breaks; a plain folder joins the lines: the callout is the same.
  for (const char* folder : {"Vault", "Plain"}) {
    SCOPED_TRACE(folder);
    std::string id = cmd.ok("import_markdown_manuscript", {{"path", (work / folder).string()}});
    auto chapters = cmd.children(id);
    ASSERT_EQ(chapters.size(), 1u);
    // A document's content is JSON held in a string, so it needs a second parse. Comparing the
    // whole array also catches an extra or missing block.
    Json content = Json::parse(chapters[0]["content"].get<std::string>());
    const Json expected = {{"type", "writtenNote"}, {"content", {title, body}}};
    EXPECT_EQ(content["content"], Json::array({expected}));
  }
}

TEST(MdImportCommands, RefusedFoldersAndLoops) {
  Session cmd;
  docx_fixture::Folder work;
  write_file(work / "file.md", "Text");
  // A path to a Markdown file is refused as well: the command takes folders.
  EXPECT_EQ(cmd.error("import_markdown_manuscript", {{"path", (work / "file.md").string()}}),
            "Not a folder: " + (work / "file.md").string());
  // The two notes here are hidden, one by its folder and one by its own name, so they don't count
  // and the folder is refused as having no Markdown.
  fs::create_directories(work / "pictures" / ".hidden");
  write_file(work / "pictures" / "a.png", docx_fixture::png(1, 1));
  write_file(work / "pictures" / ".hidden" / "note.md", "hidden");
  write_file(work / "pictures" / ".notes.md", "hidden");
  EXPECT_EQ(cmd.error("import_markdown_manuscript", {{"path", (work / "pictures").string()}}),
            "That folder has no Markdown (.md) files in it.");

  fs::create_directories(work / "looped" / "Part" / "Chapter");
  write_file(work / "looped" / "Part" / "Chapter" / "scene.md", "Words.");
  // "back" points to the folder being imported. The import must end and must not bring the book in
  // again inside itself.
  fs::create_directory_symlink(work / "looped", work / "looped" / "Part" / "back");
  std::string id = cmd.ok("import_markdown_manuscript", {{"path", (work / "looped").string()}});
  EXPECT_EQ(cmd.names(id), std::vector<std::string>{"Part"});
}

TEST(MdImportCommands, AFailedManuscriptLeavesNothing) {
  Session cmd;
  docx_fixture::Folder work;
  fs::path folder = work / "Failing";
  fs::create_directories(folder);
  write_file(folder / "1 One.md", "![p](p.png)");
  write_file(folder / "2 Two.md", "Two.");
  write_file(folder / "3 Three.md", "Three.");
  write_file(folder / "p.png", docx_fixture::png(2, 2));
  Json before = cmd.ok("get_all_documents");
  // The trigger looks at the count before each insert. The imported folder goes in at `before` and
  // the first chapter at `before` + 1; the second chapter meets `before` + 2 and is refused. By
  // then the chapter with the picture is already in, so there is something to undo.
  cmd.refuse("(SELECT count(*) FROM documents) >= " + std::to_string(before.size() + 2));
  EXPECT_EQ(cmd.error("import_markdown_manuscript", {{"path", folder.string()}}), "refused by the test");
  // Compares the full list and not just its size, so a change to an older document would show too.
  EXPECT_EQ(cmd.ok("get_all_documents"), before);
  EXPECT_TRUE(cmd.pictures().empty());
}

TEST(MdImportCommands, NoteFolderIntoResearch) {
  Session cmd;
  docx_fixture::Folder work;
  fs::path notes = work / "Notes";
  for (const char* sub : {"Zeta", "alpha"}) fs::create_directories(notes / sub);
  // Three ways to write a link: by the title from the front matter, where "first light" finds the
  // file "10.md"; by name in another case; and with a heading and a shown text, where just the "a"
  // before "#" picks the note.
  write_file(notes / "B.md", "See [[first light]] and [[A]] and [[a#Part|the a note]].");
  write_file(notes / "a.md", "Note a.");
  write_file(notes / "10.md", "---\ntitle: First Light\n---\nDawn.");
  write_file(notes / "2.md", "# Head\n\nTwo.");
  write_file(notes / "Zeta" / "latin.md", "Caf\xE9");
  write_file(notes / "Zeta" / "paper.pdf", "%PDF-1.4 not really");
  // The picture becomes a document of its own in "alpha" and is also shown in the body of "Uses",
  // hence two children there.
  write_file(notes / "alpha" / "pic.png", docx_fixture::png(2, 2));
  write_file(notes / "alpha" / "Uses.md", "![[pic.png]]");
  cmd.ok("create_document", {{"parentId", cmd.roots["researchId"]}, {"name", "Existing"}, {"docType", "folder"}, {"position", 0}});
  std::size_t before = cmd.children(cmd.roots["researchId"]).size();

  std::string id = cmd.ok("import_markdown_folder", {{"path", notes.string()}});
  auto research = cmd.children(cmd.roots["researchId"]);
  ASSERT_EQ(research.size(), before + 1);
  EXPECT_EQ(research.back()["id"], id);
  // Note folders are listed differently from a manuscript: subfolders come first, then files, both
  // in plain byte order. So "Zeta" goes before "alpha", and "10.md" (First Light) before "2.md".
  // The heading in "2.md" doesn't replace its name.
  EXPECT_EQ(cmd.names(id), (std::vector<std::string>{"Zeta", "alpha", "First Light", "2", "B", "a"}));
  auto top = cmd.children(id);
  // The ids are read by place in the list checked above: 2 is First Light and 5 is "a". Note B, at
  // 4, must link to both.
  std::string light = top[2]["id"], a = top[5]["id"];
  const Json& b = top[4];
  EXPECT_EQ(b["doc_type"], "note");
  for (const std::string& target : {light, a})
    EXPECT_TRUE(holds(b, "\"docId\":\"" + target + "\",\"linkType\":\"internal\"")) << target;
  EXPECT_TRUE(holds(top[3], "\"subheading\""));
  auto zeta = cmd.children(top[0]["id"]);
  ASSERT_EQ(zeta.size(), 2u);
  EXPECT_EQ(zeta[0]["name"], "latin");
  EXPECT_TRUE(holds(zeta[0], "Caf\xEF\xBF\xBD"));
  // A file that is neither note nor folder becomes an "imported" document, and its `file_path` is
  // relative to the project folder.
  EXPECT_EQ(zeta[1]["doc_type"], "imported");
  EXPECT_TRUE(fs::exists(cmd.book() / zeta[1]["file_path"].get<std::string>()));
  auto alpha = cmd.children(top[1]["id"]);
  ASSERT_EQ(alpha.size(), 2u);
  EXPECT_TRUE(holds(alpha[0], "\"image\""));
  // Notes, folders and research files each take a place of their own, in listing order.
  for (const Json& parent : {Json(id), top[0]["id"], top[1]["id"]}) {
    auto kids = cmd.children(parent.get<std::string>());
    for (std::size_t i = 0; i < kids.size(); ++i) EXPECT_EQ(kids[i]["position"], i) << parent << " " << kids[i]["name"];
  }
}

TEST(MdImportCommands, AFailedNoteFolderLeavesNothing) {
  Session cmd;
  docx_fixture::Folder work;
  fs::path notes = work / "Notes";
  fs::create_directories(notes / "sub");
  for (int i = 1; i <= 6; ++i) write_file(notes / ("n" + std::to_string(i) + ".md"), "![[pic.png]] note");
  write_file(notes / "sub" / "pic.png", docx_fixture::png(3, 1));
  write_file(notes / "sub" / "paper.pdf", "%PDF");
  Json before = cmd.ok("get_all_documents");
  // Counts notes alone, so folders and research files still go in. Starting from no notes, four
  // are accepted and the fifth of the six is refused, which leaves rows and copied files to take
  // back.
  cmd.refuse("NEW.doc_type = 'note' AND (SELECT count(*) FROM documents WHERE doc_type = 'note') >= 4");
  EXPECT_EQ(cmd.error("import_markdown_folder", {{"path", notes.string()}}), "refused by the test");
  EXPECT_EQ(cmd.ok("get_all_documents"), before);
  EXPECT_TRUE(cmd.pictures().empty());
  for (const char* kind : {"files", "images"}) {
    fs::path stored = cmd.book() / "research" / kind;
    // A missing folder and an empty one are both fine; what must not remain is a copied file.
    EXPECT_TRUE(!fs::exists(stored) || fs::is_empty(stored)) << kind;
  }

  cmd.allow();
  // With the trigger gone, the failure must come from the path itself, which names a file. The
  // wording is left open here.
  std::string error = cmd.error("import_markdown_folder", {{"path", (notes / "n1.md").string()}});
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(cmd.ok("get_all_documents"), before);
}

TEST(MdImportCommands, TheProgramsOwnExportComesBack) {
  Session cmd;
  docx_fixture::Folder work;
  // The words in brackets at the end of the folder name, together with the "Draft" and "Notes"
  // folders inside, are what this test gives the import to know an export by. The hidden file must
  // not get in the way.
  fs::path exported = work / "My Book (Tavlen export 2025-03-01)";
  fs::create_directories(exported / "Draft" / "01 Part One");
  fs::create_directories(exported / "Notes");
  fs::create_directories(exported / "images");
  write_file(exported / ".DS_Store", "hidden");
  // The picture's path counts from the chapter's own folder: two levels up from "Draft/01 Part
  // One" is the export's top, where "images" lies.
  write_file(exported / "Draft" / "01 Part One" / "01 Chapter One.md", "# Chapter One\n\n![x](../../images/x.png) Words.");
  write_file(exported / "Draft" / "02 Epilogue.md", "The end.");
  write_file(exported / "Notes" / "Idea.md", "An idea.");
  std::string png = docx_fixture::png(5, 5);
  write_file(exported / "images" / "x.png", png);

  Json before = cmd.ok("get_all_documents");
  // Refusing notes makes the manuscript command fail, which shows that it brings in an export's
  // notes as well. The draft and the pictures must then go too: both halves stand or fall
  // together.
  cmd.refuse("NEW.doc_type = 'note'");
  EXPECT_EQ(cmd.error("import_markdown_manuscript", {{"path", exported.string()}}), "refused by the test");
  EXPECT_EQ(cmd.ok("get_all_documents"), before);
  EXPECT_TRUE(cmd.pictures().empty());
  cmd.allow();

  // The note folder command puts an export's chapters into the draft, not into research, and
  // returns the id of the draft folder.
  std::string id = cmd.ok("import_markdown_folder", {{"path", exported.string()}});
  auto draft = cmd.children(cmd.roots["draftId"]);
  ASSERT_FALSE(draft.empty());
  EXPECT_EQ(draft.back()["id"], id);
  // The bracketed ending is cut from the name, and the notes get a folder with the same short name
  // under the notes root.
  EXPECT_EQ(draft.back()["name"], "My Book");
  EXPECT_EQ(cmd.names(id), (std::vector<std::string>{"Part One", "Epilogue"}));
  auto notes = cmd.children(cmd.roots["notesId"]);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back()["name"], "My Book");
  EXPECT_EQ(cmd.names(notes.back()["id"]), std::vector<std::string>{"Idea"});
  EXPECT_EQ(cmd.pictures(), std::vector<std::string>{tavlen::sha256_hex(png) + ".png"});
}

}  // namespace md_import_cmd_test

namespace md_import_cmd_test {

// The blocks of a stored body as "type:text" lines, a paragraph's texts joined, a picture as
// "image:caption|alt".
std::vector<std::string> block_lines(const Json& doc) {
  std::vector<std::string> out;
  const std::string stored = doc["content"];
  // An empty body has no blocks, and parsing an empty string would throw.
  if (stored.empty()) return out;
  const Json body = Json::parse(stored);
  for (const auto& block : body["content"]) {
    std::string line = block["type"].get<std::string>() + ":";
    if (block["type"] == "image") {
      line += block["attrs"].value("caption", std::string()) + "|" + block["attrs"].value("alt", std::string());
    } else {
      // Walks a block's nodes and appends their text to `line`. It is a `std::function` because it
      // calls itself for child nodes and for the body of a footnote.
      std::function<void(const Json&)> add = [&](const Json& node) {
        if (node.contains("text")) line += node["text"].get<std::string>();
        // A footnote's text is JSON held as a string in the reference's attributes, so it is
        // parsed here and written in brackets at the place of the reference: "Tide[Later note.]".
        if (node.value("type", std::string()) == "footnoteRef") {
          line += "[";
          const Json note = Json::parse(node["attrs"]["noteContent"].get<std::string>());
          for (const auto& block : note["content"]) add(block);
          line += "]";
        }
        if (node.value("type", std::string()) == "hardBreak") line += "|";
        // Puts "/" between paragraphs of the same block. The first one follows the ":" of the type
        // or the "[" of a footnote and gets none; the second does, as in "writtenNote:Folded
        // open/The body". A paragraph whose own text ends in ":" or "[" would join the next
        // without a slash. `line` starts with the block's type, so `back()` has a character to
        // read.
        if (node.value("type", std::string()) == "paragraph" && line.back() != ':' && line.back() != '[') line += "/";
        for (const auto& child : node.value("content", Json::array())) add(child);
      };
      for (const auto& child : block.value("content", Json::array())) add(child);
    }
    out.push_back(line);
  }
  return out;
}

// Tables, raw HTML and folded callouts of a manuscript and of a note folder keep their text: a
// table's rows as paragraphs of their cells, a figure's picture with its caption, the text of any
// other HTML, the callout's title without its fold sign; the imported folder's notes say what was
// kept otherwise than written. A footnote label defined twice takes its later note; a reference
// to no note is left out and named.
TEST(MdImportCommands, TablesAndRawHtmlKeepTheirTextAndAreNamed) {
  Session cmd;
  docx_fixture::Folder work;
  fs::path book = work / "Book";
  // Works on a copy, because Notes.md is added next and the shared test data must stay as it is.
  fs::copy(fs::path(TAVLEN_TEST_DATA) / "md-tables-html", book, fs::copy_options::recursive);
  // The quoted table has two rows, as the line of dashes is not one. The last paragraph has a
  // picture and a line break as HTML inside running text.
  write_file(book / "Notes.md",
             "Tide[^t] and moon[^zz].\n\n> | Hour | Height |\n> |---|---|\n> | 6 | *low* |\n\n"
             "Inline <img src=\"map.png\" alt=\"again\"> then<br>on.\n\n[^t]: First note.\n\n[^t]: Later note.\n");
  const std::vector<std::string> appendix = {
      "paragraph:The operators, in a table:",
      "paragraph:Operator\tExample\tMeaning",
      "paragraph:+\ta + b\taddition of both sides",
      "paragraph:-\ta - b\tsubtraction of the right side",
      "image:The harbour at dawn|A map of the harbour",
      "paragraph:A note kept in raw HTML, with emphasis.",
      "writtenNote:Folded open/The body of a callout folded open.",
      "insetBlock:Folded shut/The body of a callout folded shut.",
  };
  // A picture can't stay inside a paragraph, so the last one is cut into text, image and text.
  // "image:|again" has an empty caption, and the "|" in "then|on." is the line break.
  const std::vector<std::string> notes = {
      "paragraph:Tide[Later note.] and moon.",
      "blockquote:Hour\tHeight/6\tlow",
      "paragraph:Inline",
      "image:|again",
      "paragraph:then|on.",
  };
  // The sums come from both files: 3 rows and 2 rows make 5, and 2 pieces of HTML and 1 make 3.
  // The picture and the line break in Notes.md share a paragraph and add one piece together.
  const std::string named =
      "5 table rows were kept as paragraphs, one a row with its cells a tab apart: 3 in \u201CAppendix.md\u201D, 2 in "
      "\u201CNotes.md\u201D.\n\n"
      "3 pieces of raw HTML were kept as their text and pictures only: 2 in \u201CAppendix.md\u201D, 1 in \u201CNotes.md\u201D.\n\n"
      "1 footnote reference named no note and was left out, in \u201CNotes.md\u201D.";
  // Both commands run in the same project and must give the same bodies and the same folder notes.
  for (const char* command : {"import_markdown_manuscript", "import_markdown_folder"}) {
    SCOPED_TRACE(command);
    std::string id = cmd.ok(command, {{"path", book.string()}});
    std::map<std::string, std::vector<std::string>> bodies;
    // Documents of type "imported" are stored files without a text body to compare, so they are
    // left out.
    for (const auto& doc : cmd.children(id))
      if (doc["doc_type"] != "imported") bodies[doc["name"].get<std::string>()] = block_lines(doc);
    // A note keeps its heading, a chapter takes it as its name.
    auto& kept = bodies["Appendix"];
    if (!kept.empty() && kept.front() == "subheading:Appendix") kept.erase(kept.begin());
    EXPECT_EQ(kept, appendix);
    EXPECT_EQ(bodies["Notes"], notes);
    std::string folder_notes;
    // The remarks are kept on the imported folder itself, so it is looked up by the id the command
    // returned.
    for (const auto& doc : cmd.ok("get_all_documents"))
      if (doc["id"] == id) folder_notes = doc["notes"];
    EXPECT_EQ(folder_notes, named);
  }
  // Two documents show the picture and both are imported twice, but its name comes from its bytes,
  // so the copies fall together.
  EXPECT_EQ(cmd.pictures().size(), 1u);  // the one picture, shown four times, stored once
}

}  // namespace md_import_cmd_test

namespace md_import_cmd_test {

// The words of an imported folder as a reader meets them: each document's name, then its text,
// a picture's caption where the picture stands.
std::vector<std::string> reading_words(Session& cmd, const std::string& folder) {
  std::vector<std::string> words;
  // Words are runs of ASCII letters and digits, so "don't" counts as "don" and "t". The pandoc
  // text must be cut by the same pattern, or the two lists can't match.
  const std::regex word("[A-Za-z0-9]+");
  auto add = [&](const std::string& text) {
    for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it) words.push_back(it->str());
  };
  std::function<void(const Json&)> walk = [&](const Json& node) {
    // Takes the caption and stops, leaving the alt text out.
    if (node.value("type", std::string()) == "image") return add(node["attrs"].value("caption", std::string()));
    if (node.contains("text")) add(node["text"]);
    for (const auto& child : node.value("content", Json::array())) walk(child);
  };
  // Reads the folder's direct children and doesn't go into subfolders.
  for (const auto& doc : cmd.children(folder)) {
    if (doc["doc_type"] == "imported") continue;
    // The name counts as text because a chapter's heading is taken out of the body to become its
    // name.
    add(doc["name"]);
    if (!doc["content"].get<std::string>().empty()) walk(Json::parse(doc["content"].get<std::string>()));
  }
  return words;
}

// The book's words are pandoc's reading of the same Markdown, callout markers aside.
TEST(MdImportCommands, TheTextIsPandocsReadingOfTheSameFile) {
  Session cmd;
  const fs::path folder = fs::path(TAVLEN_TEST_DATA) / "md-tables-html";
  // The expected words come from running pandoc itself, so this test needs it on the machine. A
  // failed run ends the test and shows its output.
  auto pandoc = tavlen::testing::run_reader("pandoc -f markdown -t plain '" + (folder / "Appendix.md").string() + "'");
  ASSERT_TRUE(pandoc.ok()) << pandoc.output;
  // Removes markers such as "[!note]-" together with the fold sign, since pandoc leaves them in
  // its text while the import turns them into a block type.
  std::string plain = std::regex_replace(pandoc.output, std::regex("\\[![A-Za-z]+\\][+-]?"), "");
  std::vector<std::string> expected;
  const std::regex word("[A-Za-z0-9]+");
  for (std::sregex_iterator it(plain.begin(), plain.end(), word), end; it != end; ++it) expected.push_back(it->str());
  // Imports the whole folder, while the expected words come from Appendix.md alone. A second
  // Markdown file added to that test data would break the comparison.
  std::string id = cmd.ok("import_markdown_manuscript", {{"path", folder.string()}});
  // Compares words in order and not the layout, so pandoc's line breaks and table spacing don't
  // matter, but a lost, doubled or moved word does.
  EXPECT_EQ(reading_words(cmd, id), expected);
}

}  // namespace md_import_cmd_test
