// Files that are no files, or too large ones, given to the imports through tavlen-cmd: each is
// refused at once with a sentence naming it, the process keeps answering, and the book is left
// byte for byte as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/json.h"
#include "testing/cmd_session.h"

using tavlen::Json;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file of `size` bytes that takes no disk: a hole.
void sparse(const fs::path& file, std::uintmax_t size) {
  std::ofstream(file).close();
  fs::resize_file(file, size);
}

TEST(HostileFiles, PipesDevicesAndHugeFilesAreRefusedAtOnce) {
  tavlen::testing::SandboxSession cmd("hostile-files");
  Json book = cmd.ok("create_project", {{"name", "Book"}, {"parentDir", cmd.books.string()}});
  const std::string research = cmd.ok("get_system_folder_ids")["researchId"];
  const fs::path file = book["dbPath"].get<std::string>();
  const fs::path wal = file.string() + "-wal";
  const std::string before = slurp(file), wal_before = slurp(wal);

  const fs::path in = cmd.root / "in";
  fs::create_directories(in);
  const fs::path fifo = in / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  sparse(in / "huge.docx", (1ull << 30) + 1);
  sparse(in / "huge.html", (256ull << 20) + 1);

  // A named pipe without a writer used to hold the import (and, for a saved page, every command
  // after it) for good; a link to /dev/zero used to read until memory ran out.
  const std::string not_regular = ": it is not a regular file";
  struct Case {
    std::string command, name;
    const char* target;  // what the file is, or a link to it; null: the file is in place already
    std::string sentence;  // what the answer says after the file's path, or in full when it starts with "!"
  };
  const Case cases[] = {
      {"import_manuscript", "pipe.docx", "fifo", not_regular},
      {"import_manuscript", "pipe.epub", "fifo", not_regular},
      {"import_manuscript", "pipe.zip", "fifo", not_regular},
      {"import_manuscript", "zero.docx", "/dev/zero", not_regular},
      {"import_manuscript", "zero.epub", "/dev/zero", not_regular},
      {"import_manuscript", "zero.zip", "/dev/zero", not_regular},
      {"import_manuscript", "huge.docx", nullptr, ": it is larger than 1024 MB, the most a Word document may have"},
      {"import_saved_webpage", "pipe.html", "fifo", not_regular},
      {"import_saved_webpage", "pipe.webarchive", "fifo", not_regular},
      {"import_saved_webpage", "zero.html", "/dev/zero", not_regular},
      {"import_saved_webpage", "zero.webarchive", "/dev/zero", not_regular},
      {"import_saved_webpage", "huge.html", nullptr, "!That file is too large to import (over 256 MB)."},
  };
  for (const Case& c : cases) {
    const fs::path path = in / c.name;
    if (c.target) fs::create_symlink(std::string(c.target) == "fifo" ? fifo : fs::path(c.target), path);
    Json args = c.command == "import_manuscript" ? Json{{"path", path.string()}}
                                                  : Json{{"sourcePath", path.string()}, {"parentId", research}};
    const std::string sentence = cmd.error(c.command, args);
    if (c.sentence.starts_with("!")) {
      EXPECT_EQ(sentence, c.sentence.substr(1)) << c.command << " " << c.name;
    } else {
      EXPECT_NE(sentence.find(path.string() + c.sentence), std::string::npos) << c.command << " " << c.name << ": " << sentence;
    }
    // The process still answers.
    EXPECT_EQ(cmd.ok("get_system_folder_ids")["researchId"], research) << c.name;
  }
  EXPECT_TRUE(slurp(file) == before);
  EXPECT_TRUE(slurp(wal) == wal_before);
  std::size_t stored = 0;
  if (fs::exists(file.parent_path() / "research"))
    for (const auto& entry : fs::recursive_directory_iterator(file.parent_path() / "research")) stored += entry.is_regular_file();
  EXPECT_EQ(stored, 0u);
}

}  // namespace
