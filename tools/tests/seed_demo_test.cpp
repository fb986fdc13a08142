// The sample book as a user makes it: "--seed-demo-project" run by the application's executable
// without a display, the book then read with sqlite3, through tavlen-cmd and by exporting it to
// every target, whose files EPUBCheck, qpdf, poppler and LibreOffice check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <ctime>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/clock.h"
#include "common/json.h"
#include "project/prepared_folder.h"
#include "project/services.h"
#include "testing/cmd_session.h"
#include "tools/internal/seed_history.h"
#include "tools/seed_demo.h"
#include "tools/tests/tool_run.h"
#include "testing/ace.h"
#include "testing/epubcheck.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

using tool_run::check;
using tool_run::Outcome;
using tool_run::quote;
using tool_run::shell;

// A sandbox in which the application runs without a display.
struct Sandbox : tavlen::testing::CmdSandbox {
  Sandbox() : CmdSandbox("seed-demo") {}
  Outcome run(const std::vector<std::string>& args, const std::string& env = "") const {
    return tool_run::run(*this, root, args, env);
  }
};

const std::string kTitle = tavlen::project::kSampleTitle;

// A time zone whose calendar date differs from UTC's right now, so that a history dated by UTC
// would miss today.
std::string far_time_zone() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  return utc.tm_hour >= 10 ? "Pacific/Kiritimati" : "Etc/GMT+12";
}

// The sample book that every check reads, written once.
struct Seeded {
  Sandbox box;
  std::string zone = "TZ=" + far_time_zone();
  fs::path folder = box.books / tavlen::project::kSampleTitle;
  fs::path book = folder / (std::string(tavlen::project::kSampleTitle) + ".tavlen");
  Outcome first = box.run({"--seed-demo-project", box.books.string()}, zone);

  std::string sql(const std::string& query) const {
    std::string out = shell("sqlite3 " + quote(book.string()) + " " + quote(query));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) files.push_back(entry.path());
  return files;
}

}  // namespace

