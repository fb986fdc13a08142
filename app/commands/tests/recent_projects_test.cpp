// Recent projects: one entry per book, at most ten, and removal saved to the settings file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/commands/recent_projects.h"
#include "app/commands/tests/temp_folder.h"
#include "common/atomic_file.h"
#include "settings/config.h"

namespace fs = std::filesystem;

TEST(RecentProjects, ReadingKeepsTheFirstEntryOfEachBook) {
  tavlen::settings::ConfigState state(tavlen::settings::Config{});
  state.config.recent_projects = {"/books/Novel", "/books/Essays", "/BOOKS/novel/", "/books/Novel/",
                                  "/books/Novel/Novel.tavlen", "/gone/Book", "\\books\\Essays", "/gone/book"};
  // Names that differ in letter case are two folders, and two books.
  EXPECT_EQ(tavlen::app::recent_projects::get_recent_projects(state),
            (std::vector<std::string>{"/books/Novel", "/books/Essays", "/BOOKS/novel/", "/gone/Book", "/gone/book"}));
  EXPECT_EQ(state.config.recent_projects.size(), 8u);  // reading changes nothing
}

TEST(RecentProjects, RememberingKeepsTenEntriesOnePerBook) {
  tavlen::settings::Config settings;
  for (int i = 1; i <= 10; ++i) tavlen::app::recent_projects::remember(settings, "/books/B" + std::to_string(i));
  ASSERT_EQ(settings.recent_projects.size(), 10u);
  EXPECT_EQ(settings.recent_projects.front(), "/books/B10");
  EXPECT_EQ(settings.recent_projects.back(), "/books/B1");

  // An eleventh book drops the oldest.
  tavlen::app::recent_projects::remember(settings, "/books/B11");
  ASSERT_EQ(settings.recent_projects.size(), 10u);
  EXPECT_EQ(settings.recent_projects.front(), "/books/B11");
  EXPECT_EQ(settings.recent_projects.back(), "/books/B2");

  // Opening a listed book again moves it to the front and drops nothing, whatever the spelling.
  tavlen::app::recent_projects::remember(settings, "\\books\\B9\\");
  ASSERT_EQ(settings.recent_projects.size(), 10u);
  EXPECT_EQ(settings.recent_projects[0], "\\books\\B9\\");
  EXPECT_EQ(settings.recent_projects[1], "/books/B11");
  EXPECT_EQ(settings.recent_projects[2], "/books/B10");
  EXPECT_EQ(settings.recent_projects[3], "/books/B8");
  EXPECT_EQ(settings.recent_projects.back(), "/books/B2");
  EXPECT_EQ(settings.last_project_path, "\\books\\B9\\");

  // Older entries written differently for one book (backslashes, the project file) all go.
  settings.recent_projects = {"/x/Other", "\\books\\Novel\\", "/books/Novel/Novel.tavlen", "/books/novel"};
  tavlen::app::recent_projects::remember(settings, "/books/Novel");
  EXPECT_EQ(settings.recent_projects, (std::vector<std::string>{"/books/Novel", "/x/Other", "/books/novel"}));
}

TEST(RecentProjects, RemovalTakesEveryEntryOfTheBookAndSaves) {
  TempFolder folder;
  ::setenv("TAVLEN_CONFIG_DIR", folder.path.c_str(), 1);
  tavlen::settings::ConfigState state(tavlen::settings::Config{});
  state.config.recent_projects = {"/books/Novel", "/books/Essays", "/books/Novel/Novel.tavlen", "/BOOKS/NOVEL/"};
  state.config.last_project_path = "/books/Novel";

  ASSERT_TRUE(tavlen::app::recent_projects::remove_recent_project("\\books\\Novel", state).ok());
  EXPECT_EQ(state.config.recent_projects, (std::vector<std::string>{"/books/Essays", "/BOOKS/NOVEL/"}));
  EXPECT_EQ(state.config.last_project_path, "/books/Novel");  // left alone
  auto saved = tavlen::settings::load_config_from_path(folder.path / "config.json");
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved->recent_projects, (std::vector<std::string>{"/books/Essays", "/BOOKS/NOVEL/"}));

  // A settings folder that cannot be written: the error is the answer, memory keeps the change.
  ASSERT_TRUE(tavlen::write_file_atomic(folder.path / "blocker", "a file").ok());
  ::setenv("TAVLEN_CONFIG_DIR", (folder.path / "blocker/sub").c_str(), 1);
  auto failed = tavlen::app::recent_projects::remove_recent_project("/books/Essays", state);
  EXPECT_FALSE(failed.ok());
  EXPECT_FALSE(failed.error().empty());
  EXPECT_EQ(state.config.recent_projects, (std::vector<std::string>{"/BOOKS/NOVEL/"}));
  ::unsetenv("TAVLEN_CONFIG_DIR");
}
