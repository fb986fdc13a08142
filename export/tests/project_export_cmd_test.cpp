// The project folder, Draft Markdown and plain-text exports through tavlen-cmd, on one book: a
// chapter without text holding three scenes with pictures and footnotes, a folder with only a
// synopsis, two short chapters, research files (one the book's own, two pointing out of it) and
// a note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/atomic_file.h"
#include "common/clock.h"
#include "common/json.h"
#include "export/project_export.h"
#include "project/database.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

// The sandbox base must come first in the list: bases are built in the order they are declared,
// and the session is given a reference to the sandbox half of this same object.
struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  Cmd() : CmdSandbox("project-export"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}
};

// A file that cannot be read yields a marker text instead of stopping the test, so the comparison
// that uses it fails and prints "<unreadable>" as the value found.
std::string read(const fs::path& file) { return tavlen::read_file(file).value_or("<unreadable>"); }

// What pandoc, as a reader of these files would, makes of a Markdown file: its JSON document.
std::string pandoc_json(const fs::path& file) {
  // Error output is joined to the result, so a failed run shows its reason in the text printed by
  // the assertions. The single quotes keep the spaces and parentheses of an export folder's name
  // away from the shell; a path given here must hold no single quote itself.
  const std::string command = "pandoc -f gfm -t json '" + file.string() + "' 2>&1";
  std::string out;
  // When the pipe cannot be opened the answer stays empty, and the searches for expected parts
  // then fail. The command's exit status is not looked at.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// The search resumes one character after each hit, not after the whole match, so overlapping
// matches count too: "aa" is found twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// These builders return pieces of JSON as strings, and the caller joins neighbours with commas.
// Going through dump() escapes quotes and backslashes in the words. The "marks" key appears only
// when a mark is given.
std::string text(const std::string& words, const std::vector<std::string>& marks = {}) {
  Json node = {{"type", "text"}, {"text", words}};
  for (const auto& mark : marks) node["marks"].push_back({{"type", mark}});
  return node.dump();
}
// The source is stored exactly as given, so a test can use a bare file name, an old absolute path
// or a picture that does not exist. The fixed "pic" is the alternative text the tests later look
// for in "![pic](...)".
std::string image(const std::string& src) { return Json{{"type", "image"}, {"attrs", {{"src", src}, {"alt", "pic"}}}}.dump(); }
std::string footnote(const std::string& words) {
  // The note is a complete document of its own, kept as a string inside the attribute. It is
  // therefore serialised here first, and the dump on the next line escapes it a second time as an
  // ordinary string value.
  const std::string note = R"({"type":"doc","content":[{"type":"paragraph","content":[)" + text(words) + "]}]}";
  return Json{{"type", "footnoteRef"}, {"attrs", {{"noteContent", note}}}}.dump();
}
// The argument must already be valid JSON, with commas between its inline nodes, since it is
// pasted in unchanged. An empty string gives a paragraph with an empty content array.
std::string para(const std::string& inlines) { return R"({"type":"paragraph","content":[)" + inlines + "]}"; }
std::string doc(const std::string& blocks) { return R"({"type":"doc","content":[)" + blocks + "]}"; }

struct Book {
  fs::path folder, file;
  Json ids = Json::object();

  explicit Book(Cmd& cmd) {
    // The answer's "dbPath" names the book's database file, and its parent is the book's folder.
    // The ids of the Draft, Research and Notes roots come from the same answer and serve as
    // parents below.
    Json created = cmd.ok("create_project", {{"name", "Harbour"}, {"parentDir", cmd.books}});
    file = created["dbPath"].get<std::string>();
    folder = file.parent_path();
    cmd.ok("set_project_title", {{"title", "Harbour Lights"}});
    // A new book's title page and copyright page go, so that the Draft holds only what is made here.
    for (const Json& seeded : cmd.ok("get_all_documents")) {
      if (seeded["parent_id"] == created["draftId"]) cmd.ok("trash_document", {{"id", seeded["id"]}});
    }
    // Parents must be added before their children, because the child's call reads the parent's id
    // from "ids". Empty content means that no update is sent at all, which is how the chapter and
    // the folder stay without text.
    auto add = [&](const std::string& key, const Json& parent, const std::string& name, const std::string& type,
                   int position, const std::string& content = "") {
      Json made = cmd.ok("create_document", {{"parentId", parent}, {"name", name}, {"docType", type}, {"position", position}});
      ids[key] = made["id"];
      if (!content.empty()) cmd.ok("update_document_content", {{"id", made["id"]}, {"content", content}});
    };
    add("chapter", created["draftId"], "Chapter One", "chapter", 0);
    add("a", ids["chapter"], "Scene A", "scene", 0,
        doc(para(text("Alpha walks.") + "," + footnote("First note.")) + "," + image("pic.png")));
    // Three things are set up at once: a second footnote to show how numbering runs on or
    // restarts, an absolute path whose file name matches the asset of Scene A, and one missing
    // picture shown twice in the same document.
    add("b", ids["chapter"], "Scene B", "scene", 1,
        doc(para(text("Beta runs.") + "," + footnote("Second note.")) + "," + image("/old/place/pic.png") + "," +
            image("gone.png") + "," + image("gone.png")));
    add("c", ids["chapter"], "Scene C", "scene", 2, doc(para(text("Gamma sleeps.")) + "," + image("gone.png")));
    // The colon and the question mark cannot stay in a portable file name, so this title tells the
    // name on disk apart from the heading inside the file.
    add("interlude", created["draftId"], "Act 1: The Storm?", "folder", 1);
    // The Windows line ending checks that the synopsis becomes two quoted lines, "> Wind rises."
    // and "> Rain falls.", with no stray carriage return.
    cmd.ok("update_document_meta", {{"id", ids["interlude"]}, {"synopsis", "Wind rises.\r\nRain falls."}, {"notes", ""}});
    add("inner", ids["interlude"], "Inner", "scene", 0, doc(para(text("Inside."))));
    // The struck run follows a text ending in a space, so leaving struck text out also shows what
    // becomes of that space at the end of the line.
    add("ch_a", created["draftId"], "A", "chapter", 2, doc(para(text("Text of A ") + "," + text("struck", {"strike"}))));
    add("ch_b", created["draftId"], "B", "chapter", 3, doc(para(text("Text of B"))));
    // The record's name carries an extension in capitals while the stored file is "r.pdf". The
    // export is expected to give "01 Report.PDF", without a second extension.
    add("report", created["researchId"], "Report.PDF", "imported", 0);
    add("secret", created["researchId"], "Secret", "imported", 1);
    add("linked", created["researchId"], "Linked", "imported", 2);
    add("idea", created["notesId"], "Idea", "note", 0, doc(para(text("A thought."))));

    fs::create_directories(folder / ".tavlen-assets");
    fs::create_directories(folder / "research/files");
    // Failures are recorded with EXPECT here because GoogleTest's fatal assertions return from the
    // function, which a constructor does not allow. Building therefore goes on after a failed
    // step.
    EXPECT_TRUE(tavlen::write_file_atomic(folder / ".tavlen-assets/pic.png", "picture bytes"));
    EXPECT_TRUE(tavlen::write_file_atomic(folder / "research/files/r.pdf", "%PDF report"));
    // This file really exists two levels above the book, just where "../../secret.txt" leads from
    // the book's folder. Its absence from the export thus comes from the path being refused, not
    // from a file that was not there.
    EXPECT_TRUE(tavlen::write_file_atomic(folder.parent_path().parent_path() / "secret.txt", "private"));
    // Read as text, the link's path stays inside the book; only following it shows that it leads
    // out. This covers a case that a check of the ".." steps alone would miss.
    fs::create_symlink(folder.parent_path().parent_path() / "secret.txt", folder / "research/files/link.txt");

    // The research paths are set as an older book or someone else's template may carry them.
    cmd.ok("close_project");
    {
      // The project is closed before its database is opened directly, and the surrounding block
      // destroys this handle before the project is opened again.
      auto db = tavlen::project::Database::open_bare(file);
      EXPECT_TRUE(db) << db.error();
      EXPECT_TRUE(db->exec("UPDATE documents SET file_path = 'research/files/r.pdf' WHERE name = 'Report.PDF';"
                           "UPDATE documents SET file_path = '../../secret.txt' WHERE name = 'Secret';"
                           "UPDATE documents SET file_path = 'research/files/link.txt' WHERE name = 'Linked';"));
    }
    cmd.ok("open_project", {{"path", folder}});
  }
};

TEST(ProjectExport, FolderExportLaysOutTheBinderWithPicturesResearchAndWhatWasMissing) {
  Cmd cmd;
  Book book(cmd);
  const fs::path out = cmd.root / "exports";
  Json summary = cmd.ok("export_project_markdown", {{"destDir", out}});
  const fs::path folder = out / ("Harbour Lights (Tavlen export " + tavlen::local_date_today() + ")");
  EXPECT_EQ(summary["folder"], folder.string());
  // Of the three research records only "r.pdf" is copied. The picture counts once although Scene A
  // and Scene B both show it, under two different paths.
  EXPECT_EQ(summary["files"], 1);
  EXPECT_EQ(summary["images"], 1);
  // The research files first, then each missing picture once per document that shows it.
  EXPECT_EQ(summary["missing"], Json::parse(R"(["Secret", "Linked", "gone.png", "gone.png"])"));

  // The chapter has neither text nor synopsis, so it becomes a folder only, with no Markdown file
  // of the same name beside it.
  const fs::path chapter = folder / "Draft/01 Chapter One";
  EXPECT_FALSE(fs::exists(folder / "Draft/01 Chapter One.md"));
  const std::string a = read(chapter / "01 Scene A.md");
  const std::string b = read(chapter / "02 Scene B.md");
  // The link climbs two levels, out of "01 Chapter One" and out of "Draft", to reach "images" at
  // the top of the export. The footnote's text closes the file.
  EXPECT_EQ(a, "# Scene A\n\nAlpha walks.[^1]\n\n![pic](../../images/pic.png)\n\n[^1]: First note.\n");
  // Numbering starts afresh in each file: the second note of the book is again number 1 here. The
  // single-file export below numbers it 2.
  EXPECT_NE(b.find("[^1]: Second note."), std::string::npos) << b;
  // A Markdown reader sees the footnote and the picture with its link into "images".
  const std::string parsed = pandoc_json(chapter / "01 Scene A.md");
  // "Note" is pandoc's own element for a footnote, so finding it proves that the reference and its
  // text were joined, not merely printed. This check needs pandoc installed; it has no way round
  // its absence.
  EXPECT_NE(parsed.find("\"t\":\"Note\""), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("\"../../images/pic.png\""), std::string::npos) << parsed;
  EXPECT_NE(b.find("](../../images/pic.png)"), std::string::npos) << b;
  // Both places that show the missing picture get the placeholder link, while the summary's list
  // names it once for this document.
  EXPECT_EQ(occurrences(b, "](missing-image)"), 2u) << b;
  EXPECT_TRUE(fs::exists(chapter / "03 Scene C.md"));
  // Comparing the whole listing shows that the old absolute path made no second copy under another
  // name. The empty braces stand for the end iterator.
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(folder / "images"), {}), std::vector<fs::path>{folder / "images/pic.png"});
  EXPECT_EQ(read(folder / "images/pic.png"), "picture bytes");

  // A folder with a synopsis keeps it in a file of its own beside its folder.
  EXPECT_EQ(read(folder / "Draft/02 Act 1- The Storm-.md"), "# Act 1: The Storm?\n\n> Wind rises.\n> Rain falls.\n\n");
  EXPECT_TRUE(fs::exists(folder / "Draft/02 Act 1- The Storm-/01 Inner.md"));
  EXPECT_EQ(read(folder / "Research/01 Report.PDF"), "%PDF report");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "Research"), {}), 1);
  EXPECT_EQ(read(folder / "Notes/01 Idea.md"), "# Idea\n\nA thought.\n");
  EXPECT_EQ(summary["documents"], 8);  // three scenes, the folder, Inner, A, B, the note

  // Again: the next free name; never inside the book.
  Json again = cmd.ok("export_project_markdown", {{"destDir", out}});
  EXPECT_EQ(again["folder"], folder.string() + " 2");
  // The three forms are the book's folder itself, a folder below it that does not exist yet, and a
  // path such as "Harbour/../Harbour" that names the same folder by a detour. Comparing the path
  // texts alone would not catch the last one.
  for (const fs::path& inside : {book.folder, book.folder / "not/yet/there", book.folder / ".." / book.folder.filename()}) {
    EXPECT_EQ(cmd.error("export_project_markdown", {{"destDir", inside}}), "Choose a folder outside the project's own folder.");
  }
  // The refusal has to come before any folder is created, or the second path would have left "not"
  // behind in the book.
  EXPECT_FALSE(fs::exists(book.folder / "not"));
}

