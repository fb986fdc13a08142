// "import_manuscript" with EPUB books as a black box: our own export of a book, for every
// e-book store, comes back as the book it was, and the import of that exports again to an EPUB
// that EPUBCheck accepts; hostile files leave the book as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <algorithm>
#include <regex>
#include <string>

#include "common/digest.h"
#include "common/json.h"
#include "common/text.h"
#include "common/zip_archive.h"
#include "import/tests/docx_fixtures.h"
#include "import/tests/word_reading.h"
#include "testing/cmd_session.h"
#include "testing/epubcheck.h"
#include "testing/outside_program.h"

using tavlen::Json;
namespace fs = std::filesystem;

namespace epub_cmd_test {

// Drives the import command through a session of its own and compares what the project then holds
// with what the EPUB held. A test first creates a project, then takes an EPUB that was exported,
// zipped by hand, made by pandoc or kept as test data, imports it, and reads back the documents
// under the folder whose id the command answers. Stored bodies are JSON text, so the helpers parse
// them and flatten them into words or compact shapes. Where an import must be refused, the whole
// document list is compared before and after.
struct Session : tavlen::testing::SandboxSession {
  Session() : SandboxSession("epub-cmd") {}
};

Json text(const std::string& words) { return {{"type", "text"}, {"text", words}}; }
Json paragraph(const std::string& words) { return {{"type", "paragraph"}, {"content", {text(words)}}}; }
// Answers the document as JSON text rather than as an object, because both update_document_content
// and a note's noteContent carry their bodies as strings. The blocks must be an array, even for a
// single paragraph.
std::string body(const Json& blocks) {
  Json doc = Json::object();
  doc["type"] = "doc";
  doc["content"] = blocks;
  return doc.dump();
}

// Every text of a stored body, its notes' bodies included.
void gather(const Json& node, std::string& out, std::vector<Json>& nodes) {
  // A node is recorded before its children, so the list keeps the order of the document.
  nodes.push_back(node);
  // The space keeps the words of neighbouring texts apart. It also means that a phrase running
  // across two text nodes would show a space of its own, so the tests look for phrases that lie
  // inside one node.
  if (node.contains("text")) out += node["text"].get<std::string>() + " ";
  // A note's body is a string of JSON inside the attribute and needs a parse of its own. Its words
  // land where the reference stands, ahead of the text that follows the reference.
  if (node.contains("attrs") && node["attrs"].contains("noteContent"))
    gather(Json::parse(node["attrs"]["noteContent"].get<std::string>()), out, nodes);
  if (node.contains("content"))
    for (const auto& child : node["content"]) gather(child, out, nodes);
}

// Takes the direct children only and sorts them by position, so the order in which the command
// lists documents does not matter to the callers. The ids are compared as JSON values, which lets
// a caller pass a plain string or a field of another answer.
Json children(const Json& docs, const Json& parent) {
  Json out = Json::array();
  for (const auto& d : docs)
    if (d["parent_id"] == parent) out.push_back(d);
  std::sort(out.begin(), out.end(), [](const Json& a, const Json& b) { return a["position"] < b["position"]; });
  return out;
}

TEST(EpubImportCommand, OurOwnBookComesBackFromEveryStore) {
  Session cmd;
  Json book = cmd.ok("create_project", {{"name", "The Sea Book"}, {"parentDir", cmd.books.string()}});
  // The pictures of a project lie in a folder beside its database file, and an image node names
  // its picture by file name alone. That is why the checks below join this path with the node's
  // src.
  const fs::path assets = fs::path(book["dbPath"].get<std::string>()).parent_path() / ".tavlen-assets";
  const std::string draft = cmd.ok("get_system_folder_ids")["draftId"];
  // The picture is placed by hand and not through a command, so its folder has to be made first.
  fs::create_directories(assets);
  const std::string dawn = docx_fixture::png(40, 30);
  const std::string dawn_name = tavlen::sha256_hex(dawn) + ".png";
  docx_fixture::write_file(assets / dawn_name, dawn);

  // One counter serves both parents. The dedication gets 100, the part 101 and the chapters 102 to
  // 105, so siblings keep the order in which they are added, whichever parent they go to.
  int position = 100;
  auto add = [&](const std::string& parent, const std::string& name, const std::string& type, const Json& blocks) {
    Json doc = cmd.ok("create_document", {{"parentId", parent}, {"name", name}, {"docType", type}, {"position", position++}});
    // The part is added with no blocks, so its content is left as create_document made it.
    if (!blocks.empty()) cmd.ok("update_document_content", {{"id", doc["id"]}, {"content", body(blocks)}});
    return doc["id"].get<std::string>();
  };
  add(draft, "Dedication", "dedication", Json::array({paragraph("For the keepers of lights.")}));
  std::string part = add(draft, "Part One", "part", Json::array());
  add(part, "The Harbour", "chapter",
      Json::array({paragraph("Boats knocked at the quay."),
       {{"type", "paragraph"},
        {"content", {text("A gull cried"),
                     {{"type", "footnoteRef"}, {"attrs", {{"noteContent", body(Json::array({paragraph("Herring gulls, mostly.")}))}}}},
                     text(" twice.")}}},
       {{"type", "horizontalRule"}},
       paragraph("Night came down.")}));
  // A chapter of one short paragraph is a chapter of its own, not the opening of the next.
  add(part, "Low Tide", "chapter", Json::array({paragraph("The boats lay on the mud.")}));
  add(part, "The Lighthouse", "chapter",
      Json::array({paragraph("The lamp turned all night."),
       {{"type", "image"}, {"attrs", {{"src", dawn_name}, {"sizeVariant", "m"}, {"caption", ""}}}},
       paragraph("Dawn came grey.")}));
  add(part, "Homecoming", "chapter", Json::array({paragraph("She walked the long road home."), paragraph("The door was open.")}));
  // These pieces are chosen to lie within single text nodes. "A gull cried" and "twice." are
  // looked for apart because the note reference stands between them, and the note's own words are
  // in the list as well.
  const std::vector<std::string> words = {"keepers of lights", "Boats knocked", "A gull cried", "twice.",
                                          "Herring gulls, mostly.", "Night came down.", "boats lay on the mud", "lamp turned",
                                          "Dawn came grey.", "long road home", "door was open"};

  // Each export holds the book as written, not the copies imported before it.
  Json book_ids = Json::array();
  // The ids are collected once, before the first import. Without them the second export would also
  // hold the folder that the first pass of the loop brought in, and the counts of pictures, notes
  // and breaks would no longer be one.
  for (const auto& d : cmd.ok("get_all_documents"))
    if (d["doc_type"] != "system_folder") book_ids.push_back(d["id"]);
  for (const char* target : {"generic", "apple", "kindle", "kobo"}) {
    SCOPED_TRACE(target);
    const fs::path out = cmd.books / (std::string(target) + ".epub");
    Json request = {{"format", "epub"}, {"target", target}, {"output_path", out.string()},
                    {"metadata", {{"title", "The Sea Book"}, {"author", "Ann Author"}, {"language", "en"}}},
                    {"include_ids", book_ids}};
    cmd.ok("compile_document", {{"request", request}});
    // The raw answer is kept here so that a refusal can be printed whole; on success its "ok" is
    // the id of the new folder.
    Json answer = cmd.call("import_manuscript", {{"path", out.string()}});
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    Json docs = cmd.ok("get_all_documents");
    Json folder;
    for (const auto& d : docs)
      if (d["id"] == answer["ok"]) folder = d;
    EXPECT_EQ(folder["name"], "The Sea Book");
    // The new folder has to stand last in the draft, behind the book itself and the folders that
    // earlier passes of the loop imported.
    EXPECT_EQ(children(docs, draft).back()["id"], folder["id"]);

    std::vector<std::string> listed;
    std::string all;
    std::vector<Json> nodes;
    for (const auto& d : children(docs, folder["id"])) {
      listed.push_back(d["name"].get<std::string>() + ":" + d["doc_type"].get<std::string>());
      all += d["name"].get<std::string>() + " ";
      // An empty string is not valid JSON, so a document without content is left out of the parse;
      // its name has been added already.
      if (!d["content"].get<std::string>().empty()) gather(Json::parse(d["content"].get<std::string>()), all, nodes);
    }
    std::string joined;
    for (const auto& l : listed) joined += l + ", ";
    // Three of these entries begin with a colon, so they match a type under whatever name the page
    // was given. The last is one long piece on purpose: finding it proves that the part and its
    // four chapters follow one another in order, with nothing between them, as siblings in the
    // imported folder.
    for (const char* page : {":title_page", ":copyright", "Dedication:dedication", ":toc",
                             "Part One:part, The Harbour:chapter, Low Tide:chapter, The Lighthouse:chapter, Homecoming:chapter"})
      EXPECT_NE(joined.find(page), std::string::npos) << page << " in " << joined;
    for (const auto& w : words) EXPECT_NE(all.find(w), std::string::npos) << w << " in " << all;
    int pictures = 0, notes = 0, breaks = 0;
    for (const auto& node : nodes) {
      if (node["type"] == "image") {
        ++pictures;
        EXPECT_TRUE(fs::exists(assets / node["attrs"]["src"].get<std::string>()));
      }
      // The comparison counts as 0 or 1, so these lines add one for each node of the type.
      notes += node["type"] == "footnoteRef";
      breaks += node["type"] == "horizontalRule";
    }
    // The book was written with one picture, one note and one scene break, so a count of two
    // reveals a doubled node just as zero reveals a lost one.
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(breaks, 1);

    if (std::string(target) == "generic") {
      // The imported book exports again, and EPUBCheck accepts both.
      EXPECT_EQ(tavlen::testing::epubcheck_verdict(out), "");
      // The imported folder is flat, so its direct children are the whole book. The request is
      // changed in place and keeps its target and metadata; only the output path and the ids
      // differ from the first export.
      Json ids = Json::array();
      for (const auto& d : children(docs, folder["id"])) ids.push_back(d["id"]);
      const fs::path again = cmd.books / "again.epub";
      request["output_path"] = again.string();
      request["include_ids"] = ids;
      cmd.ok("compile_document", {{"request", request}});
      EXPECT_EQ(tavlen::testing::epubcheck_verdict(again), "");
    }
  }
}

TEST(EpubImportCommand, AnUntitledBookAndItsEpilogue) {
  Session cmd;
  cmd.ok("create_project", {{"name", "Untitled"}, {"parentDir", cmd.books.string()}});
  auto page = [](const std::string& body) {
    return "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>" + body + "</body></html>";
  };
  tavlen::ZipWriter zip;
  // The EPUB container format wants this entry first in the archive and stored without
  // compression, so it is added before the others.
  ASSERT_TRUE(zip.add_file("mimetype", "application/epub+zip", {tavlen::ZipMethod::stored}));
  ASSERT_TRUE(zip.add_file("META-INF/container.xml", "<container><rootfiles><rootfile full-path=\"OEBPS/b.opf\"/></rootfiles></container>"));
  // Both addresses are relative to the folder of the package file, OEBPS. "../OEBPS/Text/a.xhtml"
  // climbs out and comes back in, and has to end at the same folder as the plain "Text/e.xhtml".
  // The package has no metadata and so gives the book no title.
  ASSERT_TRUE(zip.add_file("OEBPS/b.opf", "<package><manifest><item id=\"a\" href=\"../OEBPS/Text/a.xhtml\"/><item id=\"e\" href=\"Text/e.xhtml\"/>"
                                          "</manifest><spine><itemref idref=\"a\"/><itemref idref=\"e\"/></spine></package>"));
  // This one file has two top headings, each with text after it, and so has to become two
  // chapters. Together with the epilogue, two files give three documents.
  ASSERT_TRUE(zip.add_file("OEBPS/Text/a.xhtml", page("<h1>One</h1><p>a</p><p>b</p><p>c</p><h1>Two</h1><p>d</p><p>e</p><p>f</p>")));
  ASSERT_TRUE(zip.add_file("OEBPS/Text/e.xhtml", page("<h1>Epilogue</h1><p>Years later.</p><p>x</p><p>y</p>")));
  const fs::path epub = cmd.books / "untitled.epub";
  ASSERT_TRUE(zip.write_to(epub));
  Json answer = cmd.call("import_manuscript", {{"path", epub.string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  Json docs = cmd.ok("get_all_documents");
  std::vector<std::string> names;
  for (const auto& d : docs) {
    if (d["id"] == answer["ok"]) {
      // With no title in the package the folder gets a made-up name, of which only the beginning
      // is compared.
      EXPECT_TRUE(d["name"].get<std::string>().starts_with("Imported 20")) << d["name"];
    }
    if (d["parent_id"] != answer["ok"]) continue;
    // The names are taken in the order in which the command lists the documents, without the
    // sorting that children would do, so the comparison below rests on that order too.
    names.push_back(d["name"]);
    if (d["name"] == "Epilogue") {
      // The chapter is recognised as an epilogue although the page carries nothing but its heading
      // to say so.
      EXPECT_EQ(d["chapter_kind"], "epilogue");
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"One", "Two", "Epilogue"}));
}

TEST(EpubImportCommand, AShortChapterKeepsItsTitleAndOnlyATitlePageMerges) {
  Session cmd;
  cmd.ok("create_project", {{"name", "Short"}, {"parentDir", cmd.books.string()}});
  // The title element and the heading are set separately, because the cases differ in which of
  // them a page has. The first two pages have both, and there the heading has to win: the chapter
  // is named "One", not "a".
  auto page = [](const std::string& title, const std::string& body) {
    return "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" + title + "</title></head><body>" + body +
           "</body></html>";
  };
  tavlen::ZipWriter zip;
  ASSERT_TRUE(zip.add_file("mimetype", "application/epub+zip", {tavlen::ZipMethod::stored}));
  ASSERT_TRUE(zip.add_file("META-INF/container.xml", "<container><rootfiles><rootfile full-path=\"b.opf\"/></rootfiles></container>"));
  std::string manifest, spine;
  // Four spine items go in and three chapters are expected, since only the third file is merged
  // into its neighbour.
  for (const char* id : {"a", "b", "c", "d"}) {
    manifest += std::string("<item id=\"") + id + "\" href=\"" + id + ".xhtml\"/>";
    spine += std::string("<itemref idref=\"") + id + "\"/>";
  }
  ASSERT_TRUE(zip.add_file("b.opf", "<package><manifest>" + manifest + "</manifest><spine>" + spine + "</spine></package>"));
  ASSERT_TRUE(zip.add_file("a.xhtml", page("a", "<h1>One</h1><p>The keeper climbed.</p><p>She waited.</p>")));
  // One short paragraph is still a text of its own, so this page must not be taken for the opening
  // of the next.
  ASSERT_TRUE(zip.add_file("b.xhtml", page("b", "<h1>Two</h1><p>Only the wind answered.</p>")));
  // A page that holds nothing but the title of the chapter after it.
  ASSERT_TRUE(zip.add_file("c.xhtml", page("c", "<h1>Three</h1>")));
  // This page has no heading, but its title element repeats the heading of the page before it. The
  // two together make a single chapter "Three", whose text is this page's.
  ASSERT_TRUE(zip.add_file("d.xhtml", page("Three", "<p>Morning found the lamp.</p><p>It burned.</p>")));
  const fs::path epub = cmd.books / "short.epub";
  ASSERT_TRUE(zip.write_to(epub));
  Json answer = cmd.call("import_manuscript", {{"path", epub.string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  std::vector<std::string> chapters;
  for (const auto& d : children(cmd.ok("get_all_documents"), answer["ok"])) {
    std::string words;
    std::vector<Json> nodes;
    gather(Json::parse(d["content"].get<std::string>()), words, nodes);
    chapters.push_back(d["name"].get<std::string>() + ": " + words);
  }
  // The space at the end of each entry comes from gather, which adds one after every text.
  EXPECT_EQ(chapters, (std::vector<std::string>{"One: The keeper climbed. She waited. ", "Two: Only the wind answered. ",
                                                "Three: Morning found the lamp. It burned. "}));
}

TEST(EpubImportCommand, APandocBookComesBackWordForWord) {
  // The shell's "command -v" fails when the program is not found, and the test is then skipped
  // rather than failed.
  if (std::system("command -v pandoc >/dev/null 2>&1") != 0) GTEST_SKIP() << "this round trip needs pandoc on the PATH";
  docx_fixture::Folder work;
  docx_fixture::write_file(work / "lamp.png", docx_fixture::png(24, 16));
  // The source puts each kind of thing the comparison reads into little text: emphasis, strong,
  // both at once, a picture with no caption, and two notes, one of them with emphasis in its own
  // body.
  docx_fixture::write_file(work / "source.md", R"(---
title: The Lamp Keeper
author: Ann Author
---

# One

The keeper climbed the *hundred* steps at dusk.[^1] The lamp was **cold**.

![](lamp.png)

She trimmed the wick and ***waited***.

# Two

Only the wind answered her that night.

# Three

Morning found the *lamp* still burning.[^2]

[^1]: Her father had counted them, *twice*.
[^2]: It burned for forty years.
)");
  const std::string folder = "'" + work.path.string() + "'";
  // pandoc runs inside the folder so that the picture's relative address is found. The commands
  // are chained, so a failure of any one fails the whole line. The plain text supplies the words
  // to expect and the JSON tree their structure.
  ASSERT_TRUE(docx_fixture::run("cd " + folder + " && pandoc source.md -o book.epub && pandoc -t plain source.md -o plain.txt"
                                " && pandoc -t json source.md -o tree.json"));

  Session cmd;
  cmd.ok("create_project", {{"name", "Keeper"}, {"parentDir", cmd.books.string()}});
  Json answer = cmd.call("import_manuscript", {{"path", (work / "book.epub").string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  std::vector<std::string> pages;
  word_reading::Reading stored;
  word_reading::Reading::Word title;
  // The import takes a chapter's heading out of the body and makes it the document's name. The
  // name is therefore put back into the reading as heading words, ahead of the body; otherwise the
  // words "One", "Two" and "Three" of pandoc's text would have no partner.
  title.heading = true;
  for (const auto& d : children(cmd.ok("get_all_documents"), answer["ok"])) {
    pages.push_back(d["name"].get<std::string>() + ":" + d["doc_type"].get<std::string>());
    // pandoc's plain text leaves the title page out.
    if (d["doc_type"] == "title_page") continue;
    stored.add(d["name"], title, nullptr);
    word_reading::read_stored(Json::parse(d["content"].get<std::string>()), stored, nullptr);
  }
  EXPECT_EQ(pages, (std::vector<std::string>{"The Lamp Keeper:title_page", "One:chapter", "Two:chapter", "Three:chapter"}));
  word_reading::expect_word_for_word(docx_fixture::read_file(work / "plain.txt"),
                                     Json::parse(docx_fixture::read_file(work / "tree.json"))["blocks"], stored);
  // No scene break of the pages' notes sections stands in the text.
  EXPECT_EQ(cmd.ok("get_all_documents").dump().find("horizontalRule"), std::string::npos);
}

TEST(EpubImportCommand, HostileFilesLeaveTheBookAsItWas) {
  Session cmd;
  Json book = cmd.ok("create_project", {{"name", "Hostile"}, {"parentDir", cmd.books.string()}});
  const fs::path assets = fs::path(book["dbPath"].get<std::string>()).parent_path() / ".tavlen-assets";
  const std::string draft = cmd.ok("get_system_folder_ids")["draftId"];
  cmd.ok("create_document", {{"parentId", draft}, {"name", "Chapter"}, {"docType", "chapter"}, {"position", 0}});
  const fs::path good = cmd.books / "good.epub";
  // The good book is exported first, because half of its bytes will serve as one of the damaged
  // files.
  cmd.ok("compile_document", {{"request", {{"format", "epub"}, {"target", "generic"}, {"output_path", good.string()}}}});
  std::string bytes = docx_fixture::read_file(good);
  // Taken after the chapter is made and the export is done, so that whatever differs later comes
  // from the refused imports.
  Json before = cmd.ok("get_all_documents");
  auto pictures = [&] {
    std::size_t n = 0;
    // A folder that does not exist counts as no pictures; the directory iterator would throw on
    // it.
    if (fs::exists(assets))
      for ([[maybe_unused]] const auto& f : fs::directory_iterator(assets)) ++n;
    return n;
  };
  std::size_t pictures_before = pictures();

  std::string noise;
  // A fixed seed makes the noise the same on every run, so a failure can be repeated. The
  // arithmetic is unsigned and wraps at 32 bits by definition, and the top byte is taken because
  // the low bits of such a generator repeat after few steps.
  std::uint32_t seed = 11;
  for (int i = 0; i < 50'000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    noise += static_cast<char>(seed >> 24);
  }
  // A ZIP file keeps its directory at the end, so the first half of a good archive has entries but
  // nothing that lists them. Both files must fail as archives, before any chapter is read.
  for (const auto& [name, content] : std::map<std::string, std::string>{{"noise.epub", noise}, {"half.epub", bytes.substr(0, bytes.size() / 2)}}) {
    docx_fixture::write_file(cmd.books / name, content);
    std::string error = cmd.error("import_manuscript", {{"path", (cmd.books / name).string()}});
    EXPECT_NE(error.find("ZIP archive"), std::string::npos) << error;
  }
  // The whole list is compared, fields included, so an added folder and a changed document would
  // both show.
  EXPECT_EQ(cmd.ok("get_all_documents"), before);
  EXPECT_EQ(pictures(), pictures_before);
}

// A compact picture of stored blocks: type(children,...), a text as "...", a picture as
// image[alt].
std::string shape(const Json& node) {
  // A text node shows its words alone: its marks are not part of the shape, and a test that cares
  // about them has to look elsewhere.
  if (node.contains("text")) return "\"" + node["text"].get<std::string>() + "\"";
  std::string out = node["type"].get<std::string>();
  if (out == "image") {
    // Only the description is shown, as image[], when it is missing or not a string. A caption
    // does not appear, which is why the tests on captions read the stored attributes themselves.
    const Json& attrs = node["attrs"];
    out += "[" + (attrs.contains("alt") && attrs["alt"].is_string() ? attrs["alt"].get<std::string>() : "") + "]";
  }
  // Missing and empty content look alike and leave the bare type. A list with one entry reads
  // bulletList(listItem(paragraph("One"))), with commas only between siblings.
  if (node.contains("content") && !node["content"].empty()) {
    out += "(";
    for (std::size_t i = 0; i < node["content"].size(); ++i) out += (i ? "," : "") + shape(node["content"][i]);
    out += ")";
  }
  return out;
}

// Imports a book of the test data through the command, as an author does, and answers its
// documents as "name: blocks".
std::vector<std::string> import_fixture(Session& cmd, const std::string& name, std::string* folder_id = nullptr) {
  Json answer = cmd.call("import_manuscript", {{"path", (fs::path(TAVLEN_TEST_DATA) / name).string()}});
  EXPECT_TRUE(answer.contains("ok")) << name << ": " << answer.dump();
  // The check above does not end the function, since the fatal kind of gtest cannot be used where
  // a value is returned. A refusal is answered with an empty list instead.
  if (!answer.contains("ok")) return {};
  if (folder_id) *folder_id = answer["ok"];
  std::vector<std::string> out;
  for (const auto& d : children(cmd.ok("get_all_documents"), answer["ok"])) {
    std::string blocks;
    // A document without content becomes an empty object, so the loop finds no blocks and the
    // entry reads as the name and its colon.
    const Json body = d["content"].get<std::string>().empty() ? Json::object() : Json::parse(d["content"].get<std::string>());
    if (body.contains("content"))
      for (const auto& block : body["content"]) blocks += " " + shape(block);
    out.push_back(d["name"].get<std::string>() + ":" + blocks);
  }
  return out;
}

// Our own EPUB of the imported folders' documents passes EPUBCheck.
void expect_round_trip(Session& cmd, const std::vector<std::string>& folders, const std::string& name) {
  // The ids are gathered folder by folder in the order given, so several imports make one export.
  // Only direct children are taken, which suffices while an import lays its documents flat in one
  // folder.
  Json ids = Json::array();
  Json docs = cmd.ok("get_all_documents");
  for (const auto& folder : folders)
    for (const auto& d : children(docs, folder)) ids.push_back(d["id"]);
  // The name serves as file name and as book title at once, so it must suit both and differ from
  // other files the test writes to the same folder.
  const fs::path out = cmd.books / (name + ".epub");
  cmd.ok("compile_document", {{"request", {{"format", "epub"}, {"target", "generic"}, {"output_path", out.string()},
                                           {"metadata", {{"title", name}, {"author", "Ann Author"}, {"language", "en"}}},
                                           {"include_ids", ids}}}});
  EXPECT_EQ(tavlen::testing::epubcheck_verdict(out), "");
}

TEST(EpubImportCommand, PicturePagesAndPrefixedPackagesComeIn) {
  Session cmd;
  Json book = cmd.ok("create_project", {{"name", "Pictures"}, {"parentDir", cmd.books.string()}});
  const fs::path assets = fs::path(book["dbPath"].get<std::string>()).parent_path() / ".tavlen-assets";
  std::string pictures, prefixed;
  // Two PNG pages and an SVG page, each a document holding its picture, in spine order.
  auto pages = import_fixture(cmd, "epub-picture-pages-in-spine.epub", &pictures);
  EXPECT_EQ(pages, (std::vector<std::string>{"P1: image[]", "P2: image[]", "S1: image[]"}));
  for (const auto& d : children(cmd.ok("get_all_documents"), pictures)) {
    // The shapes above have shown that the picture is the first block of each page, so it can be
    // taken by index here.
    const Json image = Json::parse(d["content"].get<std::string>())["content"][0];
    EXPECT_TRUE(fs::exists(assets / image["attrs"]["src"].get<std::string>())) << image.dump();
  }
  // Package and container elements written with a namespace prefix.
  auto chapters = import_fixture(cmd, "epub-opf-prefixed.epub", &prefixed);
  // The namespace prefix must not hide the manifest or the spine: two chapters have to be found,
  // and each must hold a paragraph with text.
  ASSERT_EQ(chapters.size(), 2u);
  for (const auto& chapter : chapters) EXPECT_NE(chapter.find("paragraph(\""), std::string::npos) << chapter;
  expect_round_trip(cmd, {pictures, prefixed}, "pictures");
}

TEST(EpubImportCommand, RefusalsNameTheFileAndLeaveTheBookAsItWas) {
  Session cmd;
  cmd.ok("create_project", {{"name", "Refused"}, {"parentDir", cmd.books.string()}});
  auto page = [](const std::string& body) {
    return "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>" + body + "</body></html>";
  };
  // Each case pairs the entries of an archive with the reason the refusal must give. In the first,
  // one page has a heading but no text and the other a blank paragraph and an empty list, so the
  // spine can be read yet nothing is left to store. In the second the spine itself is empty, which
  // has a message of its own.
  const std::pair<std::map<std::string, std::string>, std::string> cases[] = {
      // Chapters that convert to nothing: no empty folder answered ok.
      {{{"b.opf", "<package><manifest><item id=\"a\" href=\"a.xhtml\"/><item id=\"b\" href=\"b.xhtml\"/></manifest>"
                  "<spine><itemref idref=\"a\"/><itemref idref=\"b\"/></spine></package>"},
        {"a.xhtml", page("<h1>Only a title</h1>")},
        {"b.xhtml", page("<p>  </p><ul></ul>")}},
       "This EPUB holds no text and no pictures to import; nothing was imported."},
      {{{"b.opf", "<package><manifest/><spine/></package>"}}, "EPUB contained no readable spine items"},
  };
  Json before = cmd.ok("get_all_documents");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    tavlen::ZipWriter zip;
    ASSERT_TRUE(zip.add_file("mimetype", "application/epub+zip", {tavlen::ZipMethod::stored}));
    ASSERT_TRUE(zip.add_file("META-INF/container.xml", "<container><rootfiles><rootfile full-path=\"b.opf\"/></rootfiles></container>"));
    for (const auto& [name, bytes] : cases[i].first) ASSERT_TRUE(zip.add_file(name, bytes));
    // The number keeps the files apart, and the message has to name the very file that was
    // refused.
    const fs::path epub = cmd.books / ("refused" + std::to_string(i) + ".epub");
    ASSERT_TRUE(zip.write_to(epub));
    // The whole message is compared: the path as path_text writes it, a colon, and the reason.
    EXPECT_EQ(cmd.error("import_manuscript", {{"path", epub.string()}}), tavlen::path_text(epub) + ": " + cases[i].second);
  }
  EXPECT_EQ(cmd.ok("get_all_documents"), before);
}

TEST(EpubImportCommand, NestedListsStayInTheirItems) {
  Session cmd;
  cmd.ok("create_project", {{"name", "Lists"}, {"parentDir", cmd.books.string()}});
  std::string nested, deep;
  // An inner list has to stay inside the item it belongs to. "Two" is therefore a sibling of
  // "One", and the inner list follows the paragraph "One" within the same listItem, in the page
  // with two inner entries as in the page with one.
  EXPECT_EQ(import_fixture(cmd, "epub-nested-list.epub", &nested),
            (std::vector<std::string>{
                "nested2: bulletList(listItem(paragraph(\"One\"),bulletList(listItem(paragraph(\"One-a\")),"
                "listItem(paragraph(\"One-b\")))),listItem(paragraph(\"Two\")))",
                "nested2p: bulletList(listItem(paragraph(\"One\"),bulletList(listItem(paragraph(\"One-a\")))),"
                "listItem(paragraph(\"Two\")))"}));
  // Lists 5, 20, 40, 100 and 1,000 deep: at most 16 levels stay, the text of every level kept.
  auto lists = [](int depth) {
    std::string open, close;
    // The loop starts at 1 because the innermost list is written out below. For a depth of 2 it
    // runs once and gives bulletList(listItem(bulletList(listItem(paragraph("core"))))). Every
    // level opens two brackets, hence the two closing ones.
    for (int i = 1; i < depth; ++i) {
      open += "bulletList(listItem(";
      close += "))";
    }
    return " paragraph(\"Before.\") " + open + "bulletList(listItem(paragraph(\"core\")))" + close + " paragraph(\"After.\")";
  };
  // Five levels are below the limit and stay as they are; the books of 20 to 1,000 levels must all
  // come out exactly like one of 16, with "core" still at the innermost place.
  EXPECT_EQ(import_fixture(cmd, "epub-deep-lists.epub", &deep),
            (std::vector<std::string>{"ul5:" + lists(5), "ul20:" + lists(16), "ul40:" + lists(16), "ul100:" + lists(16),
                                      "ul1000:" + lists(16)}));
  expect_round_trip(cmd, {nested, deep}, "lists");
}

TEST(EpubImportCommand, BlockElementsSeparateTheirWords) {
  Session cmd;
  cmd.ok("create_project", {{"name", "Blocks"}, {"parentDir", cmd.books.string()}});
  std::string glue, figure;
  // Starts with a space because import_fixture puts one in front of every block; the entries can
  // then be the name, a colon and this string.
  const std::string two = " paragraph(\"Alpha\") paragraph(\"Beta\")";
  // In every case "Alpha" and "Beta" must remain two blocks and never read "AlphaBeta", whatever
  // element parts them. Table cells and definition lists come in as plain paragraphs. Inside a
  // list item the two stay children of the item, so they are parted by a comma and not by a space.
  EXPECT_EQ(import_fixture(cmd, "epub-block-glue-cases.epub", &glue),
            (std::vector<std::string>{"div_in_div:" + two, "p_in_section:" + two, "div_then_text:" + two,
                                      "aside_in_p_like:" + two,
                                      "li_p: bulletList(listItem(paragraph(\"Alpha\"),paragraph(\"Beta\")))",
                                      "bq_text_p:" + two, "body_text:" + two + " paragraph(\"Gamma\")", "td:" + two,
                                      "dl:" + two, "span_div:" + two,
                                      "header_in_div: paragraph(\"Alpha\") subheading(\"Beta\")",
                                      "article_text_aside:" + two}));
  // The caption's first paragraph is the picture's caption, its aside stands apart, and the
  // picture keeps its description.
  EXPECT_EQ(import_fixture(cmd, "epub-figcaption-aside-glued.epub", &figure),
            (std::vector<std::string>{"Chapter One: paragraph(\"Before the map.\") image[A map of the seven regions] "
                                      "paragraph(\"The map is divided into seven regions.\") paragraph(\"After the map.\")"}));
  // The caption is not part of the shape, so it is looked for in the stored text.
  for (const auto& d : children(cmd.ok("get_all_documents"), figure))
    EXPECT_NE(d["content"].get<std::string>().find("\"caption\":\"Culture Regions of the World\""), std::string::npos);
  expect_round_trip(cmd, {glue, figure}, "blocks");
}

// The imported folder's notes.
std::string folder_notes(Session& cmd, const std::string& folder) {
  for (const auto& d : cmd.ok("get_all_documents"))
    if (d["id"] == folder) return d["notes"].get<std::string>();
  // A folder that is not found must not answer the empty string, because several tests expect
  // empty notes and would then pass for the wrong reason.
  return "[no folder " + folder + "]";
}

// A chapter written in any encoding an XML reader knows comes in as text: UTF-16 of either byte
// order, with its byte-order mark or without, a declared single-byte encoding, a charset named
// only by a "meta" element, and stray bytes as U+FFFD. A chapter the archive cannot give is named
// in the folder's notes, and a book none of whose chapters can be read is refused, naming them.
TEST(EpubImportCommand, ChaptersComeInWhateverTheirEncoding) {
  Session cmd;
  cmd.ok("create_project", {{"name", "Encodings"}, {"parentDir", cmd.books.string()}});
  // The text of the page titled `title` with the paragraph `words`, as UTF-8.
  auto page = [](const std::string& declaration, const std::string& title, const std::string& words) {
    return declaration + "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>" + title + "</head><body><p>" + words +
           "</p></body></html>";
  };
  // Rewrites UTF-8 as UTF-16 without a byte-order mark; the cases that need one put it in front.
  // The input must be well-formed, because the length of a character is taken from its first byte
  // and the bytes after it are read without a check.
  auto utf16 = [](const std::string& utf8, bool big_endian) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
      unsigned char c = static_cast<unsigned char>(utf8[i]);
      // The first byte gives the sequence its length and its highest bits: five of them in a
      // two-byte sequence, four in three bytes, three in four. Each later byte adds six. For "é",
      // bytes C3 A9, that is 0x03 shifted by six plus 0x29, which makes 0xE9.
      char32_t code = c < 0x80 ? c : c < 0xE0 ? c & 0x1F : c < 0xF0 ? c & 0x0F : c & 0x07;
      std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      i += length;
      // Writes one 16-bit unit in the chosen byte order. The euro sign, 0x20AC, becomes the bytes
      // 20 AC in big-endian order and AC 20 in little-endian order.
      auto unit = [&](char16_t u) {
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
      };
      if (code >= 0x10000) {
        // A character beyond 16 bits needs two surrogate units. For U+1F30A, 0x10000 is taken off
        // to leave 0xF30A; its upper ten bits, 0x3C, give D83C and its lower ten, 0x30A, give
        // DF0A.
        unit(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
        unit(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
      } else {
        unit(static_cast<char16_t>(code));
      }
    }
    return out;
  };
  // The label says UTF-16 but not which byte order. In the two cases without a byte-order mark,
  // only the pattern of the bytes themselves can tell.
  const std::string sixteen = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
  // The characters take one, two, three and four bytes in UTF-8, so each branch of the conversion
  // above is used, the surrogate pair included.
  const std::string words = "Caf\u00e9 \u201Cna\u00efve\u201D \u20AC5 \U0001F30A";  // "Café “naïve” €5 🌊"
  struct Case {
    std::string name;   // the page's title, the chapter's name
    std::string bytes;  // the chapter file as stored
    std::string text;   // its paragraph as imported
  };
  // Bytes 0x93, 0x94 and 0x80 are curly quotes and the euro sign in windows-1252 but control codes
  // in ISO-8859-1, so that case tells the two apart. The literal before "5" is split because the
  // digit would otherwise join the hex escape. One page is valid UTF-8 although it declares
  // ISO-8859-1, and must come in by what its bytes are. A label nobody knows must not lose the
  // chapter either.
  const Case cases[] = {
      {"utf-16le-bom", "\xFF\xFE" + utf16(page(sixteen, "<title>utf-16le-bom</title>", words), false), words},
      {"utf-16be-bom", "\xFE\xFF" + utf16(page(sixteen, "<title>utf-16be-bom</title>", words), true), words},
      {"utf-16le-no-bom", utf16(page(sixteen, "<title>utf-16le-no-bom</title>", words), false), words},
      {"utf-16be-no-bom", utf16(page(sixteen, "<title>utf-16be-no-bom</title>", words), true), words},
      {"utf-8-bom", "\xEF\xBB\xBF" + page("<?xml version=\"1.0\"?>", "<title>utf-8-bom</title>", words), words},
      {"windows-1252",
       page("<?xml version=\"1.0\" encoding=\"windows-1252\"?>", "<title>windows-1252</title>",
            "Caf\xE9 \x93na\xEFve\x94 \x80" "5"),
       "Caf\u00e9 \u201Cna\u00efve\u201D \u20AC5"},
      {"iso-8859-1", page("<?xml version='1.0' encoding='ISO-8859-1'?>", "<title>iso-8859-1</title>", "Caf\xE9 na\xEFve"),
       "Caf\u00e9 na\u00efve"},
      {"utf-8-declared-latin-1",
       page("<?xml version='1.0' encoding='ISO-8859-1'?>", "<title>utf-8-declared-latin-1</title>", words), words},
      {"windows-1251", page("<?xml version=\"1.0\" encoding=\"windows-1251\"?>", "<title>windows-1251</title>",
                            "\xCC\xEE\xF0\xE5"),
       "\u041C\u043E\u0440\u0435"},  // "Море"
      {"meta-charset",
       page("", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"/><title>meta-charset</title>",
            "Caf\xE9"),
       "Caf\u00e9"},
      {"stray-byte", page("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<title>stray-byte</title>", "one \xE9 stray"),
       "one \uFFFD stray"},
      {"unknown-label", page("<?xml version=\"1.0\" encoding=\"x-no-such\"?>", "<title>unknown-label</title>", words),
       words},
  };
  // The fatal checks can be used here because the lambda returns nothing. They end only the
  // lambda, though, and the test goes on after a failure.
  auto container = [](tavlen::ZipWriter& zip) {
    ASSERT_TRUE(zip.add_file("mimetype", "application/epub+zip", {tavlen::ZipMethod::stored}));
    ASSERT_TRUE(zip.add_file("META-INF/container.xml",
                             "<container><rootfiles><rootfile full-path=\"b.opf\"/></rootfiles></container>"));
  };
  // The position in the list makes the id that ties a manifest item to its spine entry, so
  // chapters come in the order of the files given. The names go into the XML as they are and must
  // hold no character that XML would need escaped.
  auto package = [](const std::vector<std::string>& files) {
    std::string manifest, spine;
    for (std::size_t i = 0; i < files.size(); ++i) {
      manifest += "<item id=\"i" + std::to_string(i) + "\" href=\"" + files[i] + "\"/>";
      spine += "<itemref idref=\"i" + std::to_string(i) + "\"/>";
    }
    return "<package><manifest>" + manifest + "</manifest><spine>" + spine + "</spine></package>";
  };
  // One book with a chapter of each case and a chapter whose stored bytes are damaged.
  std::vector<std::string> files;
  tavlen::ZipWriter zip;
  container(zip);
  for (const Case& c : cases) {
    files.push_back(c.name + ".xhtml");
    ASSERT_TRUE(zip.add_file(files.back(), c.bytes));
  }
  const std::string damaged_words = "These stored words are damaged.";
  files.push_back("damaged.xhtml");
  // Stored without compression so that the words can be found, and changed, in the bytes of the
  // finished archive.
  ASSERT_TRUE(zip.add_file("damaged.xhtml", page("", "<title>damaged</title>", damaged_words), {tavlen::ZipMethod::stored}));
  ASSERT_TRUE(zip.add_file("b.opf", package(files)));
  auto bytes = zip.to_bytes();
  ASSERT_TRUE(bytes);
  // Turning the "T" of "These" into "t" keeps the length and so every offset in the archive; only
  // the entry's checksum no longer fits. The rest of the book has to come in around it.
  const std::size_t at = bytes->find(damaged_words);
  ASSERT_NE(at, std::string::npos);
  (*bytes)[at] = 't';
  const fs::path epub = cmd.books / "encodings.epub";
  // The changed bytes are written directly, since the writer would put out the undamaged archive.
  docx_fixture::write_file(epub, *bytes);

  Json answer = cmd.call("import_manuscript", {{"path", epub.string()}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  // The damaged chapter is not in this list, as it leaves no document behind; the folder's notes
  // are where it must turn up.
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.name + ": paragraph(\"" + c.text + "\")");
  std::vector<std::string> imported;
  for (const auto& d : children(cmd.ok("get_all_documents"), answer["ok"])) {
    std::string blocks;
    const Json body = Json::parse(d["content"].get<std::string>());
    for (const auto& block : body["content"]) blocks += " " + shape(block);
    imported.push_back(d["name"].get<std::string>() + ":" + blocks);
  }
  EXPECT_EQ(imported, expected);
  EXPECT_EQ(folder_notes(cmd, answer["ok"]),
            "The chapter \u201Cdamaged.xhtml\u201D (the entry \"damaged.xhtml\" is damaged: its CRC-32 checksum does not "
            "match) of the imported file could not be read and was left out.");

  // The given files: a UTF-16 chapter among UTF-8 ones, a book of one UTF-16 chapter, a stray byte.
  std::string folder;
  EXPECT_EQ(import_fixture(cmd, "epub-utf16-chapter.epub", &folder),
            (std::vector<std::string>{"Chapter One: paragraph(\"Plain text of chapter one.\")",
                                      "Chapter Two: paragraph(\"Sixteen bits caf\u00e9 text of chapter two.\")",
                                      "Chapter Three: paragraph(\"Plain text of chapter three.\")"}));
  // Nothing was left out of this book, so the notes have to be empty, not merely free of the
  // chapters' names.
  EXPECT_EQ(folder_notes(cmd, folder), "");
  EXPECT_EQ(import_fixture(cmd, "epub-utf16-only.epub"),
            (std::vector<std::string>{"U: paragraph(\"Sixteen bits caf\u00e9.\")"}));
  EXPECT_EQ(import_fixture(cmd, "epub-one-stray-byte.epub")[1],
            "Chapter Two: paragraph(\"A long chapter of many words with one stray byte \uFFFD in the middle.\") "
            "paragraph(\"Second paragraph of chapter two.\")");

  // A book whose every chapter is damaged or missing is refused, naming them, and leaves the
  // book as it was.
  Json before = cmd.ok("get_all_documents");
  tavlen::ZipWriter broken;
  container(broken);
  // The same damage as above, but now no chapter beside it can be read, so the import has nothing
  // to store and has to be refused.
  ASSERT_TRUE(broken.add_file("damaged.xhtml", page("", "<title>damaged</title>", damaged_words), {tavlen::ZipMethod::stored}));
  // The package lists a second chapter that is never added to the archive, so the refusal has two
  // different causes to name.
  ASSERT_TRUE(broken.add_file("b.opf", package({"damaged.xhtml", "missing.xhtml"})));
  auto broken_bytes = broken.to_bytes();
  ASSERT_TRUE(broken_bytes);
  (*broken_bytes)[broken_bytes->find(damaged_words)] = 't';
  const fs::path unreadable = cmd.books / "unreadable.epub";
  docx_fixture::write_file(unreadable, *broken_bytes);
  // Both chapters are named in the order of the spine, each with its own cause.
  EXPECT_EQ(cmd.error("import_manuscript", {{"path", unreadable.string()}}),
            tavlen::path_text(unreadable) +
                ": No chapter of this EPUB could be read: \u201Cdamaged.xhtml\u201D (the entry \"damaged.xhtml\" is damaged: "
                "its CRC-32 checksum does not match), \u201Cmissing.xhtml\u201D (it is not in the archive); nothing was "
                "imported.");
  EXPECT_EQ(cmd.ok("get_all_documents"), before);
}

}  // namespace epub_cmd_test

namespace epub_cmd_test {

// A book's own marks of its pages: a heading group (numeral and title) is the chapter's one
// title, an imprint and a colophon are front and back matter, not chapters, and a figure's
// caption is its picture's caption; the drawing with the SVG 1.1 document type is kept.
TEST(EpubImportCommand, TitleGroupsFrontMatterAndCaptionsAsTheBookMarksThem) {
  Session cmd;
  Json book = cmd.ok("create_project", {{"name", "Semantics"}, {"parentDir", cmd.books.string()}});
  const fs::path assets = fs::path(book["dbPath"].get<std::string>()).parent_path() / ".tavlen-assets";
  std::string folder;
  // The numeral and the title of a chapter are joined by a colon into one name, and neither is
  // left behind in the body. The caption is not in the shape, but an extra paragraph after the
  // picture would be, so this also shows that the caption is not stored as text.
  EXPECT_EQ(import_fixture(cmd, "epub-book-semantics.epub", &folder),
            (std::vector<std::string>{
                "Imprint: paragraph(\"This edition was produced from public domain sources.\")",
                "Chapter I: Loomings: paragraph(\"Call me Ishmael. Some years ago I went to sea.\") image[A blue map]",
                "Chapter II: The Carpet-Bag: paragraph(\"I stuffed a shirt or two into my old carpet-bag.\")",
                "Colophon: paragraph(\"Set in a serif face.\")"}));
  std::vector<std::string> types;
  for (const auto& d : children(cmd.ok("get_all_documents"), folder)) {
    types.push_back(d["doc_type"]);
    const std::string content = d["content"];
    // Only one of the four documents holds a picture; the others have no image to look at.
    if (content.find("\"image\"") == std::string::npos) continue;
    // The picture is the second block, behind the chapter's paragraph, as the shape above shows.
    const Json picture = Json::parse(content)["content"][1]["attrs"];
    EXPECT_EQ(picture["caption"], "The map");
    EXPECT_TRUE(fs::exists(assets / picture["src"].get<std::string>())) << picture.dump();
  }
  EXPECT_EQ(types, (std::vector<std::string>{"copyright", "chapter", "chapter", "acknowledgments"}));
  EXPECT_EQ(folder_notes(cmd, folder), "");
  expect_round_trip(cmd, {folder}, "semantics");
}

// Navigation titles read as they are written; a spine item of a foreign type is read through its
// fallback, and one with none is named; pictures the import cannot take (AVIF, JPEG XL, a
// picture written into its address) are named with the others left out.
TEST(EpubImportCommand, FallbacksNavigationTitlesAndPicturesLeftOutAreNamed) {
  Session cmd;
  cmd.ok("create_project", {{"name", "Fallbacks"}, {"parentDir", cmd.books.string()}});
  auto page = [](const std::string& title, const std::string& body) {
    return "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" + title +
           "</title></head><body>" + body + "</body></html>";
  };
  // Writes a whole archive from its manifest, spine and files, and answers its path. Because it
  // returns a value its checks cannot be the fatal kind; a failure is recorded and the import runs
  // on regardless.
  auto epub = [&](const std::string& name, const std::string& manifest, const std::string& spine,
                  const std::map<std::string, std::string>& files) {
    tavlen::ZipWriter zip;
    EXPECT_TRUE(zip.add_file("mimetype", "application/epub+zip", {tavlen::ZipMethod::stored}));
    EXPECT_TRUE(zip.add_file("META-INF/container.xml",
                             "<container><rootfiles><rootfile full-path=\"b.opf\"/></rootfiles></container>"));
    EXPECT_TRUE(zip.add_file("b.opf", "<package><manifest>" + manifest + "</manifest><spine>" + spine + "</spine></package>"));
    for (const auto& [file, bytes] : files) EXPECT_TRUE(zip.add_file(file, bytes));
    const fs::path path = cmd.books / name;
    EXPECT_TRUE(zip.write_to(path));
    return path;
  };
  // The lengths are given because the strings hold zero bytes, at which a plain C string would
  // end: four bytes and "ftypavif" make 12. The literal is split so that the "f" is not read as
  // another digit of the hex escape.
  const std::string avif = std::string("\0\0\0\x1C" "ftypavif", 12) + std::string(40, '\0');
  // The navigation page is not in the spine, so it gives titles but no chapter. Item b reaches a
  // readable page only in two steps, through b2 to b3. Item c names itself as its fallback, a
  // circle that has to end with the item left out. The first page holds three pictures in forms
  // the import leaves out: AVIF, JPEG XL and one written into its address.
  const fs::path book = epub(
      "fallbacks.epub",
      "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
      "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>"
      "<item id=\"b\" href=\"b.tex\" media-type=\"application/x-tex\" fallback=\"b2\"/>"
      "<item id=\"b2\" href=\"b.dtx\" media-type=\"application/x-dtx\" fallback=\"b3\"/>"
      "<item id=\"b3\" href=\"b.xhtml\" media-type=\"application/xhtml+xml\"/>"
      "<item id=\"c\" href=\"c.foo\" media-type=\"application/x-foo\" fallback=\"c\"/>",
      "<itemref idref=\"a\"/><itemref idref=\"b\"/><itemref idref=\"c\"/>",
      {{"nav.xhtml", page("Contents", "<nav epub:type=\"toc\" xmlns:epub=\"http://www.idpf.org/2007/ops\"><ol>"
                                      "<li><a href=\"a.xhtml\">Part <span>I</span>:\n  1805</a></li></ol></nav>")},
       {"a.xhtml", page("a", "<p>The year opens.</p><img src=\"p.avif\" alt=\"a\"/><img src=\"p.jxl\" alt=\"b\"/>"
                             "<img src=\"data:image/png;base64,iVBORw0KGgo=\" alt=\"c\"/>")},
       {"b.tex", "\\chapter{Two}"},
       {"b.dtx", "%"},
       {"b.xhtml", page("The Second", "<p>Read through its fallback.</p>")},
       {"c.foo", "foreign"},
       {"p.avif", avif},
       {"p.jxl", std::string("\xFF\x0A", 2) + std::string(20, '\0')}});
  std::string folder;
  // An absolute path stands for itself beside the test data.
  EXPECT_EQ(import_fixture(cmd, book.string(), &folder),
            (std::vector<std::string>{"Part I: 1805: paragraph(\"The year opens.\")",
                                      "The Second: paragraph(\"Read through its fallback.\")"}));
  // The chapter left out and the pictures left out are told in two paragraphs with an empty line
  // between them. The pictures are counted by chapter, under the name the chapter received.
  EXPECT_EQ(folder_notes(cmd, folder),
            "The chapter \u201Cc.foo\u201D (it is of the type \u201Capplication/x-foo\u201D, which an import does not "
            "read, and names no fallback it can) of the imported file could not be read and was left out.\n\n"
            "3 pictures of the imported file could not be read and were left out: 3 in \u201CPart I: 1805\u201D.");
  // A book of foreign items alone is refused, naming them.
  const fs::path foreign = epub("foreign.epub", "<item id=\"c\" href=\"c.foo\" media-type=\"application/x-foo\"/>",
                                "<itemref idref=\"c\"/>", {{"c.foo", "foreign"}});
  EXPECT_EQ(cmd.error("import_manuscript", {{"path", foreign.string()}}),
            tavlen::path_text(foreign) +
                ": No chapter of this EPUB could be read: \u201Cc.foo\u201D (it is of the type \u201Capplication/x-foo\u201D, "
                "which an import does not read, and names no fallback it can); nothing was imported.");
}

}  // namespace epub_cmd_test

namespace epub_cmd_test {

// The book's words are pandoc's reading of the same EPUB: its pages' titles, text and captions;
// titles that stand alone between headings (a header's numeral and title, a title in two
// languages) or in a file of their own (a part's page, a header's numeral) among them.
TEST(EpubImportCommand, TheTextIsPandocsReadingOfTheSameBook) {
  for (const char* name : {"epub-book-semantics.epub", "epub-heading-pairs.epub", "epub-stub-titles.epub"}) {
    SCOPED_TRACE(name);
    // A new session for each book keeps the imports in separate projects.
    Session cmd;
    cmd.ok("create_project", {{"name", "Peer"}, {"parentDir", cmd.books.string()}});
    const fs::path book = fs::path(TAVLEN_TEST_DATA) / name;
    auto pandoc = tavlen::testing::run_reader("pandoc -f epub -t plain '" + book.string() + "'");
    ASSERT_TRUE(pandoc.ok()) << pandoc.output;
    // Only runs of ASCII letters and digits count as words. That drops the punctuation, line
    // wrapping and signs that pandoc's plain text adds, which the stored documents do not have; an
    // accented letter splits a word, but it does so on both sides alike.
    const std::regex word("[A-Za-z0-9]+");
    auto add = [&](std::vector<std::string>& words, const std::string& text) {
      for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it) words.push_back(it->str());
    };
    std::vector<std::string> expected, got;
    add(expected, pandoc.output);
    std::string folder = cmd.ok("import_manuscript", {{"path", book.string()}});
    // Held in a std::function because the walk has to call itself. For a picture it takes the
    // caption and stops, leaving the description out. Unlike gather it does not enter the bodies
    // of notes.
    std::function<void(const Json&)> walk = [&](const Json& node) {
      if (node.value("type", std::string()) == "image") return add(got, node["attrs"].value("caption", std::string()));
      if (node.contains("text")) add(got, node["text"]);
      for (const auto& child : node.value("content", Json::array())) walk(child);
    };
    std::vector<std::string> titles;
    for (const auto& d : children(cmd.ok("get_all_documents"), folder)) {
      // The name goes in ahead of the body, where pandoc prints the heading.
      add(got, d["name"]);
      titles.push_back(d["name"]);
      if (!d["content"].get<std::string>().empty()) walk(Json::parse(d["content"].get<std::string>()));
    }
    // The two lists are compared in order, so a lost, doubled or moved word fails the test, and so
    // does a title that the import kept both as name and as text.
    EXPECT_EQ(got, expected);
    if (std::string_view(name) == "epub-heading-pairs.epub") {
      // The words agree however the titles are divided among the documents, so the division is
      // checked separately. A numeral is joined to its title by a colon, while other headings that
      // stand together are joined by a space.
      EXPECT_EQ(titles, (std::vector<std::string>{"Chapter Two: HEADERTITLE What is cancer", "How cells grow",
                                                  "ENGLISHHEADING About this document",
                                                  "ENGLISHHISTORY Revision history"}));
    }
    if (std::string_view(name) == "epub-stub-titles.epub") {
      // Titles that fill files of their own are joined in the same way: the numeral's page does
      // not become a chapter, but gives its words to the name of the one that follows.
      EXPECT_EQ(titles, (std::vector<std::string>{"STUBPART Part One: The Harbour", "Chapter Two: STUBHEADER What is cancer?",
                                                  "STUBEND The End"}));
    }
  }
}

}  // namespace epub_cmd_test