void prints_its_phases_and_writes_the_whole_book(const Seeded& seeded) {
  SCOPED_TRACE("the book");
  const Outcome& run = seeded.first;
  for (const char* line :
       {"\u2500\u2500 Seeding Draft (parts/chapters/scenes) \u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
        "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\n  3 parts, 12 chapters, 12 scenes, ~",
        "\n  4 notes\n", "\n  2 research folders, 3 web page snapshots, 2 compiled research PDFs\n",
        "\n  3 items in Trash\n", "\n  12 Codex entries (5 characters, 3 locations, 2 items, 2 lore)\n",
        "\n  4 plotlines, 16 timeline events, 4 periods\n", " writing sessions behind those days\n",
        "\n  style presets in ", "\nDemo project ready:\n  "}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  EXPECT_NE(run.out.find(seeded.book.string() + "\nOpen it from Tavlen's home screen"), std::string::npos);

  // The research folders: two typeset PDFs, three saved pages, no pictures.
  const auto pdfs = files_in(seeded.folder / "research" / "files");
  ASSERT_EQ(pdfs.size(), 2u);
  for (const auto& pdf : pdfs) {
    EXPECT_EQ(pdf.extension(), ".pdf");
    EXPECT_NE(shell("pdfinfo " + quote(pdf.string())).find("Pages:"), std::string::npos) << pdf;
  }
  const auto pages = files_in(seeded.folder / "research" / "pages");
  ASSERT_EQ(pages.size(), 3u);
  for (const auto& page : pages) {
    const std::string html = tavlen::read_file(page).value_or("");
    EXPECT_EQ(page.extension(), ".html");
    EXPECT_EQ(html.find('\n'), html.size() - 1) << "one line";
    EXPECT_NE(html.find("<title>"), std::string::npos);
  }
  EXPECT_TRUE(files_in(seeded.folder / "research" / "images").empty());

  const std::string in_draft = "WITH RECURSIVE d(id) AS (SELECT id FROM documents WHERE system_role='draft'"
                               " UNION ALL SELECT c.id FROM documents c JOIN d ON c.parent_id = d.id) ";
  struct Count {
    std::string query, expected;
  };
  const Count counts[] = {
      {in_draft + "SELECT doc_type, COUNT(*) FROM documents WHERE id IN (SELECT id FROM d) AND doc_type IN"
                  " ('part','chapter','scene') GROUP BY doc_type ORDER BY doc_type",
       "chapter|12\npart|3\nscene|12"},
      {"SELECT name FROM documents WHERE parent_id = (SELECT id FROM documents WHERE system_role='draft')"
       " ORDER BY position",
       "Part One: The Old Maps\nPart Two: The Salt Road\nPart Three: The Unmade Coast"},
      {"SELECT COUNT(*) FROM documents WHERE doc_type='note' AND parent_id = (SELECT id FROM documents"
       " WHERE system_role='notes')",
       "4"},
      {"SELECT position, doc_type, original_parent_id = (SELECT id FROM documents WHERE system_role='draft') FROM"
       " documents WHERE parent_id = (SELECT id FROM documents WHERE system_role='trash') ORDER BY position",
       "0|chapter|1\n1|note|1\n2|scene|1"},
      {"SELECT p.name, d.name, d.position, d.file_type FROM documents d JOIN documents p ON d.parent_id = p.id"
       " WHERE d.doc_type='imported' ORDER BY p.name, d.position",
       "Historical Reference|Cartography in the Age of Sail|0|webpage\n"
       "Historical Reference|The Salt Roads: Trade and Empire|1|webpage\n"
       "Historical Reference|Naval Rigging and Terminology \u2014 Reference Notes|2|pdf\n"
       // The third page takes its number among the pages as its position, and the PDF placed after
       // the one child present moves it along.
       "World Notes|Coastal Trade Routes \u2014 Research Summary|1|pdf\n"
       "World Notes|Tidal Charts of the Southern Reach|3|webpage"},
      {"SELECT entry_type, COUNT(*) FROM codex_entries GROUP BY entry_type ORDER BY entry_type",
       "character|5\ncustom|2\nitem|2\nlocation|3"},
      // Every entry has its own sections and fields, and a value for each field.
      {"SELECT COUNT(*) FROM codex_entry_fields f JOIN codex_entry_sections s ON f.section_id = s.id"
       " JOIN codex_entries e ON s.entry_id = e.id WHERE json_extract(e.fields, '$.\"' || f.id || '\"') IS NULL",
       "0"},
      {"SELECT COUNT(*), COUNT(codex_entry_id) FROM timeline_plotlines", "4|3"},
      {"SELECT COUNT(*), COUNT(plotline_id), COUNT(document_id), SUM(story_date_label = '') FROM timeline_events",
       "16|14|13|16"},
      {"SELECT SUM(json_array_length(linked_entry_ids)) FROM timeline_events", "32"},
      {"SELECT COUNT(*), SUM(draw_band) FROM timeline_markers", "4|4"},
      {"SELECT value FROM project_metadata WHERE key = 'timeline_unit_label'", "Day"},
      {"SELECT value FROM project_metadata WHERE key = 'project_title'", kTitle},
  };
  for (const auto& c : counts) EXPECT_EQ(seeded.sql(c.query), c.expected) << c.query;
  // Every event's chapter is one of the Draft's chapters.
  EXPECT_EQ(seeded.sql("SELECT COUNT(*) FROM timeline_events e JOIN documents d ON e.document_id = d.id"
                " WHERE d.doc_type = 'chapter'"),
            "13");
}

void has_a_year_of_history_that_adds_up_on_the_local_calendar(const Seeded& seeded) {
  SCOPED_TRACE("the history");
  tavlen::testing::CmdSession cmd(seeded.box);
  cmd.ok("open_project", {{"path", seeded.book.string()}});
  EXPECT_TRUE(cmd.ok("verify_chronicle").is_null());
  const Json activity = cmd.ok("get_project_activity");
  ASSERT_TRUE(activity.is_object());
  // The last fourteen days always have a row, today included, by the local calendar.
  std::string today = shell(seeded.zone + " date +%F");
  if (!today.empty()) today.pop_back();
  EXPECT_TRUE(activity.contains(today)) << today;
  EXPECT_GT(activity.size(), 14u);
  for (const auto& [day, figures] : activity.items()) {
    const Json bursts = cmd.ok("list_bursts", {{"date", day}, {"limit", 500}, {"offset", 0}});
    ASSERT_TRUE(bursts.is_array());
    ASSERT_GE(bursts.size(), 1u) << day;
    ASSERT_LE(bursts.size(), 3u) << day;
    std::int64_t words = 0, pasted = 0;
    for (const auto& burst : bursts) {
      words += burst["words_added"].get<std::int64_t>();
      pasted += burst["pasted_words"].get<std::int64_t>();
    }
    EXPECT_EQ(words, figures["words"].get<std::int64_t>()) << day;
    EXPECT_LE(pasted, figures["pasted_words"].get<std::int64_t>()) << day;
  }
  cmd.finish();
}

void a_run_on_the_same_day_gives_the_same_statistics_and_presets_once(const Seeded& seeded) {
  SCOPED_TRACE("a second run");
  // A second folder of the same sandbox: the same application data, so the same preset library.
  const fs::path other = seeded.box.root / "other";
  const Outcome again = seeded.box.run({"--seed-demo-project", other.string()}, seeded.zone);
  ASSERT_EQ(again.status, 0) << again.err;
  const fs::path book = other / kTitle / (kTitle + ".tavlen");
  auto rows = [](const fs::path& file) {
    return shell("sqlite3 " + quote(file.string()) +
                 " 'SELECT * FROM writing_activity ORDER BY date; SELECT * FROM writing_time_activity ORDER BY date;"
                 " SELECT at, doc_name, words_added, words_removed, pasted_words FROM writing_events ORDER BY id'");
  };
  const std::string first = rows(seeded.book);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(rows(book), first);

  const fs::path library = seeded.box.data / "com.tavlen.app" / "style_presets.json";
  const Json presets = Json::parse(tavlen::read_file(library).value_or("[]"));
  std::vector<std::string> names;
  for (const auto& preset : presets) names.push_back(preset["name"].get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"Cozy Fantasy Print", "Minimalist Modern", "Classic Literary",
                                             "High Contrast Ebook"}));
  EXPECT_EQ(presets[0]["config"]["colors"]["accent"], "#8a5a2b");
  EXPECT_EQ(presets[0]["config"]["chapter_header"]["sink_pct"], 30);
}

