// "--export-project": a book exported to the chosen targets without a window, and the request
// and export line that the validation mode shares.
#include <algorithm>
#include <cstdio>
#include <system_error>
#include <thread>

#include "common/text.h"
#include "fonts/custom_fonts.h"
#include "project/stored_style.h"
#include "tools/epub_validate.h"
#include "typeset/engine_world.h"

namespace tavlen::tools::epub_validate {

namespace fs = std::filesystem;
using compile::ExportFormat;
using compile::ExportTarget;

namespace {

// Exports an opened book to the requested formats one after another, and supplies the request,
// export line and book opening that the validation run uses too. export_run() settles the target
// words before it touches the project, then opens the book, creates the output folder and reads
// the stored style once, which gives both the look and the metadata of every file. For a PDF,
// background threads start the engine and load the fonts while the main thread carries on. A
// failed export is counted and the others still run.
compile::CompileMeta metadata_of(const style::ProjectStyleConfig& style) {
  const auto& book = style.book_metadata;
  compile::CompileMeta meta;
  meta.title = book.title;
  meta.subtitle = book.subtitle;
  meta.author = book.author;
  meta.publisher = book.publisher;
  meta.language = book.language;
  meta.year = book.year;
  meta.is_fiction = book.is_fiction;
  meta.author_photo_path = book.author_photo_path;
  meta.contact_info = book.contact_info;
  return meta;
}

}  // namespace

// The width is counted in bytes, and longer text is neither cut nor padded: "kobo" gets six spaces
// before it, while "accessibilityFeature" with its 20 characters widens the brackets.
std::string label(const std::string& text) {
  std::string padded = text.size() < 10 ? std::string(10 - text.size(), ' ') + text : text;
  return "[" + padded + "]";
}

compile::CompileRequest build_request_fmt(ExportFormat format, const std::string& output_path, ExportTarget target,
                                          const compile::CompileMeta& metadata, const fs::path& project_folder,
                                          std::optional<style::ProjectStyleConfig> style, bool scenes_on_new_page) {
  compile::CompileRequest request;
  request.format = format;
  request.target = target;
  request.output_path = output_path;
  request.metadata = metadata;
  request.options.scenes_on_new_page = scenes_on_new_page;
  request.options.include_toc = true;
  request.options.project_mode = "fiction";
  request.options.manuscript_format = false;
  request.options.paper_size = bookparts::PaperSize::a4;
  request.options.omit_struck_text = false;
  request.theme_config = std::move(style);
  request.project_images_dir = path_text(project_folder);
  if (auto custom = fonts::custom_fonts_dir_path()) {
    std::error_code ec;
    // The folder is named in the request only when it exists. The error_code form makes an
    // unreadable path count as absent instead of throwing.
    if (fs::is_directory(*custom, ec)) request.custom_fonts_dir = path_text(*custom);
  }
  request.docx_variant = compile::DocxVariant::word;
  return request;
}

bool export_target(const std::string& label_text, const compile::CompileRequest& request, project::Database& db,
                   const std::shared_ptr<const fonts::FontCache>& font_cache, const compile::ExportWriters& writers) {
  std::printf("%s  export ... ", label(label_text).c_str());
  std::fflush(stdout);
  auto done = compile::run_compile(request, db, font_cache, writers);
  if (done) {
    std::printf("ok\n");
    return true;
  }
  // The reason goes to standard output beneath its label, and the caller learns only that the
  // export failed, so each caller keeps its own tally.
  std::printf("FAIL\n            %s\n", done.error().c_str());
  return false;
}

style::ProjectStyleConfig style_or_default(project::Database& db, const project::Services& services) {
  auto stored = project::load_project_style(db, services);
  if (stored) {
    auto style = style::read_style_config(*stored);
    // Moves the configuration out of the local Result, which is about to go away, instead of
    // copying it. Failing to load the style and failing to parse it both fall through to the
    // default below.
    if (style) return std::move(*style);
    std::fprintf(stderr, "Project style could not be read (%s); using the default style.\n", style.error().c_str());
  } else {
    std::fprintf(stderr, "Project style could not be read (%s); using the default style.\n", stored.error().c_str());
  }
  return style::ProjectStyleConfig{};
}

fs::path tool_path(const std::string& given) {
  std::error_code ec;
  fs::path absolute = fs::absolute(fs::path(given), ec);
  // Normalising works on the text alone, without following links or needing the file to exist:
  // "/work/books/../b.tavlen" becomes "/work/b.tavlen".
  return ec ? fs::path(given) : absolute.lexically_normal();
}

std::optional<project::Database> open_book(const fs::path& path, const project::Services& services) {
  // Opening a path where no book is would make an empty one and export that: refuse it instead.
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    std::fprintf(stderr, "Failed to open %s: no such project file\n", path_text(path).c_str());
    return std::nullopt;
  }
  auto db = project::Database::open(path, services);
  if (!db) {
    // The advice begins with its own full stop because it is printed directly after the error
    // text.
    const char* advice = project::is_emptied_book(path) ? ". Open it in Tavlen to repair it from a backup." : "";
    std::fprintf(stderr, "Failed to open %s: %s%s\n", path_text(path).c_str(), db.error().c_str(), advice);
    return std::nullopt;
  }
  return std::move(*db);
}

