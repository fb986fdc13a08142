// The back end in the benchmark's process, as the window drives it, and the benchmark novel
// written as a project through its commands.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "bench/novel_fixture.h"
#include "common/json.h"
#include "common/result.h"

namespace tavlen::bench {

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

// The answer's value; ends the process with its error sentence when the call failed.
Json must(Result<Json> answer);

// An answer as the window's bridge hands it to the page: the value in its {"ok": …} envelope,
// written as JSON text.
std::string window_answer_text(Json value);

// Creates the project "Novel" in `parent` with one chapter document per chapter, in order, and
// leaves it open. The error names the call that failed.
Status write_novel_project(BenchApp& app, const Novel& novel, const std::filesystem::path& parent);

// The same project written into `parent` (made when missing) and closed again: answers its
// folder, "{parent}/Novel". Ends the process with the error when a call fails.
std::filesystem::path write_closed_novel_project(BenchApp& app, const Novel& novel, const std::filesystem::path& parent);

// The novel as an open project in a fresh folder "{name}" of the temporary folder, which goes
// with it. Ends the process with the error when a call fails.
struct NovelProject {
  std::filesystem::path dir;
  BenchApp app;
  Novel novel;

  NovelProject(const std::string& name, const std::filesystem::path& fonts_dir);
  ~NovelProject();

  // One "compile_document" for the format and target, writing `out`; ends the process with the
  // error when it fails.
  void export_to(const std::string& format, const std::string& target, const std::filesystem::path& out);
};

}  // namespace tavlen::bench
