// "import_manuscript" with zipped Scrivener projects as a black box: a small project built here
// (binder in a subfolder, texts, a special page, research files, labels, comments, a target)
// read back through the commands and exported again as an EPUB that EPUBCheck accepts; hostile
// archives leave the book exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/json.h"
#include "common/zip_archive.h"
#include "import/tests/docx_fixtures.h"
#include "import/tests/web_archive_fixtures.h"
#include "import/tests/word_reading.h"
#include "project/database.h"
#include "testing/cmd_session.h"
#include "testing/epubcheck.h"

using tavlen::Json;
namespace fs = std::filesystem;

namespace scriv_cmd_test {

struct Session : tavlen::testing::SandboxSession {
  Session() : SandboxSession("scriv-cmd") {}
};

// The project lies two folders down, so the importer has to find the binder's folder and read the
// other paths relative to it. The slash at the end matters, as names are appended directly.
const std::string kRoot = "Backup/My Novel.scriv/";

// Builds one binder element, with "inside" (metadata, target, synopsis, notes) between the title
// and the children. The strings are pasted in as they are, so a caller must pass text that is
// already valid XML. Without children no Children element is written.
std::string item(const std::string& uuid, const std::string& type, const std::string& title,
                 const std::string& inside = "", const std::string& children = "") {
  return "<BinderItem UUID=\"" + uuid + "\" Type=\"" + type + "\" Created=\"2020-01-01\"><Title>" + title +
         "</Title>" + inside + (children.empty() ? "" : "<Children>" + children + "</Children>") + "</BinderItem>";
}

// The labels are chosen to collide: "RED" differs only in case from the "Red" a new book already
// has, and "important" only in case from "Important" before it. Label 1 gives its colour in byte
// units, label 2 in fractions, so both scales pass through the import.
std::string binder(const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<ScrivenerProject Version=\"2.0\">"
         "<Binder>" + items + "</Binder>"
         "<LabelSettings><Labels>"
         "<Label ID=\"-1\">No Label</Label>"
         "<Label ID=\"1\" Color=\"255 128 0\">Important</Label>"
         "<Label ID=\"2\" Color=\"0.1 0.2 0.3\">RED</Label>"
         "<Label ID=\"3\" Color=\"0 1 0\">important</Label>"
         "<Label ID=\"4\" Color=\"0 0 1\"/>"
         "</Labels></LabelSettings>"
         "<StatusSettings><Statuses><Status ID=\"-1\">No Status</Status><Status ID=\"7\">Needs Work</Status>"
         "</Statuses></StatusSettings>"
         "<Collections><Collection><Title>Search Results</Title></Collection></Collections>"
         "</ScrivenerProject>";
}

// Wraps a body in a minimal RTF header with one font. The blank after "\f0" ends that control
// word, so a body may begin with plain letters without their being read as part of it.
std::string rtf(const std::string& body) { return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\\f0 " + body + "}"; }

// The project's files by their path below the ".scriv" folder.
std::map<std::string, std::string> fixture_files() {
  // CH1 has a child text and so becomes a chapter, while SC2 has none and becomes a scene. The
  // last item has neither a title nor files, and must leave no document behind.
  const std::string draft =
      item("CH1", "Text", "The Harbour",
           "<MetaData><LabelID>1</LabelID><StatusID>7</StatusID></MetaData>"
           "<TextSettings><Target Type=\"Words\">1999.5</Target></TextSettings><Synopsis>binder synopsis</Synopsis>",
           item("SC1", "Text", "Boats")) +
      item("CP", "Text", "Copyright") + item("SC2", "Text", "Alone", "<MetaData><LabelID>2</LabelID></MetaData>") +
      "<BinderItem UUID=\"EMPTY\" Type=\"Text\"/>";
  // One item for each way research can arrive: a file with metadata, a web archive, two items of
  // an unknown type without files, a picture, an unknown type with a file, and a folder with a
  // text in it. Changing the order of UNK and UNK2 changes what the test expects of the "Unknown"
  // folder.
  const std::string research = item(
      "R", "ResearchFolder", "Research", "",
      item("PDF", "PDF", "Old Map", "<MetaData><LabelID>3</LabelID></MetaData><Synopsis>A map</Synopsis>") +
          item("WA", "WebArchive", "Saved Page") + item("UNK", "Mystery", "Strange Thing") +
          item("UNK2", "Mystery", "Stranger Still") +
          item("ABC-123", "Image", "Sketch") + item("ODD", "Mystery", "Odd") +
          item("F", "Folder", "Places", "<Notes>binder notes</Notes>", item("PL", "Text", "The Quay")));
  std::map<std::string, std::string> files;
  files["My Novel.scrivx"] = binder(item("D", "DraftFolder", "Draft", "", draft) + research +
                                    item("T", "TrashFolder", "Trash", "", item("X", "Text", "Gone")));
  files["Files/styles.xml"] =
      "<?xml version=\"1.0\"?><Styles><Style ID=\"3\" Name=\"Heading 1\"/><Style ID=\"7\" Name=\"Block Quote\"/></Styles>";
  files["Files/Data/CH1/content.rtf"] = rtf("The Harbour\\par Boats knocked at the quay.\\par");
  // The first paragraph repeats the chapter's title, which the import has to remove from the body.
  files["Files/Data/CH1/synopsis.rtf"] = rtf("Where it starts.");
  // CH1 has three different synopses: this one, the RTF beside it and the one in the binder. They
  // differ in wording so that the test can tell which was taken, and it expects the RTF.
  files["Files/Data/CH1/synopsis.txt"] = "the plain synopsis";
  // The number in a "$Scr_Ps" marker is a position in the document's style list, not a style id.
  // Position 0 is style 3, "Heading 1", and position 1 is style 7, "Block Quote". The bookmark c1
  // around "lamp" carries the id of the first comment below.
  files["Files/Data/SC1/content.rtf"] =
      rtf("<$Scr_Ps::0>A gull cried<!$Scr_Ps::0>\\par <$Scr_Ps::1>Quoted line<!$Scr_Ps::1>\\par "
          "The \\bkmkstart c1 lamp\\bkmkend c1  turned all night.\\par");
  // The blank entry is skipped; if it took a place in the list, position 1 would no longer lead to
  // style 7 and the quoted line would lose its type.
  files["Files/Data/SC1/content.styles"] = "3, ,7";
  // c1 has a bookmark in the text above and c2 has none, which gives one anchored comment and one
  // for the whole scene.
  files["Files/Data/SC1/comments.xml"] =
      "<Comments><Comment ID=\"c1\"><Text>Check the lamp</Text></Comment>"
      "<Comment ID=\"c2\"><Text>Whole scene</Text></Comment></Comments>";
  files["Files/Data/CP/content.rtf"] = rtf("Copyright 2026 Ann Author.\\par All rights reserved.");
  // The link names the picture by the UUID of the research item "Sketch", so the text depends on a
  // file stored under another item. Its braces are escaped because bare ones would open an RTF
  // group.
  files["Files/Data/SC2/content.rtf"] = rtf("She walked the long road home.\\par \\{$SCRImageLink:ABC-123:8:6\\}");
  files["Files/Data/PDF/content.pdf"] = "%PDF-1.4\n% a map\n%%EOF\n";
  files["Files/Data/PDF/notes.rtf"] = rtf("Found in the attic.");
  // The address given here has to come back as the page's source_url.
  files["Files/Data/WA/content.webarchive"] = web_archive_fixture::binary(
      web_archive_fixture::archive("<html><head><title>Tides</title></head><body><p>High water.</p></body></html>",
                                   "https://example.com/tides"));
  // The extension is in capitals on purpose of the case: the file must still be recognised as a
  // picture and land in the image folder.
  files["Files/Data/ABC-123/content.PNG"] = docx_fixture::png(8, 6);
  files["Files/Data/F/content.rtf"] = rtf("Never read outside the Draft.");
  files["Files/Data/F/synopsis.txt"] = "  The places of the book  ";
  files["Files/Data/F/comments.xml"] = "<Comments><Comment ID=\"f1\"><Text>About places</Text></Comment></Comments>";
  files["Files/Data/PL/content.rtf"] = rtf("The quay at dawn.");
  // Named so that it would leave the research folder if a name became a path.
  files["Files/Data/ODD/content.x/../../escape"] = "kept inside research";
  return files;
}

// The archive: a "._" copy of the binder first, as an archiver's resource folder holds it.
std::string zip_of(const std::map<std::string, std::string>& files, const std::string& root = kRoot) {
  tavlen::ZipWriter zip;
  // The name ends in ".scrivx" as the real binder's does, and it stands earlier in the archive. A
  // search that took the first entry with that ending would read this text as the binder.
  EXPECT_TRUE(zip.add_file("__MACOSX/" + root + "._My Novel.scrivx", "no binder: a resource fork"));
  for (const auto& [name, bytes] : files) EXPECT_TRUE(zip.add_file(root + name, bytes));
  auto bytes = zip.to_bytes();
  EXPECT_TRUE(bytes);
  // After a failed write an empty string is returned, so the test reports the failure without
  // reading a value that is not there.
  return bytes ? *bytes : std::string();
}

// Sets the uncompressed size the central directory records for an entry, as a bomb claims it.
void claim_size(std::string& zip, const std::string& name, std::uint32_t size) {
  // Walks the central directory by the signature that opens each of its records. The local header
  // and the packed bytes stay as they were, so a small archive can claim gigabytes without holding
  // them.
  for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4)) {
    // The name's length is two bytes, low byte first. The casts to unsigned keep a byte of 0x80 or
    // more from turning negative and spoiling the sum.
    std::size_t length = static_cast<unsigned char>(zip[at + 28]) | static_cast<unsigned char>(zip[at + 29]) << 8;
    // The name must match in full, including the root folder. The length check also turns away an
    // entry whose name is merely the beginning of the one asked for.
    if (zip.compare(at + 46, length, name) != 0 || length != name.size()) continue;
    // Writes the size low byte first. 100 << 20 is 0x06400000 and is stored as 00 00 40 06.
    for (int i = 0; i < 4; ++i) zip[at + 24 + i] = static_cast<char>(size >> (8 * i));
    return;
  }
  ADD_FAILURE() << "no entry " << name;
}

