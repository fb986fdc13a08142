// Running heads and folios page by page: the sample book, and a book of part pages, a contents
// page, back matter without folios and endnotes, printed through tavlen-cmd and read back with
// pdftotext, each page against the page texts kept from an earlier build (page-texts/*.txt, the
// pages parted by form feeds as pdftotext writes them). TAVLEN_UPDATE_GOLDENS=1 rewrites them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/json.h"
#include "testing/cmd_session.h"
#include "testing/golden_text.h"
#include "typeset/tests/pdf_tools.h"

namespace fs = std::filesystem;
using tavlen::Json;
using tavlen::typeset::testing::run_tool;

namespace page_texts {

struct BookSession : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  BookSession() : CmdSandbox("page-texts"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}

  std::string add(const std::string& name, const std::string& type, const std::string& parent, int position,
                  const Json& paragraphs = Json::array()) {
    Json doc = ok("create_document", {{"parentId", parent}, {"name", name}, {"docType", type}, {"position", position}});
    if (!paragraphs.empty()) {
      Json content = {{"type", "doc"}, {"content", paragraphs}};
      ok("update_document_content", {{"id", doc["id"]}, {"content", content.dump()}});
    }
    return doc["id"].get<std::string>();
  }

  // The book printed with its stored style, as pdftotext reads it.
  std::string printed_text(const std::string& name) {
    const fs::path out = books / (name + ".pdf");
    Json request = {{"format", "pdf"}, {"target", "print"}, {"output_path", out.string()}};
    Json warnings = ok("compile_document", {{"request", request}});
    EXPECT_TRUE(warnings.is_array()) << warnings;
    return run_tool("pdftotext -layout '" + out.string() + "' -");
  }
};

Json paragraph(const std::string& text, const Json& more = Json::array()) {
  Json runs = Json::array({Json{{"type", "text"}, {"text", text}}});
  for (const Json& run : more) runs.push_back(run);
  return Json{{"type", "paragraph"}, {"content", runs}};
}

// `count` paragraphs of sixty words, each beginning with its chapter's name so that a page that
// moved shows which chapter it came from.
Json paragraphs(const std::string& name, int count) {
  Json out = Json::array();
  for (int p = 0; p < count; ++p) {
    std::string text = name + " " + std::to_string(p + 1) + ".";
    for (int w = 0; w < 60; ++w) text += w % 12 == 11 ? " tide." : " tide";
    out.push_back(paragraph(text));
  }
  return out;
}

std::vector<std::string> pages_of(const std::string& text) {
  std::vector<std::string> pages;
  std::string::size_type from = 0;
  for (auto at = text.find('\f'); at != std::string::npos; from = at + 1, at = text.find('\f', from)) {
    pages.push_back(text.substr(from, at - from));
  }
  if (from < text.size()) pages.push_back(text.substr(from));
  return pages;
}

void expect_same_pages(const std::string& golden_name, const std::string& text) {
  const fs::path file = fs::path(TAVLEN_TEST_DATA) / "page-texts" / golden_name;
  if (tavlen::golden::updating_goldens()) {
    tavlen::golden::expect_golden(file, text);
    return;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  ASSERT_FALSE(kept.str().empty()) << file;
  const auto before = pages_of(kept.str()), now = pages_of(text);
  EXPECT_EQ(now.size(), before.size()) << "pages";
  for (std::size_t i = 0; i < std::min(before.size(), now.size()); ++i) {
    EXPECT_EQ(now[i], before[i]) << "page " << i + 1;
  }
}

}  // namespace page_texts

using page_texts::expect_same_pages;
using page_texts::paragraph;
using page_texts::paragraphs;

TEST(PageTexts, TheSampleBookKeepsItsHeadsAndFolios) {
  page_texts::BookSession cmd;
  std::string line = "env -i";
  for (const std::string& variable : cmd.environment()) line += " '" + variable + "'";
  line += " '" + std::string(TAVLEN_EXE) + "' --seed-demo-project '" + cmd.books.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(line.c_str()), 0);
  // The sample book's folder is the one folder the seeding made.
  fs::path folder;
  for (const auto& entry : fs::directory_iterator(cmd.books)) folder = entry.path();
  cmd.ok("open_project", {{"path", folder.string()}});
  expect_same_pages("sample-book.txt", cmd.printed_text("sample"));
}

TEST(PageTexts, PartsBackMatterWithoutFoliosAndEndnotes) {
  page_texts::BookSession cmd;
  cmd.ok("create_project", {{"name", "Tides"}, {"parentDir", cmd.books}});
  const std::string draft = cmd.ok("get_system_folder_ids")["draftId"].get<std::string>();
  cmd.add("Contents", "toc", draft, 0);
  int position = 1;
  for (const std::string part : {"Ebb", "Flood"}) {
    const std::string id = cmd.add(part, "part", draft, position++);
    for (int c = 1; c <= 2; ++c) {
      const std::string name = part + " " + std::to_string(c);
      Json body = paragraphs(name, 8 * c);
      // A note in each chapter, gathered on the endnotes page.
      const Json note = {{"type", "doc"}, {"content", Json::array({paragraph("A note on " + name + ".")})}};
      body.push_back(paragraph("Noted", Json::array({Json{{"type", "footnoteRef"}, {"attrs", {{"noteContent", note.dump()}}}}})));
      cmd.add(name, "chapter", id, c, body);
    }
  }
  for (const std::string kind : {"acknowledgments", "about_author"}) cmd.add(kind, kind, draft, position++, paragraphs(kind, 14));

  Json style = cmd.ok("get_project_style");
  style["print_specs"]["page_size"] = "us6x9";
  style["print_specs"]["backmatter_page_numbers"] = false;
  style["notes"]["style"] = "endnote";
  cmd.ok("save_project_style", {{"config", style}});
  expect_same_pages("parts-back-matter-endnotes.txt", cmd.printed_text("tides"));
}
