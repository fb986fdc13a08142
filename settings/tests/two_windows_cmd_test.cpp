// Two windows of one user, as two tavlen-cmd processes on one settings folder, changing the
// settings side by side: words, books and the settings dialog's save, with nothing either window
// saved lost to the other's older copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/cmd_session.h"

namespace tavlen::settings {
namespace {

namespace fs = std::filesystem;
using testing::CmdSandbox;
using testing::CmdSession;

Json stored(const CmdSandbox& box) {
  std::ifstream in(box.config / "config.json", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return Json::parse(bytes.str());
}

std::set<std::string> as_set(const Json& list) { return std::set<std::string>(list.begin(), list.end()); }

// Each window sends all its calls at once and only then reads the answers, so that the two
// processes change the file at the same time.
void run_side_by_side(CmdSession& a, const std::vector<std::pair<std::string, Json>>& calls_a, CmdSession& b,
                      const std::vector<std::pair<std::string, Json>>& calls_b) {
  for (std::size_t i = 0; i < std::max(calls_a.size(), calls_b.size()); ++i) {
    if (i < calls_a.size()) a.send(calls_a[i].first, calls_a[i].second);
    if (i < calls_b.size()) b.send(calls_b[i].first, calls_b[i].second);
  }
  for (const auto* side : {&calls_a, &calls_b}) {
    CmdSession& cmd = side == &calls_a ? a : b;
    for (const auto& [name, args] : *side) {
      Json answer = cmd.next_answer();
      ASSERT_TRUE(answer.contains("ok")) << name << " " << args.dump() << ": " << answer.dump();
    }
  }
}

TEST(two_windows, WordsAndBooksAddedSideBySideAreAllKept) {
  CmdSandbox box("two-windows-words-books");
  CmdSession a(box);
  CmdSession b(box);
  // Both windows have read the settings before either changes them.
  a.ok("get_global_config");
  b.ok("get_global_config");

  // 40 words each, one call at a time and in lists, and five books each: ten, the recent list's
  // limit, so that every book made must be in it.
  std::vector<std::pair<std::string, Json>> calls_a, calls_b;
  std::set<std::string> words, books;
  for (int i = 0; i < 5; ++i) {
    for (auto* side : {&calls_a, &calls_b}) {
      const std::string window = side == &calls_a ? "a" : "b";
      for (int w = 0; w < 4; ++w) {
        const std::string word = window + "word" + std::to_string(i * 8 + w);
        side->push_back({"add_to_dictionary", {{"word", word}}});
        words.insert(word);
      }
      Json list = Json::array();
      for (int w = 4; w < 8; ++w) {
        const std::string word = window + "word" + std::to_string(i * 8 + w);
        list.push_back(word);
        words.insert(word);
      }
      side->push_back({"add_words_to_dictionary", {{"words", list}}});
      const std::string name = "Book " + window + std::to_string(i);
      side->push_back({"create_project", {{"name", name}, {"parentDir", box.books}}});
      books.insert((box.books / name).string());
    }
  }
  run_side_by_side(a, calls_a, b, calls_b);

  const Json file = stored(box);
  EXPECT_EQ(file["custom_dictionary"].size(), 80u);
  EXPECT_EQ(as_set(file["custom_dictionary"]), words);
  EXPECT_EQ(as_set(file["recent_projects"]), books);
  // A window's next change starts from the file: it answers, and keeps, what the other added.
  Json list = a.ok("remove_words_from_dictionary", {{"words", {"bword0"}}});
  EXPECT_EQ(list.size(), 79u);
  EXPECT_EQ(as_set(stored(box)["custom_dictionary"]).size(), 79u);
  EXPECT_EQ(as_set(a.ok("get_global_config")["recent_projects"]), books);
}

TEST(two_windows, ASettingsSaveWritesOnlyWhatItsWindowChanged) {
  CmdSandbox box("two-windows-update");
  CmdSession a(box);
  CmdSession b(box);
  const Json loaded_a = a.ok("get_global_config");
  const Json loaded_b = b.ok("get_global_config");
  auto theme = [](const std::string& id, const std::string& seed) {
    return Json{{"id", id}, {"name", id}, {"seed", seed}, {"mode", "dark"}};
  };

  // Window B saves a theme choice, a zoom and a custom theme of its own, and adds a word and a book.
  Json sent_b = loaded_b;
  sent_b["theme"] = "midnight";
  sent_b["ui_zoom"] = 1.25;
  sent_b["custom_themes"] = Json::array({theme("dusk", "#202830")});
  b.ok("update_global_config", {{"newConfig", sent_b}, {"baseConfig", loaded_b}});
  b.ok("add_to_dictionary", {{"word", "Kaleth"}});
  b.ok("create_project", {{"name", "Tide"}, {"parentDir", box.books}});

  // Window A, still showing what it loaded, saves its own changes: the text size and a custom
  // theme. The page sends the record it loaded along; a caller that sends none is compared with
  // what its window last read or sent.
  Json sent_a = loaded_a;
  sent_a["editor_font_scale"] = "20";
  sent_a["custom_themes"] = Json::array({theme("moss", "#304020")});
  a.ok("update_global_config", {{"newConfig", sent_a}, {"baseConfig", loaded_a}});
  Json again = sent_a;
  again["spellcheck_enabled"] = false;
  a.ok("update_global_config", {{"newConfig", again}});

  Json file = stored(box);
  EXPECT_EQ(file["theme"], "midnight");
  EXPECT_EQ(file["ui_zoom"], 1.25);
  EXPECT_EQ(file["editor_font_scale"], "20");
  EXPECT_EQ(file["spellcheck_enabled"], false);
  EXPECT_EQ(file["custom_themes"], Json::array({theme("dusk", "#202830"), theme("moss", "#304020")}));
  EXPECT_EQ(file["custom_dictionary"], Json::array({"Kaleth"}));
  EXPECT_EQ(file["recent_projects"], Json::array({(box.books / "Tide").string()}));
  // What A saved is what its window now holds.
  EXPECT_EQ(a.ok("get_global_config"), file);

  // B removes its theme and changes it; A's own theme stays.
  Json changed_b = sent_b;
  changed_b["custom_themes"] = Json::array();
  b.ok("update_global_config", {{"newConfig", changed_b}, {"baseConfig", sent_b}});
  EXPECT_EQ(stored(box)["custom_themes"], Json::array({theme("moss", "#304020")}));
  EXPECT_EQ(stored(box)["editor_font_scale"], "20");
}

}  // namespace
}  // namespace tavlen::settings
