// The guided tour's book through tavlen-cmd: written once into the application data folder from
// the sample book's content, kept whole for later tours, and never backed up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/json.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

TEST(TourBook, IsWrittenOnceIntoTheDataFolderAndNeverBackedUp) {
  tavlen::testing::CmdSandbox box("tour");
  tavlen::testing::CmdSession cmd(box);
  const std::string file = cmd.ok("prepare_tour_project").get<std::string>();
  const fs::path data = fs::path(cmd.ok("get_app_data_dir").get<std::string>());
  EXPECT_EQ(fs::path(file), data / "Tavlen Tour" / "Tavlen Tour.tavlen");

  // Only the book's own folder is left in the data folder: nothing half-made beside it.
  for (const auto& entry : fs::directory_iterator(data)) {
    EXPECT_EQ(entry.path().filename().string().find("Tavlen Tour-"), std::string::npos) << entry.path();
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
