// The heading-levels test book.
#include "compile/heading_fixture.h"

#include <cstdio>
#include <cstdint>

#include "binder/document_create.h"
#include "binder/root_folders.h"
#include "bookparts/bookparts_commands.h"
#include "common/json.h"
#include "common/text.h"
#include "project/database.h"
#include "project/prepared_folder.h"
#include "project/project_settings.h"

namespace tavlen::compile::heading_fixture {

namespace fs = std::filesystem;

namespace {

Json text_run(const std::string& text) { return Json{{"type", "text"}, {"text", text}}; }

// The list is spelled out with Json::array because braces around a single JSON value may be taken
// as that value itself, and the content has to be a list even with one run.
Json paragraph(const std::string& text) {
  return Json{{"type", "paragraph"}, {"content", Json::array({text_run(text)})}};
}

// Every heading level (1 to 6) and both subheading levels, each followed by a paragraph.
std::string all_levels(const std::string& where) {
  // The list ends with 17 blocks: the opening paragraph, 6 headings and 2 subheadings with a
  // paragraph each (1 + 12 + 4). Each heading's text names its level and place, so an entry in an
  // export can be traced to its source.
  Json blocks = Json::array();
  blocks.push_back(paragraph("The opening paragraph of " + where + "."));
  for (int level = 1; level <= 6; ++level) {
    const std::string name = "Heading " + std::to_string(level) + " in " + where;
    blocks.push_back(Json{{"type", "heading"}, {"attrs", {{"level", level}}}, {"content", Json::array({text_run(name)})}});
    blocks.push_back(paragraph("Text under heading level " + std::to_string(level) + "."));
  }
  for (int level = 2; level <= 3; ++level) {
    const std::string name = "Subheading " + std::to_string(level) + " in " + where;
    blocks.push_back(Json{{"type", "subheading"}, {"attrs", {{"level", level}}}, {"content", Json::array({text_run(name)})}});
    blocks.push_back(paragraph("Text under subheading level " + std::to_string(level) + "."));
  }
  return Json{{"type", "doc"}, {"content", std::move(blocks)}}.dump();
}

// Borrows the open database, so it must not outlive it.
struct Writer {
  project::Database& db;

  // Answers the new document's id, which the caller passes as `parent` to place further documents
  // inside it.
  Result<std::string> add(const std::string& parent, const std::string& name, const char* type,
                          std::int32_t position, const std::string& content) {
    binder::NewDocument request;
    request.parent_id = parent;
    request.name = name;
    request.doc_type = type;
    request.position = position;
    auto doc = binder::create_document_at(db, request, content);
    if (!doc) return doc.take_error();
    return doc->id;
  }
};

// Works from the top down, since each document needs its parent's id. The first failure ends it
// and leaves what was already stored; write() then removes the file.
Status fill(project::Database& db) {
  auto roots = binder::seed_system_folders(db);
  if (!roots) return roots.take_error();
  const std::string& draft = roots->draft_id;
  // A new book's opening pages, as a book made in the window has them.
  std::int32_t position = 0;
  // These two take positions 0 and 1, so the part created below gets 2.
  for (const char* doc_type : {"title_page", "copyright"}) {
    auto page = bookparts::create_special_page(db, draft, doc_type, position++);
    if (!page) return page.take_error();
  }
  if (auto titled = project::set_project_title(db, kTitle); !titled) return titled;

  Writer w{db};
  auto part = w.add(draft, "Part One", "part", position++, all_levels("the part page"));
  if (!part) return part.take_error();
  // Positions start again at 0 here because they count within the part, not within the Draft.
  auto one = w.add(*part, "Chapter One", "chapter", 0, all_levels("Chapter One"));
  if (!one) return one.take_error();
  // The chapter has no text of its own; its headings come only from the two scenes inside it.
  auto two = w.add(*part, "Chapter Two", "chapter", 1, "");
  if (!two) return two.take_error();
  for (std::int32_t i = 0; i < 2; ++i) {
    const std::string name = i == 0 ? "Scene One" : "Scene Two";
    auto scene = w.add(*two, name, "scene", i, all_levels("Chapter Two, " + name));
    if (!scene) return scene.take_error();
  }
  // Stored as a "folder" rather than a "chapter", so the book also covers a scene whose parent is
  // a plain folder.
  auto three = w.add(*part, "Chapter Three", "folder", 2, "");
  if (!three) return three.take_error();
  auto scene = w.add(*three, "A Scene in a Folder", "scene", 0, all_levels("Chapter Three"));
  if (!scene) return scene.take_error();
  return {};
}

}  // namespace

Result<fs::path> write(const fs::path& parent_folder) {
  const fs::path folder = parent_folder / kTitle;
  const fs::path project_file = folder / (std::string(kTitle) + ".tavlen");
  std::error_code ec;
  // With the error code given, a failed look-up answers false instead of throwing, and the attempt
  // goes on to prepare_project, whose error is then returned.
  if (fs::exists(project_file, ec)) {
    return err("There is already a book called \"" + std::string(kTitle) + "\" in " +
               tavlen::path_text(parent_folder) + ". Remove it or choose another folder.");
  }
  // The database lives only inside the lambda, so it is gone before the clean-up below removes its
  // files.
  Status filled = [&]() -> Status {
    auto db = project::prepare_project(folder, project_file, project::Services{});
    if (!db) return db.take_error();
    return fill(*db);
  }();
  if (!filled) {
    // A half-made book would be refused next time: it goes, with its side files.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      // The empty suffix names the book itself, the others SQLite's side files, appended after the
      // extension. Their absence is no error, and the result is not looked at, so that the first
      // failure is the one reported. The folder stays.
      fs::remove(fs::path(project_file.native() + suffix), ec);
    }
    return filled.take_error();
  }
  return project_file;
}

// Only the first argument is used, as the parent folder; without one the book goes into the
// current directory. The exit code is 1 with the reason on stderr, or 0 with the path on stdout.
int run(const std::vector<std::string>& args) {
  const fs::path parent = args.empty() ? fs::path(".") : fs::path(args[0]);
  auto written = write(parent);
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return 1;
  }
  std::printf("Heading fixture ready:\n  %s\n", tavlen::path_text(*written).c_str());
  return 0;
}

}  // namespace tavlen::compile::heading_fixture
