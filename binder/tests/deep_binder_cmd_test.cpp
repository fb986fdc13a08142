// A binder nested 10,000 deep, as a crafted or imported book or a script makes one, through
// tavlen-cmd: it opens with the loop in its parent links repaired, and is walked, duplicated,
// trashed and deleted, the back end answering every call.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "common/json.h"
#include "testing/cmd_session.h"

namespace {

namespace fs = std::filesystem;
using tavlen::Json;

constexpr int kDepth = 10000;

// Runs statements on the closed book's file, as another program would.
void run_sql(const fs::path& file, const std::string& statements) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

// "{prefix}1" under `top`, and each "{prefix}{n}" under "{prefix}{n-1}", `count` levels of folders.
std::string chain_sql(const std::string& prefix, const std::string& top, int count) {
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
         ") INSERT INTO documents (id, parent_id, name, content, doc_type, position, created_at, updated_at, synopsis)"
         " SELECT '" + prefix + "' || i, CASE WHEN i = 1 THEN " + top + " ELSE '" + prefix +
         "' || (i - 1) END, 'Level ' || i, '', 'folder', 0, '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', ''"
         " FROM n;";
}

struct Binder {
  std::map<std::string, Json> by_id;
  std::multimap<std::string, std::string> children;  // parent id -> child ids

  explicit Binder(const Json& all) {
    for (const Json& doc : all) {
      by_id[doc["id"]] = doc;
      if (doc["parent_id"].is_string()) children.emplace(doc["parent_id"], doc["id"]);
    }
  }
  // The child of `parent` with the highest position.
  std::string last_child(const std::string& parent) const {
    std::string last;
    for (auto [it, end] = children.equal_range(parent); it != end; ++it) {
      if (last.empty() || by_id.at(it->second)["position"] > by_id.at(last)["position"]) last = it->second;
    }
    return last;
  }
  // How many levels hang below `id`, each holding one document.
  int chain_below(std::string id) const {
    int levels = 0;
    while (children.count(id) == 1) {
      id = children.find(id)->second;
      ++levels;
    }
    return levels;
  }
};

TEST(DeepBinderCmd, TenThousandLevelsOpenWalkDuplicateTrashAndDelete) {
  tavlen::testing::CmdSandbox box("deep-binder");
  tavlen::testing::CmdSession cmd(box);
  const Json made = cmd.ok("create_project", {{"name", "Deep"}, {"parentDir", box.books}});
  const std::string draft = made["draftId"], trash = made["trashId"];
  const std::size_t start = cmd.ok("get_all_documents").size();
  cmd.ok("close_project");
  // A chain 10,000 deep in the Draft, and a loop of 10,000 whose links never reach a root folder.
  run_sql(made["dbPath"].get<std::string>(),
          chain_sql("deep-", "'" + draft + "'", kDepth) + chain_sql("loop-", "NULL", kDepth) +
              "UPDATE documents SET parent_id = 'loop-" + std::to_string(kDepth) + "' WHERE id = 'loop-1';");

  EXPECT_EQ(cmd.ok("open_project", {{"path", made["dbPath"]}})["status"], "ok");
  {
    // The loop's first member in the file's order ends the Draft, the rest of the loop below it.
    const Binder binder(cmd.ok("get_all_documents"));
    EXPECT_EQ(binder.last_child(draft), "loop-1");
    EXPECT_EQ(binder.chain_below("loop-1"), kDepth - 1);
    EXPECT_EQ(binder.chain_below("deep-1"), kDepth - 1);
  }

  // The manuscript walk goes through every level; folders make no pages.
  EXPECT_TRUE(cmd.ok("get_estimated_page_counts").is_object());
  // The Draft as one Markdown file has a heading for every level. The book as a folder of Markdown
  // files cannot be that deep on disk: the export says so and leaves nothing behind.
  const fs::path out = box.root / "out";
  fs::create_directories(out);
  cmd.ok("export_plain", {{"format", "markdown"}, {"outputPath", (out / "draft.md").string()}});
  {
    std::ifstream file(out / "draft.md");
    std::string line;
    int headings = 0;
    while (std::getline(file, line)) headings += line.rfind("#", 0) == 0 && line.find(" Level ") != std::string::npos;
    EXPECT_EQ(headings, 2 * kDepth);
  }
  const std::string refused = cmd.error("export_project_markdown", {{"destDir", out.string()}});
  EXPECT_NE(refused.find("its binder is nested deeper than folders on this disk can go"), std::string::npos) << refused;
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);

  const Json copies = cmd.ok("duplicate_documents", {{"ids", {"deep-1"}}});
  ASSERT_EQ(copies.size(), 1u);
  const std::string copy = copies[0];
  {
    const Binder binder(cmd.ok("get_all_documents"));
    EXPECT_EQ(binder.by_id.size(), start + 3 * kDepth);
    EXPECT_EQ(binder.by_id.at(copy)["name"], "Level 1 (copy)");
    EXPECT_EQ(binder.chain_below(copy), kDepth - 1);
    EXPECT_EQ(binder.chain_below("deep-1"), kDepth - 1);
  }

  cmd.ok("trash_document", {{"id", copy}});
  cmd.ok("empty_trash");
  cmd.ok("delete_document", {{"id", "loop-1"}});
  const Binder binder(cmd.ok("get_all_documents"));
  EXPECT_EQ(binder.by_id.size(), start + kDepth);
  EXPECT_EQ(binder.chain_below("deep-1"), kDepth - 1);
  EXPECT_EQ(binder.children.count(trash), 0u);
}

}  // namespace
