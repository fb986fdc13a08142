// Where the file and folder choosers start, and how the folder where a choice ended is kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/shell/chooser_folders.h"
#include "app/shell/window_state.h"
#include "common/atomic_file.h"

using namespace tavlen::app::shell;
namespace fs = std::filesystem;

namespace {

// A scratch home with "Documents", "Books" and "Papers" folders.
struct Home {
  fs::path root = fs::temp_directory_path() / ("tavlen-choosers-" + std::to_string(::getpid()));
  Home() {
    fs::remove_all(root);
    // "Gone" and "Nowhere" are left out on purpose: the cases below use them as folders that do
    // not exist.
    for (const char* dir : {"Documents", "Books", "Papers"}) fs::create_directories(root / dir);
  }
  ~Home() { fs::remove_all(root); }
};

}  // namespace

TEST(ChooserFolders, StartsWhereTheLastChoiceOfItsKindEndedElseDocumentsElseHome) {
  Home home;
  const fs::path h = home.root;
  // Only "book-folder" holds a usable value. The others are a folder that is gone, a relative path
  // and a number, and each must lead to the fallback without an error.
  tavlen::Json state = {{"main", {{"width", 900}}},
                        {"choosers",
                         {{"book-folder", (h / "Books").string()},
                          {"theme", (h / "Gone").string()},
                          {"picture", "relative/Books"},
                          {"dictionary", 7}}}};
  struct Case {
    const char* what;
    tavlen::Json state;
    std::string kind;
    // Without a value here the start folder falls back to "Documents" under home. With a value
    // that names a missing folder it falls back to home itself, although "Documents" exists there.
    std::optional<fs::path> xdg_documents;
    fs::path expected;
  } cases[] = {
      {"remembered for its kind", state, "book-folder", h / "Papers", h / "Books"},
      {"another kind has none", state, "book", h / "Papers", h / "Papers"},
      {"a remembered folder that is gone", state, "theme", h / "Papers", h / "Papers"},
      {"a relative path is no folder to start in", state, "picture", std::nullopt, h / "Documents"},
      {"a remembered value that is no text", state, "dictionary", std::nullopt, h / "Documents"},
      {"no state at all", tavlen::Json(), "book-folder", std::nullopt, h / "Documents"},
      {"a kind that is no plain name", {{"choosers", {{"../x", (h / "Books").string()}}}}, "../x",
       std::nullopt, h / "Documents"},
      {"the XDG Documents folder is missing", state, "book", h / "Nowhere", h},
  };
  // For "theme" the remembered folder is gone, so the start is the XDG folder, Papers. For "../x"
  // the remembered Books does exist, so only the kind's name can be what rules it out.
  for (const auto& c : cases) {
    EXPECT_EQ(chooser_start_folder(c.state, c.kind, StartPlaces{c.xdg_documents, h}), c.expected)
        << c.what;
  }
  // A home without a Documents folder, and no user dirs: home itself.
  EXPECT_EQ(chooser_start_folder(tavlen::Json(), "book", StartPlaces{std::nullopt, h / "Books"}),
            h / "Books");
}

TEST(ChooserFolders, WhereAChoiceEnded) {
  struct Case {
    const char* chosen;
    // Says whether the choice was a folder, which is then its own answer, or a file, whose parent
    // is. The paths need not exist, so the flag decides and not the disk.
    bool folder;
    const char* expected;
  } cases[] = {
      {"/home/ann/Books", true, "/home/ann/Books"},
      {"/home/ann/Books/", true, "/home/ann/Books"},
      {"/home/ann/Books/Atlas.tavlen", false, "/home/ann/Books"},
      {"/", true, "/"},
      {"/notes.txt", false, "/"},
  };
  for (const auto& c : cases) {
    // Compared as paths, "/home/ann/Books/" and "/home/ann/Books" differ, because a trailing slash
    // adds an empty last element. A slash left on the result would therefore fail here.
    EXPECT_EQ(folder_of_choice(c.chosen, c.folder), fs::path(c.expected)) << c.chosen;
  }
}

TEST(ChooserFolders, KeepsEachKindBesideTheWindowFrame) {
  Home home;
  // Home makes no "config" folder, so the first save has to create it.
  fs::path file = home.root / "config" / kWindowStateFile;
  ASSERT_TRUE(save_main_window(file, SavedWindow{1, 2, 1000, 700}).ok());
  ASSERT_TRUE(remember_chooser_folder(file, "book-folder", home.root / "Books").ok());
  ASSERT_TRUE(remember_chooser_folder(file, "theme", home.root / "Papers").ok());
  // The second choice of a kind replaces its first, Books giving way to Papers, and must leave
  // "theme" alone.
  ASSERT_TRUE(remember_chooser_folder(file, "book-folder", home.root / "Papers").ok());
  // A kind with capitals and a space is refused, and the comparison of all the choosers below
  // would show it had it been written all the same.
  EXPECT_FALSE(remember_chooser_folder(file, "Book Folder", home.root).ok());
  // Saving the frame afterwards keeps the folders, and the frame still reads back.
  ASSERT_TRUE(save_main_window(file, SavedWindow{1, 2, 1100, 700}).ok());

  tavlen::Json state = read_window_state(file);
  EXPECT_EQ(state["choosers"],
            (tavlen::Json{{"book-folder", (home.root / "Papers").string()},
                          {"theme", (home.root / "Papers").string()}}));
  // The width 1100 comes from the second save, so the frame was updated, not merely kept from the
  // first save's 1000.
  EXPECT_EQ(plan_restore(tavlen::read_file(file).value_or("")).width, 1100);
  StartPlaces places{std::nullopt, home.root};
  EXPECT_EQ(chooser_start_folder(state, "book-folder", places), home.root / "Papers");

  // A damaged state file is replaced rather than kept.
  ASSERT_TRUE(tavlen::write_file_atomic(file, "{not json").ok());
  // Nothing can be read from the damaged text, so the new file holds this one choice alone: the
  // frame and the "book-folder" entry saved earlier are gone too.
  ASSERT_TRUE(remember_chooser_folder(file, "theme", home.root / "Books").ok());
  EXPECT_EQ(read_window_state(file),
            (tavlen::Json{{"choosers", {{"theme", (home.root / "Books").string()}}}}));
}
