// Rules of the lifecycle with many cases: book names, the "damaged" answer, the folder to blame
// in a runaway copy, and the guarded recursive copy of a book's folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/lifecycle/project_lifecycle.h"
#include "project/owned_folders.h"

namespace fs = std::filesystem;
using tavlen::Json;

// Runs the lifecycle's rules on tables of cases and on real folders. The first three tests each
// feed a table to one function and print the failing input. The others share a fixture that makes
// a source and a target folder under a fresh temporary folder, then copy one into the other and
// look at the result. Expected refusals are spelled out whole, so rewording a message in the code
// breaks the test that quotes it.
TEST(LifecycleRules, BookNamesThatWouldLeaveTheChosenFolderAreRefused) {
  const std::string refused =
      "A book can't be named \".\" or \"..\" or have \"/\" in its name. Choose another name.";
  struct Case {
    std::string name;
    std::string error;  // empty: accepted
  };
  // A backslash is an ordinary character in a name here, and "..." is no special folder, so both
  // pass. The last case gives its length, 8, because a string built from the bare literal would
  // end at the NUL and test just "nul".
  const std::vector<Case> cases = {
      {"My Book", ""},
      {"  spaced  ", ""},
      {"...", ""},
      {"a\\b", ""},
      {"Ünïcode – Ⅱ", ""},
      {"", "Project name cannot be empty."},
      {".", refused},
      {"..", refused},
      {"../escape", refused},
      {"a/b", refused},
      {"/abs", refused},
      {std::string("nul\0byte", 8), refused},
  };
  for (const auto& c : cases) {
    auto checked = tavlen::app::lifecycle::check_book_name(c.name);
    if (c.error.empty()) {
      EXPECT_TRUE(checked.ok()) << c.name << ": " << checked.error();
    } else {
      // An assertion that ends the test, so that error() is not asked of an accepted name.
      ASSERT_FALSE(checked.ok()) << c.name;
      EXPECT_EQ(checked.error(), c.error) << c.name;
    }
  }
}

TEST(LifecycleRules, OnlyAnObjectWithTheDamagedStatusAsksForRepair) {
  // The status must match exactly, letter case included, under the key "status" of an object. A
  // number there, or the same word outside an object, answers false rather than throwing.
  const std::vector<std::pair<Json, bool>> cases = {
      {Json{{"status", "wal_recoverable"}, {"path", "/b/B.tavlen"}}, true},
      {Json{{"status", "wal_recoverable"}}, true},
      {Json{{"status", "ok"}}, false},
      {Json{{"status", "WAL_RECOVERABLE"}}, false},
      {Json{{"state", "wal_recoverable"}}, false},
      {Json{{"status", 1}}, false},
      {Json("wal_recoverable"), false},
      {Json::array({"status", "wal_recoverable"}), false},
      {Json(nullptr), false},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(tavlen::app::lifecycle::is_wal_recoverable_result(value), expected) << value.dump();
  }
}

// Folders are compared as whole path components: "/b/researching" begins with the text
// "/b/research" but does not lie in it. A path that is the base itself or lies outside it comes
// back whole.
TEST(LifecycleRules, TheRunawayFolderIsTheOneDirectlyInsideTheBase) {
  const std::vector<std::tuple<fs::path, fs::path, std::string>> cases = {
      {"/b/research", "/b/research/x/y/z", "x"},
      {"/b/research", "/b/research/x", "x"},
      {"/b/research", "/b/research", "/b/research"},
      {"/b/research", "/elsewhere/x", "/elsewhere/x"},
      {"/b/research", "/b/researching/x", "/b/researching/x"},
  };
  for (const auto& [base, path, expected] : cases) {
    EXPECT_EQ(tavlen::project::runaway_folder_name(base, path), expected) << path;
  }
}

namespace lifecycle_rules_test {

class FolderCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the name it chose over the six X's.
    char pattern[] = "/tmp/tavlen-copy-XXXXXX";
    root_ = ::mkdtemp(pattern);
    source_ = root_ / "old" / "research";
    target_ = root_ / "new" / "research";
    fs::create_directories(source_);
    fs::create_directories(target_);
  }
  void TearDown() override {
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  tavlen::Status copy() const {
    // Level 0 is the owned folder itself, passed a second time as the base that messages name. The
    // deadline is counted anew at each call.
    return tavlen::project::copy_dir_filtered_inner(
        source_, target_, 0, std::chrono::steady_clock::now() + tavlen::project::kCopyBudget, source_);
  }

  // Folders `levels` deep below the owned folder, the first called "deep", with a file at the
  // bottom.
  fs::path nest(int levels) const {
    fs::path path = source_ / "deep";
    // Starts at 1 because "deep" is already the first level: nest(64) makes "deep" and 63 folders
    // "d" below it.
    for (int i = 1; i < levels; ++i) path /= "d";
    fs::create_directories(path);
    // The temporary stream closes at the end of the statement, so the text is on file before a
    // copy reads it.
    std::ofstream(path / "bottom.txt") << "bottom";
    return path;
  }

  fs::path root_, source_, target_;
};