TEST(ProjectExport, PlainTextAndDraftMarkdown) {
  Cmd cmd;
  Book book(cmd);
  const fs::path txt = cmd.root / "out/book.txt";
  fs::create_directories(txt.parent_path());
  // Values in "extra" replace the defaults of the same name, so a call can change the format or
  // the output path as well as add options.
  auto plain = [&](const Json& extra) {
    Json args = {{"format", "txt"}, {"outputPath", txt}};
    args.update(extra);
    return args;
  };
  const std::string nothing =
      "No documents are ticked for export. Tick at least one item in the contents list, or switch \"Export the whole "
      "Draft\" back on.";
  // An empty list is not the same as no list: without "includeIds" the whole Draft is exported,
  // while an empty one is an error in both formats and writes no file.
  EXPECT_EQ(cmd.error("export_plain", plain({{"includeIds", Json::array()}})), nothing);
  EXPECT_EQ(cmd.error("export_plain", {{"format", "markdown"}, {"outputPath", txt}, {"includeIds", Json::array()}}), nothing);
  EXPECT_FALSE(fs::exists(txt));

  // B is listed twice on purpose; the expected text below holds it once.
  const Json two = Json::array({book.ids["ch_a"], book.ids["ch_b"], book.ids["ch_b"]});
  EXPECT_TRUE(cmd.ok("export_plain", plain({{"includeIds", two}})).is_null());
  // Each document gives its title, a blank line and its text. The "---" line stands only between
  // documents, so two documents have one and nothing follows the last.
  EXPECT_EQ(read(txt), "A\n\nText of A struck\n\n\n---\n\nB\n\nText of B\n\n");
  cmd.ok("export_plain", plain({{"includeIds", two}, {"omitStruckText", true}}));
  // Without "struck" the first text would end in a space, "Text of A "; the expected line shows
  // that this space goes as well.
  EXPECT_EQ(read(txt), "A\n\nText of A\n\n\n---\n\nB\n\nText of B\n\n");
  // "Markdown" is not "markdown": plain text.
  cmd.ok("export_plain", plain({{"includeIds", two}, {"format", "Markdown"}}));
  // A Markdown file would begin with "# A", so the bare title at the start is enough to tell the
  // formats apart.
  EXPECT_EQ(read(txt).substr(0, 3), "A\n\n");
  EXPECT_EQ(cmd.error("export_plain", plain({{"outputPath", book.file}})),
            "This file belongs to the open book and cannot be overwritten by an export. Choose another place or name.");

  // The Draft as one Markdown file: headings by depth, footnotes numbered on, pictures beside it.
  const fs::path md = cmd.root / "out/My Book.md";
  EXPECT_TRUE(cmd.ok("export_plain", {{"format", "markdown"}, {"outputPath", md}}).is_null());
  const std::string all = read(md);
  // The 44 characters are 15 for the chapter heading with its blank line, 12 for the scene heading
  // with its blank line, and 17 for the first paragraph with its reference and line end. The
  // chapter has no text but keeps its heading.
  EXPECT_EQ(all.substr(0, 44), "# Chapter One\n\n## Scene A\n\nAlpha walks.[^1]\n");
  // A bare space would end the address in a Markdown link, so it is written as "%20" here, while
  // the folder on disk, read a few lines below, has a real space in its name.
  EXPECT_NE(all.find("![pic](My%20Book%20images/pic.png)"), std::string::npos) << all;
  EXPECT_NE(all.find("Beta runs.[^2]"), std::string::npos) << all;
  EXPECT_NE(all.find("[^2]: Second note."), std::string::npos) << all;
  EXPECT_EQ(all.find("Idea"), std::string::npos);
  EXPECT_EQ(read(cmd.root / "out/My Book images/pic.png"), "picture bytes");

  // Only a scene: its heading at its depth, without its chapter's.
  cmd.ok("export_plain", {{"format", "markdown"}, {"outputPath", md}, {"includeIds", Json::array({book.ids["b"]})}});
  // The 26 characters are 12 for the heading with its blank line, 10 for "Beta runs." and 4 for
  // the reference. The note is number 1 because Scene A, which held the earlier one, is not part
  // of this export.
  EXPECT_EQ(read(md).substr(0, 26), "## Scene B\n\nBeta runs.[^1]");

  // Only the four documents directly under the Draft are excluded. The scenes inside them are not
  // marked, yet nothing is left to export, so an excluded parent takes its children out with it.
  for (const char* key : {"chapter", "interlude", "ch_a", "ch_b"}) {
    cmd.ok("set_document_excluded_from_compile", {{"id", book.ids[key]}, {"excluded", true}});
  }
  // The file from the earlier exports must go first, or the check that a refused export writes
  // nothing could not hold.
  fs::remove(md);
  EXPECT_EQ(cmd.error("export_plain", {{"format", "markdown"}, {"outputPath", md}}),
            "No content found in the Draft folder. Notes and Research are excluded from export. Please add documents to "
            "Draft before compiling.");
  EXPECT_FALSE(fs::exists(md));
  // Plain text treats an empty Draft differently from Markdown: the call succeeds and writes a
  // single line end.
  cmd.ok("export_plain", plain(Json::object()));
  EXPECT_EQ(read(txt), "\n");
}

