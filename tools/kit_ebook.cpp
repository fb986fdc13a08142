// "--build-kit-ebook": the guide "From Tavlen to the Stores" built from a folder of Markdown,
// with the non-fiction kit's design, and exported as a generic EPUB and a PDF.
#include <algorithm>
#include <cstdio>
#include <system_error>

#include "binder/document_create.h"
#include "binder/root_folders.h"
#include "codex/codex_seeds.h"
#include "common/text.h"
#include "project/project_settings.h"
#include "project/stored_style.h"
#include "style/field_table.h"
#include "tools/genre_kits.h"
#include "tools/internal/kit_lines.h"

namespace tavlen::tools::genre_kits {

namespace fs = std::filesystem;

namespace {

// The guide's sources when the mode is given no folder: the source tree's, from its root.
constexpr const char* kDefaultSource = "tools/kit-guide";

// The text of the first section whose heading begins with `word`.
Result<std::string> front_section(const Sections& front, const std::string& word) {
  for (const auto& [heading, body] : front.sections) {
    if (heading.starts_with(word)) return body;
  }
  return err("00-front.md has no \"## " + word + "\"");
}

// "3. Word" -> "Word": a chapter number before the title goes.
std::string chapter_title(const std::string& heading) {
  // In "3. Word" the dot is at 1 and the first character that is no digit is at 1 too, so the text
  // from 3 on, "Word", is returned. In "Dr. Word" a letter comes before the dot and the heading
  // stays whole.
  const auto dot = heading.find(". ");
  if (dot == std::string::npos || dot == 0) return heading;
  if (heading.find_first_not_of("0123456789") < dot) return heading;
  return heading.substr(dot + 2);
}

// The chapter files: Markdown whose name begins with a digit, but not "00", in byte order.
Result<std::vector<fs::path>> chapter_files(const fs::path& source) {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::directory_iterator it(source, ec);
  if (ec) return err(ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (it->path().extension() != ".md" || name.empty() || name[0] < '0' || name[0] > '9' || name.starts_with("00")) {
      continue;
    }
    files.push_back(it->path());
  }
  // Names are compared as text, not as numbers: "10-x.md" sorts before "2-x.md", so the files need
  // zero-padded numbers such as "02" to keep chapter order.
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
  return files;
}

std::string page_json(std::string_view markdown) { return md_json(ebook_markdown(markdown)); }

}  // namespace

// Prepares the guide's Markdown for the book. Rules and screenshot placeholders are dropped,
// inside block quotes too, and a level-three heading in a quote becomes a bold line: "> ### Tip"
// turns into "> **Tip**". Other lines pass unchanged, each ended with LF.
std::string ebook_markdown(std::string_view text) {
  std::string out;
  for (std::string_view line : lines(text)) {
    // Serves the test below only; the line itself is what gets written, so a kept quote keeps its
    // marks.
    std::string_view inner = line;
    while (inner.starts_with('>')) inner.remove_prefix(1);
    inner = tavlen::trim_white_space(inner);
    if (inner == "---" || inner.starts_with("[SCREENSHOT")) continue;
    if (line.starts_with("> ### ")) {
      out += "> **" + std::string(tavlen::trim_white_space(line.substr(6))) + "**\n";
      continue;
    }
    out += line;
    out += '\n';
  }
  return out;
}

// Reads and checks the front matter and chapters before it touches the output, so a missing
// section or unreadable chapter leaves an earlier build in place. After that it rebuilds the
// project from nothing and answers the path of its file.
Result<fs::path> build_ebook(const fs::path& source, const fs::path& kits, const fs::path& output,
                             const project::Services& services) {
  auto front_text = read(source / "00-front.md");
  if (!front_text) return front_text.take_error();
  const Sections front = sections(*front_text, "## ");
  std::string subtitle;
  // The first level-three heading ahead of the sections is the subtitle; without one the subtitle
  // stays empty.
  for (std::string_view line : lines(front.preamble)) {
    if (line.starts_with("### ")) {
      subtitle = tavlen::trim_white_space(line.substr(4));
      break;
    }
  }
  auto copyright = front_section(front, "Copyright");
  if (!copyright) return copyright.take_error();
  auto introduction = front_section(front, "Introduction");
  if (!introduction) return introduction.take_error();

  auto files = chapter_files(source);
  if (!files) return files.take_error();
  std::vector<std::pair<std::string, std::string>> chapters;
  for (const auto& file : *files) {
    auto text = read(file);
    if (!text) return text.take_error();
    // Comments go first, so that one standing above the title cannot get in the way of finding the
    // heading.
    auto [title, body] = after_h1(strip_comments(*text));
    chapters.emplace_back(chapter_title(title), body);
  }

  const fs::path folder = output / kGuideTitle;
  std::error_code ec;
  // Clears the last build's project, as its documents would otherwise still be in the database
  // when the new ones are added. This deletes the whole folder named after the guide inside the
  // output folder.
  fs::remove_all(folder, ec);
  if (ec) return err(ec.message());
  fs::create_directories(folder / "research" / "images", ec);
  if (ec) return err(ec.message());
  const fs::path project_file = folder / (std::string(kGuideTitle) + ".tavlen");
  auto db = project::Database::open(project_file, services);
  if (!db) return db.take_error();
  auto roots = binder::seed_system_folders(*db);
  if (!roots) return roots.take_error();
  if (Status done = codex::seed_default_codex_sections(*db); !done) return done.take_error();
  if (Status done = codex::seed_builtin_codex_templates(*db); !done) return done.take_error();
  if (Status done = project::set_project_title(*db, kGuideTitle); !done) return done.take_error();

  // The copyright page makes its own "Copyright ©" line, wherever the source has one.
  std::string rights;
  for (std::string_view line : lines(*copyright)) {
    if (tavlen::trim_white_space(line).starts_with("Copyright \u00a9")) continue;
    // The separator goes in only once there is text, so blank lines at the start add nothing.
    if (!rights.empty()) rights += '\n';
    rights += line;
  }
  const std::string& draft = roots->draft_id;
  // Counts through the front pages and on into the chapters: the four pages take 0 to 3 and the
  // first chapter gets 4.
  std::int32_t position = 0;
  // The title page and the contents are stored with one empty paragraph; the other two carry text
  // from 00-front.md.
  for (auto [name, type, content] :
       {std::tuple{"Title Page", "title_page", blank()}, std::tuple{"Copyright", "copyright", page_json(tavlen::trim_white_space(rights))},
        std::tuple{"Contents", "toc", blank()}, std::tuple{"Introduction", "preface", page_json(*introduction)}}) {
    if (Status stored = binder::create_document(*db, new_doc(draft, name, type, content, position++)); !stored) {
      return stored.take_error();
    }
  }
  for (const auto& [title, body] : chapters) {
    if (Status stored = binder::create_document(*db, new_doc(draft, title, "chapter", page_json(body), position++));
        !stored) {
      return stored.take_error();
    }
  }

  // The kit supplies the design as a whole, and the guide's own particulars are then laid over it.
  // The changes must come before the save below, which writes the style as it stands at that
  // moment.
  auto style = kit_style(kits / "non-fiction");
  if (!style) return style.take_error();
  auto& book = style->book_metadata;
  book.title = kGuideTitle;
  book.subtitle = subtitle;
  book.author = "Tavlen";
  book.publisher = "Tavlen";
  book.year = "2026";
  book.is_fiction = false;
  auto& title_page = style->special_pages.title_page;
  title_page.body_style.font_size_multiplier = 1.1;
  title_page.title_style.font_family = "display";
  title_page.title_style.font_size_multiplier = 2.6;
  title_page.title_style.line_height = 1.15;
  title_page.title_style.bold = true;
  if (Status saved = project::save_project_style_value(*db, services, style::write_json_value(*style)); !saved) {
    return saved.take_error();
  }
  return project_file;
}

// Takes the source folder and the output folder, both optional. The kits folder is not an
// argument: it is looked for beside the source.
int run_ebook(const std::vector<std::string>& args, const epub_validate::ToolWorld& world) {
  fs::path source = args.empty() ? fs::path(kDefaultSource) : fs::path(args[0]);
  // With the trailing slash the path has no file name, and its parent would be "tools/kit-guide"
  // itself, so the kits would be sought in "tools/kit-guide/kits" instead of "tools/kits".
  if (!source.has_filename()) source = source.parent_path();  // "tools/kit-guide/"
  const fs::path output = args.size() >= 2 ? fs::path(args[1]) : source / "build";
  const fs::path kits = source.has_parent_path() ? source.parent_path() / "kits" : fs::path("kits");
  auto built = build_ebook(source, kits, output, world.services);
  if (!built) {
    std::fprintf(stderr, "%s\n", built.error().c_str());
    return 1;
  }
  std::printf("Built %s\n", path_text(*built).c_str());
  // Puts the line out before the export begins, so it comes ahead of whatever the export prints.
  std::fflush(stdout);
  // The project was closed when build_ebook returned, so the export opens it by path; its result
  // is the exit code of the mode.
  return epub_validate::export_run({path_text(*built), path_text(output), "generic", "pdf"}, world);
}

}  // namespace tavlen::tools::genre_kits
