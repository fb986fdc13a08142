// The print writer through tavlen-cmd: the statistics' page estimates, a PDF export that the
// printer's tools accept, the preview pane's SVG pages, and the page-estimate check tool.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include <pugixml.hpp>

#include "common/json.h"
#include "testing/cmd_session.h"
#include "typeset/tests/pdf_tools.h"

namespace fs = std::filesystem;
using tavlen::Json;
using tavlen::typeset::testing::run_tool;

namespace {

struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  Cmd() : CmdSandbox("typeset"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}

  std::string add_chapter(const std::string& name, int position, const std::string& text,
                          const std::string& type = "chapter", std::string parent = "") {
    if (parent.empty()) parent = ok("get_system_folder_ids")["draftId"].get<std::string>();
    Json doc = ok("create_document", {{"parentId", parent}, {"name", name}, {"docType", type}, {"position", position}});
    Json content = {{"type", "doc"},
                    {"content", Json::array({Json{{"type", "paragraph"},
                                                  {"content", Json::array({Json{{"type", "text"}, {"text", text}}})}}})}};
    ok("update_document_content", {{"id", doc["id"]}, {"content", content.dump()}});
    return doc["id"].get<std::string>();
  }

  // The stored style on a 6 x 9 in page (432 x 648 pt).
  Json six_by_nine() {
    Json style = ok("get_project_style");
    style["print_specs"]["page_size"] = "us6x9";
    return style;
  }
};

std::string words(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += i % 12 == 11 ? "sea. " : "sea ";
  return text;
}

// Runs the tavlen executable with the sandbox's environment, its standard output and error kept.
struct ToolRun {
  int status = -1;
  std::string out, err;
};
ToolRun run_tavlen(const Cmd& cmd, const std::string& args) {
  const fs::path out = cmd.root / "tool.out", err = cmd.root / "tool.err";
  std::string line = "env -i";
  for (const std::string& variable : cmd.environment()) line += " '" + variable + "'";
  line += " '" + std::string(TAVLEN_EXE) + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
  ToolRun run;
  const int status = std::system(line.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto slurp = [](const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  run.out = slurp(out);
  run.err = slurp(err);
  return run;
}

}  // namespace

TEST(TypesetCommands, EstimatesAndAPdfOfTheDraft) {
  Cmd cmd;
  cmd.ok("create_project", {{"name", "Printed"}, {"parentDir", cmd.books}});
  cmd.add_chapter("One", 10, "The lamp was lit at dusk.");
  cmd.add_chapter("Two", 11, "The ship came in at dawn.");

  Json counts = cmd.ok("get_estimated_page_counts");
  ASSERT_TRUE(counts["printPages"].is_number_unsigned()) << counts;
  EXPECT_GE(counts["printPages"].get<int>(), 2);
  EXPECT_GE(counts["docxPages"].get<int>(), 2);

  const fs::path out = cmd.books / "Printed.pdf";
  Json request = {{"format", "pdf"}, {"target", "print"}, {"output_path", out.string()}};
  Json warnings = cmd.ok("compile_document", {{"request", request}});
  EXPECT_TRUE(warnings.is_array()) << warnings;
  std::string check = run_tool("qpdf --check '" + out.string() + "'");
  EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
  std::string info = run_tool("pdfinfo -box '" + out.string() + "'");
  EXPECT_NE(info.find("TrimBox:"), std::string::npos) << info;
}

// Every valid language tag prints, as the book's language and as a language mark: the engine takes
// a region only of two letters, so a numeric region (Latin American Spanish), a script or a
// variant must not reach it, or every export and preview of the book fails.
TEST(TypesetCommands, EveryLanguageTagPrintsAndPreviews) {
  Cmd cmd;
  cmd.ok("create_project", {{"name", "Languages"}, {"parentDir", cmd.books}});
  const char* tags[] = {"es-419", "zh-Hant-TW", "sr-Latn", "en-US", "pt-BR", "de-CH-1996"};
  // The first paragraph opens with a drop cap, which pdftotext reads apart.
  Json blocks = Json::array({Json{{"type", "paragraph"},
                                  {"content", Json::array({Json{{"type", "text"}, {"text", "Plain words."}}})}}});
  for (const char* tag : tags) {
    Json mark = {{"type", "lang"}, {"attrs", {{"lang", tag}}}};
    blocks.push_back({{"type", "paragraph"},
                      {"content", Json::array({Json{{"type", "text"}, {"text", std::string("Marked ") + tag + " words."},
                                                    {"marks", Json::array({mark})}}})}});
  }
  std::string id = cmd.add_chapter("Voices", 10, "Plain words.");
  cmd.ok("update_document_content", {{"id", id}, {"content", Json{{"type", "doc"}, {"content", blocks}}.dump()}});
  for (const char* tag : tags) {
    Json style = cmd.ok("get_project_style");
    style["book_metadata"]["language"] = tag;
    cmd.ok("save_project_style", {{"config", style}});
    const fs::path out = cmd.books / (std::string(tag) + ".pdf");
    Json request = {{"format", "pdf"}, {"target", "print"}, {"output_path", out.string()},
                    {"metadata", {{"title", "Languages"}, {"author", "Ann Author"}, {"language", tag}}}};
    Json answer = cmd.call("compile_document", {{"request", request}});
    ASSERT_TRUE(answer.contains("ok")) << tag << ": " << answer.dump();
    const std::string check = run_tool("qpdf --check '" + out.string() + "'");
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << tag << ": " << check;
    const std::string text = run_tool("pdftotext '" + out.string() + "' -");
    for (const char* marked : tags) EXPECT_NE(text.find(std::string("Marked ") + marked + " words."), std::string::npos) << tag << ": " << text;
    Json pages = cmd.call("preview_section_svg", {{"docId", id}, {"config", style}, {"meta", nullptr}});
    ASSERT_TRUE(pages.contains("ok")) << tag << ": " << pages.dump();
    EXPECT_GE(pages["ok"].size(), 1u) << tag;
  }
}

TEST(TypesetCommands, SectionPreviewAnswersOneSvgPerPage) {
  Cmd cmd;
  cmd.ok("create_project", {{"name", "Previewed"}, {"parentDir", cmd.books}});
  cmd.add_chapter("Before", 5, "The tide was out.");
  std::string id = cmd.add_chapter("The Harbour", 10, words(900));
  Json style = cmd.six_by_nine();
  style["chapter_header"]["number_format"] = "arabic";
  {
    Cmd closed;
    EXPECT_EQ(closed.error("preview_section_svg", {{"docId", id}, {"config", style}}), "No project open");
  }
  EXPECT_EQ(cmd.error("preview_section_svg", {{"docId", "nope"}, {"config", style}}), "Document nope not found");

  Json pages = cmd.ok("preview_section_svg", {{"docId", id}, {"config", style}, {"meta", nullptr}});
  ASSERT_TRUE(pages.is_array()) << pages;
  // 900 words do not fit on one 6 x 9 page; the count is checked against the engine's own.
  ASSERT_GE(pages.size(), 2u);
  for (const auto& page : pages) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(page.get<std::string>().c_str()));
    pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "svg");
    EXPECT_STREQ(root.attribute("width").value(), "576");
    EXPECT_STREQ(root.attribute("height").value(), "864");
    EXPECT_STREQ(root.attribute("viewBox").value(), "0 0 432 648");
    EXPECT_EQ(std::distance(root.children("g").begin(), root.children("g").end()), 1);
  }
  // The source is kept in the private folder, the chapter numbered as in the book.
  std::ifstream debug(cmd.data / "com.tavlen.app" / "typeset" / "tavlen_typst_debug.typ");
  std::stringstream source;
  source << debug.rdbuf();
  EXPECT_NE(source.str().find("num-str: \"2\", title: \"The Harbour\""), std::string::npos)
      << source.str().substr(0, 500);
}