TEST(ProjectExport, AHundredChildrenTakeThreeDigits) {
  Cmd cmd;
  Json created = cmd.ok("create_project", {{"name", "Many"}, {"parentDir", cmd.books}});
  // Positions count from 0 and file numbers from 1, so N0 becomes "001", N49 "050" and N99 "100".
  // With a hundred children the last number needs three digits, and the shorter ones are padded to
  // match, where a small folder uses two.
  for (int i = 0; i < 100; ++i) {
    cmd.ok("create_document", {{"parentId", created["notesId"]}, {"name", "N" + std::to_string(i)}, {"docType", "note"}, {"position", i}});
  }
  Json summary = cmd.ok("export_project_markdown", {{"destDir", cmd.root / "out"}});
  const fs::path notes = fs::path(summary["folder"].get<std::string>()) / "Notes";
  EXPECT_TRUE(fs::exists(notes / "001 N0.md"));
  EXPECT_TRUE(fs::exists(notes / "100 N99.md"));
  // A note without text still gets a file holding its heading, unlike the empty chapter of the
  // other test, which lives on as a folder.
  EXPECT_EQ(read(notes / "050 N49.md"), "# N49\n\n");
}

TEST(ProjectExport, TheFolderImportsBackIntoANewBook) {
  Cmd cmd;
  Book book(cmd);
  Json summary = cmd.ok("export_project_markdown", {{"destDir", cmd.root / "exports"}});
  cmd.ok("close_project");
  Json fresh = cmd.ok("create_project", {{"name", "Restored"}, {"parentDir", cmd.books}});
  cmd.ok("import_markdown_manuscript", {{"path", summary["folder"]}});
  const Json all = cmd.ok("get_all_documents");
  // The program answers a flat list, so the tree is rebuilt by parent id. Sorting by position
  // gives the binder's order, and the stable sort leaves documents of equal position as they were
  // listed.
  auto children = [&](const Json& parent) {
    std::vector<Json> kids;
    for (const Json& d : all) {
      if (d["parent_id"] == parent) kids.push_back(d);
    }
    std::stable_sort(kids.begin(), kids.end(), [](const Json& a, const Json& b) { return a["position"] < b["position"]; });
    return kids;
  };
  // The return type is spelled out because the two returns differ in type, a document and a null.
  // Callers must test for null before they index into the answer.
  auto named = [&](const std::vector<Json>& docs, const std::string& name) -> Json {
    for (const Json& d : docs) {
      if (d["name"] == name) return d;
    }
    return nullptr;
  };
  // The export comes back as a folder named after the book at the end of the Draft.
  const Json restored = named(children(fresh["draftId"]), "Harbour Lights");
  ASSERT_FALSE(restored.is_null()) << all.dump(1);
  std::vector<std::string> top, scenes;
  for (const Json& d : children(restored["id"])) top.push_back(d["name"]);
  const Json chapter = named(children(restored["id"]), "Chapter One");
  ASSERT_FALSE(chapter.is_null()) << all.dump(1);
  for (const Json& d : children(chapter["id"])) scenes.push_back(d["name"]);
  // A document written both as a file and as a folder (here the folder with a synopsis) comes back
  // once, under the heading of its file, with its children.
  EXPECT_EQ(top, (std::vector<std::string>{"Chapter One", "Act 1: The Storm?", "A", "B"}));
  EXPECT_EQ(scenes, (std::vector<std::string>{"Scene A", "Scene B", "Scene C"}));
  const Json act = named(children(restored["id"]), "Act 1: The Storm?");
  ASSERT_FALSE(act.is_null());
  ASSERT_EQ(children(act["id"]).size(), 1u);
  EXPECT_EQ(children(act["id"])[0]["name"], "Inner");
}