void refuses_a_folder_that_holds_it(const Seeded& seeded) {
  SCOPED_TRACE("the refusal");
  const std::string before = seeded.sql("SELECT COUNT(*) FROM documents; SELECT COUNT(*) FROM writing_events");
  const Outcome again = seeded.box.run({"--seed-demo-project", seeded.box.books.string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "A sample project already exists at " + seeded.book.string() + ".\n");
  EXPECT_EQ(seeded.sql("SELECT COUNT(*) FROM documents; SELECT COUNT(*) FROM writing_events"), before);
}

void exports_to_every_target_and_the_files_pass_their_checkers(const Seeded& seeded) {
  SCOPED_TRACE("the exports");
  const fs::path out = seeded.box.root / "out";
  const Outcome run = seeded.box.run(
      {"--export-project", seeded.book.string(), out.string(), "generic", "apple", "kindle", "kobo", "docx", "pdf"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const char* target : {"generic", "apple", "kindle", "kobo"}) {
    const fs::path epub = out / (kTitle + " - " + target + ".epub");
    EXPECT_EQ(tavlen::testing::epubcheck_verdict(epub), "") << epub;
  }
  const fs::path pdf = out / (kTitle + ".pdf");
  EXPECT_TRUE(check("qpdf --check " + quote(pdf.string())));
  // Every font embedded: the "emb" column, the fourth, is found by the rule of dashes under the header.
  const std::string fonts = shell("pdffonts " + quote(pdf.string()));
  std::istringstream lines(fonts);
  std::string line;
  std::size_t column = std::string::npos;
  int listed = 0;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n == 1) {
      int group = 0;
      for (std::size_t i = 0; i < line.size() && column == std::string::npos; ++i) {
        if (line[i] == '-' && (i == 0 || line[i - 1] == ' ') && ++group == 4) column = i;
      }
    }
    if (n < 2 || line.empty()) continue;
    ++listed;
    EXPECT_EQ(line.substr(column, 3), "yes") << "not embedded: " << line;
  }
  EXPECT_GT(listed, 0);
  const fs::path converted = seeded.box.root / "converted";
  // LibreOffice on a profile of the test's own, made afresh when the first run died at its start.
  const fs::path profile = seeded.box.home / "office-profile";
  const auto office = tavlen::testing::run_converter("HOME=" + quote(seeded.box.home.string()) +
                                                         " soffice " + quote("-env:UserInstallation=file://" + profile.string()) +
                                                         " --headless --convert-to pdf --outdir " +
                                                         quote(converted.string()) + " " +
                                                         quote((out / (kTitle + ".docx")).string()),
                                                     converted / (kTitle + ".pdf"), profile);
  EXPECT_TRUE(office.ok()) << office.output;
  EXPECT_TRUE(fs::exists(converted / (kTitle + ".pdf")));

  // The book's own title and author, as a reader's tools show them, in all six files.
  const std::string title = "The Cartographer's Daughter", author = "Wren Halloway";
  for (const char* target : {"generic", "apple", "kindle", "kobo"}) {
    const fs::path epub = out / (kTitle + " - " + target + ".epub");
    EXPECT_EQ(shell("unzip -p " + quote(epub.string()) + " '*.opf' | xmllint --xpath "
                    "\"concat(//*[local-name()='title'], '|', //*[local-name()='creator'], '|', "
                    "//*[local-name()='language'])\" -"),
              title + "|" + author + "|en\n")
        << target;
    // The package's root names the language too, and the accessibility lines come with their summary.
    EXPECT_EQ(shell("unzip -p " + quote(epub.string()) + " '*.opf' | xmllint --xpath "
                    "\"concat(/*/@xml:lang, '|', //*[@property='schema:accessibilitySummary'])\" -"),
              "en|This book is text without pictures. Its headings are marked for navigation and its content is in "
              "reading order, with a table of contents. The text alone is enough to read it. It has no flashing, "
              "motion or sound hazards.\n")
        << target;
    // What the stores' accessibility checker finds: nothing serious, nothing critical.
    const auto ace = tavlen::testing::run_ace(TAVLEN_NODE, epub, seeded.box.root / ("ace-" + std::string(target)),
                                              {"serious", "critical"});
    EXPECT_EQ(ace.failed, "") << target;
    EXPECT_TRUE(ace.findings.empty()) << target << ":\n" << ::testing::PrintToString(ace.findings);
  }
  // The print PDF and LibreOffice's print of the Word file carry them as the document's own.
  for (const fs::path& printed : {pdf, converted / (kTitle + ".pdf")}) {
    const std::string info = shell("pdfinfo " + quote(printed.string()));
    EXPECT_NE(info.find("Title:           " + title + "\n"), std::string::npos) << printed << info;
    EXPECT_NE(info.find("Author:          " + author + "\n"), std::string::npos) << printed << info;
  }
  // The running heads print the title, with its apostrophe typeset.
  const std::string heads = shell("pdftotext " + quote(pdf.string()) + " -");
  EXPECT_NE(heads.find("The Cartographer\u2019s Daughter"), std::string::npos);
  EXPECT_EQ(heads.find("Untitled"), std::string::npos);
}

