// The print writer through tavlen-cmd: the statistics' page estimates, a PDF export that the
// printer's tools accept, the preview pane's SVG pages, and the page-estimate check tool.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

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

namespace {

// The words of each page as pdftotext -bbox places them, gathered into lines from the top of the
// page down (a line is the words that share a baseline).
std::vector<std::vector<std::string>> page_lines(const fs::path& pdf) {
  // pdftotext says "no word list" on a blank page: kept out of the boxes it prints.
  const std::string xml = run_tool("{ pdftotext -bbox '" + pdf.string() + "' - 2>/dev/null; }");
  auto attribute = [](const std::string& tag, const std::string& name) {
    const auto at = tag.find(name + "=\"");
    return at == std::string::npos ? 0.0 : std::stod(tag.substr(at + name.size() + 2));
  };
  std::vector<std::vector<std::string>> pages;
  for (auto page = xml.find("<page "); page != std::string::npos;) {
    const auto next_page = xml.find("<page ", page + 1);
    std::map<long, std::string> by_baseline;
    for (auto w = xml.find("<word ", page); w < next_page; w = xml.find("<word ", w + 1)) {
      const auto open = xml.find('>', w);
      const std::string tag = xml.substr(w, open - w);
      std::string& line = by_baseline[std::lround(attribute(tag, "yMax"))];
      line += (line.empty() ? "" : " ") + xml.substr(open + 1, xml.find("</word>", open) - open - 1);
    }
    std::vector<std::string> lines;
    for (auto& [y, line] : by_baseline) lines.push_back(std::move(line));
    pages.push_back(std::move(lines));
    page = next_page;
  }
  return pages;
}

Json text_paragraph(const std::string& text) {
  return Json{{"type", "paragraph"}, {"content", Json::array({Json{{"type", "text"}, {"text", text}}})}};
}

}  // namespace

// Words in scripts the book's fonts lack print with the fallback fonts, which the PDF embeds;
// characters that no installed font has are named, with their chapter, in the export's notes. The
// Markdown goes through the importer as the author's would.
TEST(TypesetCommands, ScriptsTheBookFontsLackPrintAndMissingCharactersAreNamed) {
  Cmd cmd;
  cmd.ok("create_project", {{"name", "Scripts"}, {"parentDir", cmd.books}});
  const fs::path folder = cmd.root / "manuscript";
  fs::create_directories(folder);
  fs::copy_file(fs::path(TAVLEN_TEST_DATA) / "cjk-languages.md", folder / "01-languages.md");
  // A character of the private use area and one of an emoji block that no Noto font of the set-up
  // draws.
  std::ofstream(folder / "02-signs.md") << "# Signs\n\nA mark \xEE\x84\xA3 and a face \xF0\x9F\xAB\xA8 here.\n";
  cmd.ok("import_markdown_manuscript", {{"path", folder.string()}});

  const fs::path out = cmd.books / "Scripts.pdf";
  Json request = {{"format", "pdf"}, {"target", "print"}, {"output_path", out.string()}};
  Json warnings = cmd.ok("compile_document", {{"request", request}});
  const std::string text = run_tool("pdftotext '" + out.string() + "' -");
  for (const char* words : {"简体中文", "正體中文", "日本語", "한국어", "ελληνικά", "Русский"}) {
    EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
  }
  const std::string fonts = run_tool("pdffonts '" + out.string() + "'");
  std::istringstream rows(fonts);
  bool cjk_embedded = false;
  for (std::string row; std::getline(rows, row);) {
    if (row.find("NotoSerifCJK") != std::string::npos) cjk_embedded = row.find(" yes ") != std::string::npos;
  }
  EXPECT_TRUE(cjk_embedded) << fonts;
  EXPECT_NE(run_tool("qpdf --check '" + out.string() + "'").find("No syntax or stream encoding errors"),
            std::string::npos);

  ASSERT_TRUE(warnings.is_array()) << warnings;
  std::vector<Json> font_notes;
  for (const Json& warning : warnings) {
    if (warning["kind"] == "font") font_notes.push_back(warning);
  }
  ASSERT_EQ(font_notes.size(), 1u) << warnings;
  const std::string note = font_notes[0]["message"].get<std::string>();
  for (const char* part : {"\u201cSigns\u201d", "U+E123", "\xF0\x9F\xAB\xA8 (U+1FAE8)"}) {
    EXPECT_NE(note.find(part), std::string::npos) << part << "\n" << note;
  }
  EXPECT_TRUE(font_notes[0]["doc_id"].is_string()) << font_notes[0];
}