TEST(ProjectExport, AChapterWithTextAndScenesComesBackOnceInOrder) {
  Cmd cmd;
  Json created = cmd.ok("create_project", {{"name", "Lamp"}, {"parentDir", cmd.books}});
  for (const Json& seeded : cmd.ok("get_all_documents")) {
    if (seeded["parent_id"] == created["draftId"]) cmd.ok("trash_document", {{"id", seeded["id"]}});
  }
  // The new document's id is returned so that it can be the parent of the next calls. Empty words
  // leave the document without any stored text.
  auto add = [&](const Json& parent, const std::string& name, const std::string& type, int position,
                 const std::string& words) {
    Json made = cmd.ok("create_document", {{"parentId", parent}, {"name", name}, {"docType", type}, {"position", position}});
    if (!words.empty()) cmd.ok("update_document_content", {{"id", made["id"]}, {"content", doc(para(text(words)))}});
    return made["id"];
  };
  Json one = add(created["draftId"], "Chapter One", "chapter", 0, "Its own opening words.");
  add(one, "Scene A", "scene", 0, "Alpha walks.");
  add(one, "Scene B", "scene", 1, "Beta runs.");
  // A folder's name cannot hold a colon: its title comes back from the heading of a file of its own.
  Json part = add(created["draftId"], "Part Two: The Salt Road", "folder", 1, "");
  add(part, "Chapter Two", "chapter", 0, "Second chapter.");
  Json summary = cmd.ok("export_project_markdown", {{"destDir", cmd.root / "exports"}});
  // The chapter's own text lies in the file of the folder's name, beside the folder of its scenes.
  const fs::path draft = fs::path(summary["folder"].get<std::string>()) / "Draft";
  EXPECT_TRUE(fs::exists(draft / "01 Chapter One.md"));
  EXPECT_TRUE(fs::exists(draft / "01 Chapter One" / "02 Scene B.md"));
  // The chapter without text in the other test gets no file, but this folder does although it has
  // no synopsis: "Part Two- The Salt Road" on disk differs from the title, and only the heading
  // keeps the colon.
  EXPECT_EQ(read(draft / "02 Part Two- The Salt Road.md"), "# Part Two: The Salt Road\n\n");

  cmd.ok("close_project");
  Json fresh = cmd.ok("create_project", {{"name", "Again"}, {"parentDir", cmd.books}});
  std::string id = cmd.ok("import_markdown_manuscript", {{"path", summary["folder"]}});
  const Json all = cmd.ok("get_all_documents");
  std::vector<std::string> tree;
  // A std::function is used because the lambda calls itself. Each document adds one line, indented
  // two spaces per level, before its children, so one list comparison checks nesting, order, types
  // and text together.
  std::function<void(const Json&, std::string)> walk = [&](const Json& parent, std::string indent) {
    std::vector<Json> kids;
    for (const Json& d : all) {
      if (d["parent_id"] == parent) kids.push_back(d);
    }
    std::stable_sort(kids.begin(), kids.end(), [](const Json& a, const Json& b) { return a["position"] < b["position"]; });
    for (const Json& d : kids) {
      const std::string content = d["content"];
      // The searched key with its quotes and colon is 8 characters long, hence the offset below.
      // Only the first run of text is taken, up to the next quote, so the test's words must hold
      // no quotes; a document without text gives an empty string.
      const auto at = content.find("\"text\":\"");
      tree.push_back(indent + d["name"].get<std::string>() + " (" + d["doc_type"].get<std::string>() + ") " +
                     (at == std::string::npos ? "" : content.substr(at + 8, content.find('"', at + 8) - at - 8)));
      walk(d["id"], indent + "  ");
    }
  };
  walk(id, "");
  // Types are not carried over: the part was made as a folder holding a chapter and comes back as
  // a chapter holding a scene.
  EXPECT_EQ(tree, (std::vector<std::string>{"Chapter One (chapter) Its own opening words.", "  Scene A (scene) Alpha walks.",
                                            "  Scene B (scene) Beta runs.", "Part Two: The Salt Road (chapter) ",
                                            "  Chapter Two (scene) Second chapter."}));
}

