// The largest process of a long book's print export, as an author meets it on the command line:
// `tavlen --export-project BOOK OUT pdf` in a new process, whose largest resident size (the back
// end's or the engine host's, whichever is larger) the system reports when it ends. Books of 0.5,
// 2 and 4 million words (the benchmark novel's chapters over and over, with their footnotes and
// two index marks each), each plain, with endnotes and with an index page of 250 entries. Prints each peak and time, and each peak's ratio to
// the plain 0.5-million-word book's (target: every peak under 1.5 GiB), then checks each file with
// qpdf --check, pdffonts and poppler's pdftotext (target: not a word from any), and ends with
// status 1 when a target is missed.
//
// Usage: bench_engine_peak [largest words] (4000000 unless told; the largest book takes minutes
// and gigabytes, so run it alone)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_app.h"

namespace fs = std::filesystem;
using namespace tavlen;

namespace {

// The chapter's body with an index mark of one of 200 terms at the end of its first paragraph
// and one of 50 more at the end of its last, which the book's index lists once it has an index
// page (without one they write nothing).
std::string with_index_marks(const std::string& content, std::size_t chapter) {
  Json doc = Json::parse(content);
  std::vector<Json*> paragraphs;
  for (Json& block : doc["content"]) {
    if (block.value("type", std::string()) == "paragraph" && block.contains("content")) paragraphs.push_back(&block);
  }
  if (paragraphs.empty()) return content;
  const auto mark = [&](const std::string& id, const std::string& term) {
    return Json{{"type", "indexMark"}, {"attrs", {{"id", id}, {"term", term}}}};
  };
  const std::string n = std::to_string(chapter);
  paragraphs.front()->at("content").push_back(mark("term-" + n, "Term " + std::to_string(chapter % 200)));
  paragraphs.back()->at("content").push_back(mark("place-" + n, "Place " + std::to_string(chapter % 50)));
  return doc.dump();
}

// The book of about `words` words, the novel's chapters taken in turn with their index marks,
// written through the window's calls and closed again.
fs::path write_book(bench::BenchApp& app, const bench::Novel& novel, const fs::path& parent, std::size_t words) {
  bench::Novel book;
  const std::size_t per_chapter = novel.words / novel.chapters.size();
  const std::size_t chapters = (words + per_chapter - 1) / per_chapter;
  for (std::size_t c = 0; c < chapters; ++c) {
    bench::NovelChapter chapter = novel.chapters[c % novel.chapters.size()];
    chapter.title = "Chapter " + std::to_string(c + 1);
    chapter.content = with_index_marks(chapter.content, c + 1);
    book.chapters.push_back(std::move(chapter));
  }
  return bench::write_closed_novel_project(app, book, parent);
}

fs::path book_file_in(const fs::path& dir) {
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.path().extension() == ".tavlen") return entry.path();
  }
  std::fprintf(stderr, "No book file in %s\n", dir.string().c_str());
  std::exit(1);
}

// The book made the next kind: endnotes in place of footnotes, then footnotes again and an index
// page at its end.
void make_kind(bench::BenchApp& app, const fs::path& book, const std::string& kind) {
  bench::must(app.call("open_project", {{"path", book.string()}}));
  Json style = bench::must(app.call("get_project_style"));
  style["notes"]["style"] = kind == "endnotes" ? "endnote" : "footnote";
  bench::must(app.call("save_project_style", {{"config", style}}));
  if (kind == "index") {
    const Json ids = bench::must(app.call("get_system_folder_ids"));
    bench::must(app.call("create_special_page", {{"parentId", ids["draftId"]}, {"docType", "index"}, {"position", 1000000}}));
  }
  bench::must(app.call("close_project"));
}

struct Export {
  bool ok = false;
  double seconds = 0;
  double peak_mib = 0;
};

