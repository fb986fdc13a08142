// The outside tools a printer or reader would run on a PDF, for the tests: pdfinfo, pdffonts,
// pdftotext and qpdf, each run on a file and answering its output.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/atomic_file.h"
#include "compile/run_compile.h"
#include "testing/outside_program.h"
#include "typeset/pdf_output.h"

namespace tavlen::typeset::testing {

inline std::string run_tool(const std::string& command) {
  const auto read = tavlen::testing::run_reader(command);
  return read.ok() ? read.output : read.output + "\n[exit status " + std::to_string(read.status) + "]";
}

// Runs `tool` with `options` on the bytes written to a file in `folder`, then `after` (pdftotext
// takes "-" there to print the text).
inline std::string run_on_pdf(const std::string& tool, const std::string& options, const std::string& bytes,
                              const std::filesystem::path& folder, const std::string& after = "") {
  std::filesystem::path file = folder / "checked.pdf";
  if (!tavlen::write_file_atomic(file, bytes)) return "[cannot write " + file.string() + "]";
  return run_tool(tool + " " + options + " '" + file.string() + "' " + after);
}

// The numbers of `box` for `page` in pdfinfo -box output, single-spaced: "0.00 9.00 432.00 657.00";
// "" when pdfinfo listed none.
inline std::string pdfinfo_box(const std::string& info, int page, const std::string& box) {
  // pdfinfo right-aligns the page number in four places.
  std::string number = std::to_string(page);
  std::string key = "Page " + std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') + number + " " + box + ":";
  auto at = info.find(key);
  if (at == std::string::npos) return "";
  auto end = info.find('\n', at);
  std::string line = info.substr(at + key.size(), end - at - key.size());
  std::string out;
  for (char c : line) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A folder removed with everything in it at the end of the test.
struct TempFolder {
  std::filesystem::path path;
  explicit TempFolder(const std::string& name)
      : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// A print request for `out` in `style`: English unless told, no contents page.
inline compile::CompileRequest print_request(const std::filesystem::path& out, const style::ProjectStyleConfig& style,
                                             compile::ExportFormat format = compile::ExportFormat::pdf,
                                             std::string language = "en") {
  compile::CompileRequest request;
  request.format = format;
  request.output_path = out.string();
  request.theme_config = style;
  request.metadata.title = "A Book";
  request.metadata.language = std::move(language);
  request.options.include_toc = false;
  return request;
}

// The pipeline's writers with the print writer only.
inline compile::ExportWriters print_writers() {
  compile::ExportWriters writers;
  writers.pdf = typeset::pdf_writer();
  writers.engines = engine::process_hosts();
  return writers;
}

// A book compiled to a PDF at `out` with the print writer only (English, no contents page).
inline Result<std::vector<compile::ExportWarning>> compile_pdf(project::Database& db, const style::ProjectStyleConfig& style,
                                                                const std::filesystem::path& out) {
  return compile::run_compile(print_request(out, style), db, nullptr, print_writers());
}

}  // namespace tavlen::typeset::testing
