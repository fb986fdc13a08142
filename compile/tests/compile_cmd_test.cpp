// The compile dialog's commands and the heading-levels tool as a black box: tavlen-cmd in a
// sandbox of its own, and the tavlen executable run as a tool.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <string>

#include "common/digest.h"
#include "common/zip_archive.h"

#include "common/json.h"
#include "testing/cmd_session.h"
#include "testing/epubcheck.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  Cmd() : CmdSandbox("compile"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}

  Json create_book(const std::string& name) {
    return ok("create_project", {{"name", name}, {"parentDir", books}});
  }
  std::string add(const std::string& parent, const std::string& name, const std::string& type,
                  int position, const Json& content) {
    Json doc = ok("create_document", {{"parentId", parent}, {"name", name}, {"docType", type}, {"position", position}});
    const std::string id = doc["id"].get<std::string>();
    ok("update_document_content", {{"id", id}, {"content", content.dump()}});
    return id;
  }
};

Json image(const std::string& src) { return {{"type", "image"}, {"attrs", {{"src", src}}}}; }
Json doc(Json blocks) { return {{"type", "doc"}, {"content", std::move(blocks)}}; }

// Runs the tavlen executable with the sandbox's environment; answers its exit status.
int run_tool(const Cmd& cmd, const std::string& args) {
  std::string line = "env -i";
  for (const std::string& variable : cmd.environment()) line += " '" + variable + "'";
  line += " '" + std::string(TAVLEN_EXE) + "' " + args + " >/dev/null 2>&1";
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CompileCommands, PreflightListsAWebAndAMissingPicture) {
  Cmd cmd;
  Json book = cmd.create_book("Pictures");
  const std::string draft = book["draftId"].get<std::string>();
  cmd.add(draft, "Chapter One", "chapter", 2,
          doc({{{"type", "paragraph"}}, image("https://example.org/cover.png"), image("lost.png")}));
  // A chapter whose only picture sits in a footnote, whose body the editor keeps as JSON text.
  Json note = {{"type", "footnoteRef"}, {"attrs", {{"noteContent", doc({image("note-lost.png")}).dump()}}}};
  cmd.add(draft, "Chapter Two", "chapter", 3, doc({{{"type", "paragraph"}, {"content", {note}}}}));
  Json issues = cmd.ok("preflight_check");
  EXPECT_EQ(issues, Json::parse(R"([
    {"kind":"external_url","document":"Chapter One","src":"https://example.org/cover.png"},
    {"kind":"missing_file","document":"Chapter One","src":"lost.png"},
    {"kind":"missing_file","document":"Chapter Two","src":"note-lost.png"}])"));
}