// The documents below `root`, parents before their children, siblings by position.
std::vector<const Json*> children_of(const Json& docs, const std::string& root) {
  std::vector<const Json*> children;
  for (const auto& doc : docs) {
    if (doc["parent_id"].is_string() && doc["parent_id"] == root) children.push_back(&doc);
  }
  std::stable_sort(children.begin(), children.end(),
                   [](const Json* a, const Json* b) { return (*a)["position"] < (*b)["position"]; });
  return children;
}

// The names of every document below `root`, each indented by its depth, parents before their
// children, siblings by position.
std::vector<std::string> tree_names(const Json& docs, const std::string& root, const std::string& indent = "") {
  std::vector<std::string> names;
  for (const Json* child : children_of(docs, root)) {
    names.push_back(indent + (*child)["name"].get<std::string>());
    for (auto& name : tree_names(docs, (*child)["id"].get<std::string>(), indent + "  ")) names.push_back(std::move(name));
  }
  return names;
}

// Exported as a Markdown folder and imported into a new book, the Draft comes back whole: its
// parts, chapters and scenes in order and in their places, each under its title as written (a
// colon in it too) and once.
void comes_back_through_its_markdown_export(const Seeded& seeded) {
  SCOPED_TRACE("the Markdown round trip");
  tavlen::testing::CmdSession cmd(seeded.box);
  Json opened = cmd.ok("open_project", {{"path", seeded.book.string()}});
  const std::vector<std::string> before = tree_names(cmd.ok("get_all_documents"), opened["draftId"]);
  EXPECT_EQ(before.size(), 27u);
  const Json summary = cmd.ok("export_project_markdown", {{"destDir", (seeded.box.root / "markdown").string()}});
  cmd.ok("close_project");
  cmd.ok("create_project", {{"name", "Round Trip"}, {"parentDir", seeded.box.books.string()}});
  const Json folder = cmd.ok("import_markdown_manuscript", {{"path", summary["folder"]}});
  ASSERT_TRUE(folder.is_string()) << folder.dump();
  EXPECT_EQ(tree_names(cmd.ok("get_all_documents"), folder.get<std::string>()), before);
  cmd.finish();
}

