// The personal dictionary through tavlen-cmd: adding one word and many, removing, a failed save
// that leaves the list as it was, and the word-list files with their limits and refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/cmd_session.h"

namespace tavlen::settings {
namespace {

namespace fs = std::filesystem;
using testing::CmdSandbox;
using testing::CmdSession;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

Json stored_words(const CmdSandbox& box) { return Json::parse(read(box.config / "config.json"))["custom_dictionary"]; }

// The settings file's inode: every save puts a new file in its place (a temporary file renamed
// over it, made while the old one still exists), so a change of inode tells that it was written.
long long written_at(const CmdSandbox& box) {
  struct stat info {};
  if (::stat((box.config / "config.json").c_str(), &info) != 0) return -1;
  return static_cast<long long>(info.st_ino);
}

TEST(custom_dictionary, AddsTrimmedWordsOnceAndSavesThem) {
  CmdSandbox box("dictionary-add");
  CmdSession cmd(box);
  EXPECT_EQ(cmd.ok("add_to_dictionary", {{"word", "  Kaleth\t"}}), Json::array({"Kaleth"}));
  EXPECT_EQ(stored_words(box), Json::array({"Kaleth"}));

  // Already there: the same list, the file not written again.
  const long long before = written_at(box);
  EXPECT_EQ(cmd.ok("add_to_dictionary", {{"word", "Kaleth"}}), Json::array({"Kaleth"}));
  EXPECT_EQ(written_at(box), before);

  // Case matters: a second entry.
  EXPECT_EQ(cmd.ok("add_to_dictionary", {{"word", "kaleth"}}), Json::array({"Kaleth", "kaleth"}));
  EXPECT_EQ(cmd.error("add_to_dictionary", {{"word", " \u00a0\u2003"}}), "Cannot add an empty word to the dictionary");
  EXPECT_EQ(cmd.ok("get_global_config")["custom_dictionary"], Json::array({"Kaleth", "kaleth"}));
}

TEST(custom_dictionary, AddsAndRemovesManyWritingOnlyOnChange) {
  CmdSandbox box("dictionary-many");
  CmdSession cmd(box);
  cmd.ok("get_global_config");
  const long long start = written_at(box);
  EXPECT_EQ(cmd.ok("add_words_to_dictionary", {{"words", {"vorn", " vorn ", "", "Thessaly"}}}),
            Json::array({"vorn", "Thessaly"}));
  EXPECT_EQ(stored_words(box), Json::array({"vorn", "Thessaly"}));
  const long long added = written_at(box);
  EXPECT_NE(added, start);

  struct Case {
    Json words;
    Json answer;
    bool writes;
  };
  const Case cases[] = {
      {{"vorn", " "}, {"vorn", "Thessaly"}, false},      // nothing new
      {{" vorn"}, {"vorn", "Thessaly"}, false},         // removal compares the words as sent
      {{"vorn", "absent"}, {"Thessaly"}, true},         // removes vorn
      {{"absent"}, {"Thessaly"}, false},
  };
  const char* commands[] = {"add_words_to_dictionary", "remove_words_from_dictionary", "remove_words_from_dictionary",
                            "remove_words_from_dictionary"};
  long long last = added;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cmd.ok(commands[i], {{"words", cases[i].words}}), cases[i].answer);
    EXPECT_EQ(written_at(box) != last, cases[i].writes);
    last = written_at(box);
  }
  EXPECT_EQ(stored_words(box), Json::array({"Thessaly"}));
}

// A save that fails leaves the word out of the list in memory: what the author was told could not
// be added is not in effect either.
TEST(custom_dictionary, FailedSaveLeavesTheListAsItWas) {
  CmdSandbox box("dictionary-failed-save");
  CmdSession cmd(box);
  cmd.ok("add_to_dictionary", {{"word", "Kaleth"}});
  fs::remove_all(box.config);
  std::ofstream(box.config) << "not a folder";
  EXPECT_FALSE(cmd.error("add_to_dictionary", {{"word", "vorn"}}).empty());
  EXPECT_FALSE(cmd.error("add_words_to_dictionary", {{"words", {"vorn"}}}).empty());
  EXPECT_FALSE(cmd.error("remove_words_from_dictionary", {{"words", {"Kaleth"}}}).empty());
  EXPECT_EQ(cmd.ok("get_global_config")["custom_dictionary"], Json::array({"Kaleth"}));
}

TEST(custom_dictionary, ReadsWordListsUpToTheLimit) {
  CmdSandbox box("dictionary-read");
  CmdSession cmd(box);
  const fs::path at_limit = box.root / "limit.dic";
  const fs::path above = box.root / "above.dic";
  std::ofstream(at_limit, std::ios::binary) << std::string(8388608, 'a');
  std::ofstream(above, std::ios::binary) << std::string(8388609, 'a');
  EXPECT_EQ(cmd.ok("read_dictionary_file", {{"path", at_limit.string()}}).get<std::string>().size(), 8388608u);
  EXPECT_EQ(cmd.error("read_dictionary_file", {{"path", above.string()}}),
            above.string() +
                " is 8.0 MB, which is too large to be a word list. Pick a .txt or .dic file with one word per line.");

  const fs::path latin1 = box.root / "words.txt";
  std::ofstream(latin1, std::ios::binary) << "caf\xe9\nvorn\n";
  EXPECT_EQ(cmd.ok("read_dictionary_file", {{"path", latin1.string()}}), "caf\xef\xbf\xbd\nvorn\n");
  const std::string missing = (box.root / "missing.txt").string();
  EXPECT_EQ(cmd.error("read_dictionary_file", {{"path", missing}}),
            "Couldn't open " + missing + ": No such file or directory");
}

TEST(custom_dictionary, WritesOnlyPlainWordLists) {
  CmdSandbox box("dictionary-write");
  CmdSession cmd(box);
  for (const char* name : {"words.DIC", "words.txt", "words"}) {
    SCOPED_TRACE(name);
    const fs::path path = box.root / name;
    EXPECT_TRUE(cmd.ok("write_dictionary_file", {{"path", path.string()}, {"contents", "vorn\nThessaly\n"}}).is_null());
    EXPECT_EQ(read(path), "vorn\nThessaly\n");
  }
  const fs::path csv = box.root / "words.CSV";
  EXPECT_EQ(cmd.error("write_dictionary_file", {{"path", csv.string()}, {"contents", "vorn\n"}}),
            "A dictionary is saved as a plain word list \u2014 .txt or .dic, not .csv.");
  EXPECT_FALSE(fs::exists(csv));
  const std::string nowhere = (box.root / "no" / "such" / "words.txt").string();
  std::ofstream(box.root / "no") << "a file";
  EXPECT_EQ(cmd.error("write_dictionary_file", {{"path", nowhere}, {"contents", "vorn\n"}}).rfind("Couldn't write " + nowhere + ": ", 0), 0u);
}

}  // namespace
}  // namespace tavlen::settings