// Gives the direct children alone, ordered by position, since the command's own order is not
// relied on. With that order back() is the last child, which is how the tests find the folder an
// import has just added.
Json children(const Json& docs, const Json& parent) {
  Json out = Json::array();
  for (const auto& d : docs)
    if (d["parent_id"] == parent) out.push_back(d);
  std::sort(out.begin(), out.end(), [](const Json& a, const Json& b) { return a["position"] < b["position"]; });
  return out;
}

// Returns the first document with the name, so a name looked up this way should occur once in the
// book. A missing one fails the test with its name instead of passing unnoticed.
Json named(const Json& docs, const std::string& name) {
  for (const auto& d : docs)
    if (d["name"] == name) return d;
  ADD_FAILURE() << "no document " << name;
  return Json::object();
}

// Every comment mark's id in a stored body.
void comment_marks(const Json& node, std::set<std::string>& out) {
  // Looks at the node's own marks and then goes down through its content. The ids go into a set,
  // so a comment whose words are split over several runs counts once.
  if (node.contains("marks"))
    for (const auto& mark : node["marks"])
      if (mark["type"] == "comment") out.insert(mark["attrs"]["commentId"].get<std::string>());
  if (node.contains("content"))
    for (const auto& child : node["content"]) comment_marks(child, out);
}