// The words of every paragraph of a stored body, in order.
std::vector<std::string> paragraph_texts(const std::string& content) {
  std::vector<std::string> out;
  // An empty string is not valid JSON and would make the parse below throw, so a document without
  // a body answers with no paragraphs.
  if (content.empty()) return out;
  // Runs are joined depth first, so a paragraph cut into several marked pieces reads as one text.
  // The default empty array lets nodes without children end the recursion.
  std::function<void(const Json&, std::string&)> gather = [&](const Json& node, std::string& into) {
    if (node.contains("text")) into += node["text"].get<std::string>();
    for (const Json& child : node.value("content", Json::array())) gather(child, into);
  };
  const Json body = Json::parse(content);
  // Each top-level block adds one entry, even when it has no words, so a paragraph that is split,
  // merged or added on the way changes the list and fails the comparison.
  for (const Json& block : body["content"]) {
    std::string words;
    gather(block, words);
    out.push_back(words);
  }
  return out;
}

// Text that Markdown would read as markup (angle brackets, brackets, a "#" or a number and a full
// stop at a line's start, emphasis characters, a character reference) comes back as the author
// wrote it, through both Markdown exports: read again by the program's own import and by pandoc.
TEST(ProjectExport, MarkdownReadsBackAsTheAuthorsWords) {
  // The same list serves as input and as expected result, so a backslash added by the export and
  // not removed by the reader shows up as a difference.
  std::vector<std::string> words = {
      "He grinned <grin> and wrote Vec<T> twice.",
      "[x](y) is no link.",
      "# Not a heading",
      "1986. The year it rained.",
      "- not an item",
      "2*3*4 and snake_case_name and ~tilde~ and a|b",
      "&amp; is how one writes an ampersand",
      "Back\\slash and `tick` and <!-- no comment -->",
  };
  // In a Markdown heading a closing "#" after a space is read as decoration and dropped, and "<T>"
  // as a tag, so the title needs escapes of its own.
  const std::string title = "Vec<T> & [friends] #";
  Cmd cmd;
  Json created = cmd.ok("create_project", {{"name", "Escapes"}, {"parentDir", cmd.books}});
  cmd.ok("set_project_title", {{"title", "Escapes"}});
  for (const Json& seeded : cmd.ok("get_all_documents"))
    if (seeded["parent_id"] == created["draftId"]) cmd.ok("trash_document", {{"id", seeded["id"]}});
  std::string blocks;
  for (const auto& paragraph : words) blocks += (blocks.empty() ? "" : ",") + para(text(paragraph));
  // Marks whose markers a reader would show as they stand: italics inside a word, a link's
  // address with a space and parentheses, a bold run with a space at its start.
  const Json link = {{"type", "text"}, {"text", "see"}, {"marks", {{{"type", "link"}, {"attrs", {{"href", "https://example.com/a b_(c)"}}}}}}};
  blocks += "," + para(text("un") + "," + text("believ", {"italic"}) + "," + text("able, ") + "," + link.dump() + "," +
                       text(" and") + "," + text(" spaced", {"bold"}) + "," + text(" end"));
  // This is the plain joining of the seven runs above: "un", "believ", "able, ", "see", " and", "
  // spaced" and " end". Only the words are compared, not the marks.
  words.push_back("unbelievable, see and spaced end");
  Json chapter = cmd.ok("create_document", {{"parentId", created["draftId"]}, {"name", title}, {"docType", "chapter"}, {"position", 0}});
  cmd.ok("update_document_content", {{"id", chapter["id"]}, {"content", doc(blocks)}});

  // The roads out: the project as a folder, and the Draft as one file (in a folder of its own).
  const fs::path single = cmd.root / "single";
  fs::create_directories(single);
  cmd.ok("export_plain", {{"format", "markdown"}, {"outputPath", single / "Escapes.md"}});
  Json summary = cmd.ok("export_project_markdown", {{"destDir", cmd.root / "exports"}});
  const fs::path chapter_file = fs::path(summary["folder"].get<std::string>()) / "Draft";
  fs::path written;
  // The file's name on disk is not predicted from the title; with a single childless chapter the
  // folder's one entry is taken. The assertion that follows stops the test if nothing was found.
  for (const auto& entry : fs::directory_iterator(chapter_file)) written = entry.path();
  ASSERT_EQ(written.extension(), ".md") << written;

  // Without pandoc only the reading by pandoc is skipped; the import back into the program further
  // down still runs.
  const bool pandoc = std::system("command -v pandoc >/dev/null 2>&1") == 0;
  for (const fs::path& file : {written, single / "Escapes.md"}) {
    SCOPED_TRACE(file.string());
    if (!pandoc) continue;
    const std::string plain_file = (cmd.root / "plain.txt").string();
    // Without "--wrap=none" pandoc would break long paragraphs over several lines, and the
    // comparison of one line per paragraph would fail.
    ASSERT_EQ(std::system(("pandoc -f gfm -t plain --wrap=none '" + file.string() + "' -o '" + plain_file + "'").c_str()), 0);
    std::vector<std::string> lines;
    std::string all = read(plain_file), line;
    // The added line end flushes the last line even if the file lacks one. Empty lines are
    // dropped, and std::exchange hands over the collected line while clearing it for the next.
    for (char c : all + "\n") {
      if (c != '\n') line += c;
      else if (!line.empty()) lines.push_back(std::exchange(line, std::string()));
    }
    std::vector<std::string> expected = {title};
    expected.insert(expected.end(), words.begin(), words.end());
    EXPECT_EQ(lines, expected) << read(file);
  }

  for (const fs::path folder : {summary["folder"].get<std::string>(), single.string()}) {
    SCOPED_TRACE(folder.string());
    std::string id = cmd.ok("import_markdown_manuscript", {{"path", folder}});
    Json back;
    // The search starts at the id the import returned and goes down from there. The original
    // chapter, with the same title, is still in this open book, so a search of the whole list
    // could find it instead and prove nothing.
    std::function<void(const Json&)> find = [&](const Json& parent) {
      for (const Json& d : cmd.ok("get_all_documents")) {
        if (d["parent_id"] != parent) continue;
        if (d["name"] == title) back = d;
        find(d["id"]);
      }
    };
    find(id);
    ASSERT_TRUE(back.is_object()) << cmd.ok("get_all_documents").dump(1);
    EXPECT_EQ(paragraph_texts(back["content"]), words);
  }
}

