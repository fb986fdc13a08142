// The codex exports as the codex views call them, through one tavlen-cmd process on a book whose
// pictures sit in ".tavlen-assets"; the Word file is checked part by part and printed by LibreOffice.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/json.h"
#include "docx/tests/office_check.h"
#include "pictures/tests/picture_fixtures.h"
#include "testing/cmd_session.h"
#include "typeset/tests/pdf_tools.h"

namespace fs = std::filesystem;
using tavlen::Json;
namespace office = tavlen::docx::testing;
using tavlen::typeset::testing::run_tool;

namespace codex_export_cmd_test {

struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  Cmd() : CmdSandbox("codex-export"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}
};

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A book with a tall JPEG portrait, a wide PNG and a WebP in its gallery.
struct Book {
  fs::path folder;
  std::string portrait = picture_fixtures::make_picture("jpg", 400, 800);
  Json sheets;

  explicit Book(Cmd& cmd) {
    Json created = cmd.ok("create_project", {{"name", "Storm"}, {"parentDir", cmd.books}});
    folder = fs::path(created["dbPath"].get<std::string>()).parent_path();
    const fs::path assets = folder / ".tavlen-assets";
    fs::create_directories(assets);
    EXPECT_TRUE(tavlen::write_file_atomic(assets / "face.jpg", portrait));
    EXPECT_TRUE(tavlen::write_file_atomic(assets / "wide.png", picture_fixtures::make_picture("png", 1200, 900)));
    EXPECT_TRUE(tavlen::write_file_atomic(assets / "web.webp", picture_fixtures::make_picture("webp", 30, 20)));
    EXPECT_TRUE(tavlen::write_file_atomic(assets / "broken.png", "not a picture"));
    sheets = Json::parse(R"({
      "title": "Storm", "subtitle": "2 entries", "front_matter": true, "project_root": "/elsewhere",
      "entries": [
        {"name": "Ann", "section": "Characters", "role": "Lead", "role_color": "#ABC",
         "aliases": ["Kit", ""], "portrait": "face.jpg", "summary": "A sailor.",
         "identity": [{"label": "Eye colour", "value": "Grey"}, {"label": "Hidden", "value": " "}],
         "description": "Born at sea.\n\nNever left it.",
         "groups": [{"title": "History", "fields": [{"label": "Bio", "value": "One\nTwo\nThree", "long": true}]}],
         "gallery": ["wide.png", "web.webp", "broken.png", "gone.png"],
         "appears_in": [{"name": "Chapter 1", "count": 2}]},
        {"name": "Harbour", "section": "Places"}
      ]})");
  }
};

TEST(CodexExportCmd, MarkdownWritesTheFileAndEachPictureOnce) {
  Cmd cmd;
  Book book(cmd);
  book.sheets["entries"][1]["portrait"] = "wide.png";
  const fs::path out = cmd.books / "exports" / "Storm Codex.md";
  fs::create_directories(out.parent_path());
  EXPECT_TRUE(cmd.ok("export_codex_markdown", {{"outputPath", out}, {"book", book.sheets}}).is_null());
  const std::string text = tavlen::read_file(out).value_or("");
  EXPECT_EQ(text.rfind("# Storm — Codex\n\n*2 entries*\n\n## Characters\n\n### Ann\n\n", 0), 0u) << text;
  EXPECT_EQ(occurrences(text, "(<Storm Codex images/wide.png>)"), 2u) << text;
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(out.parent_path() / "Storm Codex images")) files += entry.is_regular_file();
  EXPECT_EQ(files, 4u);  // face.jpg, wide.png, web.webp, broken.png: each once, nothing of "gone.png"
}

TEST(CodexExportCmd, WordSheetsHoldTheirTablesPicturesAndStyles) {
  Cmd cmd;
  Book book(cmd);
  const fs::path out = cmd.books / "Storm Codex.docx";
  EXPECT_TRUE(cmd.ok("export_codex_docx", {{"outputPath", out}, {"book", book.sheets}}).is_null());
  const std::string bytes = tavlen::read_file(out).value_or("");
  EXPECT_TRUE(office::package_problems(bytes).empty());
  auto parts = office::unpack(bytes);
  const std::string& doc = parts["word/document.xml"];
  EXPECT_NE(doc.find(R"(cx="640080" cy="1280160")"), std::string::npos);   // the 400 x 800 portrait
  EXPECT_NE(doc.find(R"(cx="2743200" cy="2057400")"), std::string::npos);  // the 1200 x 900 picture
  EXPECT_NE(doc.find("EYE COLOUR"), std::string::npos);
  EXPECT_NE(doc.find("w:val=\"aabbcc\""), std::string::npos);
  EXPECT_EQ(doc.find("HIDDEN"), std::string::npos);
  EXPECT_NE(doc.find("also known as Kit<"), std::string::npos);  // no separator for the blank alias
  EXPECT_EQ(occurrences(doc, "<w:pageBreakBefore"), 2u);          // before both sheets, after the title
  EXPECT_NE(parts["word/styles.xml"].find("w:styleId=\"CodexName\""), std::string::npos);
  EXPECT_NE(parts["word/styles.xml"].find("w:styleId=\"CodexGroup\""), std::string::npos);
  std::size_t pngs = 0, jpegs = 0;
  for (const auto& [name, content] : parts) {
    if (name.rfind("word/media/", 0) != 0) continue;
    if (content.rfind("\x89PNG", 0) == 0) ++pngs;
    if (content == book.portrait) ++jpegs;
  }
  EXPECT_EQ(pngs, 2u);   // the PNG as it is and the WebP as a PNG; the broken one left out
  EXPECT_EQ(jpegs, 1u);  // the JPEG portrait byte for byte

  office::Printed printed = office::print_with_office(bytes, "codex");
  ASSERT_TRUE(printed.converted);
  EXPECT_NE(printed.text.find("Storm — Codex"), std::string::npos);
  EXPECT_NE(printed.text.find("EYE COLOUR"), std::string::npos) << printed.text;
  EXPECT_NE(doc.find("Chapter 1  ·  2"), std::string::npos);
}