TEST(ScrivImportCommand, AProjectComesInWholeAndExportsAgain) {
  Session cmd;
  Json book = cmd.ok("create_project", {{"name", "Harbour"}, {"parentDir", cmd.books.string()}});
  // Stored paths such as file_path are relative to the folder of the database, so this is the base
  // for the checks on disk.
  const fs::path folder = fs::path(book["dbPath"].get<std::string>()).parent_path();
  // The ids of the book's fixed folders, under which the import adds one folder each for the Draft
  // and for the research.
  Json roots = cmd.ok("get_system_folder_ids");
  const fs::path source = cmd.books / "My Novel.zip";
  docx_fixture::write_file(source, zip_of(fixture_files()));

  // The raw answer is kept because its "ok" value is checked below: it is the id of the new folder
  // in the Draft.
  Json answer = cmd.call("import_manuscript", {{"path", source.string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  Json docs = cmd.ok("get_all_documents");
  Json draft = children(docs, roots["draftId"]).back();
  Json research = children(docs, roots["researchId"]).back();
  EXPECT_EQ(draft["id"], answer["ok"]);
  // The binder's draft folder has the plain title "Draft", so the folder gets a generated name,
  // and the research folder gets the same one. A title chosen by the author is used instead, as a
  // later test shows.
  EXPECT_TRUE(draft["name"].get<std::string>().starts_with("Imported 20")) << draft["name"];
  EXPECT_EQ(research["name"], draft["name"]);

  // The Draft: a text with a child text is a chapter, one without a scene; titles type pages.
  std::vector<std::string> in_draft;
  for (const auto& d : children(docs, draft["id"])) in_draft.push_back(d["name"].get<std::string>() + ":" + d["doc_type"].get<std::string>());
  EXPECT_EQ(in_draft, (std::vector<std::string>{"The Harbour:chapter", "Copyright:copyright", "Alone:scene"}));
  Json harbour = named(docs, "The Harbour");
  EXPECT_EQ(children(docs, harbour["id"]).size(), 1u);
  EXPECT_EQ(harbour["synopsis"], "Where it starts.");
  // The chapter's heading that repeats its title is gone.
  EXPECT_EQ(harbour["content"].get<std::string>().find("\"The Harbour\""), std::string::npos) << harbour["content"];
  Json boats = named(docs, "Boats");
  EXPECT_EQ(boats["doc_type"], "scene");
  // A body is stored as JSON text inside the document's JSON, so it has to be parsed a second
  // time.
  Json body = Json::parse(boats["content"].get<std::string>());
  std::vector<std::string> blocks;
  for (const auto& block : body["content"]) blocks.push_back(block["type"]);
  // The RTF has three paragraphs but the body has two blocks. The third is not lost: the comment
  // mark on its word "lamp" is found in this same body further down.
  EXPECT_EQ(blocks, (std::vector<std::string>{"subheading", "blockquote"})) << body.dump();
  // The style markers around the words are gone from the text.
  EXPECT_EQ(body["content"][0]["content"][0]["text"], "A gull cried");
  for (const auto& d : docs) EXPECT_NE(d["name"], "Gone") << "the Trash is left out";
  // The picture a text links to is stored once, in the picture folder.
  Json alone = Json::parse(named(docs, "Alone")["content"].get<std::string>());
  ASSERT_EQ(alone["content"].size(), 2u) << alone.dump();
  EXPECT_EQ(alone["content"][1]["type"], "image");
  EXPECT_EQ(alone["content"][1]["attrs"]["nativeWidth"], 8);
  // The picture's src is a name within the asset folder, not a path from the book's folder.
  EXPECT_TRUE(fs::exists(folder / ".tavlen-assets" / alone["content"][1]["attrs"]["src"].get<std::string>()));

  // Labels merged by name, "No Label" and the label without a name left out.
  Json labels = cmd.ok("get_labels");
  std::map<std::string, Json> label_by_name;
  for (const auto& l : labels) label_by_name[l["name"]] = l;
  // The book's own six labels and "Important". The project's "RED" and "important" add none, as
  // they match labels that are already there.
  EXPECT_EQ(labels.size(), 7u) << labels.dump();
  EXPECT_EQ(label_by_name["Important"]["color"], "#FF8000");
  EXPECT_EQ(label_by_name.count("No Label"), 0u);
  EXPECT_EQ(harbour["label_id"], label_by_name["Important"]["id"]);
  EXPECT_EQ(named(docs, "Alone")["label_id"], label_by_name["Red"]["id"]);
  // The book's label keeps its own colour. The project's 0.1 0.2 0.3 would have made it #1A334D.
  EXPECT_EQ(label_by_name["Red"]["color"], "#c9566b");
  Json statuses = cmd.ok("get_statuses");
  EXPECT_EQ(statuses.back()["name"], "Needs Work");
  // The project gives no colour for the status, so it gets this default, and it is appended after
  // the book's own statuses.
  EXPECT_EQ(statuses.back()["color"], "#8a8578");
  EXPECT_EQ(harbour["status_id"], statuses.back()["id"]);
  // The binder's 1999.5 is rounded on the way in, the same as when the binder is read alone.
  EXPECT_EQ(cmd.ok("get_document_targets")[harbour["id"].get<std::string>()], 2000);

  // Comments: the anchored one carries its marks' id, the other belongs to the whole scene.
  std::set<std::string> marks;
  // The id in the mark need not be the project's "c1". What matters is that the mark and the
  // stored comment share one id, which the comparison with the anchor checks.
  comment_marks(body, marks);
  ASSERT_EQ(marks.size(), 1u);
  std::map<std::string, std::string> anchors;
  for (const auto& c : cmd.ok("get_all_comments")) anchors[c["content"]] = c["anchor_id"];
  EXPECT_EQ(anchors["Check the lamp"], *marks.begin());
  EXPECT_EQ(anchors["Whole scene"], "global");
  // The folder has no body, so there are no words that its comment could be anchored to.
  EXPECT_EQ(anchors["About places"], "global");

  // Research: folders outside the Draft keep notes, synopsis and comments but no body.
  std::vector<std::string> in_research;
  for (const auto& d : children(docs, research["id"])) in_research.push_back(d["name"].get<std::string>() + ":" + d["doc_type"].get<std::string>());
  // The Trash is missing here as well, and "Unknown" stands beside "Research" rather than inside
  // it, where its items were in the binder.
  EXPECT_EQ(in_research, (std::vector<std::string>{"Research:folder", "Unknown:folder"}));
  Json places = named(docs, "Places");
  EXPECT_EQ(places["doc_type"], "folder");
  EXPECT_EQ(places["content"], "");
  // The folder has no notes file, so the notes in the binder are used. The synopsis does have a
  // file, and comes back without the blanks around it.
  EXPECT_EQ(places["notes"], "binder notes");
  EXPECT_EQ(places["synopsis"], "The places of the book");
  EXPECT_EQ(named(docs, "The Quay")["doc_type"], "note");
  Json map = named(docs, "Old Map");
  EXPECT_EQ(map["doc_type"], "imported");
  EXPECT_TRUE(map["file_path"].get<std::string>().starts_with("research/files/")) << map["file_path"];
  // The file is copied byte for byte. The PDF item has no synopsis file, so "A map" is taken from
  // the binder, while its notes come from RTF.
  EXPECT_EQ(docx_fixture::read_file(folder / map["file_path"].get<std::string>()), "%PDF-1.4\n% a map\n%%EOF\n");
  EXPECT_EQ(map["synopsis"], "A map");
  EXPECT_EQ(map["notes"], "Found in the attic.");
  // The item has label 3, "important", which was merged into label 1. The old id must lead to the
  // merged label, or the item would lose its label.
  EXPECT_EQ(map["label_id"], label_by_name["Important"]["id"]);
  Json page = named(docs, "Saved Page");
  EXPECT_EQ(page["file_type"], "webpage");
  EXPECT_TRUE(page["file_path"].get<std::string>().starts_with("research/pages/"));
  EXPECT_EQ(page["source_url"], "https://example.com/tides");
  EXPECT_TRUE(named(docs, "Sketch")["file_path"].get<std::string>().starts_with("research/images/"));
  Json unknown = named(docs, "Unknown");
  EXPECT_EQ(unknown["parent_id"], research["id"]);
  Json strange = named(docs, "Strange Thing");
  // One folder "Unknown" for the import, the latest such item first.
  std::vector<std::string> unknowns;
  for (const auto& d : children(docs, unknown["id"])) unknowns.push_back(d["name"]);
  EXPECT_EQ(unknowns, (std::vector<std::string>{"Stranger Still", "Strange Thing"}));
  EXPECT_EQ(strange["doc_type"], "note");
  // An item of unknown type without a file still keeps its title, as an empty note.
  EXPECT_EQ(strange["content"], "");
  // The type is as unknown as that of the items above, but this one has a file, so it is stored as
  // a file and is not in the "Unknown" folder. The ".." in the entry's name must reach neither the
  // stored path nor the disk.
  Json odd = named(docs, "Odd");
  EXPECT_EQ(docx_fixture::read_file(folder / odd["file_path"].get<std::string>()), "kept inside research");
  EXPECT_EQ(odd["file_path"].get<std::string>().find(".."), std::string::npos) << odd["file_path"];
  EXPECT_FALSE(fs::exists(folder / "escape"));
  EXPECT_FALSE(fs::exists(folder / "research" / "escape"));

  // The imported Draft exports as an EPUB that EPUBCheck accepts.
  Json ids = Json::array();
  // Takes two levels, the Draft folder's children and the chapter's own, which is as deep as the
  // fixture goes. A deeper fixture would need a walk down the tree here.
  for (const auto& d : docs)
    if (d["parent_id"] == draft["id"] || d["parent_id"] == harbour["id"]) ids.push_back(d["id"]);
  const fs::path epub = cmd.books / "again.epub";
  cmd.ok("compile_document", {{"request", {{"format", "epub"}, {"target", "generic"}, {"output_path", epub.string()},
                                           {"metadata", {{"title", "Harbour"}, {"author", "Ann Author"}, {"language", "en"}}},
                                           {"include_ids", ids}}}});
  EXPECT_EQ(tavlen::testing::epubcheck_verdict(epub), "");
}

TEST(ScrivImportCommand, LibreOfficeRtfComesBackWordForWord) {
  // The round trip needs both programs. Without them the test is skipped, not passed, so a run
  // shows that this was left unchecked.
  if (std::system("command -v soffice >/dev/null 2>&1 && command -v pandoc >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "this round trip needs LibreOffice (soffice) and pandoc on the PATH";
  // A manuscript as pandoc writes it to Word, and as LibreOffice writes that as RTF.
  docx_fixture::Folder work;
  // Written before the conversion, because the Markdown refers to it by name and pandoc has to
  // find it.
  docx_fixture::write_file(work / "lamp.png", docx_fixture::png(24, 16));
  docx_fixture::pandoc_docx(work, R"(# The Keeper

The lamp burned **all night** and the keeper watched the *grey* sea.[^1] Nobody came.

He kept a log of ships.[^2] It was ***short*** that winter.

| Ship | Cargo |
|------|-------|
| Swan | salt  |
| Gull | coal  |

- rope and tar
- oil for the **lamp**

![](lamp.png)

The end of the watch came at dawn.

[^1]: The sea was always *grey* in March.
[^2]: Only three ships passed.
)");
  const std::string folder = "'" + work.path.string() + "'";
  // The profile of its own keeps this LibreOffice run apart from the user's settings and from an
  // instance that may be open already.
  const auto office = tavlen::testing::run_converter("cd " + folder + " && soffice -env:UserInstallation=file://" +
                                                         (work / "profile").string() +
                                                         " --headless --convert-to rtf --outdir . pandoc.docx",
                                                     work / "pandoc.rtf", work / "profile");
  ASSERT_TRUE(office.ok()) << office.output;
  // The plain text and the tree are read from the Word file that LibreOffice converted, not from
  // the Markdown. Both sides of the comparison then start from the same document.
  ASSERT_TRUE(docx_fixture::run("cd " + folder + " && pandoc -t plain pandoc.docx -o plain.txt && pandoc -t json pandoc.docx -o tree.json"));

  Session cmd;
  cmd.ok("create_project", {{"name", "Keeper"}, {"parentDir", cmd.books.string()}});
  std::map<std::string, std::string> files;
  files["My Novel.scrivx"] = binder(item("D", "DraftFolder", "Draft", "", item("W", "Text", "Watch")));
  files["Files/Data/W/content.rtf"] = docx_fixture::read_file(work / "pandoc.rtf");
  const fs::path source = cmd.books / "My Novel.zip";
  docx_fixture::write_file(source, zip_of(files));
  Json answer = cmd.call("import_manuscript", {{"path", source.string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  word_reading::Reading stored;
  word_reading::read_stored(Json::parse(named(cmd.ok("get_all_documents"), "Watch")["content"].get<std::string>()), stored, nullptr);

  // The text and the block structure that pandoc finds are compared with the stored body. The
  // picture is counted separately below.
  word_reading::expect_word_for_word(docx_fixture::read_file(work / "plain.txt"),
                                     Json::parse(docx_fixture::read_file(work / "tree.json"))["blocks"], stored);
  EXPECT_EQ(stored.picture_at.size(), 1u);
}

// A paragraph typed as a list item ("- " and its words) is an item of what its runs hold, its note
// and the marks of a comment kept; the text reads word for word as pandoc reads the RTF, the typed
// marker aside.
TEST(ScrivImportCommand, ATypedListItemKeepsItsNoteAndItsComment) {
  Session cmd;
  cmd.ok("create_project", {{"name", "Items"}, {"parentDir", cmd.books.string()}});
  const fs::path project = fs::path(TAVLEN_TEST_DATA) / "typed-item-notes.scriv.zip";
  Json answer = cmd.call("import_manuscript", {{"path", project.string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  const Json body = Json::parse(named(cmd.ok("get_all_documents"), "One")["content"].get<std::string>());
  ASSERT_EQ(body["content"].size(), 2u) << body.dump();
  const Json& list = body["content"][1];
  EXPECT_EQ(list["type"], "bulletList");
  // From the list to its first item, that item's paragraph, and the runs in it. The note sits
  // between the words and the full stop, so it must split the text at that point and not move to
  // the end.
  const Json runs = list["content"][0]["content"][0]["content"];
  ASSERT_EQ(runs.size(), 3u) << runs.dump();
  EXPECT_EQ(runs[0]["text"], "Bullet item with a note");
  EXPECT_EQ(runs[1]["type"], "footnoteRef");
  EXPECT_NE(runs[1]["attrs"]["noteContent"].get<std::string>().find("ITEMNOTE note of the bullet item."), std::string::npos);
  EXPECT_EQ(runs[2]["text"], ".");

  // A comment on an item typed "1. " keeps the words it was made on.
  std::map<std::string, std::string> files;
  files["My Novel.scrivx"] = binder(item("D", "DraftFolder", "Draft", "", item("C", "Text", "Commented")));
  // The typed "1. " is removed from the paragraph when it becomes a list item, while the bookmark
  // starts later in the same text. The mark has to survive that cut.
  files["Files/Data/C/content.rtf"] = rtf("1. Trim the \\bkmkstart c1 wick\\bkmkend c1  at dusk.\\par");
  files["Files/Data/C/comments.xml"] = "<Comments><Comment ID=\"c1\"><Text>Which wick?</Text></Comment></Comments>";
  docx_fixture::write_file(cmd.books / "commented.zip", zip_of(files));
  cmd.ok("import_manuscript", {{"path", (cmd.books / "commented.zip").string()}});
  const Json commented = Json::parse(named(cmd.ok("get_all_documents"), "Commented")["content"].get<std::string>());
  EXPECT_EQ(commented["content"][0]["type"], "orderedList") << commented.dump();
  std::set<std::string> marks;
  comment_marks(commented, marks);
  Json comments = cmd.ok("get_all_comments");
  // Both imports went into the same book, so this count also says that the first project brought
  // no comments.
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_EQ(comments[0]["content"], "Which wick?");
  // Compares whole sets: one mark id, equal to the comment's anchor, and no stray mark beside it.
  EXPECT_EQ(marks, std::set<std::string>{comments[0]["anchor_id"].get<std::string>()});

  // The checks above need no other program and have already run. Only the comparison with pandoc
  // is skipped.
  if (std::system("command -v pandoc >/dev/null 2>&1") != 0) GTEST_SKIP() << "pandoc is not installed";
  docx_fixture::Folder work;
  auto zip = tavlen::ZipReader::open_file(project);
  ASSERT_TRUE(zip) << zip.error();
  auto rtf_entry = zip->index_of("Novel.scriv/Files/Data/T1/content.rtf");
  ASSERT_TRUE(rtf_entry);
  // Pandoc gets the very RTF that the project holds, taken out of the archive under its full entry
  // name.
  docx_fixture::write_file(work / "content.rtf", *zip->read(*rtf_entry));
  const std::string folder = "'" + work.path.string() + "'";
  ASSERT_TRUE(docx_fixture::run("cd " + folder + " && pandoc -f rtf -t plain content.rtf -o plain.txt && "
                                "pandoc -f rtf -t json content.rtf -o tree.json"));
  Json blocks = Json::parse(docx_fixture::read_file(work / "tree.json"))["blocks"];
  // Pandoc keeps the typed marker as text: a "-" and then a space, the first two parts of the
  // paragraph. The import has turned them into a list item, so both are erased before the
  // comparison, or the words would differ by the marker.
  for (auto& block : blocks)
    if (block["t"] == "Para" && block["c"][0] == Json({{"t", "Str"}, {"c", "-"}}))
      block["c"].erase(block["c"].begin(), block["c"].begin() + 2);
  word_reading::Reading stored;
  word_reading::read_stored(body, stored, nullptr);
  word_reading::expect_word_for_word(docx_fixture::read_file(work / "plain.txt"), blocks, stored);
}

// The text of every document, by name.
std::map<std::string, std::string> texts_by_name(const Json& docs) {
  std::map<std::string, std::string> out;
  for (const auto& doc : docs) {
    std::string text;
    // A std::function, because the lambda calls itself for the children. Texts are joined with
    // nothing between blocks, so expected strings have no line breaks where paragraphs meet.
    std::function<void(const Json&)> gather = [&](const Json& node) {
      if (node.contains("text")) text += node["text"].get<std::string>();
      if (node.contains("content"))
        for (const auto& child : node["content"]) gather(child);
    };
    // A folder's body is an empty string, which is not valid JSON, so it must not reach the
    // parser.
    if (!doc["content"].get<std::string>().empty()) gather(Json::parse(doc["content"].get<std::string>()));
    // Documents with the same name are joined into one entry, so a test that looks up a text
    // should give it a title of its own.
    out[doc["name"]] += text;
  }
  return out;
}

// Comments as Scrivener 3 writes them: RTF inside the comment element of "content.comments",
// anchored by a field HYPERLINK "scrivcmt://{id}" around the commented words, beside the older
// form (a "Text" at a bookmark). A comment no field anchors belongs to its whole document.
TEST(ScrivImportCommand, FieldCommentsKeepTheirWordsBesideBookmarkOnes) {
  Session cmd;
  cmd.ok("create_project", {{"name", "Comments"}, {"parentDir", cmd.books.string()}});
  const fs::path project = fs::path(TAVLEN_TEST_DATA) / "scriv3-field-comments.scriv.zip";
  cmd.ok("import_manuscript", {{"path", project.string()}});
  Json docs = cmd.ok("get_all_documents");
  std::map<std::string, std::string> anchors;
  for (const auto& c : cmd.ok("get_all_comments")) anchors[c["content"]] = c["anchor_id"];
  // The size is asserted first, since looking up a missing text in this map would add an empty
  // entry rather than fail.
  ASSERT_EQ(anchors.size(), 2u) << cmd.ok("get_all_comments").dump();
  const Json body = Json::parse(named(docs, "Field form")["content"].get<std::string>());
  std::set<std::string> marks;
  comment_marks(body, marks);
  EXPECT_EQ(marks, std::set<std::string>{anchors["FIELDCOMMENT Too angry? Should they be more gentle?"]});
  // The commented words carry the mark; the field's instruction is no text.
  const Json runs = body["content"][0]["content"];
  // The words before, the commented words and the words after. If the field's instruction came in
  // as text, there would be more in these runs than the sentence.
  ASSERT_EQ(runs.size(), 3u) << body.dump();
  EXPECT_EQ(runs[1]["text"], "period?");
  EXPECT_TRUE(runs[1].contains("marks"));
  // A bookmark written as a "\*" destination anchors nothing: its comment is on the whole text.
  EXPECT_EQ(anchors["BOOKMARKCOMMENT control comment."], "global");
  auto texts = texts_by_name(docs);
  // Both documents hold the same sentence, one anchored by a field and the other by a bookmark, so
  // neither form may add or lose a word.
  for (const char* title : {"Field form", "Bookmark form"})
    EXPECT_EQ(texts[title], "Did she get her period? she asked.") << title;

  // A field comment whose field is gone belongs to the document as a whole.
  std::map<std::string, std::string> files;
  files["My Novel.scrivx"] = binder(item("D", "DraftFolder", "Draft", "", item("L", "Text", "Loose")));
  files["Files/Data/L/content.rtf"] = rtf("No field here.\\par");
  // The comment's RTF is in a CDATA section, so XML leaves it alone. Its "\par" becomes a line
  // break, and the blank after the control word belongs to it and is not text.
  files["Files/Data/L/content.comments"] =
      "<Comments><Comment ID=\"X1\"><![CDATA[{\\rtf1\\ansi LOOSECOMMENT one\\par two}]]></Comment></Comments>";
  docx_fixture::write_file(cmd.books / "loose.zip", zip_of(files));
  cmd.ok("import_manuscript", {{"path", (cmd.books / "loose.zip").string()}});
  bool loose = false;
  // The comments of the first import are in the list too, so the right one is picked out by its
  // text. If it is missing, the flag stays false and the test fails.
  for (const auto& c : cmd.ok("get_all_comments"))
    if (c["content"] == "LOOSECOMMENT one\ntwo") loose = c["anchor_id"] == "global";
  EXPECT_TRUE(loose) << cmd.ok("get_all_comments").dump();
}

// A project of Scrivener 2 keeps its texts in "Files/Docs/{id}.rtf", "{id}_notes.rtf" and
// "{id}_synopsis.txt"; they come in as a Scrivener 3 project's do, the text word for word as
// pandoc reads the RTF.
TEST(ScrivImportCommand, AScrivener2ProjectComesInWithItsTexts) {
  Session cmd;
  cmd.ok("create_project", {{"name", "Older"}, {"parentDir", cmd.books.string()}});
  const fs::path project = fs::path(TAVLEN_TEST_DATA) / "scriv2-project.scriv.zip";
  cmd.ok("import_manuscript", {{"path", project.string()}});
  // Notes and synopsis are checked before the test asks for pandoc, so they are covered on a
  // machine without it.
  const Json chapter = named(cmd.ok("get_all_documents"), "Chapter One");
  EXPECT_EQ(chapter["notes"], "SCRIV2NOTE Check the weather records.");
  EXPECT_EQ(chapter["synopsis"], "SCRIV2SYNOPSIS The storm begins.");
  const Json body = Json::parse(chapter["content"].get<std::string>());

  if (std::system("command -v pandoc >/dev/null 2>&1") != 0) GTEST_SKIP() << "pandoc is not installed";
  docx_fixture::Folder work;
  auto zip = tavlen::ZipReader::open_file(project);
  ASSERT_TRUE(zip) << zip.error();
  // In this older layout the file is named after the item's id, here 4, instead of lying in a
  // folder of its own.
  auto rtf_entry = zip->index_of("Novel.scriv/Files/Docs/4.rtf");
  ASSERT_TRUE(rtf_entry);
  docx_fixture::write_file(work / "content.rtf", *zip->read(*rtf_entry));
  const std::string folder = "'" + work.path.string() + "'";
  ASSERT_TRUE(docx_fixture::run("cd " + folder + " && pandoc -f rtf -t plain content.rtf -o plain.txt && "
                                "pandoc -f rtf -t json content.rtf -o tree.json"));
  word_reading::Reading stored;
  word_reading::read_stored(body, stored, nullptr);
  // An empty reading is reported by itself here, apart from any difference the comparison below
  // finds.
  EXPECT_FALSE(stored.body.empty());
  word_reading::expect_word_for_word(docx_fixture::read_file(work / "plain.txt"),
                                     Json::parse(docx_fixture::read_file(work / "tree.json"))["blocks"], stored);
}

// The import folders bear the title the author gave the Draft folder.
TEST(ScrivImportCommand, TheImportFolderBearsTheDraftFoldersTitle) {
  Session cmd;
  cmd.ok("create_project", {{"name", "Titled"}, {"parentDir", cmd.books.string()}});
  Json roots = cmd.ok("get_system_folder_ids");
  std::map<std::string, std::string> files;
  // The blanks around the title must go. Unlike the bare "Draft" of the first test, this title is
  // used for the folder in the Draft and for the one in the research.
  files["My Novel.scrivx"] = binder(item("D", "DraftFolder", " The Long Tide ", "", item("A", "Text", "One")));
  docx_fixture::write_file(cmd.books / "titled.zip", zip_of(files));
  Json answer = cmd.call("import_manuscript", {{"path", (cmd.books / "titled.zip").string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  Json docs = cmd.ok("get_all_documents");
  EXPECT_EQ(children(docs, roots["draftId"]).back()["name"], "The Long Tide");
  EXPECT_EQ(children(docs, roots["researchId"]).back()["name"], "The Long Tide");
}

// Texts as word processors write them: the characters after a "\u" that stand in for it, as many
// as "\uc" says, and words nested ten thousand groups deep.
TEST(ScrivImportCommand, UnicodeFallbacksAndDeepGroupsKeepEveryWord) {
  Session cmd;
  cmd.ok("create_project", {{"name", "Rtf"}, {"parentDir", cmd.books.string()}});
  const fs::path data = TAVLEN_TEST_DATA;

  std::map<std::string, std::string> files;
  files["My Novel.scrivx"] = binder(item("D", "DraftFolder", "Draft", "", item("UC", "Text", "Fallbacks")));
  files["Files/Data/UC/content.rtf"] = docx_fixture::read_file(data / "rtf-uc2.rtf");
  docx_fixture::write_file(cmd.books / "uc.zip", zip_of(files));
  cmd.ok("import_manuscript", {{"path", (cmd.books / "uc.zip").string()}});
  auto texts = texts_by_name(cmd.ok("get_all_documents"));
  EXPECT_EQ(texts["Fallbacks"], "\u201Chi\u201D\u2018hi\u2019\uF0B7\u03B1\u00E4");

  // Goes into the same book as the project before it, so the texts are read again afterwards. Its
  // documents are named after their depth, "d10" to "d10000".
  cmd.ok("import_manuscript", {{"path", (data / "rtf-deep-groups-levels.scriv.zip").string()}});
  texts = texts_by_name(cmd.ok("get_all_documents"));
  // The number after "core" ties the innermost words to their own document. The words before and
  // after the groups must be there as well, so a reader that gives up at some depth fails even if
  // it keeps the beginning.
  for (const char* depth : {"10", "50", "100", "200", "1000", "10000"})
    EXPECT_EQ(texts[std::string("d") + depth], std::string("Before.  core") + depth + "  After.") << depth;
}

// Texts as Scrivener 3 and the word processors it takes RTF from write them: a "\*" inside a group
// (only a group's first word makes a destination), lines wrapped between a "\u" and its stand-in
// or between the halves of a pair, hard breaks in notes and synopses, and a comment field whose
// key no comment has, which leaves its words with no mark.
TEST(ScrivImportCommand, WrappedAndStarredRtfKeepsEveryWord) {
  Session cmd;
  cmd.ok("create_project", {{"name", "Wrapped"}, {"parentDir", cmd.books.string()}});
  struct Case {
    std::string title, rtf, text;
  };
  const std::vector<Case> cases = {
      {"Starred", "{\\loch\\f2\\*\\cs7\\cf0 The quick brown fox}{\\*\\unknowndest never text}", "The quick brown fox"},
      {"Quotes", "\\u8220 \r\n\\'93We made it.\\u8221 \r\n\\'94", "\u201CWe made it.\u201D"},
      {"Pairs", "\\uc1 \\u28129\\'5f\\u12293\r\n\\'5f\\u-10240 ?\r\n\\u-8400 ?\\u12392\\'5f", "\u6DE1\u3005\U00010330\u3068"},
      {"Unknown key", "Did she {\\field{\\*\\fldinst HYPERLINK \"scrivcmt://NO-SUCH-KEY\"}{\\fldrslt ask}}?", "Did she ask?"},
  };
  std::string items;
  std::map<std::string, std::string> files;
  // Ids follow the order of the table, so W0 is "Starred". The notes and synopsis below are
  // written for W0 and checked under that title, which means the first case has to stay first.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string id = "W" + std::to_string(i);
    items += item(id, "Text", cases[i].title);
    files["Files/Data/" + id + "/content.rtf"] = rtf(cases[i].rtf);
  }
  // "\line" is a break within a paragraph. In notes and synopses, which are kept as plain text, it
  // becomes a newline.
  files["Files/Data/W0/notes.rtf"] = rtf("Mrs Bennet\\line Description\\line of her nerves");
  files["Files/Data/W0/synopsis.rtf"] = rtf("She arrives\\line and leaves");
  files["My Novel.scrivx"] = binder(item("D", "DraftFolder", "Draft", "", items));
  docx_fixture::write_file(cmd.books / "wrapped.zip", zip_of(files));
  Json answer = cmd.call("import_manuscript", {{"path", (cmd.books / "wrapped.zip").string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();

  Json docs = cmd.ok("get_all_documents");
  auto texts = texts_by_name(docs);
  for (const auto& c : cases) EXPECT_EQ(texts[c.title], c.text) << c.title;
  EXPECT_EQ(named(docs, "Starred")["notes"], "Mrs Bennet\nDescription\nof her nerves");
  EXPECT_EQ(named(docs, "Starred")["synopsis"], "She arrives\nand leaves");
  std::set<std::string> marks;
  // The words of the field are kept, as the table checks, but its key belongs to no comment. A
  // mark left on them would point to nothing.
  comment_marks(Json::parse(named(docs, "Unknown key")["content"].get<std::string>()), marks);
  EXPECT_TRUE(marks.empty()) << "a mark whose comment is nowhere";
  EXPECT_TRUE(cmd.ok("get_all_comments").empty());
}

TEST(ScrivImportCommand, HostileArchivesLeaveTheBookAsItWas) {
  Session cmd;
  Json book = cmd.ok("create_project", {{"name", "Hostile"}, {"parentDir", cmd.books.string()}});
  const fs::path folder = fs::path(book["dbPath"].get<std::string>()).parent_path();
  const std::string draft = cmd.ok("get_system_folder_ids")["draftId"];
  // Something of the author's own, so that the snapshots compare a book that has content to lose.
  cmd.ok("create_document", {{"parentId", draft}, {"name", "Mine"}, {"docType", "chapter"}, {"position", 0}});
  // A snapshot of what an import can change: documents, labels, statuses, comments, and the paths
  // below the two file folders. A folder that does not exist counts as an empty list.
  auto state = [&] {
    Json all = {cmd.ok("get_all_documents"), cmd.ok("get_labels"), cmd.ok("get_statuses"), cmd.ok("get_all_comments")};
    for (const char* sub : {".tavlen-assets", "research"}) {
      Json names = Json::array();
      if (fs::exists(folder / sub))
        for (const auto& f : fs::recursive_directory_iterator(folder / sub)) names.push_back(f.path().string());
      // A directory is listed in no fixed order, so without sorting two equal states could compare
      // as different.
      std::sort(names.begin(), names.end());
      all.push_back(names);
    }
    return all;
  };
  const Json before = state();
  // The command is expected to fail, and its message is returned for the caller to check.
  auto import = [&](const std::string& name, const std::string& bytes) {
    docx_fixture::write_file(cmd.books / name, bytes);
    return cmd.error("import_manuscript", {{"path", (cmd.books / name).string()}});
  };

  std::string noise;
  std::uint32_t seed = 7;
  // A fixed seed gives the same bytes on every run. The multiplication wraps at 32 bits, and the
  // top byte of each value is used.
  for (int i = 0; i < 20'000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    noise += static_cast<char>(seed >> 24);
  }
  const std::string good = zip_of(fixture_files());
  // Half an archive has lost its end, where a ZIP keeps its directory, so it is refused with the
  // same words as plain noise.
  for (const auto& bytes : {noise, good.substr(0, good.size() / 2)}) {
    std::string error = import("bad.zip", bytes);
    EXPECT_NE(error.find("ZIP archive"), std::string::npos) << error;
  }

  auto with_binder = [&](const std::string& scrivx) {
    auto files = fixture_files();
    files["My Novel.scrivx"] = scrivx;
    return zip_of(files);
  };
  std::string deep;
  // 300 levels are beyond the 256 that a binder may have.
  for (int i = 0; i < 300; ++i) deep += "<BinderItem UUID=\"N" + std::to_string(i) + "\" Type=\"Folder\"><Title>n</Title><Children>";
  for (int i = 0; i < 300; ++i) deep += "</Children></BinderItem>";
  // Three copies of the good archive, each of which gets false sizes for one limit: a single text,
  // the whole archive, and the texts taken together.
  std::string too_big = good, research_bomb = good, texts_bomb = good;
  // Each of the nine texts claims 60 MB and so stays below the limit of 64 MB for one text.
  // Together they claim 540 MB, which has to be refused as a sum.
  for (const char* text : {"CH1/content.rtf", "CH1/synopsis.rtf", "SC1/content.rtf", "SC1/comments.xml", "CP/content.rtf",
                           "SC2/content.rtf", "PDF/notes.rtf", "F/content.rtf", "PL/content.rtf"})
    claim_size(texts_bomb, kRoot + "Files/Data/" + text, 60u << 20);
  claim_size(too_big, kRoot + "Files/Data/SC1/content.rtf", 100u << 20);
  // The two claims are 3.75 GB and 0.75 GB, 4.5 GB together, while neither passes 4 GB alone. The
  // sum, 0x120000000, does not fit in 32 bits, so it has to be added up in a wider type.
  claim_size(research_bomb, kRoot + "Files/Data/PDF/content.pdf", 0xF0000000u);
  claim_size(research_bomb, kRoot + "Files/Data/WA/content.webarchive", 0x30000000u);
  std::string no_binder;
  {
    auto files = fixture_files();
    // The "._" copy under __MACOSX is still in the archive, so this case also shows that it does
    // not pass for a binder.
    files.erase("My Novel.scrivx");
    no_binder = zip_of(files);
  }
  const std::vector<std::pair<std::string, std::string>> cases = {
      {with_binder(binder("")), "This .scriv project's binder appears to be empty."},
      {with_binder("<ScrivenerProject><Binder><BinderItem></Binder>"),
       "The Scrivener project " + (cmd.books / "case.zip").string() +
           " cannot be imported: its binder file (.scrivx) is damaged (Start-end tags mismatch). Nothing was imported."},
      {with_binder(binder(deep)), "This .scriv project's binder is nested too deeply to import."},
      {too_big, "This .scriv ZIP holds a text too large to import (more than 64 MB): " + kRoot + "Files/Data/SC1/content.rtf."},
      {research_bomb, "This .scriv ZIP is too large to import: it unpacks to more than 4 GB."},
      {texts_bomb, "This .scriv ZIP holds more text and pictures than Tavlen can import at once."},
      {no_binder, "No .scrivx manifest found in archive"},
  };
  // Every case is written as "case.zip", the name that the message about the damaged binder
  // expects. Only the beginning of a message is compared.
  for (const auto& [bytes, expected] : cases) {
    std::string error = import("case.zip", bytes);
    EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
  }
  // One comparison after the whole table: had any of the refused archives left something behind,
  // it would show here.
  EXPECT_EQ(state(), before);

  // A write refused halfway takes back everything the import wrote, files and pictures too.
  {
    // The block closes this connection before the import runs. The trigger stays in the database
    // and refuses the chapter "The Harbour", so the failure comes from the book itself while it is
    // being written, not from a check of the archive.
    auto db = tavlen::project::Database::open_bare(folder / "Hostile.tavlen");
    ASSERT_TRUE(db) << db.error();
    ASSERT_TRUE(db->exec("CREATE TRIGGER refuse_third BEFORE INSERT ON documents WHEN NEW.name = 'The Harbour' "
                         "BEGIN SELECT RAISE(ABORT, 'the third insert is refused'); END;"));
  }
  // The archive is the unchanged fixture, so the trigger's own message is the expected error. The
  // snapshot after it must equal the first one, including the pictures and research files on disk.
  EXPECT_EQ(import("good.zip", good), "the third insert is refused");
  EXPECT_EQ(state(), before);
}

}  // namespace scriv_cmd_test