int export_run(const std::vector<std::string>& args, const ToolWorld& world) {
  if (args.empty()) {
    std::fprintf(stderr, "usage: --export-project <project.tavlen> <out_dir> [target ...]\n");
    return 2;
  }
  const fs::path project_path = tool_path(args[0]);
  const fs::path out_dir(args.size() >= 2 ? args[1] : ".");
  std::vector<std::string> words;
  // Target words start at the third argument, so they can be given only after an output folder.
  // They are lower-cased, so "PDF" and "pdf" mean the same.
  for (std::size_t i = 2; i < args.size(); ++i) words.push_back(tavlen::ascii_lower(args[i]));
  auto wanted = [&](const char* word) { return std::find(words.begin(), words.end(), word) != words.end(); };

  std::vector<TargetRow> epubs;
  bool pdf = false, docx = false, scenes_on_new_page = false;
  if (words.empty()) {
    // With no words the four EPUB targets are written; PDF and DOCX have to be asked for by name.
    epubs.assign(kTargets.begin(), kTargets.end());
  } else {
    pdf = wanted("pdf");
    docx = wanted("docx");
    scenes_on_new_page = wanted("scenes-on-new-page");
    // Going through the table and not through the words fixes the order and drops repeats: "kobo
    // apple kobo" exports apple, then kobo, once each.
    for (const auto& row : kTargets) {
      if (wanted(row.word)) epubs.push_back(row);
    }
    // An unknown word beside a known one is ignored. "scenes-on-new-page" is an option and not a
    // target, so on its own it ends here as well.
    if (!pdf && !docx && epubs.empty()) {
      std::string list;
      for (const auto& word : words) list += (list.empty() ? "\"" : ", \"") + word + "\"";
      std::fprintf(stderr, "no known target in [%s]; known: generic apple kindle kobo pdf docx\n", list.c_str());
      return 2;
    }
  }

  // The engine's program starts at once, while the book is opened and the fonts are listed: it
  // takes about as long to start as those take, and the print export waits for it.
  std::jthread starting;
  if (pdf && world.writers.engines.exports) {
    starting = std::jthread([host = world.writers.engines.exports] { (void)host->ping(); });
  }
  auto db = open_book(project_path, world.services);
  if (!db) return 1;
  std::error_code ec;
  const std::string stem = project_path.stem().string();
  // The name becomes part of every output file name, so one that is empty or not UTF-8 is replaced
  // by "project".
  const std::string book = is_valid_utf8(stem) && !stem.empty() ? stem : "project";
  const fs::path project_folder = project_path.has_parent_path() ? project_path.parent_path() : fs::path(".");
  // A folder that already exists is not an error here.
  fs::create_directories(out_dir, ec);
  if (ec) {
    std::fprintf(stderr, "Cannot create %s: %s\n", path_text(out_dir).c_str(), ec.message().c_str());
    return 1;
  }
  const style::ProjectStyleConfig style = style_or_default(*db, world.services);
  const compile::CompileMeta meta = metadata_of(style);
  const auto font_cache = world.build_font_cache ? world.build_font_cache() : nullptr;
  // The engine loads and lists the fonts while the book is walked and its markup written, so that
  // the print export finds it ready with the book's faces loaded; a word in each is enough, as the
  // export follows at once.
  std::thread warm;
  if (pdf && font_cache && world.writers.engines.exports) {
    std::optional<std::string> custom_dir;
    if (auto custom = fonts::custom_fonts_dir_path()) custom_dir = path_text(*custom);
    // The thread borrows font_cache and style by reference, so both must outlive it and stay
    // unchanged while it runs; the folder text and the engine handle are its own copies.
    warm = std::thread([&font_cache, &style, custom_dir, host = world.writers.engines.exports] {
      (void)typeset::ready_engine_for_book(*host, *font_cache, style, custom_dir);
    });
  }
  // Locals are destroyed in reverse order, so this joins the thread before warm, font_cache and
  // style go away, on every way out, an exception included. Destroying a std::thread that is still
  // joinable would call std::terminate. When no thread was started, joinable() is false and
  // nothing happens.
  struct Joined {
    std::thread& thread;
    ~Joined() {
      if (thread.joinable()) thread.join();
    }
  } joined{warm};

  int failed = 0;
  auto one = [&](const std::string& label_text, ExportFormat format, ExportTarget target, const fs::path& out) {
    // The style is copied into each request, so every export starts from the same stored one.
    auto request = build_request_fmt(format, path_text(out), target, meta, project_folder, style, scenes_on_new_page);
    if (export_target(label_text, request, *db, font_cache, world.writers)) {
      std::printf("            %s\n", path_text(out).c_str());
    } else {
      ++failed;
    }
  };
  for (const auto& row : epubs) {
    // The target word in the name keeps the packages of one book from overwriting each other:
    // "Novel - apple.epub", "Novel - kobo.epub".
    one(row.word, ExportFormat::epub, row.target, out_dir / (book + " - " + row.word + ".epub"));
  }
  if (docx) one("docx", ExportFormat::docx, ExportTarget::generic, out_dir / (book + ".docx"));
  // The PDF comes last, which leaves the engine the time of the other exports to get ready.
  if (pdf) one("pdf", ExportFormat::pdf, ExportTarget::print, out_dir / (book + ".pdf"));
  // Flushed before the count goes to standard error, so that the lines keep their order when both
  // streams end up in one place.
  std::fflush(stdout);
  if (failed > 0) {
    std::fprintf(stderr, "%d target(s) failed to export\n", failed);
    return 1;
  }
  return 0;
}

}  // namespace tavlen::tools::epub_validate
