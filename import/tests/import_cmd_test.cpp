// "import_manuscript" as a black box: no project open, file types no importer reads, a picture
// folder that cannot be made, Word files as pandoc and LibreOffice write them, damaged ones, and
// round trips held word by word to pandoc's reading of their source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "common/digest.h"
#include "common/json.h"
#include "import/tests/docx_fixtures.h"
#include "import/tests/word_reading.h"
#include "project/database.h"
#include "testing/cmd_session.h"

using tavlen::Json;
namespace fs = std::filesystem;

namespace {

// Runs the import commands in a sandboxed session and compares the stored documents, comments,
// pictures and project details with expected values. The usual path is to build a source file in a
// work folder, call the import, take the id in the answer's "ok" as the new folder, and read the
// project again with read_book, which is walked by parent id and position. Hand-written Word
// packages put a single element where a case needs it, and flattening helpers turn stored bodies
// into lists of lines. The last tests hold the stored text to pandoc's reading and are skipped
// where the converters are missing. A test that imports successfully calls create_book first.
struct Session : tavlen::testing::SandboxSession {
  Session() : SandboxSession("import-cmd") {}

  // Returns the project's own folder, parentDir joined with the name, where the tests look for
  // "Book.tavlen" and ".tavlen-assets". The session keeps this project open, so the commands that
  // follow in the test act on it.
  fs::path create_book() {
    ok("create_project", {{"name", "Book"}, {"parentDir", books.string()}});
    return books / "Book";
  }
};

TEST(ImportCommands, WithoutAProjectNothingIsWritten) {
  Session cmd;
  // The file exists and has an extension that the importer reads, but its one byte is no Word
  // archive. The answer about the missing project therefore also shows that this check comes
  // before the file is parsed.
  fs::path file = cmd.root / "draft.docx";
  std::ofstream(file) << "x";
  EXPECT_EQ(cmd.call("import_manuscript", {{"path", file.string()}}),
            Json({{"error", "No project file open. In-memory projects cannot import"}}));
  // With no project there is no project folder to look in, so the check is made in the sandbox
  // root, beside the source file.
  EXPECT_FALSE(fs::exists(cmd.root / ".tavlen-assets"));
}

TEST(ImportCommands, UnsupportedTypesAreNamedAndChangeNothing) {
  Session cmd;
  fs::path folder = cmd.create_book();
  // One snapshot covers both rounds below, so a document left by one of the sixteen refused calls
  // would show up in the final comparison.
  Json before = cmd.ok("get_all_documents");
  // A file named ".tavlen-assets" stands where the picture folder would go: no picture-folder
  // error may leak out, and the answers stay the same.
  for (bool blocked : {false, true}) {
    // The folder has to go first, because an ofstream cannot open a path that is a directory and
    // would fail without a word. remove_all also accepts a path that does not exist.
    if (blocked) {
      fs::remove_all(folder / ".tavlen-assets");
      std::ofstream(folder / ".tavlen-assets") << "in the way";
    }
    // The answer shows the extension in lower case, so "Draft.PDF" gives ".pdf". A name without an
    // extension gives a bare dot, and ".hidden" counts as one of these, since std::filesystem
    // takes a leading dot as part of the stem.
    const std::pair<const char*, const char*> cases[] = {
        {"notes.txt", "Unsupported file type: .txt"}, {"README", "Unsupported file type: ."},
        {"Draft.PDF", "Unsupported file type: .pdf"}, {".hidden", "Unsupported file type: ."},
    };
    for (const auto& [name, answer] : cases) {
      // The same answer is expected with the file absent and present, so the type has to be judged
      // from the name before the file is looked for.
      for (bool exists : {false, true}) {
        fs::path file = cmd.root / name;
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the import is called.
        if (exists) std::ofstream(file) << "text";
        EXPECT_EQ(cmd.error("import_manuscript", {{"path", file.string()}}), answer) << name;
        // Removing a file that is not there is no error, so this line serves both rounds. Without
        // it the file would still stand when the blocked round tries the same name as absent.
        fs::remove(file);
      }
    }
  }
  EXPECT_EQ(cmd.ok("get_all_documents"), before);
}

// Every text of a body, its notes' bodies included, and the nodes of a type.
void gather(const Json& node, std::string& text, std::vector<Json>& all) {
  // A copy of the node with its whole subtree is stored, parents before children, so the list
  // stays usable after the parsed body is gone. The nodes of a note's body land in it too and
  // count in any tally made from it.
  all.push_back(node);
  // The space keeps the last word of one block apart from the first of the next. It also parts a
  // word that is split over two runs, "com" and "mented" giving "com mented", so callers should
  // search for words that stand in a single run.
  if (node.contains("text")) text += node["text"].get<std::string>() + " ";
  // A note's body is stored as a string that holds JSON of its own, so it is parsed and walked
  // like a document. Its words land where the reference stands, before the text that follows it.
  if (node.contains("attrs") && node["attrs"].contains("noteContent"))
    gather(Json::parse(node["attrs"]["noteContent"].get<std::string>()), text, all);
  if (node.contains("content"))
    for (const auto& child : node["content"]) gather(child, text, all);
}

// A snapshot of the project taken after an import. Later commands do not change it, so a test that
// imports again has to call read_book again.
struct Book {
  // The documents of the whole project, those of earlier imports and of the test itself included;
  // children() and folder_id narrow them to one import.
  Json docs;
  std::string folder_id;
  // Of two documents with the same name, the one later in docs replaces the earlier. Indexing with
  // an unknown name adds a null entry, so tests check count() first or use at().
  std::map<std::string, Json> by_name;
  // Gives the direct children of one parent, or an empty array if it has none. Deeper levels need
  // a further call with the child's id.
  Json children(const std::string& parent) const {
    Json out = Json::array();
    for (const auto& d : docs)
      if (d["parent_id"] == parent) out.push_back(d);
    // The order of the command's answer is not relied on; position decides. Children with equal
    // positions come out in no fixed order, since std::sort is not stable.
    std::sort(out.begin(), out.end(), [](const Json& a, const Json& b) { return a["position"] < b["position"]; });
    return out;
  }
  // An unknown name makes at() throw, which fails the test, and a document without content gives
  // an empty text. The node list passed in is replaced, not added to.
  std::string text_of(const std::string& name, std::vector<Json>* nodes = nullptr) const {
    std::string text;
    std::vector<Json> all;
    const std::string body = by_name.at(name)["content"].get<std::string>();
    // An empty content string is not valid JSON, so it must not reach the parser.
    if (!body.empty()) gather(Json::parse(body), text, all);
    if (nodes) *nodes = all;
    return text;
  }
};

Book read_book(Session& cmd, const std::string& folder_id) {
  // The map starts empty and is filled from the docs member, so both describe the same moment.
  Book book{cmd.ok("get_all_documents"), folder_id, {}};
  for (const auto& d : book.docs) book.by_name[d["name"].get<std::string>()] = d;
  return book;
}

// Gives a minute in UTC as the import folder's name writes it: time 0 becomes "1970-01-01 00:00".
// That is 16 characters and a terminator, well within the buffer.
std::string utc_minute(std::time_t at) {
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", std::gmtime(&at));
  return text;
}

// The first top heading has second-level headings under it and should become a part with two
// chapters; the last has none and should become a document beside that part. The text in the
// comment-start span is the comment itself, and the words between the start and end spans are what
// it is anchored to. The picture is named relative to the folder pandoc runs in.
constexpr const char* kManuscript = R"(# Part One

## Opening

A quiet *harbour* at dawn with a [lighthouse](https://example.org/light) and a note.[^1]

- outer item
    - inner item

[Check this]{.comment-start id="0" author="Ann" date="2024-01-01T00:00:00Z"}commented words[]{.comment-end id="0"} stay plain.

![](shared.png)

## Middle

The middle holds steady.

# Acknowledgments

Thanks to everyone.

[^1]: The footnote text.
)";

// Follows one manuscript through the whole import: first the folder and its place, then the tree
// of parts and chapters, then words, marks, the picture and the comment with its anchor.
TEST(ImportManuscript, APandocManuscriptComesInWhole) {
  Session cmd;
  fs::path folder = cmd.create_book();
  docx_fixture::Folder work;
  std::string picture = docx_fixture::png(6, 4);
  // The picture must be on disk before pandoc runs, because the Markdown text names it and pandoc
  // puts it into the Word file.
  docx_fixture::write_file(work / "shared.png", picture);
  docx_fixture::pandoc_docx(work, kManuscript);
  // The folder's name carries the minute of the import. The clock is read on both sides of the
  // call, so a minute that turns in between still gives one of two names that are accepted below.
  std::time_t before = std::time(nullptr);
  Json answer = cmd.call("import_manuscript", {{"path", (work / "pandoc.docx").string()}});
  std::time_t after = std::time(nullptr);
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  Book book = read_book(cmd, answer["ok"].get<std::string>());
  // count() looks without inserting. If neither name is there, the indexing yields null, and the
  // next assertion stops the test with that as its reason.
  const Json& imported = book.by_name.count("Imported " + utc_minute(before))
                             ? book.by_name["Imported " + utc_minute(before)]
                             : book.by_name["Imported " + utc_minute(after)];
  ASSERT_TRUE(imported.is_object());
  EXPECT_EQ(imported["id"], answer["ok"]);
  // The import folder has to be the last child of its parent, so an import is added after what the
  // binder already holds.
  Json draft_children = book.children(imported["parent_id"]);
  EXPECT_EQ(draft_children.back()["id"], imported["id"]);

  Json top = book.children(book.folder_id);
  // The size is asserted, not just expected, because the lines below index both entries.
  ASSERT_EQ(top.size(), 2u) << top.dump();
  EXPECT_EQ(top[0]["name"], "Part One");
  EXPECT_EQ(top[0]["doc_type"], "part");
  EXPECT_EQ(top[1]["name"], "Acknowledgments");
  EXPECT_EQ(top[1]["doc_type"], "acknowledgments");
  Json chapters = book.children(top[0]["id"]);
  ASSERT_EQ(chapters.size(), 2u);
  EXPECT_EQ(chapters[0]["name"], "Opening");
  // Positions are counted within the parent from 0, so the chapters of this part are 0 and 1.
  EXPECT_EQ(chapters[0]["position"], 0);
  EXPECT_EQ(chapters[1]["name"], "Middle");
  EXPECT_EQ(chapters[1]["position"], 1);

  std::vector<Json> nodes;
  std::string opening = book.text_of("Opening", &nodes);
  // The words are looked up one at a time because gather puts a space between runs. "footnote"
  // occurs just in the note's body, so finding it proves that the body came along with the
  // reference.
  for (const char* word : {"quiet", "harbour", "dawn", "lighthouse", "note.", "outer", "inner", "commented", "words",
                           "stay", "plain.", "footnote"})
    EXPECT_NE(opening.find(word), std::string::npos) << word << " in " << opening;
  EXPECT_NE(book.text_of("Middle").find("steady"), std::string::npos);
  EXPECT_NE(book.text_of("Acknowledgments").find("everyone"), std::string::npos);

  int nested_lists = 0, notes = 0, links = 0, pictures = 0;
  std::string commented, comment_id;
  for (const auto& node : nodes) {
    // Counts bullet lists that are direct children of a bullet list's items. The outer list gives
    // 1 and the inner one 0, so the sum is 1; a list flattened to one level would give 0.
    if (node["type"] == "bulletList")
      for (const auto& item : node["content"])
        for (const auto& child : item["content"]) nested_lists += child["type"] == "bulletList";
    notes += node["type"] == "footnoteRef";
    if (node["type"] == "image") {
      ++pictures;
      // A stored picture is named by the SHA-256 of its bytes plus its extension, so equal
      // pictures share a name. The attribute holds the bare name, which is why the next line joins
      // it to the picture folder.
      EXPECT_EQ(node["attrs"]["src"], tavlen::sha256_hex(picture) + ".png");
      EXPECT_TRUE(fs::exists(folder / ".tavlen-assets" / node["attrs"]["src"].get<std::string>()));
    }
    // Nodes without marks have no "marks" key, so an empty array stands in for it and the loop
    // does nothing.
    for (const auto& mark : node.value("marks", Json::array())) {
      if (mark["type"] == "link" && mark["attrs"]["href"] == "https://example.org/light") ++links;
      if (mark["type"] == "comment") {
        // The words are collected over all the runs, since a commented range can be split into
        // several. One comment is in the manuscript, so keeping the last id seen is enough.
        commented += node["text"].get<std::string>();
        comment_id = mark["attrs"]["commentId"];
      }
    }
  }
  EXPECT_EQ(nested_lists, 1);
  EXPECT_EQ(notes, 1);
  EXPECT_EQ(links, 1);
  EXPECT_EQ(pictures, 1);
  EXPECT_EQ(commented, "commented words");
  Json comments = cmd.ok("get_all_comments");
  ASSERT_EQ(comments.size(), 1u);
  // The mark's id in the text and the comment's anchor_id are what tie the two together; if they
  // differed, the comment would have no place in the text.
  EXPECT_EQ(comments[0]["anchor_id"], comment_id);
  EXPECT_EQ(comments[0]["content"], "Check this");
  EXPECT_EQ(comments[0]["document_id"], chapters[0]["id"]);
}

// Two other writers of Word files are tried in one project: LibreOffice, which must give the same
// tree as the pandoc manuscript above, and the program's own DOCX export, which must come back as
// the chapters that went out.
TEST(ImportManuscript, LibreOfficeAndOurOwnExportImportAlike) {
  Session cmd;
  cmd.create_book();
  docx_fixture::Folder work;
  docx_fixture::libreoffice_docx(work, "<html><body><h1>Part One</h1><h2>Opening</h2><p>Opening words.</p>"
                                       "<h2>Middle</h2><p>Middle words.</p><h1>Acknowledgments</h1><p>Thanks.</p></body></html>");
  Json answer = cmd.call("import_manuscript", {{"path", (work / "page.docx").string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  Book book = read_book(cmd, answer["ok"].get<std::string>());
  Json top = book.children(book.folder_id);
  ASSERT_EQ(top.size(), 2u) << top.dump();
  EXPECT_EQ(top[0]["doc_type"], "part");
  EXPECT_EQ(book.children(top[0]["id"]).size(), 2u);
  EXPECT_EQ(top[1]["doc_type"], "acknowledgments");

  // A book exported by "compile_document" as DOCX comes back with its chapters and their text.
  Json roots = cmd.ok("get_system_folder_ids");
  // These two chapters are made directly under the draft folder, beside the folder of the import
  // above, and each gets one paragraph made from its own name.
  for (const char* name : {"Harbour", "Lighthouse"}) {
    Json doc = cmd.ok("create_document", {{"parentId", roots["draftId"]}, {"name", name}, {"docType", "chapter"},
                                          {"position", 9}});
    Json body = {{"type", "doc"},
                 {"content", {{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", std::string(name) + " text."}}}}}}}};
    cmd.ok("update_document_content", {{"id", doc["id"]}, {"content", body.dump()}});
  }
  Json export_ids = Json::array();
  // The chapters of the first import lie below their own import folder, so testing for the draft
  // folder as parent leaves them out of the export.
  for (const auto& d : cmd.ok("get_all_documents"))
    if (d["parent_id"] == roots["draftId"] && d["doc_type"] == "chapter") export_ids.push_back(d["id"]);
  fs::path out = work / "book.docx";
  cmd.ok("compile_document", {{"request", {{"format", "docx"}, {"target", "generic"}, {"output_path", out.string()},
                                            {"include_ids", export_ids}}}});
  Json again = cmd.call("import_manuscript", {{"path", out.string()}});
  ASSERT_TRUE(again.contains("ok")) << again.dump();
  // The project is read again because the first snapshot knows nothing of this import. The new
  // folder's id keeps the names below apart from the chapters that were exported.
  Book round = read_book(cmd, again["ok"].get<std::string>());
  std::vector<std::string> names;
  for (const auto& d : round.children(round.folder_id)) names.push_back(d["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Harbour", "Lighthouse"}));
  EXPECT_NE(round.text_of("Lighthouse").find("Lighthouse text."), std::string::npos);
}

// First a heading whose word decides the chapter's kind, then a text with no heading styles at
// all, where lines such as "Chapter One" have to open the chapters.
TEST(ImportManuscript, PrologueKindAndChapterLines) {
  Session cmd;
  cmd.create_book();
  docx_fixture::Folder work;
  docx_fixture::pandoc_docx(work, "# Prologue\n\nIt began.\n\n# One\n\nText.\n");
  Json answer = cmd.call("import_manuscript", {{"path", (work / "pandoc.docx").string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  EXPECT_EQ(read_book(cmd, answer["ok"].get<std::string>()).by_name["Prologue"]["chapter_kind"], "prologue");

  // "Chapter one ended." begins like a chapter line but is a sentence. It must stay as text in the
  // first chapter, so exactly two chapters are expected.
  docx_fixture::pandoc_docx(work, "Chapter One\n\nChapter one ended.\n\nChapter Two\n\nMore text.\n");
  answer = cmd.call("import_manuscript", {{"path", (work / "pandoc.docx").string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  Book book = read_book(cmd, answer["ok"].get<std::string>());
  std::vector<std::string> names;
  for (const auto& d : book.children(book.folder_id)) names.push_back(d["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Chapter One", "Chapter Two"}));
  EXPECT_NE(book.text_of("Chapter One").find("Chapter one ended."), std::string::npos);
}

// Unreadable files are tried first, then a write that the database refuses midway. After both, the
// documents, comments and picture files must be as they were before.
TEST(ImportManuscript, BrokenFilesAndFailedWritesLeaveNothing) {
  Session cmd;
  fs::path folder = cmd.create_book();
  docx_fixture::Folder work;
  std::string shared = docx_fixture::png(3, 3), own = docx_fixture::png(7, 7);
  docx_fixture::write_file(work / "shared.png", shared);
  docx_fixture::write_file(work / "own.png", own);
  // The third chapter, the one that will be refused, stands last and has no picture. The test
  // therefore depends on the first two chapters and their pictures being undone along with it.
  std::string docx = docx_fixture::pandoc_docx(work, "# One\n\n![](shared.png)\n\n# Two\n\n![](own.png)\n\n# Third\n\nText.\n");
  // Another document already shows the shared picture.
  std::string shared_name = cmd.ok("upload_image", {{"sourcePath", (work / "shared.png").string()}});
  Json roots = cmd.ok("get_system_folder_ids");
  // This document uses the same picture file that the import will want to store. An undo that
  // deleted whatever the import had touched would leave it pointing at nothing.
  Json other = cmd.ok("create_document", {{"parentId", roots["draftId"]}, {"name", "Other"}, {"docType", "chapter"}, {"position", 0}});
  Json body = {{"type", "doc"}, {"content", {{{"type", "image"}, {"attrs", {{"src", shared_name}}}}}}};
  cmd.ok("update_document_content", {{"id", other["id"]}, {"content", body.dump()}});
  Json before = cmd.ok("get_all_documents");
  // Lists the picture folder by name. Sorting is needed because a directory iterator gives no
  // fixed order, and the folder has to exist already, which the upload above sees to.
  auto pictures = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder / ".tavlen-assets")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  // Taken after the upload, so the shared picture is part of the expected state and the chapter's
  // own picture is not.
  std::vector<std::string> pictures_before = pictures();

  docx_fixture::write_file(work / "x.docx", "\x13\x37 random bytes, no archive");
  // A zip archive keeps its directory at the end, so the first half has file data but no directory
  // to find it by.
  docx_fixture::write_file(work / "half.docx", docx.substr(0, docx.size() / 2));
  for (const char* name : {"x.docx", "half.docx"}) {
    std::string error = cmd.error("import_manuscript", {{"path", (work / name).string()}});
    // rfind with position 0 is a test for a prefix. The error has to name the file in full; the
    // reason after the colon is left open, since the two files fail in different ways.
    EXPECT_EQ(error.rfind("docx parse error: " + (work / name).string() + ": ", 0), 0u) << error;
  }
  {
    // A second connection to the project's database, used to plant a failure. The enclosing braces
    // close it again before the import starts.
    auto db = tavlen::project::Database::open_bare(folder / "Book.tavlen");
    ASSERT_TRUE(db) << db.error();
    // The trigger is stored in the database itself, so it also acts on the session's own
    // connection. SQLite aborts the insert of the document named "Third" and hands back the given
    // text as the error.
    ASSERT_TRUE(db->exec("CREATE TRIGGER refuse_third BEFORE INSERT ON documents WHEN NEW.name = 'Third' "
                         "BEGIN SELECT RAISE(ABORT, 'the third chapter is refused'); END;"));
  }
  // The database's message must reach the caller word for word, without a prefix such as the parse
  // errors carry.
  EXPECT_EQ(cmd.error("import_manuscript", {{"path", (work / "pandoc.docx").string()}}), "the third chapter is refused");
  EXPECT_EQ(cmd.ok("get_all_documents"), before);
  EXPECT_EQ(cmd.ok("get_all_comments"), Json::array());
  // Comparing names, and not just their number, catches both a picture of the failed import left
  // behind and one removed that was there before.
  EXPECT_EQ(pictures(), pictures_before);
  EXPECT_TRUE(fs::exists(folder / ".tavlen-assets" / shared_name));
}

// Word packages for the cases below: styles with pandoc's and Word's captions, a bulleted
// numbering, and one picture (relationship rIdP).
std::string picture_paragraph(const std::string& style = "") {
  // An empty style leaves out the paragraph properties altogether. The picture is a bare blip that
  // points to relationship rIdP, so whatever package holds this paragraph has to define that id,
  // as word_package does.
  return "<w:p>" + (style.empty() ? "" : "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>") +
         "<w:r><w:drawing><a:blip xmlns:a=\"urn:a\" r:embed=\"rIdP\"/></w:drawing></w:r></w:p>";
}
// The style is given by its id and not by its name: "ImageCaption", where the style sheet's name
// reads "Image Caption".
std::string styled(const std::string& text, const std::string& style) {
  return docx_fixture::para(text, "<w:pStyle w:val=\"" + style + "\"/>");
}
// Refers to level 0 of list 1, which word_package sets up as bullets. In a package without that
// numbering part the reference would have no definition behind it.
std::string bullet(const std::string& text) {
  return docx_fixture::para(text, "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>");
}
// Gives the bytes of a complete Word file around the body, with styles, numbering and a picture in
// it whether the body uses them or not.
std::string word_package(const std::string& body) {
  using docx_fixture::kW;
  using docx_fixture::relationship;
  // An empty based_on leaves the parent out. The captions form a chain, ImageCaption on Caption on
  // Normal, and CaptionedFigure stands on Figure in the same way.
  auto style = [](const std::string& id, const std::string& name, const std::string& based_on) {
    return "<w:style w:type=\"paragraph\" w:styleId=\"" + id + "\"><w:name w:val=\"" + name + "\"/>" +
           (based_on.empty() ? "" : "<w:basedOn w:val=\"" + based_on + "\"/>") + "</w:style>";
  };
  // Heading1 and ChapterNumber are used by cases below but not defined here, so those cases depend
  // on the importer knowing these styles by their ids.
  std::string styles = std::string("<w:styles xmlns:w=\"") + kW + "\">" + style("Normal", "Normal", "") +
                       style("Caption", "caption", "Normal") + style("ImageCaption", "Image Caption", "Caption") +
                       style("Figure", "Figure", "Normal") + style("CaptionedFigure", "Captioned Figure", "Figure") +
                       style("Verse", "Verse", "Normal") + "</w:styles>";
  // Word looks a list up in two steps: the paragraph's numId names a w:num, and that names the
  // abstract numbering with the levels. Both are numbered 1 here.
  std::string numbering = std::string("<w:numbering xmlns:w=\"") + kW +
                          "\"><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
                          "</w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num></w:numbering>";
  // The relationship ids tie the parts together; rIdP is the one that picture_paragraph embeds,
  // and its target must match the path of the picture below.
  return docx_fixture::package(body,
                               relationship("rIdS", "styles", "styles.xml") + relationship("rIdN", "numbering", "numbering.xml") +
                                   relationship("rIdP", "image", "media/p.png"),
                               {{"word/styles.xml", styles}, {"word/numbering.xml", numbering},
                                {"word/media/p.png", docx_fixture::png(5, 4)}});
}

// The blocks of the one document an import made, a picture as "image:" and its caption; the
// document's id and its last picture when asked for.
std::vector<std::string> imported_blocks(Session& cmd, const fs::path& file, std::string* id = nullptr,
                                         Json* picture = nullptr) {
  Json answer = cmd.call("import_manuscript", {{"path", file.string()}});
  // A failed import comes back as the only element of the list, so the caller's comparison fails
  // and prints the error. The same is done below when the number of documents is not one.
  if (!answer.contains("ok")) return {answer.dump()};
  Book book = read_book(cmd, answer["ok"].get<std::string>());
  Json docs = book.children(book.folder_id);
  if (docs.size() != 1) return {docs.dump()};
  std::vector<std::string> blocks;
  if (id) *id = docs[0]["id"];
  const Json body = Json::parse(docs[0]["content"].get<std::string>());
  for (const auto& node : body["content"]) {
    blocks.push_back(node["type"].get<std::string>());
    if (node["type"] == "image") {
      // "(none)" stands for a missing caption attribute. An expected "image:" therefore says that
      // the attribute is there and empty.
      blocks.back() += ":" + node["attrs"].value("caption", std::string("(none)"));
      // Overwritten at each picture, so the caller is left with the last one; a body without
      // pictures leaves the caller's value as it was.
      if (picture) *picture = node;
    }
  }
  return blocks;
}

// A title block (the Title, Subtitle, Author and Date styles before the first chapter, as pandoc and
// Word's templates write it) fills the book's details that are empty and makes no chapter; a
// document that sets every chapter's title in the Title style keeps them as chapters.
TEST(ImportManuscript, ATitleBlockFillsTheBooksDetails) {
  using docx_fixture::kW;
  // Word's own form: the Author style known by its name only, as a template names it.
  const std::string styles = std::string("<w:styles xmlns:w=\"") + kW + "\">" +
                             "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/></w:style>"
                             "<w:style w:type=\"paragraph\" w:styleId=\"a7\"><w:name w:val=\"Author\"/></w:style>"
                             "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/></w:style>"
                             "</w:styles>";
  // Wraps a body together with the three styles above. It holds them by reference, so it is used
  // within this test while they exist.
  auto word = [&](const std::string& body) {
    return docx_fixture::package(body, docx_fixture::relationship("rIdS", "styles", "styles.xml"), {{"word/styles.xml", styles}});
  };
  struct Case {
    std::string name;
    // Makes the file's bytes when the case runs, because the pandoc cases need a work folder and
    // each turn of the loop makes its own.
    std::function<std::string(const docx_fixture::Folder&)> file;
    std::string author_before;  // the book's author before the import; its title is empty
    std::vector<std::string> documents;
    std::string last_words;  // words of the last document
    std::vector<std::string> details;  // title, subtitle, author and year after it
  };
  // The cases set apart when a title belongs to the book: if chapters follow it, it fills the
  // details; if none does, it fills them and names the one document as well; with a note on it, or
  // repeated, it is a chapter's title and the details stay empty.
  const std::vector<Case> cases = {
      {"pandoc",
       [](const docx_fixture::Folder& work) {
         // Pandoc writes the fields of the leading metadata block as paragraphs in the Title,
         // Subtitle, Author and Date styles. The date "1818" is expected as the book's year.
         return docx_fixture::pandoc_docx(work, "---\ntitle: Frankenstein\nsubtitle: The Modern Prometheus\nauthor: Mary Shelley\ndate: 1818\n---\n\n"
                                                "# Letter 1\n\nYou will rejoice.\n\n# Chapter 1\n\nI am by birth a Genevese.\n");
       },
       "",
       {"Letter 1", "Chapter 1"},
       "Genevese",
       {"Frankenstein", "The Modern Prometheus", "Mary Shelley", "1818"}},
      {"Word, the author kept",
       [&](const docx_fixture::Folder&) {
         // The empty paragraph at the start must not keep the title block from being recognised.
         // The project already has an author here, so "Mary Shelley" is read but "Ann Author"
         // stays.
         return word("<w:p/>" + styled("Frankenstein", "Title") + styled("Mary Shelley", "a7") +
                     styled("Chapter 1", "Heading1") + docx_fixture::para("I am by birth a Genevese."));
       },
       "Ann Author",
       {"Chapter 1"},
       "Genevese",
       {"Frankenstein", "", "Ann Author", ""}},
      {"no chapter after it",
       [&](const docx_fixture::Folder&) { return word(styled("Frankenstein", "Title") + docx_fixture::para("It was a dreary night.")); },
       "",
       {"Frankenstein"},
       "dreary night",
       {"Frankenstein", "", "", ""}},
      // A title with a note is read as a chapter's, so that its note has a place.
      {"a title with a note",
       [](const docx_fixture::Folder& work) {
         // The fenced block with a custom style is how Markdown asks pandoc for a paragraph in
         // Word's Title style; a note can then be set on it.
         return docx_fixture::pandoc_docx(work, "::: {custom-style=\"Title\"}\nFrankenstein[^1]\n:::\n\nIt was a dreary night.\n\n"
                                                "[^1]: First published in 1818.\n");
       },
       "",
       {"Frankenstein"},
       "dreary night",
       {"", "", "", ""}},
      {"every chapter in the Title style",
       [&](const docx_fixture::Folder&) {
         // Title paragraphs occur twice with text between them, so neither can be the book's own
         // title, and both open a chapter.
         return word(styled("One", "Title") + docx_fixture::para("First.") + styled("Two", "Title") + docx_fixture::para("Second."));
       },
       "",
       {"One", "Two"},
       "Second",
       {"", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new project for each case, because the details filled in by one case would count as
    // already set in the next.
    Session cmd;
    cmd.create_book();
    // The style is read, changed in two places and saved whole, so its other settings keep their
    // values. The title is emptied because the import fills only details that are empty.
    Json style = cmd.ok("get_project_style");
    style["book_metadata"]["title"] = "";
    style["book_metadata"]["author"] = c.author_before;
    cmd.ok("save_project_style", {{"config", style}});
    docx_fixture::Folder work;
    docx_fixture::write_file(work / "book.docx", c.file(work));
    Json answer = cmd.call("import_manuscript", {{"path", (work / "book.docx").string()}});
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    Book book = read_book(cmd, answer["ok"].get<std::string>());
    std::vector<std::string> names;
    for (const auto& d : book.children(book.folder_id)) names.push_back(d["name"]);
    EXPECT_EQ(names, c.documents);
    // The last document is the one checked, so text that ended up under an earlier title, or was
    // dropped with the title block, would be missed here.
    EXPECT_NE(book.text_of(c.documents.back()).find(c.last_words), std::string::npos);
    if (c.name == "a title with a note") {
      // The note's body is JSON kept as a string inside the content, so its quotes are escaped
      // there. The searched phrase has no character that needs escaping and can be found in the
      // raw string.
      EXPECT_NE(book.by_name["Frankenstein"]["content"].get<std::string>().find("First published in 1818."), std::string::npos);
    }
    const Json details = cmd.ok("get_project_style")["book_metadata"];
    // The order title, subtitle, author, year has to match the details member of Case.
    EXPECT_EQ((std::vector<std::string>{details["title"], details["subtitle"], details["author"], details["year"]}), c.details);
    // The import's notes say where the title block went.
    std::string notes;
    for (const auto& d : book.docs)
      if (d["id"] == book.folder_id) notes = d["notes"];
    // Compares two yes-or-no values: the import's notes speak of a title block exactly when the
    // case expects a title in the book's details.
    EXPECT_EQ(notes.find("title block") != std::string::npos, !c.details[0].empty()) << notes;
  }
}

// A note on a chapter's title (or a scene's) stays in the text, at the start of the document's
// first paragraph, through the Markdown, Word and EPUB importers alike, and the import's notes say
// so; the documents are named by the titles' words alone.
TEST(ImportManuscript, ANoteOnATitleStaysInTheText) {
  // The Markdown case needs no converter, but the whole test is skipped without pandoc so that the
  // three importers are compared together.
  if (std::system("command -v pandoc >/dev/null 2>&1") != 0) GTEST_SKIP() << "pandoc writes the Word and EPUB files";
  const std::string markdown =
      "# Header[^fourth]\n\nFirst words.\n\n## Sub[^sub]\n\nSub words.\n\n# Second\n\nMore words.\n\n"
      "[^fourth]: The fourth note.\n[^sub]: The sub note.\n";
  struct Case {
    std::string name;
    std::string command;  // the import dialog's call
    std::string make;     // the pandoc output, or empty for the Markdown folder itself
    // Lists just the titles that the importer in question makes into documents. "Sub" is missing
    // for Markdown and EPUB, where it does not start a document of its own.
    std::map<std::string, std::string> first_notes;  // document -> the note that opens its first paragraph
  };
  const std::vector<Case> cases = {
      // A Markdown file splits at its level-1 headings; the second level stays a subheading.
      {"Markdown", "import_markdown_manuscript", "", {{"Header", "The fourth note."}}},
      {"Word", "import_manuscript", "book.docx", {{"Header", "The fourth note."}, {"Sub", "The sub note."}}},
      {"EPUB", "import_manuscript", "book.epub", {{"Header", "The fourth note."}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session cmd;
    cmd.create_book();
    docx_fixture::Folder work;
    fs::create_directories(work / "manuscript");
    docx_fixture::write_file(work / "manuscript" / "book.md", markdown);
    // The Markdown command is given the folder, and the other two the single file that pandoc
    // makes from it.
    fs::path source = work / "manuscript";
    if (!c.make.empty()) {
      source = work / c.make;
      // The command runs inside the work folder, so the source and output names are relative. The
      // folder's path is in single quotes, which a quote in the path itself would break.
      ASSERT_TRUE(docx_fixture::run("cd '" + work.path.string() + "' && pandoc -s --metadata title=Book manuscript/book.md -o " + c.make));
    }
    Json answer = cmd.call(c.command, {{"path", source.string()}});
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    Book book = read_book(cmd, answer["ok"].get<std::string>());
    for (const auto& [title, note] : c.first_notes) {
      // The title is asserted first because indexing the map with a missing one would quietly add
      // a null document.
      ASSERT_TRUE(book.by_name.count(title)) << book.docs.dump(1);
      const Json body = Json::parse(book.by_name[title]["content"].get<std::string>());
      // Points into body, so it is valid just as long as that stays alive. Blocks of other kinds
      // before the first paragraph are passed over.
      const Json* first = nullptr;
      for (const auto& block : body["content"])
        if (!first && block["type"] == "paragraph") first = &block;
      ASSERT_NE(first, nullptr) << body.dump();
      // Index 0 demands that the note stands before the paragraph's first word and not somewhere
      // within it.
      const Json& ref = (*first)["content"][0];
      EXPECT_EQ(ref["type"], "footnoteRef") << title << ": " << body.dump();
      // Another kind of node has no noteContent to read. Going on to the next title keeps the
      // remaining ones checked after a failure.
      if (ref["type"] != "footnoteRef") continue;
      EXPECT_NE(ref["attrs"]["noteContent"].get<std::string>().find(note), std::string::npos) << ref.dump();
    }
    EXPECT_NE(book.text_of("Header").find("First words."), std::string::npos);
    std::string notes;
    for (const auto& d : book.docs)
      if (d["id"] == book.folder_id) notes = d["notes"];
    EXPECT_NE(notes.find("kept at the start of"), std::string::npos) << notes;
  }
}

// The cases go one after another into the same project; each is read through its own import
// folder, so earlier ones do not disturb it.
TEST(ImportManuscript, PicturesKeepTheirPlaceAndTheirCaptions) {
  Session cmd;
  cmd.create_book();
  docx_fixture::Folder work;
  const std::string before = docx_fixture::para("Before the list."), after = docx_fixture::para("After the picture.");
  const std::string list = bullet("oil for the lamp") + bullet("a dry wick");
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> blocks;
  };
  // A caption paragraph right below a picture becomes that picture's caption. With no picture
  // above it, or with other text in between, it is kept as an attribution block. A picture between
  // two verse lines splits the verse in two instead of moving before or after it.
  const Case cases[] = {
      {"a picture after a list", before + list + picture_paragraph() + after,
       {"paragraph", "bulletList", "image:", "paragraph"}},
      {"pandoc's figure after a list",
       before + list + picture_paragraph("CaptionedFigure") + styled("The lamp at night", "ImageCaption") + after,
       {"paragraph", "bulletList", "image:The lamp at night", "paragraph"}},
      {"Word's caption under a picture", picture_paragraph() + styled("Figure 1: the lamp", "Caption"),
       {"image:Figure 1: the lamp"}},
      {"a caption with no picture above it", before + styled("From the keeper's log", "Caption"),
       {"paragraph", "attributionBlock"}},
      {"a caption under a picture that came before other text",
       picture_paragraph() + before + styled("From the keeper's log", "Caption"),
       {"image:", "paragraph", "attributionBlock"}},
      {"a picture between verse lines", styled("The lamp is lit,", "Verse") + picture_paragraph() +
                                            styled("the night is long.", "Verse"),
       {"verseBlock", "image:", "verseBlock"}},
  };
  for (const auto& c : cases) {
    docx_fixture::write_file(work / "case.docx", word_package(c.body));
    EXPECT_EQ(imported_blocks(cmd, work / "case.docx"), c.blocks) << c.what;
  }

  // The caption is the picture's text in the e-book too.
  Json picture;
  std::string id;
  // The caption comes in two runs, the second in italics. The first ends in a space that
  // xml:space="preserve" protects, without which an XML reader might join the words to "The lampat
  // night".
  docx_fixture::write_file(work / "figure.docx", word_package(picture_paragraph("CaptionedFigure") +
                                                               "<w:p><w:pPr><w:pStyle w:val=\"ImageCaption\"/></w:pPr>"
                                                               "<w:r><w:t xml:space=\"preserve\">The lamp </w:t></w:r>"
                                                               "<w:r><w:rPr><w:i/></w:rPr><w:t>at night</w:t></w:r></w:p>"));
  // Asserted because id and picture are filled by this call and the rest of the test works with
  // them.
  ASSERT_EQ(imported_blocks(cmd, work / "figure.docx", &id, &picture), std::vector<std::string>{"image:The lamp at night"});
  // The plain caption has lost the italics, so a second attribute keeps the caption as rich text,
  // again JSON in a string. Its first block's second run is the italic "at night".
  Json rich = Json::parse(picture["attrs"]["captionContent"].get<std::string>());
  EXPECT_EQ(rich["content"][0]["content"][1]["marks"][0]["type"], "italic") << rich.dump();
  fs::path epub = work / "book.epub";
  // The one document just imported is exported by its id, so the pictures of the earlier cases
  // stay out of the e-book.
  cmd.ok("compile_document", {{"request", {{"format", "epub"}, {"target", "generic"}, {"output_path", epub.string()},
                                           {"include_ids", {id}}}}});
  auto zip = tavlen::ZipReader::open_file(epub);
  ASSERT_TRUE(zip) << zip.error();
  std::string xhtml;
  // The pages are joined into one text, so the test does not depend on what the chapter's file is
  // called inside the archive.
  for (std::size_t i = 0; i < zip->entries().size(); ++i)
    if (zip->entries()[i].name.ends_with(".xhtml")) xhtml += *zip->read(i);
  EXPECT_NE(xhtml.find("alt=\"The lamp at night\""), std::string::npos);
}

TEST(ImportManuscript, ADamagedMainPartIsRefusedAndNothingIsWritten) {
  Session cmd;
  fs::path folder = cmd.create_book();
  docx_fixture::Folder work;
  std::string body;
  for (const char* words : {"The keeper climbed the narrow stairs before dawn.", "His lamp was trimmed and his log was dry.",
                            "Nothing moved on the water but the gulls.", "By noon he had counted eleven ships."})
    body += docx_fixture::para(words);
  // The picture comes first and so lies before both cuts. An import that stored pictures as it
  // read would leave a file behind, which the count at the end would show.
  const std::string document = docx_fixture::document_xml(picture_paragraph() + body);
  Json before = cmd.ok("get_all_documents");
  // Gives 0 when the picture folder does not exist, so the comparison also holds in a project that
  // has not stored a picture yet.
  auto pictures = [&] {
    std::size_t count = 0;
    if (fs::exists(folder / ".tavlen-assets"))
      for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder / ".tavlen-assets")) ++count;
    return count;
  };
  std::size_t pictures_before = pictures();
  // Cut in half, and cut short of its last closing tags only.
  for (std::size_t keep : {document.size() / 2, document.size() - 20}) {
    // The archive is put together here by hand so that the zip itself is sound and the main part
    // alone is cut. The error must then come from reading the XML, not from opening the file.
    tavlen::ZipWriter zip;
    ASSERT_TRUE(zip.add_file("_rels/.rels", docx_fixture::relationships(docx_fixture::relationship(
                                                "rId1", "officeDocument", "word/document.xml"))));
    ASSERT_TRUE(zip.add_file("word/document.xml", document.substr(0, keep)));
    ASSERT_TRUE(zip.add_file("word/_rels/document.xml.rels",
                             docx_fixture::relationships(docx_fixture::relationship("rIdP", "image", "media/p.png"))));
    ASSERT_TRUE(zip.add_file("word/media/p.png", docx_fixture::png(5, 4)));
    docx_fixture::write_file(work / "damaged.docx", *zip.to_bytes());
    std::string error = cmd.error("import_manuscript", {{"path", (work / "damaged.docx").string()}});
    // Unlike the broken archives above, this error must also name the part inside the file that is
    // damaged, before it gives the XML reader's reason.
    EXPECT_EQ(error.rfind("docx parse error: " + (work / "damaged.docx").string() + ": word/document.xml is damaged: ", 0), 0u)
        << error;
    // The document is one long line, so the line number stays 1 and the column tells how far the
    // reading got. The column itself is left open.
    EXPECT_NE(error.find(" at line 1, column "), std::string::npos) << error;
  }
  EXPECT_EQ(cmd.ok("get_all_documents"), before);
  EXPECT_EQ(pictures(), pictures_before);
}

// The documents an import made, each as its title and its blocks ("paragraph:" and its words,
// "image:"), in binder order.
std::vector<std::string> imported_outline(Session& cmd, const fs::path& file) {
  Json answer = cmd.call("import_manuscript", {{"path", file.string()}});
  if (!answer.contains("ok")) return {answer.dump()};
  Book book = read_book(cmd, answer["ok"].get<std::string>());
  std::vector<std::string> out;
  // Goes through the direct children of the import folder. Chapters that lie inside a part are not
  // listed, so the cases are built to give documents on one level.
  for (const auto& doc : book.children(book.folder_id)) {
    out.push_back("# " + doc["name"].get<std::string>());
    const std::string content = doc["content"].get<std::string>();
    // A document without content gives its title line and nothing else.
    if (content.empty()) continue;
    const Json body = Json::parse(content);
    // Joins the text below a block with nothing between the pieces, so a run split in mid-word
    // reads whole and two list items would run together. Attributes are not entered, which leaves
    // out notes and captions. It is a std::function because it calls itself.
    std::function<std::string(const Json&)> words = [&](const Json& node) {
      std::string text = node.value("text", std::string());
      if (node.contains("content"))
        for (const auto& child : node["content"]) text += words(child);
      return text;
    };
    for (const auto& node : body["content"]) out.push_back(node["type"].get<std::string>() + ":" + words(node));
  }
  return out;
}

// A Word text box (its paragraphs in w:txbxContent) comes in after the paragraph that holds it:
// drawn as DrawingML with its VML fallback (taken once), as VML alone, two in one group, one in a
// table's cell, and one that holds a picture (shown once, in the box); a w:sym of the Symbol font
// comes in as the character the font draws, not as its private-use code.
TEST(ImportManuscript, TextBoxesComeInAfterTheirParagraphAndSymbolsAsTheyShow) {
  Session cmd;
  cmd.create_book();
  docx_fixture::Folder work;
  auto box = [](const std::string& paragraphs) {
    return "<w:txbxContent>" + paragraphs + "</w:txbxContent>";
  };
  // Builds the DrawingML form of a box. The inner prefixes are bound to short addresses made up
  // for the test, so the importer has to find the box without their official namespaces.
  auto drawn = [](const std::string& content) {
    return "<wp:anchor xmlns:wp=\"urn:wp\"><wp:docPr id=\"1\" name=\"Text Box 1\"/><a:graphic xmlns:a=\"urn:a\">"
           "<a:graphicData><wps:wsp xmlns:wps=\"urn:wps\"><wps:cNvSpPr txBox=\"1\"/><wps:txbx>" +
           content + "</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor>";
  };
  auto vml = [](const std::string& content) {
    return "<w:pict><v:shape xmlns:v=\"urn:v\" id=\"tb1\" type=\"#_x0000_t202\"><v:textbox>" + content +
           "</v:textbox></v:shape></w:pict>";
  };
  // A paragraph holding the shape between two runs.
  auto holding = [](const std::string& shape) {
    // The box sits in a run between two others. The paragraph must come out in one piece, "Before
    // the box. After the box.", with the box's text after it and not in the middle.
    return "<w:p><w:r><w:t xml:space=\"preserve\">Before the box. </w:t></w:r><w:r>" + shape +
           "</w:r><w:r><w:t>After the box.</w:t></w:r></w:p>";
  };
  // Two paragraphs in one box, to show that each stays a paragraph of its own.
  const std::string boxed = box(docx_fixture::para("Boxed words stay.") + docx_fixture::para("So does a second line."));
  // Choice and Fallback carry the same words for programs of different ages. Reading both would
  // give the box twice, which the expected outline rules out.
  const std::string alternate =
      "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
      "<mc:Choice Requires=\"wps\"><w:drawing>" + drawn(boxed) + "</w:drawing></mc:Choice><mc:Fallback>" + vml(boxed) +
      "</mc:Fallback></mc:AlternateContent>";
  const std::string group =
      "<w:drawing><wpg:wgp xmlns:wpg=\"urn:wpg\">" + drawn(box(docx_fixture::para("Left box."))) +
      drawn(box(docx_fixture::para("Right box."))) + "</wpg:wgp></w:drawing>";
  const std::string heading = docx_fixture::para("Chapter One", "<w:pStyle w:val=\"Heading1\"/>");
  const std::string last = docx_fixture::para("The next paragraph.");
  const std::vector<std::string> two_lines = {"paragraph:Before the box. After the box.", "paragraph:Boxed words stay.",
                                              "paragraph:So does a second line.", "paragraph:The next paragraph."};
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> outline;  // past the chapter's title
  };
  // In the table case the box's words come after the paragraph that holds them but before the
  // cell's next one. In the symbol case the bullet joins the letters around it without a space,
  // "sym", the bullet and "bol." giving one word.
  const Case cases[] = {
      {"a drawing with its VML fallback", holding(alternate) + last, two_lines},
      {"VML alone", holding(vml(boxed)) + last, two_lines},
      {"two boxes in a group", holding(group) + last,
       {"paragraph:Before the box. After the box.", "paragraph:Left box.", "paragraph:Right box.",
        "paragraph:The next paragraph."}},
      {"a box in a table's cell",
       "<w:tbl><w:tr><w:tc>" + holding(vml(box(docx_fixture::para("In the cell's box.")))) +
           docx_fixture::para("The cell goes on.") + "</w:tc></w:tr></w:tbl>" + last,
       {"paragraph:Before the box. After the box.", "paragraph:In the cell's box.", "paragraph:The cell goes on.",
        "paragraph:The next paragraph."}},
      {"a box beside a bullet of the Symbol font, drawn as the font draws it",
       "<w:p><w:r><w:t xml:space=\"preserve\">Before the box. </w:t></w:r><w:r>" + alternate +
           "</w:r><w:r><w:t xml:space=\"preserve\">After the box, a </w:t></w:r><w:r><w:t>sym</w:t></w:r>"
           "<w:r><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/></w:r><w:r><w:t>bol.</w:t></w:r></w:p>" + last,
       {"paragraph:Before the box. After the box, a sym\u2022bol.", "paragraph:Boxed words stay.",
        "paragraph:So does a second line.", "paragraph:The next paragraph."}},
      {"a box holding a picture",
       holding(vml(box(docx_fixture::para("A boxed caption.") +
                       "<w:p><w:r><w:drawing><a:blip xmlns:a=\"urn:a\" r:embed=\"rIdP\"/></w:drawing></w:r></w:p>"))) + last,
       {"paragraph:Before the box. After the box.", "paragraph:A boxed caption.", "image:",
        "paragraph:The next paragraph."}},
  };
  // The package brings the picture for each case although just the last one uses it, so all cases
  // can share this code.
  for (const auto& c : cases) {
    docx_fixture::write_file(work / "box.docx",
                             docx_fixture::package(heading + c.body,
                                                   docx_fixture::relationship("rIdP", "image", "media/p.png"),
                                                   {{"word/media/p.png", docx_fixture::png(5, 4)}}));
    std::vector<std::string> expected = {"# Chapter One"};
    expected.insert(expected.end(), c.outline.begin(), c.outline.end());
    EXPECT_EQ(imported_outline(cmd, work / "box.docx"), expected) << c.what;
  }
}

// A numbered heading without words of its own shows its level's number, one with words keeps its
// list's label before them (below); a level text of thousands of placeholders is held to its first
// 256 bytes, cut before a placeholder.
TEST(ImportManuscript, ALevelTextIsUsedWhereAHeadingHasNoWordsAndHeldShort) {
  Session cmd;
  cmd.create_book();
  docx_fixture::Folder work;
  std::string level_text;
  // A thousand placeholders of three bytes make 3000 bytes. Of the first 256, 85 placeholders fill
  // 255; the last byte would be the "%" of the next one, so the cut falls before it.
  for (int i = 0; i < 1000; ++i) level_text += "%1.";
  const std::string numbering = std::string("<w:numbering xmlns:w=\"") + docx_fixture::kW +
                                "\"><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
                                "<w:numFmt w:val=\"upperRoman\"/><w:lvlText w:val=\"" + level_text + "\"/></w:lvl>"
                                "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
  const std::string props = "<w:pStyle w:val=\"Heading1\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>";
  // The second heading has the numbering but no runs. It still moves the counter on, so its number
  // is two and its label is all the title it has.
  const std::string body = docx_fixture::para("The Harbour", props) + docx_fixture::para("Words.") +
                           "<w:p><w:pPr>" + props + "</w:pPr></w:p>" + docx_fixture::para("More words.");
  docx_fixture::write_file(work / "numbered.docx",
                           docx_fixture::package(body, docx_fixture::relationship("rN", "numbering", "numbering.xml"),
                                                 {{"word/numbering.xml", numbering}}));
  std::string first, second;
  // 85 labels each, from the 85 placeholders that are kept. The limit applies to the level text
  // and not to the result, since "II." takes a different number of bytes from "I.".
  for (int i = 0; i < 85; ++i) first += "I.", second += "II.";
  EXPECT_EQ(imported_outline(cmd, work / "numbered.docx"),
            (std::vector<std::string>{"# " + first + " The Harbour", "paragraph:Words.", "# " + second, "paragraph:More words."}));
}

// Headings numbered by a list keep the label the author sees before their words ("A.", "II.",
// "1.2"), counted level by level; a level text with words of its own ("Chapter %1") is the
// chapter's number line, which the book sets again from its own numbering, and a bulleted
// heading shows no bullet.
TEST(ImportManuscript, HeadingsNumberedByAListKeepTheirLabels) {
  Session cmd;
  cmd.create_book();
  docx_fixture::Folder work;
  struct Case {
    const char* what;
    const char* format0;  // the numbering's format and text of levels 0 and 1
    const char* text0;
    const char* format1;
    const char* text1;
    std::vector<std::string> outline;
  };
  // With "%1.%2" the second level shows both counters, "A.1", and with "(%2)" its own alone,
  // "(a)". The first level goes on counting past the heading between, so the third is "B." or
  // "II.".
  const Case cases[] = {
      {"letters", "upperLetter", "%1.", "decimal", "%1.%2", {"# A. Method", "# A.1 Sampling", "# B. Results"}},
      {"roman numerals", "upperRoman", "%1.", "lowerLetter", "(%2)", {"# I. Method", "# (a) Sampling", "# II. Results"}},
      {"a chapter's number line", "decimal", "Chapter %1", "decimal", "Part %1.%2", {"# Method", "# Sampling", "# Results"}},
      {"bullets", "bullet", "\u2022", "bullet", "o", {"# Method", "# Sampling", "# Results"}},
  };
  for (const auto& c : cases) {
    // Both levels start at 1, so the expected labels follow from the formats alone.
    const std::string level = "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"" + std::string(c.format0) +
                              "\"/><w:lvlText w:val=\"" + c.text0 + "\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/>"
                              "<w:numFmt w:val=\"" + c.format1 + "\"/><w:lvlText w:val=\"" + c.text1 + "\"/></w:lvl>";
    const std::string numbering = std::string("<w:numbering xmlns:w=\"") + docx_fixture::kW + "\"><w:abstractNum w:abstractNumId=\"0\">" +
                                  level + "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
    // Each a chapter of its own, the second at the list's second level.
    auto heading = [](const char* words, int style, int ilvl) {
      return docx_fixture::para(words, "<w:pStyle w:val=\"Heading" + std::to_string(style) + "\"/><w:numPr><w:ilvl w:val=\"" +
                                           std::to_string(ilvl) + "\"/><w:numId w:val=\"1\"/></w:numPr>");
    };
    // The style is Heading1 for all three so that each opens a document on the same level; the
    // list level goes 0, 1, 0 and is what changes the label.
    const std::string body = heading("Method", 1, 0) + heading("Sampling", 1, 1) + heading("Results", 1, 0);
    docx_fixture::write_file(work / "labels.docx",
                             docx_fixture::package(body, docx_fixture::relationship("rN", "numbering", "numbering.xml"),
                                                   {{"word/numbering.xml", numbering}}));
    EXPECT_EQ(imported_outline(cmd, work / "labels.docx"), c.outline) << c.what;
  }
}

// The Word files of the tests' data, small ones that each showed words, notes or comments lost.
fs::path data_file(const std::string& name) { return fs::path(TAVLEN_TEST_DATA) / name; }

// A table's alternative text (its title and description in the table's properties), which is all
// a reader who cannot see the grid is told of it, comes in as paragraphs before the table's text,
// each text once, and the imported folder's notes say so; a table without one adds nothing.
TEST(ImportManuscript, ATablesAlternativeTextComesInBeforeItsText) {
  Session cmd;
  cmd.create_book();
  docx_fixture::Folder work;
  struct Case {
    const char* what;
    std::string props;
    std::vector<std::string> outline;
    std::string notes;
  };
  // The sentence is in the singular because the cases have at most one table, and it is compared
  // in full.
  const std::string kept = "The alternative text of 1 table was kept as a paragraph before its text.";
  // In the third case the description differs from the title by the spaces around it and still
  // counts as the same text, so texts are compared without their outer blanks.
  const Case cases[] = {
      {"a title and a description",
       "<w:tblCaption w:val=\"Tide times\"/><w:tblDescription w:val=\"High and low water at the harbour\"/>",
       {"paragraph:Tide times", "paragraph:High and low water at the harbour", "paragraph:6:40"}, kept},
      {"a description alone", "<w:tblDescription w:val=\"Tide times\"/>", {"paragraph:Tide times", "paragraph:6:40"}, kept},
      {"the same text twice", "<w:tblCaption w:val=\"Tide times\"/><w:tblDescription w:val=\" Tide times \"/>",
       {"paragraph:Tide times", "paragraph:6:40"}, kept},
      {"none", "<w:tblStyle w:val=\"Grid\"/>", {"paragraph:6:40"}, ""},
  };
  for (const auto& c : cases) {
    const std::string body = styled("Chapter One", "Heading1") + "<w:tbl><w:tblPr>" + c.props +
                             "</w:tblPr><w:tr><w:tc>" + docx_fixture::para("6:40") + "</w:tc></w:tr></w:tbl>";
    docx_fixture::write_file(work / "table.docx", word_package(body));
    // The import is called here and not through imported_outline, because the answer's id is
    // needed further down to find the folder's notes.
    Json answer = cmd.call("import_manuscript", {{"path", (work / "table.docx").string()}});
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    std::vector<std::string> expected = {"# Chapter One"};
    expected.insert(expected.end(), c.outline.begin(), c.outline.end());
    Book book = read_book(cmd, answer["ok"].get<std::string>());
    std::vector<std::string> outline;
    for (const auto& doc : book.children(book.folder_id)) {
      outline.push_back("# " + doc["name"].get<std::string>());
      const Json body = Json::parse(doc["content"].get<std::string>());
      for (const auto& node : body["content"]) {
        std::string text;
        // Reads the runs that lie directly in the block, which is enough for the plain paragraphs
        // that these tables turn into.
        for (const auto& run : node.value("content", Json::array())) text += run.value("text", std::string());
        outline.push_back(node["type"].get<std::string>() + ":" + text);
      }
    }
    EXPECT_EQ(outline, expected) << c.what;
    for (const auto& d : book.docs) {
      if (d["id"] == answer["ok"]) {
        // Compared as a whole, so the case without an alternative text requires the notes to be
        // empty.
        EXPECT_EQ(d["notes"], c.notes) << c.what;
      }
    }
  }
}

// A line in a "Chapter Number" style is the author's text, and where no heading style names the
// chapters it opens one as any chapter line does; only right above a heading with words, where
// our own export sets the number line, is it left out.
TEST(ImportManuscript, AChapterNumberLineIsTextUnlessItStandsAboveItsHeading) {
  Session cmd;
  cmd.create_book();
  // One expectation for two files: the chapter lines must open chapters whether or not they are
  // set in the number style.
  const std::vector<std::string> two_chapters = {"# Chapter One", "paragraph:The lighthouse keeper woke before dawn.",
                                                 "# Chapter Two", "paragraph:The storm arrived at noon."};
  EXPECT_EQ(imported_outline(cmd, data_file("chapter-number-style.docx")), two_chapters);
  EXPECT_EQ(imported_outline(cmd, data_file("chapter-number-control.docx")), two_chapters);

  docx_fixture::Folder work;
  const std::string words = docx_fixture::para("Words."), heading = styled("The Harbour", "Heading1");
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> outline;
  };
  // The rule depends on what follows the line. Above a heading with words it is left out; above a
  // paragraph it stays where it is. An empty heading opens no chapter, so in the last case the
  // line and the words fall before any chapter and land in a document named "Prologue".
  const Case cases[] = {
      {"above its heading, as our export writes it", styled("Chapter 1", "ChapterNumber") + heading + words,
       {"# The Harbour", "paragraph:Words."}},
      {"above a paragraph of a book with heading styles", heading + words + styled("Chapter Two", "ChapterNumber") + words,
       {"# The Harbour", "paragraph:Words.", "paragraph:Chapter Two", "paragraph:Words."}},
      {"above a heading without words", styled("Chapter 3", "ChapterNumber") + "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr></w:p>" + words,
       {"# Prologue", "paragraph:Chapter 3", "paragraph:Words."}},
  };
  for (const auto& c : cases) {
    docx_fixture::write_file(work / "case.docx", word_package(c.body));
    EXPECT_EQ(imported_outline(cmd, work / "case.docx"), c.outline) << c.what;
  }
}

// A stored block's inline content as one line: marks as **bold** and [words](address), a note as
// [^its text]; the comment marks are read apart.
std::string inline_line(const Json& node) {
  std::string out;
  for (const auto& child : node.value("content", Json::array())) {
    const std::string type = child["type"];
    if (type == "footnoteRef") {
      // Reads the first block of the note's body, so the notes in these tests are written as
      // single paragraphs.
      Json body = Json::parse(child["attrs"]["noteContent"].get<std::string>());
      out += "[^" + inline_line(body["content"][0]) + "]";
    } else if (type == "text") {
      std::string text = child["text"];
      // The marks are applied in their stored order, each around the result of the one before:
      // bold then link gives "[**Oil**](address)". Other marks leave the words as they are.
      for (const auto& mark : child.value("marks", Json::array())) {
        if (mark["type"] == "bold") text = "**" + text + "**";
        if (mark["type"] == "link") text = "[" + text + "](" + mark["attrs"]["href"].get<std::string>() + ")";
      }
      out += text;
    } else if (type == "paragraph" || type == "listItem" || type == "bulletList" || type == "orderedList") {
      // Lists and items are opened without a trace of their own. The block's type, which the
      // caller writes in front, is what tells a list from a paragraph.
      out += inline_line(child);
    } else {
      // An unexpected kind of node shows up by its name, so it makes the comparison fail instead
      // of vanishing from it.
      out += "<" + type + ">";
    }
  }
  return out;
}

// The words each comment mark of a body covers, by the mark's id.
void commented_words(const Json& node, std::map<std::string, std::string>& out) {
  // A commented range can cover several runs, so the words are added up under the mark's id. A
  // body without comments leaves the map as it was.
  for (const auto& mark : node.value("marks", Json::array()))
    if (mark["type"] == "comment") out[mark["attrs"]["commentId"]] += node["text"].get<std::string>();
  for (const auto& child : node.value("content", Json::array())) commented_words(child, out);
}

// A paragraph typed as a list item ("- ", "1. ") is an item of what its runs hold: its notes, the
// marks of a comment on it, its links and emphasis, the typed marker cut however its runs split it.
TEST(ImportManuscript, ATypedListItemKeepsItsNotesCommentsLinksAndMarks) {
  Session cmd;
  cmd.create_book();
  Json answer = cmd.call("import_manuscript", {{"path", data_file("typed-item-notes.docx").string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  Book book = read_book(cmd, answer["ok"].get<std::string>());
  Json docs = book.children(book.folder_id);
  ASSERT_EQ(docs.size(), 1u) << docs.dump();
  const Json body = Json::parse(docs[0]["content"].get<std::string>());
  std::vector<std::string> blocks;
  for (const auto& node : body["content"]) blocks.push_back(node["type"].get<std::string>() + ":" + inline_line(node));
  // Each typed item becomes a list of the kind its marker shows, and a list of one item is enough.
  // The markers "- " and "1. " are gone, and the notes stand where their references stood.
  EXPECT_EQ(blocks, (std::vector<std::string>{
                        "paragraph:Plain paragraph with a footnote[^FOOTPLAIN control note.] and an endnote"
                        "[^ENDPLAIN control endnote.].",
                        "bulletList:Bullet item with a footnote[^FOOTBULLET note of the bullet item.] and an endnote"
                        "[^ENDBULLET endnote of the bullet item.].",
                        "orderedList:Numbered item with a footnote[^FOOTNUMBER note of the numbered item.].",
                        "bulletList:Bullet item with a comment",
                        "paragraph:Plain paragraph with a comment",
                    }));
  // The two maps join text and comments: from the mark's id to the words it covers, then from the
  // comment's text to those words. An anchor without a mark gives an empty string and so a visible
  // mismatch.
  std::map<std::string, std::string> marked;
  commented_words(body, marked);
  std::map<std::string, std::string> anchored;  // a comment's text -> the words its anchor covers
  for (const auto& comment : cmd.ok("get_all_comments")) {
    EXPECT_EQ(comment["document_id"], docs[0]["id"]);
    anchored[comment["content"]] = marked[comment["anchor_id"]];
  }
  EXPECT_EQ(anchored, (std::map<std::string, std::string>{
                          {"COMMENTBULLET on the bullet item", "Bullet item with a comment"},
                          {"COMMENTPLAIN on the plain paragraph", "Plain paragraph with a comment"}}));

  // The marker in runs of its own, bold words and a link after it.
  docx_fixture::Folder work;
  // The marker "2) " is spread over two runs, "2" and ") ", so it can be recognised and cut only
  // by reading across them. The bold run and the link after it must be left whole, the link's
  // leading space included.
  const std::string item =
      "<w:p><w:r><w:t>2</w:t></w:r><w:r><w:t xml:space=\"preserve\">) </w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
      "<w:t>Oil</w:t></w:r><w:hyperlink r:id=\"rL\"><w:r><w:t xml:space=\"preserve\"> for the lamp</w:t></w:r>"
      "</w:hyperlink></w:p>";
  docx_fixture::write_file(work / "item.docx",
                           docx_fixture::package(item, docx_fixture::relationship("rL", "hyperlink", "https://example.org/oil", true)));
  answer = cmd.call("import_manuscript", {{"path", (work / "item.docx").string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  book = read_book(cmd, answer["ok"].get<std::string>());
  const Json item_body = Json::parse(book.children(book.folder_id)[0]["content"].get<std::string>());
  // A single block shows that no empty paragraph is left from the runs that held the marker.
  EXPECT_EQ(item_body["content"].size(), 1u);
  EXPECT_EQ(item_body["content"][0]["type"].get<std::string>() + ":" + inline_line(item_body["content"][0]),
            "orderedList:**Oil**[ for the lamp](https://example.org/oil)");
}

// A comment with only its reference mark, made at a point, is a comment on the whole document its
// mark stands in; a comment with a range keeps its anchor and is stored once.
TEST(ImportManuscript, ACommentMadeAtAPointIsOnItsWholeDocument) {
  Session cmd;
  cmd.create_book();
  Json answer = cmd.call("import_manuscript", {{"path", data_file("point-comment.docx").string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  Book book = read_book(cmd, answer["ok"].get<std::string>());
  Json comments = cmd.ok("get_all_comments");
  // Exactly one, so the reference mark must not be stored a second time as a comment of another
  // kind.
  ASSERT_EQ(comments.size(), 1u) << comments.dump();
  EXPECT_EQ(comments[0]["content"], "POINTCOMMENT made without a selection");
  EXPECT_EQ(comments[0]["author"], "Ed");
  EXPECT_EQ(comments[0]["anchor_id"], "global");
  // The file has no chapter before the mark, so its text is in the document that the import names
  // "Prologue", and the comment must belong to that one and not to the import folder.
  EXPECT_EQ(comments[0]["document_id"], book.by_name.at("Prologue")["id"]);

  // In the second chapter, beside a comment with a range and a reply to that one made at a point,
  // and with a text box in its text.
  docx_fixture::Folder work;
  auto comment = [](const std::string& id, const std::string& paragraphs) {
    return "<w:comment w:id=\"" + id + "\" w:author=\"Ann\" w:date=\"2024-02-02T00:00:00Z\">" + paragraphs + "</w:comment>";
  };
  // The comment's own text has a box in it, whose words must follow on a line of their own: "See
  // the box.", a line break and "Boxed remark.".
  const std::string boxed = "<w:p><w:r><w:t>See the box.</w:t></w:r><w:r><w:pict><v:shape xmlns:v=\"urn:v\"><v:textbox>"
                            "<w:txbxContent>" + docx_fixture::para("Boxed remark.") + "</w:txbxContent></v:textbox>"
                            "</v:shape></w:pict></w:r></w:p>";
  const std::string comments_xml =
      std::string("<w:comments xmlns:w=\"") + docx_fixture::kW + "\" xmlns:w14=\"urn:w14\">" +
      comment("1", "<w:p w14:paraId=\"P1\"><w:r><w:t>On a range.</w:t></w:r></w:p>") + comment("2", boxed) +
      comment("3", "<w:p w14:paraId=\"P3\"><w:r><w:t>Agreed.</w:t></w:r></w:p>") + "</w:comments>";
  // Word ties a reply to its comment through the paragraph ids: P3 names P1 as its parent, which
  // makes comment 3 a reply to comment 1.
  const std::string extended = "<w15:commentsEx xmlns:w15=\"urn:w15\"><w15:commentEx w15:paraId=\"P1\"/>"
                               "<w15:commentEx w15:paraId=\"P3\" w15:paraIdParent=\"P1\"/></w15:commentsEx>";
  // Comment 1 has a range and a reference mark, while 2 and 3 have the mark alone. They stand in
  // the second chapter, so a comment put on the first document by default would be noticed.
  const std::string body = styled("One", "Heading1") + docx_fixture::para("First words.") + styled("Two", "Heading1") +
                           "<w:p><w:commentRangeStart w:id=\"1\"/><w:r><w:t>Ranged</w:t></w:r><w:commentRangeEnd w:id=\"1\"/>"
                           "<w:r><w:commentReference w:id=\"1\"/></w:r><w:r><w:t xml:space=\"preserve\"> and at a point.</w:t>"
                           "</w:r><w:r><w:commentReference w:id=\"2\"/></w:r><w:r><w:commentReference w:id=\"3\"/>"
                           "</w:r></w:p>";
  docx_fixture::write_file(
      work / "points.docx",
      docx_fixture::package(body,
                            docx_fixture::relationship("rC", "comments", "comments.xml") +
                                docx_fixture::relationship("rX", "commentsExtended", "commentsExtended.xml"),
                            {{"word/comments.xml", comments_xml}, {"word/commentsExtended.xml", extended}}));
  answer = cmd.call("import_manuscript", {{"path", (work / "points.docx").string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  book = read_book(cmd, answer["ok"].get<std::string>());
  const Json chapters = book.children(book.folder_id);
  ASSERT_EQ(chapters.size(), 2u) << chapters.dump();
  const Json& two = chapters[1];
  std::map<std::string, std::string> marked;
  commented_words(Json::parse(two["content"].get<std::string>()), marked);
  std::map<std::string, std::string> anchored;
  for (const auto& c : cmd.ok("get_all_comments")) {
    // The comment of the first import is still in the project and belongs to another document, so
    // it is passed over.
    if (c["document_id"] != two["id"]) continue;
    anchored[c["content"]] = c["anchor_id"] == "global" ? "(the whole document)" : marked[c["anchor_id"]];
  }
  // A reply takes the anchor of the comment it answers, so "Agreed." covers "Ranged" although it
  // was made at a point. The comment without a parent falls back to the whole document.
  EXPECT_EQ(anchored, (std::map<std::string, std::string>{{"On a range.", "Ranged"},
                                                          {"Agreed.", "Ranged"},
                                                          {"See the box.\nBoxed remark.", "(the whole document)"}}));
  // One comment from the first file and three from this one. A fifth would mean that the comment
  // with both a range and a reference mark was stored twice.
  EXPECT_EQ(cmd.ok("get_all_comments").size(), 4u);
}

// Text set in the Symbol or Wingdings font comes in as the characters those fonts draw, not as
// their private-use codes; a tab in a heading, or in a chapter line, parts its words as a space.
TEST(ImportManuscript, SymbolFontsReadAsTheyShowAndTabsPartHeadingWords) {
  Session cmd;
  cmd.create_book();
  docx_fixture::Folder work;
  // Names the font for both the ascii and the hAnsi range of the run, as direct formatting and not
  // through a style.
  auto in_font = [](const std::string& font, const std::string& text) {
    return "<w:r><w:rPr><w:rFonts w:ascii=\"" + font + "\" w:hAnsi=\"" + font + "\"/></w:rPr><w:t>" + text + "</w:t></w:r>";
  };
  auto plain = [](const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; };
  auto tabbed = [](const std::string& style, const std::string& left, const std::string& right) {
    return "<w:p>" + (style.empty() ? "" : "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>") + "<w:r><w:t>" +
           left + "</w:t><w:tab/><w:t>" + right + "</w:t></w:r></w:p>";
  };
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> outline;
  };
  // The font's name is matched without regard to case, as "symbol" shows. An ordinary letter in
  // the Symbol font stays the letter, and the private-use code of the bullet is left alone in
  // Arial: just such codes in those two fonts are replaced. A bullet so translated also counts as
  // a typed list marker.
  const Case cases[] = {
      {"symbols in runs of their fonts",
       styled("Marks", "Heading1") + "<w:p>" + plain("A tick ") + in_font("Wingdings", "\uF0FC") + plain(", a bullet ") +
           in_font("symbol", "\uF0B7") + plain(", the letter ") + in_font("Symbol", "p") + plain(" and a sign ") +
           in_font("Arial", "\uF0B7") + "</w:p>",
       {"# Marks", "paragraph:A tick \u2713, a bullet \u2022, the letter p and a sign \uF0B7"}},
      {"a bullet of the Symbol font typed before an item",
       styled("Marks", "Heading1") + "<w:p>" + in_font("Symbol", "\uF0B7") + plain(" Oil for the lamp") + "</w:p>",
       {"# Marks", "bulletList:Oil for the lamp"}},
      {"a tab in a heading", tabbed("Heading1", "Chapter 1", "The Harbour") + docx_fixture::para("Words."),
       {"# Chapter 1 The Harbour", "paragraph:Words."}},
      {"a tab in a chapter line", tabbed("", "Chapter", "Two") + docx_fixture::para("Words."),
       {"# Chapter Two", "paragraph:Words."}},
  };
  for (const auto& c : cases) {
    // No styles part is given here, so "Heading1" is recognised by its id, and "Chapter", a tab
    // and "Two" open a chapter by their words alone.
    docx_fixture::write_file(work / "case.docx", docx_fixture::package(c.body));
    EXPECT_EQ(imported_outline(cmd, work / "case.docx"), c.outline) << c.what;
  }
}

// Asks the shell whether it can find the tool. The tests call it first and skip where a converter
// is not installed.
bool on_path(const std::string& tool) { return docx_fixture::run("command -v " + tool); }

// Makes the Word file with `make` (a shell line run in a folder holding the round trip's source
// and its picture, which writes "made.docx"), imports it, and holds the documents it made (each
// title, then its text) to pandoc's reading of the source word by word.
void expect_round_trip(const std::string& make) {
  docx_fixture::Folder work;
  fs::copy_file(fs::path(TAVLEN_TEST_DATA) / "word_round_trip.md", work / "source.md");
  docx_fixture::write_file(work / "lamp.png", docx_fixture::png(6, 4));
  // The parentheses keep the change of folder and the whole chain of commands in one subshell, so
  // each command of a line runs beside the source.
  auto in_work = [&](const std::string& line) { return docx_fixture::run("(cd '" + work.path.string() + "' && " + line + ")"); };
  // Pandoc reads the source twice: the plain text gives the words, and the JSON tree gives the
  // headings, notes and marks that plain text does not show.
  ASSERT_TRUE(in_work("pandoc -t plain source.md -o plain.txt && pandoc -t json source.md -o tree.json"));
  // LibreOffice, one of the makers, can die at its start on a busy machine: the file made is what
  // tells that it ran, and a second run starts on a fresh profile.
  const auto made =
      tavlen::testing::run_converter("cd '" + work.path.string() + "' && " + make, work / "made.docx", work / "profile");
  // An assertion leaves just this helper, which is why the tests call it as their last step. The
  // converter's output goes into the message.
  ASSERT_TRUE(made.ok()) << make << "\n" << made.output;

  Session cmd;
  cmd.create_book();
  Json answer = cmd.call("import_manuscript", {{"path", (work / "made.docx").string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  Book book = read_book(cmd, answer["ok"].get<std::string>());
  word_reading::Reading stored;
  // A sample word that carries the heading flag. The title of each document is added with it,
  // since the source has those words as headings.
  word_reading::Reading::Word title;
  title.heading = true;
  // Takes a document's title, then its text, then the documents below it, which is the order the
  // source reads in. Parts hold chapters, so it has to call itself.
  std::function<void(const Json&)> read_under = [&](const Json& parent) {
    for (const auto& doc : book.children(parent)) {
      stored.add(doc["name"], title, nullptr);
      const std::string body = doc["content"].get<std::string>();
      if (!body.empty()) word_reading::read_stored(Json::parse(body), stored, nullptr);
      read_under(doc["id"]);
    }
  };
  read_under(book.folder_id);
  // Guards against a comparison of next to nothing: the source is long enough that a smaller count
  // means the import or the walk failed.
  ASSERT_GT(stored.body.size(), 100u);
  word_reading::expect_word_for_word(docx_fixture::read_file(work / "plain.txt"),
                                     Json::parse(docx_fixture::read_file(work / "tree.json"))["blocks"], stored);
}

// The import of a Word file of the tests' data against pandoc's reading of the same file, word
// for word with notes and emphasis; a typed list item's marker, which the import keeps as the
// item's list, is left out of pandoc's, and the title "Prologue" that the import gives the text
// before the first chapter out of the import's.
void expect_as_pandoc_reads(const fs::path& file) {
  docx_fixture::Folder work;
  const std::string in = "'" + file.string() + "'";
  ASSERT_TRUE(docx_fixture::run("pandoc -t plain " + in + " -o '" + (work / "plain.txt").string() + "' && pandoc -t json " +
                                in + " -o '" + (work / "tree.json").string() + "'"));
  // Matches a whole token: a dash, a star, a bullet, or digits or a single letter with a dot or
  // bracket, such as "12." or "b)".
  const std::regex marker("^(?:[-*\u2022]|[0-9]+[.)]|[A-Za-z][.)])$");
  Json blocks = Json::parse(docx_fixture::read_file(work / "tree.json"))["blocks"];
  // Pandoc leaves a typed item as a paragraph that begins with the marker and a space. Both are
  // taken out of the tree: "-", space, "Bullet" becomes "Bullet". The size test comes first, so a
  // paragraph of one element is not indexed beyond its end.
  for (auto& block : blocks)
    if (block["t"] == "Para" && block["c"].size() > 1 && block["c"][0]["t"] == "Str" &&
        std::regex_match(block["c"][0]["c"].get<std::string>(), marker) && block["c"][1]["t"] == "Space")
      block["c"].erase(block["c"].begin(), block["c"].begin() + 2);
  // The same cut in the plain text, at the start of a line: a newline and "- Bullet item" becomes
  // the newline and "Bullet item". "$1" puts the matched newline back, and a blank must follow the
  // marker, so "3.5" is left alone.
  const std::string plain = std::regex_replace(docx_fixture::read_file(work / "plain.txt"),
                                               std::regex("(^|\n)(?:[-*\u2022]|[0-9]+[.)]|[A-Za-z][.)]) +"), "$1");

  Session cmd;
  cmd.create_book();
  Json answer = cmd.call("import_manuscript", {{"path", file.string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  Book book = read_book(cmd, answer["ok"].get<std::string>());
  word_reading::Reading stored;
  word_reading::Reading::Word title;
  title.heading = true;
  // The direct children are enough here, since the files it is given have their chapters on one
  // level.
  for (const auto& doc : book.children(book.folder_id)) {
    // Pandoc has no heading for the text before the first chapter, so this title would be one word
    // too many. A document of that name further on is kept.
    if (doc["position"] != 0 || doc["name"] != "Prologue") stored.add(doc["name"], title, nullptr);
    const std::string body = doc["content"].get<std::string>();
    if (!body.empty()) word_reading::read_stored(Json::parse(body), stored, nullptr);
  }
  // Without this, an import that stored no words would be reported as a long list of missing ones.
  ASSERT_FALSE(stored.body.empty());
  word_reading::expect_word_for_word(plain, blocks, stored);
}

// An equation keeps its text where it stands, inline or as a paragraph of its own, and the
// imported folder's notes name how many were kept so (pandoc gives them as TeX, so its words
// differ). A drop cap's letter joins the paragraph it opens (drop-cap.docx is in the table below).
TEST(ImportManuscript, EquationsKeepTheirTextAndAreNamed) {
  // Each top-level block's text, its runs joined as they read.
  auto blocks_of = [](const Book& book, const std::string& name) {
    std::vector<std::string> out;
    const Json body = Json::parse(book.by_name.at(name)["content"].get<std::string>());
    for (const auto& block : body["content"]) {
      std::string text;
      for (const auto& run : block.value("content", Json::array())) text += run.value("text", std::string());
      out.push_back(text);
    }
    return out;
  };
  Session cmd;
  cmd.create_book();
  Json answer = cmd.call("import_manuscript", {{"path", data_file("equations.docx").string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  Book book = read_book(cmd, answer["ok"].get<std::string>());
  // The text of an equation is written along the line: raised 2s become superscript characters,
  // the root takes brackets, and a fraction's upper and lower parts follow each other with no bar,
  // which is how "2a" comes to stand right after the bracket.
  EXPECT_EQ(blocks_of(book, "Numbers"),
            (std::vector<std::string>{"Before the formula.",
                                      "The roots are x=\u2212b\u00B1\u221A(b\u00B2\u22124ac)2a for every quadratic.",
                                      "EQUATIONPARA=mc\u00B2", "After the formula."}));
  for (const auto& d : book.docs) {
    if (d["id"] == answer["ok"]) {
      // Counts the inline equation and the one in a paragraph of its own together. The comparison
      // is exact, so nothing else may be noted for this file.
      EXPECT_EQ(d["notes"], "2 equations were kept as plain text.");
    }
  }

  answer = cmd.call("import_manuscript", {{"path", data_file("drop-cap.docx").string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  book = read_book(cmd, answer["ok"].get<std::string>());
  // Two blocks and not three, so the large first letter has not been left behind as a paragraph of
  // its own.
  EXPECT_EQ(blocks_of(book, "Harbour"), (std::vector<std::string>{"The tide came in at dusk, and DROPCAPWORDS followed it.",
                                                                    "Mara waited in the margin."}));
}

TEST(WordFixtures, EachComesInAsPandocReadsIt) {
  if (!on_path("pandoc")) GTEST_SKIP() << "pandoc is not installed";
  // The equations file is not in this list, because its formulas would differ from pandoc's by
  // design; the test above holds it to fixed text instead.
  for (const char* name : {"chapter-number-style.docx", "chapter-number-control.docx", "typed-item-notes.docx",
                           "point-comment.docx", "drop-cap.docx"}) {
    // The file's name is added to the failures from the helper, which would otherwise point at the
    // same lines for each file.
    SCOPED_TRACE(name);
    expect_as_pandoc_reads(data_file(name));
  }
}

TEST(WordRoundTrip, PandocsDocxKeepsEveryWordMarkNoteAndPicture) {
  if (!on_path("pandoc")) GTEST_SKIP() << "pandoc is not installed";
  // The direct way, with a single converter between the source and the import, so a failure here
  // points to how pandoc's own Word files are read.
  expect_round_trip("pandoc source.md -o made.docx");
}

TEST(WordRoundTrip, LibreOfficesDocxKeepsEveryWordMarkNoteAndPicture) {
  // Both tools are needed: pandoc makes the file that LibreOffice converts and also gives the
  // reading that the result is held to.
  if (!on_path("pandoc") || !on_path("soffice")) GTEST_SKIP() << "pandoc or LibreOffice (soffice) is not installed";
  // LibreOffice writes the Word file from the OpenDocument text that pandoc makes of the source.
  expect_round_trip("pandoc source.md -o source.odt && soffice -env:UserInstallation=file://$PWD/profile --headless "
                    "--convert-to docx --outdir out source.odt && mv out/source.docx made.docx");
}

}  // namespace