TEST(CodexExportCmd, FailuresAnswerTheirSentences) {
  Cmd cmd;
  Book book(cmd);
  EXPECT_EQ(cmd.error("export_codex_docx", {{"outputPath", cmd.books / "no such folder" / "x.docx"}, {"book", book.sheets}})
                .rfind("Could not save the document: ", 0),
            0u);
  Json bad = book.sheets;
  bad["entries"][0]["appears_in"][0]["count"] = -1;
  EXPECT_EQ(cmd.error("export_codex_markdown", {{"outputPath", cmd.books / "x.md"}, {"book", bad}})
                .rfind("invalid args `book` for command `export_codex_markdown`: ", 0),
            0u);
  EXPECT_FALSE(fs::exists(cmd.books / "x.md"));
}

// The codex as a PDF, checked with poppler's tools and qpdf: the document title, the pages of the
// front matter, names that hold markup characters printed as written, initials in place of a
// portrait that does not decode, and nothing but embedded fonts.
TEST(CodexExportCmd, PdfSheetsPrintAsWritten) {
  Cmd cmd;
  Book book(cmd);
  EXPECT_TRUE(tavlen::write_file_atomic(book.folder / ".tavlen-assets" / "noise.png", std::string(3000, '\x5a')));
  const std::string marked = R"(Q"uo\te #hash *star* _under_ $5)";
  book.sheets["title"] = "My Book";
  book.sheets["entries"][1] = {{"name", "  anne marie dubois "}, {"section", "Places"}, {"portrait", "noise.png"}};
  book.sheets["entries"].push_back({{"name", marked}, {"section", "Places"}, {"description", marked}});
  auto pdf_of = [&](const Json& sheets, const std::string& name) {
    const fs::path out = cmd.books / name;
    Json answer = cmd.call("export_codex_pdf", {{"outputPath", out}, {"book", sheets}});
    EXPECT_TRUE(answer.contains("ok") && answer["ok"].is_null()) << answer.dump().substr(0, 600);
    EXPECT_EQ(run_tool("qpdf --check '" + out.string() + "' >/dev/null; echo $?"), "0\n");
    // poppler's tools read it without a word on their error output.
    EXPECT_EQ(run_tool("pdfinfo '" + out.string() + "' 2>&1 >/dev/null"), "");
    return out;
  };
  const fs::path whole = pdf_of(book.sheets, "whole.pdf");
  EXPECT_NE(run_tool("pdfinfo '" + whole.string() + "'").find("Title:           My Book — Codex\n"), std::string::npos);
  const std::string text = run_tool("pdftotext '" + whole.string() + "' -");
  EXPECT_NE(text.find(marked), std::string::npos) << text;
  EXPECT_NE(text.find("AD\n"), std::string::npos) << text;  // the undecodable portrait gives way to initials
  EXPECT_NE(text.find("Contents"), std::string::npos);
  // Every font the pages use is embedded: pdffonts' "emb" column (fifth from the end) says "yes".
  const std::string fonts = run_tool("pdffonts '" + whole.string() + "'");
  std::istringstream rows(fonts);
  std::string row;
  int listed = 0;
  for (int n = 0; std::getline(rows, row); ++n) {
    if (n < 2) continue;  // the header and its rule
    std::istringstream cells(row);
    std::vector<std::string> words{std::istream_iterator<std::string>(cells), {}};
    ASSERT_GE(words.size(), 5u) << row;
    EXPECT_EQ(words[words.size() - 5], "yes") << row;
    ++listed;
  }
  EXPECT_GT(listed, 0) << fonts;

  Json one = {{"title", "My Book"}, {"entries", {{{"name", "  Ann Lee  "}}}}};
  EXPECT_NE(run_tool("pdfinfo '" + pdf_of(one, "one.pdf").string() + "'").find("Title:           Ann Lee\n"),
            std::string::npos);
  for (bool front : {true, false}) {
    Json empty = {{"title", "My Book"}, {"entries", Json::array()}, {"front_matter", front}};
    const std::string info = run_tool("pdfinfo '" + pdf_of(empty, "empty.pdf").string() + "'");
    EXPECT_NE(info.find(front ? "Pages:           3\n" : "Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(run_tool("pdftotext '" + (cmd.books / "empty.pdf").string() + "' -").find("This Codex is empty."),
              std::string::npos);
  }
  EXPECT_EQ(cmd.error("export_codex_pdf", {{"outputPath", cmd.books / "no such folder" / "x.pdf"}, {"book", one}})
                .rfind("Could not save the PDF: ", 0),
            0u);
}

}  // namespace codex_export_cmd_test
