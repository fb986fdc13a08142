// The application log: nothing before init, first init wins, whole lines from threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "common/applog.h"
#include "common/ids.h"

namespace fs = std::filesystem;

namespace {

// Follows one log through its life: logging before a folder is set, two calls of init, a message
// of two lines, a deleted folder and eight threads writing at once. The steps build on one
// another, since the path set by the first init stays for the rest of the process and each line
// count includes what earlier steps left in the file. lines_of reads the file anew at each check.
std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// One process-wide log path, so the whole life of the log is one test.
TEST(AppLog, LifeOfTheLog) {
  fs::path first = fs::temp_directory_path() / ("tavlen-log-" + tavlen::new_uuid());
  fs::path second = fs::temp_directory_path() / ("tavlen-log-" + tavlen::new_uuid());

  tavlen::applog::log("early", "lost");
  EXPECT_TRUE(tavlen::applog::path().empty());
  EXPECT_FALSE(fs::exists(first));

  tavlen::applog::init(first);
  tavlen::applog::init(second);
  EXPECT_EQ(tavlen::applog::path(), first / "logs" / "app.log");
  EXPECT_FALSE(fs::exists(first)) << "init creates nothing";

  tavlen::applog::log("db migrate", "line one\nline two");
  auto lines = lines_of(tavlen::applog::path());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[db migrate\] line one)")));
  EXPECT_EQ(lines[1], "line two");

  // Only the logs folder goes, not the path, so the next message has to make the folder and file
  // again. The new file then holds that single line.
  fs::remove_all(first / "logs");
  tavlen::applog::log("backup", "after the folder was deleted");
  EXPECT_EQ(lines_of(tavlen::applog::path()).size(), 1u);

  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i) tavlen::applog::log("thread", std::string(200, char('a' + t)));
    });
  }
  for (auto& thread : threads) thread.join();
  lines = lines_of(tavlen::applog::path());
  // The one line from the backup step plus 8 threads with 50 messages each gives 401 lines.
  ASSERT_EQ(lines.size(), 1u + 8 * 50);
  // The backreference asks for one letter 200 times in a row, so a line in which two threads'
  // texts were mixed would not match.
  std::regex whole(R"(.* \[thread\] ([a-h])\1{199})");
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], whole)) << lines[i];
  EXPECT_FALSE(fs::exists(second));
  fs::remove_all(first);
}