// One export in a new process: its time, and the largest resident size of it and the processes
// it waited for (the engine host), as the system counts them.
Export export_pdf(const fs::path& book, const fs::path& out) {
  fs::remove_all(out);
  fs::create_directories(out);
  // What this process printed goes out before the child's standard output is closed over it.
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const std::string exe = TAVLEN_EXE, from = book.string(), to = out.string();
    if (!std::freopen("/dev/null", "w", stdout)) std::_Exit(126);
    ::execl(exe.c_str(), exe.c_str(), "--export-project", from.c_str(), to.c_str(), "pdf", static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return {};
  Export result;
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return result;
}

// The command's standard output and error.
std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// What the tools a printer or reader runs say of the file, untimed: "" when qpdf finds no error,
// pdffonts lists embedded fonts only and poppler reads every page's text without a word.
std::string complaints_of(const fs::path& folder) {
  fs::path pdf;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".pdf") pdf = entry.path();
  }
  if (pdf.empty()) return "no PDF was written";
  const std::string quoted = "'" + pdf.string() + "'";
  std::string out;
  const std::string check = output_of("qpdf --check " + quoted);
  if (check.find("No syntax or stream encoding errors found") == std::string::npos || check.find("WARNING") != std::string::npos) {
    out += "qpdf: " + check.substr(0, 400) + "\n";
  }
  const std::string fonts = output_of("pdffonts " + quoted);
  std::size_t line_start = fonts.find('\n', fonts.find("------"));
  for (std::size_t at = line_start; at != std::string::npos && at + 1 < fonts.size(); at = fonts.find('\n', at + 1)) {
    const std::string line = fonts.substr(at + 1, fonts.find('\n', at + 1) - at - 1);
    // The columns "emb sub uni" read "yes yes yes" for every font of the book.
    if (!line.empty() && line.find("yes yes yes") == std::string::npos) out += "pdffonts: " + line + "\n";
  }
  const std::string text = output_of("pdftotext " + quoted + " /dev/null");
  if (!text.empty()) out += "pdftotext: " + text.substr(0, 400) + "\n";
  return out;
}

// The index's line of "Term 1" on the book's last pages, to show that it lists its pages.
std::string index_line(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".pdf") continue;
    const std::string quoted = "'" + entry.path().string() + "'";
    const std::string info = output_of("pdfinfo " + quoted);
    const std::size_t at = info.find("Pages:");
    if (at == std::string::npos) break;
    const long pages = std::atol(info.c_str() + at + 6);
    const std::string text =
        output_of("pdftotext -f " + std::to_string(std::max(1L, pages - 8)) + " -l " + std::to_string(pages) + " " + quoted + " -");
    const std::size_t line = text.find("Term 1,");
    if (line != std::string::npos) return text.substr(line, std::min<std::size_t>(80, text.find('\n', line) - line));
  }
  return "not found";
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t largest = argc > 1 ? static_cast<std::size_t>(std::max(500000L, std::atol(argv[1]))) : 4000000;
  const fs::path dir = fs::temp_directory_path() / "tavlen-bench-engine-peak";
  fs::remove_all(dir);
  bench::BenchApp app(dir / "sandbox", TAVLEN_FONTS_DIR);
  const bench::Novel novel = bench::generate_novel();

  std::vector<std::size_t> sizes;
  for (std::size_t words : {500000UL, 2000000UL, 4000000UL}) {
    if (words <= largest) sizes.push_back(words);
  }
  double plain_half = 0;
  bool met = true;
  for (std::size_t words : sizes) {
    // One book at a time, each made the next kind after its export, so that the disk holds one.
    const fs::path book = book_file_in(write_book(app, novel, dir / std::to_string(words), words));
    for (const std::string kind : {"plain", "endnotes", "index"}) {
      if (kind != "plain") make_kind(app, book, kind);
      const Export pdf = export_pdf(book, dir / "out");
      if (!pdf.ok) std::printf("%zu words, %s: the export failed\n", words, kind.c_str());
      if (kind == "plain" && words == 500000) plain_half = pdf.peak_mib;
      met = met && pdf.ok && pdf.peak_mib < 1536;
      std::printf("pdf of %zu words, %s: largest process %.0f MiB (%.2f of the plain 0.5 million words), %.1f s\n", words,
                  kind.c_str(), pdf.peak_mib, plain_half > 0 ? pdf.peak_mib / plain_half : 0.0, pdf.seconds);
      std::fflush(stdout);
      if (pdf.ok) {
        const std::string complaints = complaints_of(dir / "out");
        std::printf("  qpdf --check, pdffonts, pdftotext: %s\n", complaints.empty() ? "clean" : complaints.c_str());
        met = met && complaints.empty();
        if (kind == "index") std::printf("  the index: %s\n", index_line(dir / "out").c_str());
      }
    }
    fs::remove_all(dir / std::to_string(words));
  }
  std::printf("target: every largest process under 1536 MiB: %s\n", met ? "met" : "missed");
  fs::remove_all(dir);
  return met ? 0 : 1;
}