TEST(TypesetCommands, AChapterOutsideTheBookPreviewsItsOwnCitations) {
  Cmd cmd;
  cmd.ok("create_project", {{"name", "Cited"}, {"parentDir", cmd.books}});
  cmd.ok("save_citation_sources",
         {{"sources", Json::parse(R"([{"id":"S1","source_type":"book","authors":["Smith, Anna"],"year":"2001"},)"
                                  R"({"id":"S2","source_type":"book","authors":["Jones, Ben"],"year":"2002"}])")}});
  const auto cited = [&](const std::string& name, const std::string& source, const std::string& parent) {
    const std::string id = cmd.add_chapter(name, 1, "", "chapter", parent);
    const Json cite = {{"type", "citationRef"}, {"attrs", {{"sourceId", source}}}};
    const Json words = {{"type", "text"}, {"text", "As shown "}};
    const Json para = {{"type", "paragraph"}, {"content", Json::array({words, cite})}};
    const Json content = {{"type", "doc"}, {"content", Json::array({para})}};
    cmd.ok("update_document_content", {{"id", id}, {"content", content.dump()}});
    return id;
  };
  const Json folders = cmd.ok("get_system_folder_ids");
  const std::string in_book = cited("In the Book", "S1", folders["draftId"].get<std::string>());
  const std::string aside = cited("Kept Aside", "S2", folders["researchId"].get<std::string>());
  Json style = cmd.six_by_nine();
  style["citations"]["enabled"] = true;
  style["citations"]["style"] = "apa";

  const auto print_source = [&](const std::string& id) {
    cmd.ok("preview_section_svg", {{"docId", id}, {"config", style}, {"meta", nullptr}});
    std::ifstream debug(cmd.data / "com.tavlen.app" / "typeset" / "tavlen_typst_debug.typ");
    std::stringstream source;
    source << debug.rdbuf();
    return source.str();
  };
  const auto proof = [&](const std::string& id) {
    return cmd.ok("preview_section_proof", {{"docId", id}, {"config", style}, {"isPrint", false}}).get<std::string>();
  };
  // The document outside the book is planned alone; the book's chapter as in the book.
  for (const auto& [id, shown, not_shown] :
       {std::tuple{aside, "Jones", "Smith"}, std::tuple{in_book, "Smith", "Jones"}}) {
    const std::string typst = print_source(id);
    EXPECT_NE(typst.find(shown), std::string::npos) << typst;
    EXPECT_EQ(typst.find(not_shown), std::string::npos) << typst;
    const std::string page = proof(id);
    EXPECT_NE(page.find(std::string("(") + shown + ", 20"), std::string::npos) << page.substr(page.find("<body"));
    EXPECT_EQ(page.find(not_shown), std::string::npos);
  }
}