// A chapter that the print writer would refuse (a paragraph or a word past the typesetter's limits)
// is told before the export, naming it, beside the pictures' issues.
TEST(CompileCommands, PreflightListsAChapterThePdfWouldRefuse) {
  Cmd cmd;
  Json book = cmd.create_book("Long");
  const std::string draft = book["draftId"].get<std::string>();
  auto paragraph = [](const std::string& words) {
    return Json{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", words}}}}};
  };
  std::string endless;
  for (int i = 0; i < 50'001; ++i) endless += "word ";
  cmd.add(draft, "Endless", "chapter", 0, doc({paragraph("Fine."), paragraph(endless)}));
  cmd.add(draft, "Fine", "chapter", 1, doc({paragraph("Short and sweet.")}));
  cmd.add(draft, "Unbroken", "chapter", 2, doc({paragraph(std::string(10'001, 'x')), image("lost.png")}));
  EXPECT_EQ(cmd.ok("preflight_check"), Json::parse(R"([
    {"kind":"missing_file","document":"Unbroken","src":"lost.png"},
    {"kind":"long_paragraph","document":"Endless","src":"50001 words, at most 50000"},
    {"kind":"long_word","document":"Unbroken","src":"10001 characters, at most 10000"}])"));
}

// Every text of the book's details is held to the limit of the design's texts and refused at once,
// naming it; a title of megabytes used to be typeset for many seconds and gigabytes.
TEST(CompileCommands, BookDetailsPastTheTextLimitAreRefused) {
  Cmd cmd;
  Json book = cmd.create_book("Details");
  cmd.add(book["draftId"].get<std::string>(), "Chapter One", "chapter", 0,
          doc({{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", "Text."}}}}}}));
  const fs::path out = cmd.books / "details.pdf";
  const std::string huge(64 * 1024 + 1, 'T');
  for (const char* field : {"title", "subtitle", "author", "publisher", "language", "year", "author_photo_path",
                            "contact_info"}) {
    Json request = {{"format", "pdf"}, {"target", "print"}, {"output_path", out.string()},
                    {"metadata", {{"title", "Details"}}}};
    request["metadata"][field] = huge;
    const std::string refused = cmd.error("compile_document", {{"request", request}});
    EXPECT_NE(refused.find("`" + std::string(field) + "` in `metadata` is a text of 65537 bytes, longer than the 65536"),
              std::string::npos) << refused;
    EXPECT_FALSE(fs::exists(out)) << field;
  }
  // The same limit holds where the details are stored, with the book's design.
  Json style = cmd.ok("get_project_style");
  style["book_metadata"]["isbn"] = huge;
  const std::string stored = cmd.error("save_project_style", {{"config", style}});
  EXPECT_NE(stored.find("65537 bytes"), std::string::npos) << stored;
}

TEST(CompileCommands, ExportSettingsRoundTripAndRefuseNonJson) {
  Cmd cmd;
  cmd.create_book("Settings");
  EXPECT_EQ(cmd.ok("get_export_settings"), Json(nullptr));
  const std::string settings = R"({"format": "epub", "target": "kobo"})";
  EXPECT_EQ(cmd.ok("set_export_settings", {{"settings", settings}}), Json(nullptr));
  EXPECT_EQ(cmd.ok("get_export_settings"), Json(settings));
  const std::string refused = cmd.error("set_export_settings", {{"settings", "{format: epub"}});
  EXPECT_EQ(refused.rfind("The export settings are not valid JSON", 0), 0u) << refused;
  EXPECT_EQ(cmd.ok("get_export_settings"), Json(settings));
}

TEST(CompileCommands, SpineWidth) {
  Cmd cmd;
  EXPECT_EQ(cmd.ok("calculate_spine_width_cmd", {{"pageCount", 300}, {"paperThickness", nullptr}}).dump(), "0.6756");
  EXPECT_EQ(cmd.ok("calculate_spine_width_cmd", {{"pageCount", 200}, {"paperThickness", 0.0025}}).dump(), "0.5");
  EXPECT_NE(cmd.error("calculate_spine_width_cmd", {{"pageCount", -1}}).find("pageCount"), std::string::npos);
}

TEST(CompileCommands, CompileDocumentRefusesAnUnknownTargetAndWritesNothing) {
  Cmd cmd;
  cmd.create_book("Export");
  Json request = {{"format", "epub"}, {"target", "nook"}, {"output_path", (cmd.books / "out.epub").string()}};
  EXPECT_NE(cmd.error("compile_document", {{"request", request}}).find("unknown variant `nook`"), std::string::npos);
  EXPECT_FALSE(fs::exists(cmd.books / "out.epub"));
}

TEST(CompileCommands, CompileDocumentWritesAnEpubThatPassesEpubcheck) {
  Cmd cmd;
  Json book = cmd.create_book("Small Book");
  const std::string draft = book["draftId"].get<std::string>();
  const Json text = {{"type", "text"}, {"text", "It was a night & a day."}};
  cmd.add(draft, "Chapter One", "chapter", 0, doc({{{"type", "paragraph"}, {"content", {text}}}}));
  cmd.add(draft, "Chapter Two", "chapter", 1, doc({{{"type", "paragraph"}, {"content", {text}}}}));
  const fs::path out = cmd.books / "small.epub";
  Json request = {{"format", "epub"}, {"target", "kobo"}, {"output_path", out.string()},
                  {"metadata", {{"title", "Small Book"}, {"author", "A. Writer"}}}};
  cmd.ok("compile_document", {{"request", request}});
  ASSERT_TRUE(fs::exists(out));
  auto reader = tavlen::ZipReader::open_file(out);
  ASSERT_TRUE(reader) << reader.error();
  EXPECT_EQ(reader->entries().front().name, "mimetype");
  EXPECT_TRUE(reader->index_of("OEBPS/Text/section-0002.xhtml"));
  // The body font's files travel with the book.
  EXPECT_TRUE(std::any_of(reader->entries().begin(), reader->entries().end(),
                          [](const auto& entry) { return entry.name.rfind("OEBPS/fonts/", 0) == 0; }));
  EXPECT_EQ(tavlen::testing::epubcheck_verdict(out), "");
}

// An export with every document unticked, and a book whose every document is left out of the
// export, fail with one sentence in every format and leave no file behind.
TEST(CompileCommands, CompileDocumentRefusesAnExportWithNothingInIt) {
  Cmd cmd;
  Json book = cmd.create_book("Nothing Inside");
  const std::string draft = book["draftId"].get<std::string>();
  cmd.add(draft, "Chapter One", "chapter", 5, doc({{{"type", "paragraph"}}}));
  const std::string nothing = "There is nothing to export: no document of the book is included.";
  const auto refuse_all = [&](const Json& include_ids, const std::string& when) {
    for (const char* format : {"epub", "pdf", "docx"}) {
      const fs::path out = cmd.books / (when + "." + format);
      Json request = {{"format", format},
                      {"target", std::string(format) == "pdf" ? "print" : "generic"},
                      {"output_path", out.string()}};
      if (!include_ids.is_null()) request["include_ids"] = include_ids;
      EXPECT_EQ(cmd.error("compile_document", {{"request", request}}), nothing) << format << ", " << when;
      EXPECT_FALSE(fs::exists(out)) << format << ", " << when;
    }
  };
  refuse_all(Json::array(), "nothing ticked");
  for (const Json& document : cmd.ok("get_all_documents")) {
    if (document["parent_id"] != draft) continue;
    cmd.ok("set_document_excluded_from_compile", {{"id", document["id"]}, {"excluded", true}});
  }
  refuse_all(nullptr, "everything excluded");
}

// A new book's copyright page, exported for a book without publisher or ISBN: the print file
// and the e-book carry the notice and no line with an empty field. A book with no author has no
// holder to name, so its notice is left out rather than read as a bare "Copyright ©"; and an
// e-book of a book with no year is dated with the year of its export. EPUBCheck takes the e-book.
TEST(CompileCommands, TheCopyrightPageLeavesOutFieldsTheBookHasNot) {
  Cmd cmd;
  Json book = cmd.create_book("Plain Copyright");
  cmd.add(book["draftId"].get<std::string>(), "Chapter One", "chapter", 5,
          doc({{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", "Words."}}}}}}));
  const auto this_year = [] {
    const std::time_t now = std::time(nullptr);
    char year[8];
    std::strftime(year, sizeof year, "%Y", std::localtime(&now));
    return std::string(year);
  };
  struct Case {
    const char* name;
    Json metadata;
    const char* notice;  // the notice's line, or none that begins "Copyright"
    bool dated_now;      // the package's date is the year of the export
  } cases[] = {
      {"with-author", {{"title", "Plain Copyright"}, {"author", "Ann Author"}, {"year", "2026"}, {"language", "en"}},
       "Copyright \u00a9 2026 Ann Author", false},
      {"no-author", {{"title", "Plain Copyright"}, {"language", "en"}}, nullptr, true},
  };
  for (const Case& c : cases) {
    const std::string before = this_year();
    const fs::path pdf = cmd.books / (std::string(c.name) + ".pdf");
    cmd.ok("compile_document", {{"request", {{"format", "pdf"}, {"target", "print"}, {"output_path", pdf.string()},
                                             {"metadata", c.metadata}}}});
    const fs::path epub = cmd.books / (std::string(c.name) + ".epub");
    cmd.ok("compile_document", {{"request", {{"format", "epub"}, {"target", "generic"}, {"output_path", epub.string()},
                                             {"metadata", c.metadata}}}});
    const std::string after = this_year();
    const fs::path text_file = cmd.books / (std::string(c.name) + ".txt");
    const auto converted = tavlen::testing::run_reader("pdftotext '" + pdf.string() + "' '" + text_file.string() + "'");
    ASSERT_TRUE(converted.ok()) << converted.output;
    std::ifstream in(text_file);
    std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto reader = tavlen::ZipReader::open_file(epub);
    ASSERT_TRUE(reader) << reader.error();
    std::string ebook;
    for (const auto& entry : reader->entries()) {
      if (entry.name.ends_with(".xhtml")) ebook += reader->read(entry.name).value_or("");
    }
    ASSERT_NE(ebook.find("epub:type=\"copyright-page\""), std::string::npos) << c.name;
    for (const std::string* text : {&printed, &ebook}) {
      if (c.notice) {
        EXPECT_NE(text->find(c.notice), std::string::npos) << c.name << ": " << *text;
      } else {
        EXPECT_EQ(text->find("Copyright \u00a9"), std::string::npos) << c.name << ": " << *text;
      }
      EXPECT_EQ(text->find("Published by"), std::string::npos) << c.name << ": " << *text;
      EXPECT_EQ(text->find("ISBN"), std::string::npos) << c.name << ": " << *text;
    }
    const std::string opf = reader->read("OEBPS/content.opf").value_or("");
    if (c.dated_now) {
      EXPECT_TRUE(opf.find("<dc:date>" + before + "</dc:date>") != std::string::npos ||
                  opf.find("<dc:date>" + after + "</dc:date>") != std::string::npos)
          << c.name << ": " << opf;
    } else {
      EXPECT_NE(opf.find("<dc:date>2026</dc:date>"), std::string::npos) << c.name << ": " << opf;
    }
    const auto checked = tavlen::testing::run_epubcheck(epub);
    EXPECT_TRUE(checked.ok()) << c.name << ": " << checked.output;
  }
}

// With no book open there is nothing to read the export from, and the sentence says so.
TEST(CompileCommands, CompileDocumentWithNoBookOpenSaysSo) {
  Cmd cmd;
  const fs::path out = cmd.books / "closed.epub";
  Json request = {{"format", "epub"}, {"target", "generic"}, {"output_path", out.string()}};
  EXPECT_EQ(cmd.error("compile_document", {{"request", request}}), "No project open");
  cmd.create_book("Closed Again");
  cmd.ok("close_project");
  EXPECT_EQ(cmd.error("compile_document", {{"request", request}}), "No project open");
  EXPECT_FALSE(fs::exists(out));
}

// A picture that is missing and a text file under a picture's name: the e-book leaves both out,
// names neither, and the command answers one warning for each.
TEST(CompileCommands, CompileDocumentWarnsOfEveryPictureTheEbookLeavesOut) {
  Cmd cmd;
  Json book = cmd.create_book("Left Out");
  const std::string draft = book["draftId"].get<std::string>();
  const fs::path assets = fs::path(book["dbPath"].get<std::string>()).parent_path() / ".tavlen-assets";
  const std::string text_file = std::string(64, 'c') + ".png";
  const std::string missing = std::string(64, 'd') + ".jpg";
  fs::create_directories(assets);
  std::ofstream(assets / text_file) << "not a picture at all\n";
  cmd.add(draft, "Chapter One", "chapter", 0,
          doc({image(text_file), {{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", "Words."}}}}},
               image(missing), image(text_file)}));
  const fs::path out = cmd.books / "left-out.epub";
  Json request = {{"format", "epub"}, {"target", "generic"}, {"output_path", out.string()}};
  Json warnings = cmd.ok("compile_document", {{"request", request}});
  ASSERT_EQ(warnings.size(), 2U) << warnings.dump();
  for (const Json& warning : warnings) EXPECT_EQ(warning["kind"], "image");
  EXPECT_NE(warnings.dump().find(text_file + "\\\" is not a picture an e-book can carry"), std::string::npos) << warnings.dump();
  EXPECT_NE(warnings.dump().find(missing + "\\\" could not be found"), std::string::npos) << warnings.dump();
  auto reader = tavlen::ZipReader::open_file(out);
  ASSERT_TRUE(reader) << reader.error();
  for (const auto& entry : reader->entries()) {
    auto bytes = reader->read(entry.name);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->find(text_file), std::string::npos) << entry.name;
    EXPECT_EQ(bytes->find(missing), std::string::npos) << entry.name;
  }
}

// A picture with neither alt text nor a caption can only be marked as decorative: the export's notes
// name each document that shows such pictures and their places in its text, and the package's
// accessibility lines and summary say that the text alone is not enough.
TEST(CompileCommands, CompileDocumentNamesThePicturesWithoutADescription) {
  Cmd cmd;
  Json book = cmd.create_book("Undescribed");
  const std::string draft = book["draftId"].get<std::string>();
  const fs::path assets = fs::path(book["dbPath"].get<std::string>()).parent_path() / ".tavlen-assets";
  const std::string png = *tavlen::base64_decode(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
  const std::string name = tavlen::sha256_hex(png) + ".png";
  fs::create_directories(assets);
  std::ofstream(assets / name, std::ios::binary) << png;
  const auto picture = [&](Json attrs) {
    attrs["src"] = name;
    return Json{{"type", "image"}, {"attrs", std::move(attrs)}};
  };
  const Json words = {{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", "Words."}}}}};
  const std::string storm =
      cmd.add(draft, "The Storm", "chapter", 0,
              doc({picture({{"alt", "The harbour at night"}}), words, picture({{"alt", "  "}}),
                   picture({{"caption", "The lighthouse"}}), picture({{"sizeVariant", "fpb"}})}));
  const std::string quiet = cmd.add(draft, "Quiet", "chapter", 1, doc({words, picture(Json::object())}));
  cmd.add(draft, "Plain", "chapter", 2, doc({picture({{"alt", "A map"}, {"sizeVariant", "fpb"}}), words}));
  // Full-page pictures: one the author named, one left at the name every such page starts with,
  // which describes nothing.
  for (const auto& [position, page] : {std::pair{3, "Harbour Chart"}, std::pair{4, "Full Page Image"}}) {
    const std::string id = cmd.add(draft, page, "full_page_image", position, doc({}));
    cmd.ok("set_document_title_image", {{"documentId", id}, {"filename", name}});
  }
  const fs::path out = cmd.books / "undescribed.epub";
  Json request = {{"format", "epub"}, {"target", "generic"}, {"output_path", out.string()},
                  {"metadata", {{"title", "Undescribed"}, {"author", "A. Writer"}, {"language", "en"}}}};
  const Json warnings = cmd.ok("compile_document", {{"request", request}});
  EXPECT_EQ(warnings,
            Json::parse(R"([{"kind": "image", "message": "“The Storm” has 2 pictures with no alt text or caption (pictures 2 )"
                        R"(and 4 of its text), which the e-book marks as decorative: a reader who cannot see them learns )"
                        R"(nothing of them. Describe them, or leave them decorative if they add nothing to the text.", )"
                        R"("doc_id": ")" + storm + R"("}, {"kind": "image", "message": "“Quiet” has a picture with no alt )"
                        R"(text or caption (picture 1 of its text), which the e-book marks as decorative: a reader who )"
                        R"(cannot see it learns nothing of it. Describe it, or leave it decorative if it adds nothing to )"
                        R"(the text.", "doc_id": ")" + quiet + R"("}])"));
  auto reader = tavlen::ZipReader::open_file(out);
  ASSERT_TRUE(reader) << reader.error();
  const std::string opf = reader->read("OEBPS/content.opf").value_or("");
  EXPECT_EQ(opf.find("accessModeSufficient"), std::string::npos) << opf;
  EXPECT_EQ(opf.find(">alternativeText<"), std::string::npos) << opf;
  EXPECT_NE(opf.find("4 of its 8 pictures have no text alternative and are marked as decorative"), std::string::npos) << opf;
  // The named page is announced by its name, the other by none.
  std::string pages;
  for (const auto& entry : reader->entries()) {
    const std::string text = reader->read(entry.name).value_or("");
    if (text.find("sp-full-page-image") != std::string::npos) pages += text;
  }
  EXPECT_NE(pages.find("aria-label=\"Harbour Chart\""), std::string::npos) << pages;
  EXPECT_EQ(pages.find("aria-label=\"Full Page Image\""), std::string::npos) << pages;
  EXPECT_EQ(pages.find("<title>Full Page Image</title>\n    <image"), std::string::npos) << pages;
  EXPECT_EQ(tavlen::testing::epubcheck_verdict(out), "");
}

// A comment mark belongs to the author's desk, not the book: the same words with and without
// an open and a resolved comment export to the same e-book text, the same Word body and the same
// printed pages as poppler draws them.
TEST(CompileCommands, CommentMarksLeaveNoTraceInAnyExport) {
  Cmd cmd;
  Json book = cmd.create_book("Commented");
  const auto run = [](const std::string& text, const Json& marks) {
    Json node = {{"type", "text"}, {"text", text}};
    if (!marks.is_null()) node["marks"] = marks;
    return node;
  };
  const auto comment = [](const std::string& id, bool resolved) {
    return Json::array({{{"type", "comment"}, {"attrs", {{"commentId", id}, {"isResolved", resolved}}}}});
  };
  const auto body = [&](bool marked) {
    return doc({{{"type", "paragraph"},
                 {"content", {run("The ", nullptr), run("harbour wall", marked ? comment("c-open", false) : Json()),
                              run(" stood firm against ", nullptr),
                              run("the sea", marked ? comment("c-done", true) : Json()), run(".", nullptr)}}}});
  };
  const std::string chapter = cmd.add(book["draftId"].get<std::string>(), "Low Water", "chapter", 0, body(false));
  const auto export_all = [&](const std::string& name) {
    std::map<std::string, std::string> out;
    for (const char* format : {"epub", "docx", "pdf"}) {
      const fs::path file = cmd.books / (name + "." + format);
      cmd.ok("compile_document", {{"request", {{"format", format},
                                               {"target", std::string(format) == "epub" ? "generic" : "print"},
                                               {"output_path", file.string()},
                                               {"metadata", {{"title", "Commented"}, {"author", "Ann Author"}}}}}});
      if (std::string(format) == "pdf") {
        const fs::path pages = cmd.books / name;
        const auto drawn =
            tavlen::testing::run_reader("pdftoppm -r 40 -gray '" + file.string() + "' '" + pages.string() + "'");
        EXPECT_TRUE(drawn.ok()) << drawn.output;
        for (const auto& entry : fs::directory_iterator(cmd.books)) {
          const std::string page = entry.path().filename().string();
          if (!page.starts_with(name + "-") || !page.ends_with(".pgm")) continue;
          std::ifstream in(entry.path(), std::ios::binary);
          out["pdf " + page.substr(name.size())] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        continue;
      }
      auto reader = tavlen::ZipReader::open_file(file);
      EXPECT_TRUE(reader) << reader.error();
      if (!reader) continue;
      for (const auto& entry : reader->entries()) {
        if (entry.name.ends_with(".xhtml") || entry.name == "word/document.xml") out[entry.name] = reader->read(entry.name).value_or("");
      }
    }
    return out;
  };
  const auto plain = export_all("plain");
  cmd.ok("update_document_content", {{"id", chapter}, {"content", body(true).dump()}});
  const auto marked = export_all("marked");
  ASSERT_TRUE(plain.contains("word/document.xml"));
  ASSERT_TRUE(plain.contains("pdf -1.pgm"));
  EXPECT_EQ(marked.size(), plain.size());
  bool text_seen = false;
  for (const auto& [part, bytes] : plain) {
    text_seen = text_seen || bytes.find("harbour wall") != std::string::npos;
    EXPECT_TRUE(marked.contains(part) && marked.at(part) == bytes) << part << " differs once the words carry comments";
  }
  EXPECT_TRUE(text_seen);
}

TEST(CompileCommands, HeadingFixtureWritesABookThatOpens) {
  Cmd cmd;
  ASSERT_EQ(run_tool(cmd, "--seed-heading-fixture '" + cmd.books.string() + "'"), 0);
  // A second run finds the book there and leaves it alone.
  EXPECT_EQ(run_tool(cmd, "--seed-heading-fixture '" + cmd.books.string() + "'"), 1);

  const fs::path file = cmd.books / "Heading Levels" / "Heading Levels.tavlen";
  Json opened = cmd.ok("open_project", {{"path", file.string()}});
  ASSERT_EQ(opened["status"], "ok");
  Json documents = cmd.ok("get_all_documents");
  std::map<std::string, std::string> type_of;
  int with_every_level = 0;
  for (const Json& d : documents) {
    type_of[d["name"].get<std::string>()] = d["doc_type"].get<std::string>();
    const std::string content = d["content"].get<std::string>();
    bool all = true;
    for (int level = 1; level <= 6; ++level) {
      all = all && content.find("Heading " + std::to_string(level) + " in") != std::string::npos;
    }
    for (int level = 2; level <= 3; ++level) {
      all = all && content.find("\"type\":\"subheading\",\"attrs\":{\"level\":" + std::to_string(level)) != std::string::npos;
    }
    if (all) ++with_every_level;
  }
  EXPECT_EQ(type_of["Title Page"], "title_page");
  EXPECT_EQ(type_of["Part One"], "part");
  EXPECT_EQ(type_of["Chapter One"], "chapter");
  EXPECT_EQ(type_of["Chapter Two"], "chapter");
  EXPECT_EQ(type_of["Scene One"], "scene");
  EXPECT_EQ(type_of["Chapter Three"], "folder");
  // The part page, Chapter One, two scenes of Chapter Two and the scene of the folder.
  EXPECT_EQ(with_every_level, 5);
  EXPECT_EQ(cmd.ok("get_project_title"), Json("Heading Levels"));
  // Its pictures are all there: the preflight has nothing to say.
  EXPECT_EQ(cmd.ok("preflight_check"), Json::array());
}

}  // namespace

// A picture inserted without a file (an empty source) is left out of every format, and the warning
// says that it names no file rather than naming an empty file that "could not be found".
TEST(CompileCommands, APictureWithoutAFileIsWarnedOfAsOneThatNamesNone) {
  Cmd cmd;
  Json book = cmd.create_book("No File");
  cmd.add(book["draftId"].get<std::string>(), "Chapter One", "chapter", 0,
          doc({{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", "Words."}}}}}, image("")}));
  struct Case {
    const char* format;
    const char* target;
    const char* sentence;
  };
  const Case cases[] = {
      {"epub", "generic", "A picture names no file, so the e-book leaves it out. Delete it, or insert the picture again."},
      {"pdf", "print", "A picture in \"Chapter One\" names no file, so the PDF leaves it out. Delete it, or insert the picture again."},
  };
  for (const auto& c : cases) {
    const fs::path out = cmd.books / (std::string("no-file.") + c.format);
    Json request = {{"format", c.format}, {"target", c.target}, {"output_path", out.string()}};
    Json warnings = cmd.ok("compile_document", {{"request", request}});
    std::vector<std::string> images;
    for (const Json& warning : warnings)
      if (warning["kind"] == "image") images.push_back(warning["message"]);
    EXPECT_EQ(images, std::vector<std::string>{c.sentence}) << c.format << ": " << warnings.dump();
    EXPECT_TRUE(fs::exists(out)) << c.format;
  }
}
