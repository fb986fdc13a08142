// SVG drawings in a Markdown manuscript, imported through tavlen-cmd as the import dialog calls it
// ("create_project", then "import_markdown_manuscript"), each run a new process in a sandbox of its
// own, timed with its peak memory (the process's largest resident size):
//   1. a book of five chapters showing 20 small drawings (about 200 x 150, with text, a gradient
//      and a path) and 5 PNGs, beside the same book with the 20 drawings drawn as PNGs beforehand,
//      which the import stores unchanged without starting the picture library (ratios printed);
//   2. one drawing of 1000 x 750 beside the same chapter with it as a PNG: the picture library's
//      start-up (loading libvips and the libraries it brings, its modules, fontconfig and the
//      drawing library's fonts), paid once a process;
//   3. 20 such drawings beside one: what each further drawing costs, in time beside librsvg's own
//      converter drawing and writing the same drawing as a PNG (rsvg-convert once per drawing, less
//      its run on a drawing of one pixel; target: at most 1), and in the peak (target: below the
//      drawing's 2.9 MB of pixels; libvips' operation cache once kept about twice that of every
//      drawing, 6 MB each).
// The peak is the process's own: the bench never loads the picture library (rsvg-convert draws the
// PNGs), since a process started by posix_spawn counts its parent's resident size before its exec.
//
// Usage: build/bench/bench_svg_import [runs] [tavlen-cmd]   (needs rsvg-convert on the path; the
// build's own tavlen-cmd unless another is named, such as an older build's for a comparison)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/median_time.h"
#include "common/ids.h"
#include "common/json.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using tavlen::Json;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

void write(const fs::path& file, const std::string& text) {
  if (!(std::ofstream(file, std::ios::binary) << text)) fail("could not write " + file.string());
}

// Drawing `i` of a book, at `width` x `height`, in the shapes a small figure has.
std::string drawing(int i, int width, int height) {
  static const char* kColours[] = {"#c9566b", "#5a8c6e", "#5a7a94", "#d4a853", "#8b7db8"};
  const std::string colour = kColours[i % 5], n = std::to_string(i);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" viewBox=\"0 0 200 150\">\n"
         "  <defs><linearGradient id=\"g" + n + "\"><stop offset=\"0\" stop-color=\"" + colour +
         "\"/><stop offset=\"1\" stop-color=\"#fff\"/></linearGradient></defs>\n"
         "  <rect x=\"5\" y=\"5\" width=\"190\" height=\"140\" rx=\"12\" fill=\"url(#g" + n + ")\" stroke=\"#333\"/>\n"
         "  <circle cx=\"" + std::to_string(40 + i * 5) + "\" cy=\"70\" r=\"25\" fill=\"" + colour + "\" opacity=\"0.7\"/>\n"
         "  <path d=\"M10 140 L" + std::to_string(60 + i * 4) + " 40 L190 140 Z\" fill=\"none\" stroke=\"#222\" stroke-width=\"2\"/>\n"
         "  <text x=\"100\" y=\"30\" font-family=\"sans-serif\" font-size=\"16\" text-anchor=\"middle\">Figure " +
         std::to_string(i + 1) + "</text>\n</svg>\n";
}

// The drawing as a PNG, drawn by librsvg's own converter (the bench itself never loads the
// picture library, so that the memory of the processes it starts is theirs alone).
void write_png(const fs::path& folder, const std::string& name, const std::string& svg) {
  const fs::path source = folder / (name + ".source.svg"), target = folder / name;
  write(source, svg);
  const std::string command = "rsvg-convert -o '" + target.string() + "' '" + source.string() + "'";
  if (std::system(command.c_str()) != 0) fail("could not run rsvg-convert");
  fs::remove(source);
}

// `count` drawings of `width` x `height` in five chapters (four a chapter while they last), each
// chapter ending with a PNG when `photos`; as PNG files drawn beforehand when `as_png`.
void write_book(const fs::path& folder, int count, int width, int height, bool photos, bool as_png) {
  fs::create_directories(folder);
  const int chapters = (count + 3) / 4;
  for (int c = 0; c < chapters; ++c) {
    std::string text = "# Chapter " + std::to_string(c + 1) + "\n\nSome words of the chapter, *with* emphasis.\n";
    for (int k = c * 4; k < std::min(count, c * 4 + 4); ++k) {
      const std::string svg = drawing(k, width + k, height);
      const std::string name = "fig" + std::to_string(k + 1) + (as_png ? ".png" : ".svg");
      if (as_png) write_png(folder, name, svg);
      else write(folder / name, svg);
      text += "\n![Figure " + std::to_string(k + 1) + "](" + name + ")\n\nText after figure " + std::to_string(k + 1) + ".\n";
    }
    if (photos) {
      const std::string name = "photo" + std::to_string(c + 1) + ".png";
      write_png(folder, name, drawing(c + 40, 200, 150));
      text += "\n![Photo](" + name + ")\n";
    }
    write(folder / ("0" + std::to_string(c + 1) + " Chapter.md"), text);
  }
}

struct Run {
  double ms = 0;
  double peak_mb = 0;
};

const char* tavlen_cmd = TAVLEN_CMD;