TEST(ProjectExport, SafeNames) {
  // Only a whole reserved name gets the underscore: "CON" does, "CONSOLE" does not. Spaces and
  // dots are stripped from both ends, and a name with nothing left becomes "Untitled". The two
  // bytes C2 85 form one control character and give one dash; the literal is split there because
  // the "b" would otherwise be read as part of the hex escape.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"CON", "CON_"},
      {"con", "con_"},
      {". . .", "Untitled"},
      {"", "Untitled"},
      {"Act 1: The Storm?", "Act 1- The Storm-"},
      {"COM4", "COM4"},
      {"CONSOLE", "CONSOLE"},
      {" ..Tab\there. ", "Tab-here"},
      {"a\xc2\x85" "b", "a-b"},
      {std::string(81, 'x'), std::string(80, 'x')},
      {std::string(79, 'x') + "\xc3\xa9\xc3\xa9", std::string(79, 'x') + "\xc3\xa9"},
      {std::string(79, 'x') + " y", std::string(79, 'x') + " "},
  };
  // The limit is 80 characters, not bytes: 79 letters and two accented ones keep the first accent,
  // 81 bytes in total. The cut comes after the trimming, so 79 letters, a space and "y" end in
  // that space.
  for (const auto& [name, expected] : cases) EXPECT_EQ(tavlen::exports::safe_name(name), expected) << name;
}

}  // namespace
