// An outside program that dies before making anything is run once more, and when it dies again the
// answer carries what both runs said; one that answered, however badly, runs once.
#include "testing/outside_program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tavlen::testing {
namespace {

namespace fs = std::filesystem;

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("tavlen-outside-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
  // A shell script in the folder whose body knows its run's number as $n; the command that runs it.
  std::string script(const std::string& body) const {
    fs::remove(dir / "runs");
    std::ofstream(dir / "program.sh") << "cd '" << dir.string()
                                      << "'\nn=$(( $(cat runs 2>/dev/null || echo 0) + 1 )); echo $n > runs\n" << body << "\n";
    return "sh '" + (dir / "program.sh").string() + "'";
  }
  int runs() const {
    std::ifstream in(dir / "runs");
    int n = 0;
    in >> n;
    return n;
  }
};

TEST(OutsideProgram, RunsOnceMoreOnlyWhatDiedBeforeMakingAnything) {
  Scratch scratch;
  const fs::path product = scratch.dir / "made.pdf";
  struct Case {
    const char* what;
    std::string body;
    int runs, status;
    bool both_outputs;
  } cases[] = {
      {"dies at its first start", "if [ $n = 1 ]; then echo starting; kill -9 $$; fi; echo ok > made.pdf", 2, 0, false},
      {"dies twice", "echo start $n; kill -ABRT $$", 2, 128 + 6, true},
      {"makes its file at once", "echo ok > made.pdf", 1, 0, false},
      {"fails at once, making nothing", "echo 'no such file' >&2; exit 1", 2, 1, true},
  };
  for (const Case& c : cases) {
    fs::remove(product);
    const ProgramRun run = run_converter(scratch.script(c.body), product);
    EXPECT_EQ(scratch.runs(), c.runs) << c.what;
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output;
    EXPECT_EQ(run.output.find("[first run") != std::string::npos, c.both_outputs) << c.what << "\n" << run.output;
  }
  // A reader that answered with a failure of its own runs once; one ended by a signal twice.
  EXPECT_EQ(run_reader(scratch.script("echo 'not a PDF'; exit 1")).status, 1);
  EXPECT_EQ(scratch.runs(), 1);
  EXPECT_EQ(run_reader(scratch.script("kill -SEGV $$")).status, 128 + 11);
  EXPECT_EQ(scratch.runs(), 2);
}

}  // namespace
}  // namespace tavlen::testing