TEST(TypesetCommands, NestedPreviewStopsAfterThirtyThousandWords) {
  Cmd cmd;
  cmd.ok("create_project", {{"name", "Long"}, {"parentDir", cmd.books}});
  std::string draft = cmd.ok("get_system_folder_ids")["draftId"].get<std::string>();
  Json part = cmd.ok("create_document", {{"parentId", draft}, {"name", "Book One"}, {"docType", "part"}, {"position", 1}});
  std::string part_id = part["id"].get<std::string>();
  // Four chapters of 12,000 words: the third takes the preview past 30,000, the fourth is left out.
  std::vector<std::string> chapters;
  for (int i = 0; i < 4; ++i) {
    chapters.push_back(cmd.add_chapter("Chapter " + std::to_string(i + 1), i, words(12000), "chapter", part_id));
  }
  // Small type keeps the page count low.
  Json style = cmd.six_by_nine();
  style["body_size_pt"] = 4.0;

  auto pages_of = [&](const std::string& doc, bool nested) {
    Json pages = cmd.ok("preview_section_svg", {{"docId", doc}, {"config", style}, {"nested", nested}});
    EXPECT_TRUE(pages.is_array()) << pages.dump().substr(0, 300);
    return pages.size();
  };
  size_t part_alone = pages_of(part_id, false);
  std::vector<size_t> alone;
  for (const auto& chapter : chapters) alone.push_back(pages_of(chapter, false));
  ASSERT_GE(alone[3], 1u);
  EXPECT_EQ(pages_of(part_id, true), part_alone + alone[0] + alone[1] + alone[2]);
  // A document without descendants previews the same nested or not.
  EXPECT_EQ(pages_of(chapters[3], true), alone[3]);
}

TEST(TypesetCommands, PageEstimateCheckTypesetsTheBookAndComparesTheCounts) {
  Cmd cmd;
  // No project path: the usage line and status 1.
  ToolRun usage = run_tavlen(cmd, "--page-estimate-check");
  EXPECT_EQ(usage.status, 1);
  EXPECT_EQ(usage.err, "Usage: --page-estimate-check <project.db> [out_dir]\n");

  // A path with no file behind it becomes an empty project; the PDF goes into the folder given.
  const fs::path book = cmd.books / "book.tavlen";
  const fs::path out = cmd.books / "out";
  fs::create_directories(out);
  ToolRun run = run_tavlen(cmd, "--page-estimate-check '" + book.string() + "' '" + out.string() + "'");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(fs::exists(book));
  const fs::path pdf = out / "book_page_estimate_check.pdf";
  ASSERT_TRUE(fs::exists(pdf)) << run.out;
  std::string check = run_tool("qpdf --check '" + pdf.string() + "'");
  EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
  std::string info = run_tool("pdfinfo '" + pdf.string() + "'");
  auto at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  std::string real = info.substr(info.find_first_not_of(' ', at + 6), info.find('\n', at) - info.find_first_not_of(' ', at + 6));

  const std::string expected =
      "\u2500\u2500 Project data " + std::string() +
      "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
      "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\n"
      "total_words:       0\n"
      "chapter_count:     0\n"
      "paragraph_count:   0\n"
      "scene_break_count: 0\n"
      "longest chapter title: 0 chars\n"
      "\n";
  EXPECT_EQ(run.out.substr(0, expected.size()), expected) << run.out;
  for (const char* line : {"\nbody_size_pt:      11\n", "\nhyphenate:         true\n", "\npara_style:        Indented\n",
                           "\nestimated print pages: 1\n", "\nestimated docx pages:  1\n",
                           "\n\u2500\u2500 Compiling real PDF (this can take a bit) \u2500\u2500\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  EXPECT_NE(run.out.find("\nreal print pages:  " + real + "\nPDF written to:    " + pdf.string() + "\n\n"),
            std::string::npos)
      << run.out;
  std::string tail = "\u2500\u2500 Result ";
  for (int i = 0; i < 37; ++i) tail += "\u2500";
  EXPECT_NE(run.out.find(tail + "\nreal / estimate ratio: "), std::string::npos) << run.out;
}