// One tavlen-cmd process that makes a book in `sandbox` and imports `folder` into it.
Run import_once(const fs::path& sandbox, const fs::path& folder) {
  fs::remove_all(sandbox);
  for (const char* sub : {"home", "data", "config", "books", "tmp"}) fs::create_directories(sandbox / sub);
  const std::string calls =
      Json{{"cmd", "create_project"}, {"args", {{"name", "Book"}, {"parentDir", (sandbox / "books").string()}}}}.dump() +
      "\n" + Json{{"cmd", "import_markdown_manuscript"}, {"args", {{"path", folder.string()}}}}.dump() + "\n";
  write(sandbox / "calls.jsonl", calls);
  std::vector<std::string> env = {"HOME=" + (sandbox / "home").string(), "XDG_DATA_HOME=" + (sandbox / "data").string(),
                                  "XDG_CONFIG_HOME=" + (sandbox / "home/.config").string(),
                                  "TAVLEN_CONFIG_DIR=" + (sandbox / "config").string(), "TMPDIR=" + (sandbox / "tmp").string()};
  if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
  std::vector<char*> envp, argv = {const_cast<char*>(tavlen_cmd), nullptr};
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, (sandbox / "calls.jsonl").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, (sandbox / "answers.jsonl").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, (sandbox / "errors.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, tavlen_cmd, &files, nullptr, argv.data(), envp.data()) != 0) fail("could not start tavlen-cmd");
  posix_spawn_file_actions_destroy(&files);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("tavlen-cmd failed");
  Run run;
  run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.peak_mb = usage.ru_maxrss / 1024.0;
  // Both calls answered ok.
  std::ifstream answers(sandbox / "answers.jsonl");
  int ok = 0;
  for (std::string line; std::getline(answers, line);)
    if (line.starts_with("{\"ok\"")) ++ok;
  if (ok != 2) fail("the import of " + folder.string() + " failed; see " + (sandbox / "answers.jsonl").string());
  return run;
}

// Medians of `runs` imports of `a` and of `b`, taken in turn so both meet the same load.
std::pair<Run, Run> median_pair(int runs, const fs::path& sandbox, const fs::path& a, const fs::path& b) {
  std::vector<double> a_ms, a_mb, b_ms, b_mb;
  for (int i = 0; i < runs; ++i) {
    Run first = import_once(sandbox, a), second = import_once(sandbox, b);
    a_ms.push_back(first.ms), a_mb.push_back(first.peak_mb), b_ms.push_back(second.ms), b_mb.push_back(second.peak_mb);
  }
  using tavlen::bench::median;
  return {{median(a_ms), median(a_mb)}, {median(b_ms), median(b_mb)}};
}

// The median time of rsvg-convert drawing each of `files` as a PNG, one process each.
double rsvg_convert_ms(int runs, const std::vector<fs::path>& files, const fs::path& out) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    for (const fs::path& file : files) {
      const std::string command = "rsvg-convert -o '" + out.string() + "' '" + file.string() + "'";
      if (std::system(command.c_str()) != 0) fail("could not run rsvg-convert");
    }
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return tavlen::bench::median(times);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (argc > 2) tavlen_cmd = argv[2];
  const fs::path dir = fs::temp_directory_path() / ("tavlen-bench-svg-import-" + tavlen::new_uuid());
  write_book(dir / "drawings", 20, 200, 150, true, false);
  write_book(dir / "pngs", 20, 200, 150, true, true);
  write_book(dir / "large", 20, 1000, 750, false, false);
  write_book(dir / "large-one", 1, 1000, 750, false, false);
  write_book(dir / "large-one-png", 1, 1000, 750, false, true);
  const fs::path sandbox = dir / "sandbox";

  auto [drawings, pngs] = median_pair(runs, sandbox, dir / "drawings", dir / "pngs");
  std::printf("20 small drawings and 5 PNGs: %.0f ms, peak %.1f MB; the same as 25 PNGs: %.0f ms, peak %.1f MB; "
              "ratios %.2f in time, %.2f in memory\n",
              drawings.ms, drawings.peak_mb, pngs.ms, pngs.peak_mb, drawings.ms / pngs.ms, drawings.peak_mb / pngs.peak_mb);

  auto [one, one_png] = median_pair(runs, sandbox, dir / "large-one", dir / "large-one-png");
  std::printf("one drawing: %.0f ms, peak %.1f MB; it as a PNG: %.0f ms, peak %.1f MB; the picture library's start-up "
              "and the one drawing: %.0f ms, %.1f MB\n",
              one.ms, one.peak_mb, one_png.ms, one_png.peak_mb, one.ms - one_png.ms, one.peak_mb - one_png.peak_mb);

  auto [large, one_again] = median_pair(runs, sandbox, dir / "large", dir / "large-one");
  std::vector<fs::path> files, dots;
  for (int k = 0; k < 20; ++k) files.push_back(dir / "large" / ("fig" + std::to_string(k + 1) + ".svg"));
  write(dir / "dot.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>\n");
  dots.assign(files.size(), dir / "dot.svg");
  const double peer_ms = (rsvg_convert_ms(runs, files, dir / "out.png") - rsvg_convert_ms(runs, dots, dir / "out.png")) / 20;
  const double each_ms = (large.ms - one_again.ms) / 19, each_mb = (large.peak_mb - one_again.peak_mb) / 19;
  const double pixels_mb = 1000.0 * 750 * 4 / (1024 * 1024);
  std::printf("20 drawings of 1000 x 750: %.0f ms, peak %.1f MB; one of them: %.0f ms, peak %.1f MB\n", large.ms,
              large.peak_mb, one_again.ms, one_again.peak_mb);
  std::printf("each further drawing: %.1f ms beside rsvg-convert's %.1f ms, ratio %.2f (target <= 1); "
              "%.2f MB more at the peak (target < %.1f MB, its pixels)\n",
              each_ms, peer_ms, each_ms / peer_ms, each_mb, pixels_mb);
  fs::remove_all(dir);
  return 0;
}