TEST_F(FolderCopy, CopiesFilesWithTheirPermissionsAndRefusesFolderLinks) {
  fs::create_directories(source_ / "images");
  std::ofstream(source_ / "images" / "map.png") << "png bytes";
  std::ofstream(source_ / "run.sh") << "#!/bin/sh";
  // Owner-only rights with the execute bit differ from what a newly written file gets, so finding
  // them on the target shows that they were carried over.
  fs::permissions(source_ / "run.sh", fs::perms::owner_all);
  fs::create_directories(root_ / "outside");
  std::ofstream(root_ / "outside" / "linked.txt") << "linked";
  // Longer than the new content, so a copy that overwrote without truncating would leave a tail
  // and fail the comparison.
  std::ofstream(target_ / "run.sh") << "old content, replaced";

  ASSERT_TRUE(copy().ok());
  std::ifstream map(target_ / "images" / "map.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(map), {}), "png bytes");
  std::ifstream script(target_ / "run.sh");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(script), {}), "#!/bin/sh");
  EXPECT_EQ(fs::status(target_ / "run.sh").permissions() & fs::perms::all, fs::perms::owner_all);

  // A link to a folder would lead the copy out of the book: refused, naming it.
  fs::create_directory_symlink(root_ / "outside", source_ / "link");
  // Runs over the target that the first copy filled, so existing folders and files are no
  // obstacle; the link is the one thing added.
  auto copied = copy();
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(copied.error(), "The book's folder holds a link, " + (source_ / "link").string() +
                                ", and a copy of the book takes only the files and folders that lie in it. Put the "
                                "file or folder itself in the link's place, or remove the link, then try again.");
  EXPECT_FALSE(fs::exists(target_ / "link" / "linked.txt"));
}

TEST_F(FolderCopy, SixtyFourLevelsCopyAndSixtyFiveAreARunawayFolder) {
  fs::path bottom = nest(64);
  ASSERT_TRUE(copy().ok());
  EXPECT_TRUE(fs::exists(target_ / bottom.lexically_relative(source_) / "bottom.txt"));

  // One more "d" below the 64th level makes 65. The refusal names "deep", the folder directly
  // inside the base, and not the one at the bottom where the limit was passed.
  fs::create_directories(bottom / "d");
  auto copied = copy();
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(copied.error(),
            "The folder \"deep\" contains folders nested inside each other more than 64 levels "
            "deep. That isn't real project content — it's a damaged folder left behind by an "
            "older version of Tavlen copying a project into itself. Move \"deep\" out of \"" +
                source_.string() +
                "\" (to your Desktop, say) or delete it, then try again. Your actual project "
                "isn't affected.");
}

TEST_F(FolderCopy, AFolderThatLinksToItselfStopsAtTheNestingLimit) {
  fs::create_directories(source_ / "loop");
  // The link points to its own parent, so following it would give loop/again/again and so on
  // without end.
  fs::create_directory_symlink(source_ / "loop", source_ / "loop" / "again");
  // The link is not followed: the copy stops at it.
  EXPECT_FALSE(copy().ok());
}

TEST_F(FolderCopy, APassedDeadlineNamesTheFolderBeingCopied) {
  nest(2);
  // Called directly because copy() sets a deadline still to come. This one passed a second ago, so
  // the refusal comes without waiting; the call starts inside "deep" at level 1, and the message
  // names that folder first and the base second.
  auto copied = tavlen::project::copy_dir_filtered_inner(
      source_ / "deep", target_ / "deep", 1, std::chrono::steady_clock::now() - std::chrono::seconds(1),
      source_);
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(copied.error(),
            "Gave up after 10 minutes while still copying \"deep\". There is far more in \"" +
                source_.string() +
                "\" than a project folder should hold — check that this project's .tavlen file "
                "lives in its own folder, alongside only its own Images/research folders.");
}

}  // namespace lifecycle_rules_test