// A scene-break ornament never ends a page whose next page goes on with its scene: a page that
// cannot hold the ornament and the scene's first lines breaks before the ornament. A scene break
// that closes a chapter prints nothing. Thirty chapters of scenes of varied lengths put breaks at
// every height of the page.
TEST(TypesetCommands, SceneBreakOrnamentsStayWithTheirScenes) {
  Cmd cmd;
  cmd.ok("create_project", {{"name", "Scenes"}, {"parentDir", cmd.books}});
  const std::string draft = cmd.ok("get_system_folder_ids")["draftId"].get<std::string>();
  const char* vocabulary[] = {"the", "river", "climbed", "steps", "of", "quay", "and", "stood", "in", "square"};
  std::uint32_t seed = 5;
  auto next = [&](std::uint32_t below) { return (seed = seed * 1103515245u + 12345u) / 65536u % below; };
  int printed_breaks = 0;
  for (int c = 1; c <= 30; ++c) {
    Json blocks = Json::array();
    const int scenes = 4 + static_cast<int>(next(3));
    for (int s = 0; s < scenes; ++s) {
      for (std::uint32_t p = 0, count = 1 + next(5); p < count; ++p) {
        std::string text = "Scene";
        for (std::uint32_t w = 0, length = 10 + next(80); w < length; ++w) text += std::string(" ") + vocabulary[next(10)];
        blocks.push_back(text_paragraph(text + "."));
      }
      // Every other chapter ends with the author's scene break, followed by an empty paragraph.
      if (s + 1 < scenes) ++printed_breaks;
      if (s + 1 < scenes || c % 2 == 0) blocks.push_back(Json{{"type", "sceneBreak"}});
    }
    if (c % 2 == 0) blocks.push_back(Json{{"type", "paragraph"}});
    Json doc = cmd.ok("create_document", {{"parentId", draft}, {"name", "Chapter " + std::to_string(c)},
                                          {"docType", "chapter"}, {"position", c}});
    cmd.ok("update_document_content", {{"id", doc["id"]}, {"content", Json{{"type", "doc"}, {"content", blocks}}.dump()}});
  }
  Json style = cmd.ok("get_project_style");
  style["scene_break"]["style"] = "fleuron";
  style["scene_break"]["break_glyph"] = "";
  cmd.ok("save_project_style", {{"config", style}});

  const fs::path out = cmd.books / "Scenes.pdf";
  cmd.ok("compile_document", {{"request", {{"format", "pdf"}, {"target", "print"}, {"output_path", out.string()}}}});
  const auto pages = page_lines(out);
  ASSERT_GT(pages.size(), 30u);
  const std::string ornament = "\u2767";
  auto is_folio = [](const std::string& line) {
    return !line.empty() && line.find_first_not_of("0123456789ivxlc") == std::string::npos;
  };
  int ornaments = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    std::vector<std::string> body;
    for (const std::string& line : pages[p]) {
      if (!is_folio(line)) body.push_back(line);
    }
    for (const std::string& line : body) ornaments += line == ornament;
    if (body.empty() || body.back() != ornament) continue;
    ADD_FAILURE() << "page " << p + 1 << " ends with the ornament; the next page begins: "
                  << (p + 1 < pages.size() && !pages[p + 1].empty() ? pages[p + 1].front() : "");
  }
  EXPECT_EQ(ornaments, printed_breaks);
}

// A picture whose file name misstates its format, PNG bytes in "{sha256}.jpg" as an older version
// stored a "photo.jpg" that held a PNG, prints and previews, as a chapter's picture and as a
// chapter's title picture: the engine, which picks its decoder by the name, is given a name that
// says PNG. The PDF's pictures are counted by poppler.
TEST(TypesetCommands, APictureWhoseNameMisstatesItsFormatPrintsAndPreviews) {
  Cmd cmd;
  Json book = cmd.ok("create_project", {{"name", "Misnamed"}, {"parentDir", cmd.books}});
  const fs::path assets = fs::path(book["dbPath"].get<std::string>()).parent_path() / ".tavlen-assets";
  // Six by four pixels of one colour.
  const std::string png(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x06\x00\x00\x00\x04\x08\x02\x00"
      "\x00\x00\x22\x66\xd9\x14\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\x38\xe0\xa0\x80\x86\x18\xc8\x15\x02\x00"
      "\x11\x88\x1b\x01\x70\x76\x02\x4b\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
      74);
  const std::string name = std::string(64, 'a') + ".jpg";
  fs::create_directories(assets);
  std::ofstream(assets / name, std::ios::binary) << png;

  const std::string pictured = cmd.add_chapter("Pictured", 10, "Before the picture.");
  Json content = {{"type", "doc"},
                  {"content", Json::array({Json{{"type", "paragraph"},
                                                {"content", Json::array({Json{{"type", "text"}, {"text", "Before the picture."}}})}},
                                           Json{{"type", "image"}, {"attrs", {{"src", name}}}}})}};
  cmd.ok("update_document_content", {{"id", pictured}, {"content", content.dump()}});
  const std::string titled = cmd.add_chapter("Titled", 11, "Under the title picture.");
  cmd.ok("set_document_title_image", {{"documentId", titled}, {"filename", name}});

  const fs::path out = cmd.books / "Misnamed.pdf";
  Json answer = cmd.call("compile_document", {{"request", {{"format", "pdf"}, {"target", "print"}, {"output_path", out.string()}}}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  const std::string check = run_tool("qpdf --check '" + out.string() + "'");
  EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
  const std::string images = run_tool("pdfimages -list '" + out.string() + "'");
  std::size_t listed = 0;
  for (std::size_t at = images.find(" image "); at != std::string::npos; at = images.find(" image ", at + 1)) ++listed;
  EXPECT_GE(listed, 2u) << images;

  Json style = cmd.ok("get_project_style");
  for (const std::string& id : {pictured, titled}) {
    Json pages = cmd.call("preview_section_svg", {{"docId", id}, {"config", style}, {"meta", nullptr}});
    ASSERT_TRUE(pages.contains("ok")) << pages.dump();
    std::string all;
    for (const auto& page : pages["ok"]) all += page.get<std::string>();
    EXPECT_NE(all.find("<image"), std::string::npos) << id;
  }
}
