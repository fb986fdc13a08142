// The benchmark novel, shared by the export benchmarks: 40 chapters of three scenes, 120,000
// words of narration and dialogue with italics, scene breaks and 30 footnotes, the same every
// run. It comes as the TipTap bodies of the chapters and as Markdown for the peer tools, and can
// be written as a project through the application's own commands.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace tavlen::bench {

struct NovelChapter {
  std::string title;
  std::string content;  // TipTap JSON
};

struct Novel {
  std::vector<NovelChapter> chapters;
  std::string markdown;
  std::size_t words = 0;
  std::size_t footnotes = 0;
};

Novel generate_novel();

// The back end in this process, as the window drives it: calls by name, answered when done.
// Its application data, configuration and runtime folders are in `sandbox`.
class BenchApp {
 public:
  explicit BenchApp(const std::filesystem::path& sandbox, const std::filesystem::path& fonts_dir);
  ~BenchApp();
  BenchApp(const BenchApp&) = delete;
  BenchApp& operator=(const BenchApp&) = delete;

  // The answer's value, or its error sentence.
  Result<Json> call(const std::string& cmd, const Json& args = Json::object());

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Creates the project "Novel" in `parent` with one chapter document per chapter, in order, and
// leaves it open. The error names the call that failed.
Status write_novel_project(BenchApp& app, const Novel& novel, const std::filesystem::path& parent);

}  // namespace tavlen::bench
