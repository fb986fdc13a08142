// The guided tour's book through tavlen-cmd: written once into the application data folder from
// the sample book's content, kept whole for later tours, and never backed up; what tours killed
// while writing it left is swept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/json.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

TEST(TourBook, IsWrittenOnceIntoTheDataFolderAndNeverBackedUp) {
  tavlen::testing::CmdSandbox box("tour");
  tavlen::testing::CmdSession cmd(box);
  const fs::path data = fs::path(cmd.ok("get_app_data_dir").get<std::string>());
  // What tours killed while writing the book left: a staging folder of an earlier build, one of a
  // process that no longer runs (no process has a number that high), each with a part of a book.
  const std::vector<std::string> left = {".Tavlen Tour-0f8e1c2a-5b6d-4e7f-8a9b-0c1d2e3f4a5b", "Tavlen Tour.tmp.99999999",
                                         "Tavlen Tour.tmp.99999999.2"};
  for (const auto& name : left) {
    fs::create_directories(data / name);
    std::ofstream(data / name / "Tavlen Tour.tavlen") << "half a book";
  }
  const std::string file = cmd.ok("prepare_tour_project").get<std::string>();
  EXPECT_EQ(fs::path(file), data / "Tavlen Tour" / "Tavlen Tour.tavlen");

  // Only the book's own folder is left in the data folder: nothing half-made beside it.
  for (const auto& entry : fs::directory_iterator(data)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.find("Tavlen Tour-") == std::string::npos && name.find(".tmp.") == std::string::npos) << entry.path();
  }

  Json opened = cmd.ok("open_project", {{"path", file}});
  ASSERT_EQ(opened["status"], "ok");
  std::size_t chapters = 0;
  for (const Json& doc : cmd.ok("get_all_documents")) chapters += doc["doc_type"] == "chapter";
  EXPECT_GT(chapters, 3u) << "the sample book's chapters";
  EXPECT_GT(cmd.ok("get_codex_entries").size(), 3u);
  EXPECT_TRUE(cmd.ok("backup_project_now").is_null());
  const fs::path backups(cmd.ok("get_effective_backup_dir").get<std::string>());
  EXPECT_FALSE(fs::exists(backups) && !fs::is_empty(backups));

  // A later tour opens the same book, as the author left it.
  cmd.ok("create_document", {{"parentId", opened["draftId"]}, {"name", "Mine"}, {"docType", "chapter"}, {"position", 0}});
  cmd.ok("close_project");
  EXPECT_EQ(cmd.ok("prepare_tour_project").get<std::string>(), file);
  cmd.ok("open_project", {{"path", file}});
  bool kept = false;
  for (const Json& doc : cmd.ok("get_all_documents")) kept = kept || doc["name"] == "Mine";
  EXPECT_TRUE(kept);
}