// Exported through tavlen-cmd as an EPUB for every store and imported back into the Draft, the book
// gives every part and chapter back under its title, in the Draft's order, each chapter with its
// text (its scenes are the chapter's text in an e-book).
void comes_back_through_its_own_epubs(const Seeded& seeded) {
  SCOPED_TRACE("the EPUB round trips");
  tavlen::testing::CmdSession cmd(seeded.box);
  Json opened = cmd.ok("open_project", {{"path", seeded.book.string()}});
  const Json book = cmd.ok("get_all_documents");
  std::vector<std::string> expected;
  std::function<void(const std::string&)> walk = [&](const std::string& parent) {
    for (const Json* doc : children_of(book, parent)) {
      if ((*doc)["doc_type"] == "scene") continue;
      expected.push_back((*doc)["name"]);
      walk((*doc)["id"]);
    }
  };
  walk(opened["draftId"]);
  EXPECT_EQ(expected.size(), 15u);
  // Each export holds the book as written, not the copies imported before it.
  Json ids = Json::array();
  for (const auto& doc : book)
    if (doc["doc_type"] != "system_folder") ids.push_back(doc["id"]);
  for (const char* target : {"generic", "apple", "kindle", "kobo"}) {
    SCOPED_TRACE(target);
    const fs::path out = seeded.box.root / (std::string(target) + "-again.epub");
    cmd.ok("compile_document", {{"request", {{"format", "epub"}, {"target", target}, {"output_path", out.string()},
                                             {"metadata", {{"title", kTitle}, {"author", "Ann Author"}, {"language", "en"}}},
                                             {"include_ids", ids}}}});
    const Json folder = cmd.ok("import_manuscript", {{"path", out.string()}});
    std::vector<std::string> back;
    const Json docs = cmd.ok("get_all_documents");
    for (const Json* doc : children_of(docs, folder.get<std::string>())) {
      // The pages a store's book adds of its own (the contents) are no chapters.
      if ((*doc)["doc_type"] != "part" && (*doc)["doc_type"] != "chapter") continue;
      back.push_back((*doc)["name"]);
      if ((*doc)["doc_type"] == "chapter") {
        EXPECT_NE((*doc)["content"].get<std::string>().find("\"text\""), std::string::npos) << (*doc)["name"];
      }
    }
    EXPECT_EQ(back, expected);
  }
  cmd.finish();
}

TEST(SampleBook, WrittenWithoutADisplayAndCheckedEveryWay) {
  const Seeded seeded;
  ASSERT_EQ(seeded.first.status, 0) << seeded.first.out << seeded.first.err;
  prints_its_phases_and_writes_the_whole_book(seeded);
  has_a_year_of_history_that_adds_up_on_the_local_calendar(seeded);
  a_run_on_the_same_day_gives_the_same_statistics_and_presets_once(seeded);
  refuses_a_folder_that_holds_it(seeded);
  exports_to_every_target_and_the_files_pass_their_checkers(seeded);
  comes_back_through_its_markdown_export(seeded);
  comes_back_through_its_own_epubs(seeded);
}

