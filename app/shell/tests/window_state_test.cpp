// The saved frame of the main window: which saved states come back, and how it is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/shell/window_state.h"
#include "common/atomic_file.h"
#include "common/json.h"

using namespace tavlen::app::shell;
namespace fs = std::filesystem;

// The rows pair a usable or unusable size with the two state flags. The width 1200.6 comes back
// rounded as 1201, 150 is below the smallest usable size, and a number written as a string does
// not count as a number.
TEST(WindowState, RestorePlans) {
  struct Case {
    const char* text;
    bool centre;
    bool maximise;
    std::optional<int> width;
    std::optional<int> x;
  } cases[] = {
      {R"({"main":{"width":1200,"height":800,"x":10,"y":20,"maximized":false,"fullscreen":false}})",
       false, false, 1200, 10},
      {R"({"main":{"width":1200.6,"height":800,"x":10,"y":20,"maximized":true}})", false, true,
       1201, 10},
      {R"({"main":{"width":150,"height":800,"x":10,"y":20}})", true, false, std::nullopt,
       std::nullopt},
      {R"({"main":{"width":150,"height":800,"x":10,"y":20,"maximized":true}})", false, true,
       std::nullopt, 10},
      {R"({"main":{"width":1200,"height":800,"x":5,"y":6,"fullscreen":true,"maximized":false}})",
       false, true, std::nullopt, 5},
      {R"({"main":{"width":"1200","height":800}})", true, false, std::nullopt, std::nullopt},
      {R"({"popout-1":{"width":1200,"height":800}})", true, false, std::nullopt, std::nullopt},
      {"not json", true, false, std::nullopt, std::nullopt},
      {"", true, false, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    RestorePlan plan = plan_restore(c.text);
    EXPECT_EQ(plan.centre, c.centre) << c.text;
    EXPECT_EQ(plan.maximise, c.maximise) << c.text;
    // The optionals are compared whole, so a row with no width also fails when the plan gives one.
    EXPECT_EQ(plan.width, c.width) << c.text;
    EXPECT_EQ(plan.x, c.x) << c.text;
  }
}

TEST(WindowState, SavingKeepsOtherEntriesAndReadsBack) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("tavlen-window-state-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::path file = dir / kWindowStateFile;
  // The folder was removed just above, so this write also has to create it.
  ASSERT_TRUE(tavlen::write_file_atomic(file, R"({"other":{"width":1}})").ok());
  // In field order: x, y, width, height, maximized, fullscreen, decorated.
  SavedWindow saved{40, 50, 1300, 850, true, false, true};
  ASSERT_TRUE(save_main_window(file, saved).ok());
  auto text = tavlen::read_file(file);
  ASSERT_TRUE(text.ok());
  auto json = tavlen::Json::parse(*text);
  EXPECT_TRUE(json.contains("other"));
  RestorePlan plan = plan_restore(*text);
  EXPECT_EQ(plan.width, 1300);
  EXPECT_EQ(plan.y, 50);
  EXPECT_TRUE(plan.maximise);

  // A damaged file is replaced rather than kept.
  ASSERT_TRUE(tavlen::write_file_atomic(file, "{broken").ok());
  ASSERT_TRUE(save_main_window(file, saved).ok());
  // A plan that is not centred shows that "main" can be read again; the broken text left in place
  // would have been centred.
  EXPECT_FALSE(plan_restore(*tavlen::read_file(file)).centre);
  fs::remove_all(dir);
}