// Where the book goes without an argument, and a run whose presets cannot be written: the book is
// made, the run says what failed and ends with status 1.
TEST(SampleBookFailures, DefaultFolderAndAFailedStep) {
  // No argument: the Documents folder of the home folder (no XDG user folders are named here).
  Sandbox bare;
  const Outcome home = bare.run({"--seed-demo-project"});
  EXPECT_TRUE(fs::exists(bare.home / "Documents" / kTitle / (kTitle + ".tavlen"))) << home.err;

  // An application data folder that cannot be made: the book is written, the presets are not, and
  // the run says so and ends with status 1.
  Sandbox blocked;
  ASSERT_TRUE(tavlen::write_file_atomic(blocked.root / "data-file", "not a folder"));
  const Outcome partial = blocked.run({"--seed-demo-project", blocked.books.string()},
                                      "XDG_DATA_HOME=" + quote((blocked.root / "data-file").string()));
  EXPECT_EQ(partial.status, 1);
  EXPECT_NE(partial.out.find("\nDemo project ready:\n"), std::string::npos);
  EXPECT_NE(partial.err.find("style preset seeding failed (non-fatal): "), std::string::npos) << partial.err;
  EXPECT_NE(partial.err.find("\n1 step(s) failed\n"), std::string::npos) << partial.err;
}

// The writer's own rule on failures: a part that cannot be stored takes its chapters and scenes
// with it instead of leaving them under an id that names nothing, and each failure is counted.
TEST(SampleBookFailures, AFailedPartLeavesNoOrphans) {
  tavlen::testing::CmdSandbox box("seed-demo-failures");
  const fs::path folder = box.books / "Book";
  auto db = tavlen::project::prepare_project(folder, folder / "Book.tavlen", tavlen::project::Services{});
  ASSERT_TRUE(db) << db.error();
  ASSERT_TRUE(db->exec("CREATE TRIGGER no_second_part BEFORE INSERT ON documents"
                       " WHEN NEW.name IN ('Part Two: The Salt Road', 'Historical Reference', 'World Notes')"
                       " BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto seeded_book = tavlen::tools::seed_demo::seed_into(*db, folder, "Book", false, nullptr, &tavlen::engine::shared_host());
  testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(seeded_book) << seeded_book.error();
  EXPECT_NE(err.find("create part failed: refused\n"), std::string::npos) << err;
  // The research folders fail as well, so their pages and PDFs are not even tried.
  EXPECT_EQ(seeded_book->failed_steps, 3u) << err;
  auto orphans = db->prepare("SELECT COUNT(*) FROM documents d WHERE d.parent_id IS NOT NULL AND NOT EXISTS"
                             " (SELECT 1 FROM documents p WHERE p.id = d.parent_id)");
  ASSERT_TRUE(orphans);
  ASSERT_TRUE(*orphans->step());
  EXPECT_EQ(orphans->int_at(0), 0);
}

// The history is fixed by the day: the same days, figures and ranges from the same date.
TEST(SampleBookHistory, DaysDependOnlyOnTheDate) {
  const auto days = tavlen::tools::seed_demo::history_days("2024-03-01");
  ASSERT_FALSE(days.empty());
  EXPECT_EQ(days.front().date >= "2023-03-02", true);
  EXPECT_EQ(days.back().date, "2024-03-01");
  EXPECT_EQ(days[days.size() - 14].date, "2024-02-17");  // the last fourteen days, all of them
  std::set<std::string> dates;
  for (const auto& day : days) {
    EXPECT_GE(day.words, 150);
    EXPECT_LE(day.words, 1599);
    EXPECT_TRUE(day.pasted == 0 || day.pasted == day.words / 4);
    dates.insert(day.date);
  }
  EXPECT_EQ(dates.size(), days.size());
  EXPECT_EQ(tavlen::tools::seed_demo::history_days("2024-03-01").size(), days.size());
  EXPECT_TRUE(tavlen::tools::seed_demo::history_days("not a date").empty());
}
