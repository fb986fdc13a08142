// Hostile input against the exports and the files they take in, as a black box: tavlen-cmd in a
// sandbox of its own, each case with the small file that shows its fault, and every export that
// answers ok checked by the tools a store or reader would use (EPUBCheck, qpdf, unzip).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/json.h"
#include "common/zip_archive.h"
#include "testing/cmd_session.h"
#include "testing/epubcheck.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  explicit Cmd(const std::string& name = "hostile")
      : CmdSandbox(name), CmdSession(static_cast<const CmdSandbox&>(*this)) {}

  // A book with one chapter holding `content`; answers the book's answer (paths and ids).
  Json book_with(const Json& content, const std::string& name = "Hostile") {
    Json book = ok("create_project", {{"name", name}, {"parentDir", books}});
    Json doc = ok("create_document", {{"parentId", book["draftId"]}, {"name", "Chapter One"},
                                      {"docType", "chapter"}, {"position", 0}});
    chapter = doc["id"].get<std::string>();
    ok("update_document_content", {{"id", chapter}, {"content", content.dump()}});
    return book;
  }
  // The export request of `format` into `out`.
  static Json request(const std::string& format, const fs::path& out) {
    return {{"format", format}, {"target", "generic"}, {"output_path", out.string()},
            {"metadata", {{"title", "Hostile"}, {"author", "A. Writer"}}}};
  }
  Json compile(const std::string& format, const fs::path& out) {
    return call("compile_document", {{"request", request(format, out)}});
  }

  std::string chapter;
};

Json text(const std::string& words) { return {{"type", "text"}, {"text", words}}; }
Json paragraph(Json inline_nodes) { return {{"type", "paragraph"}, {"content", std::move(inline_nodes)}}; }
Json doc(Json blocks) { return {{"type", "doc"}, {"content", std::move(blocks)}}; }

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a shell line; answers its exit status and what it printed.
std::pair<int, std::string> run(const std::string& line) {
  const fs::path report = fs::temp_directory_path() / ("tavlen-hostile-" + std::to_string(::getpid()) + ".txt");
  const int status = std::system((line + " >'" + report.string() + "' 2>&1").c_str());
  std::string output = slurp(report);
  fs::remove(report);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The outside checks of a finished export, by its extension.
void expect_valid(const fs::path& out) {
  ASSERT_TRUE(fs::exists(out)) << out;
  const std::string ext = out.extension().string();
  if (ext == ".epub") {
    const auto checked = tavlen::testing::run_epubcheck(out);
    EXPECT_EQ(checked.status, 0) << checked.output;
  }
  if (ext == ".pdf") {
    auto [status, output] = run("qpdf --check '" + out.string() + "'");
    EXPECT_EQ(status, 0) << output;
  }
  if (ext == ".epub" || ext == ".docx") {
    auto [status, output] = run("unzip -tq '" + out.string() + "'");
    EXPECT_EQ(status, 0) << output;
  }
}

const Json kPlainChapter = doc({paragraph({text("It was a night and a day.")})});

// A process's state letter and parent from /proc; none when it is gone.
std::optional<std::pair<char, pid_t>> process_state(const fs::path& proc_entry) {
  const std::string stat = slurp(proc_entry / "stat");
  // "pid (name) state ppid ...": the name may hold spaces and parentheses.
  const std::size_t after = stat.rfind(')');
  char state = 0;
  int ppid = 0;
  if (after == std::string::npos || std::sscanf(stat.c_str() + after + 1, " %c %d", &state, &ppid) != 2) return {};
  return std::pair{state, static_cast<pid_t>(ppid)};
}

// The running processes whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    auto state = process_state(entry.path());
    if (state && state->second == parent && state->first != 'Z') children.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return children;
}

// Whether a process still runs (a zombie waiting for its new parent has ended).
bool running(pid_t pid) {
  auto state = process_state(fs::path("/proc") / std::to_string(pid));
  return state && state->first != 'Z';
}

// The engine hosts' private folders left in a process's temporary folder.
std::vector<std::string> engine_folders(const fs::path& tmp) {
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(tmp)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("tavlen-engine-", 0) == 0) left.push_back(name);
  }
  return left;
}

// An export or a preset file written onto the open book's own files would destroy the book; each
// is refused and the book stays as it was.
TEST(HostileInput, ExportsNeverWriteOntoTheOpenBook) {
  Cmd cmd;
  Json book = cmd.book_with(kPlainChapter);
  const fs::path file = book["dbPath"].get<std::string>();
  const fs::path folder = file.parent_path();
  const std::string before = slurp(file);
  fs::create_symlink(file, cmd.books / "link.tavlen");
  fs::create_directories(folder / ".tavlen-assets");
  const std::string refusal = "This file belongs to the open book";
  for (const fs::path& target :
       {file, cmd.books / "link.tavlen", folder / ".." / folder.filename() / file.filename(),
        fs::path(file.string() + "-wal"), folder / ".tavlen-assets" / "x.pdf", folder / "research" / "files" / "y.pdf"}) {
    Json answer = cmd.compile("pdf", target);
    EXPECT_NE(answer.value("error", std::string()).find(refusal), std::string::npos) << target << answer.dump();
  }
  // Every other command that writes a file the author chose, each aimed at the book and at a
  // file in its picture folder.
  Json preset = cmd.ok("create_style_preset", {{"name", "Mine"}, {"config", cmd.ok("get_project_style")}});
  const Json codex = {{"title", "Codex"}, {"entries", Json::array({{{"name", "Anne"}}})}};
  const Json png = Json::array({137, 80, 78, 71, 13, 10, 26, 10});
  const std::pair<std::string, Json> writers[] = {
      {"export_style_preset", {{"id", preset["id"]}}},
      {"export_codex_markdown", {{"book", codex}}},
      {"export_codex_docx", {{"book", codex}}},
      {"export_timeline_png", {{"png", png}}},
      {"export_timeline_pdf", {{"png", png}, {"spec", {{"paper", "a4"}, {"landscape", false}, {"margin_mm", 10}}}}},
      {"export_timeline_outline_docx", {{"outline", {{"title", "T"}, {"subtitle", ""}, {"plotlines", Json::array()}}}}},
      {"export_plain", {{"format", "text"}}},
      {"export_project_as_template",
       {{"templateName", "T"}, {"description", ""}, {"creatorName", ""}}},
  };
  for (const auto& [name, given] : writers) {
    for (const fs::path& target : {file, folder / ".tavlen-assets" / "x.out"}) {
      Json args = given;
      args[name == "export_style_preset" || name == "export_project_as_template" ? "destPath" : "outputPath"] =
          target.string();
      EXPECT_NE(cmd.error(name, args).find(refusal), std::string::npos) << name << " onto " << target;
    }
  }
  EXPECT_EQ(slurp(file), before);
  EXPECT_FALSE(fs::exists(folder / ".tavlen-assets" / "x.out"));
  // Beside the book is the author's own place.
  const fs::path beside = folder / "Hostile.pdf";
  EXPECT_TRUE(cmd.compile("pdf", beside).contains("ok"));
  expect_valid(beside);
}

// A path holding a NUL would be read by the system only up to it, writing another file than the
// one named (the last export's, say) while the export says ok: each is refused and nothing is
// written. A preset file without a place asks for one.
TEST(HostileInput, OutputPathsHoldingNulAreRefused) {
  Cmd cmd;
  cmd.book_with(kPlainChapter);
  const fs::path cut = cmd.books / "nul";
  const std::string named = cut.string() + std::string("\0.pdf.txt", 9);
  const std::string refusal = "The chosen file name holds a NUL character, which no file name can hold. Choose another name.";
  for (const char* format : {"pdf", "epub", "docx"}) {
    EXPECT_EQ(cmd.error("compile_document", {{"request", Cmd::request(format, named)}}), refusal) << format;
  }
  Json preset = cmd.ok("create_style_preset", {{"name", "Mine"}, {"config", cmd.ok("get_project_style")}});
  EXPECT_EQ(cmd.error("export_style_preset", {{"id", preset["id"]}, {"destPath", named}}), refusal);
  EXPECT_FALSE(fs::exists(cut));
  EXPECT_EQ(cmd.error("export_style_preset", {{"id", preset["id"]}, {"destPath", ""}}),
            "Choose where to save the preset file first.");
}

// Devices, pipes and folders are not files: each command that reads a chosen file refuses them at
// once (a named pipe without a writer used to hold the process for good, /dev/zero to fill its
// memory), and a file over the kind's limit is refused before it is read.
TEST(HostileInput, ChosenFilesAreRegularFilesWithinALimit) {
  Cmd cmd;
  cmd.book_with(kPlainChapter);
  const fs::path fifo = cmd.root / "pipe.ttf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", cmd.root / "zero.ttf");
  // Sparse, so the fixture costs no disk.
  fs::resize_file((std::ofstream(cmd.root / "huge.ttf"), cmd.root / "huge.ttf"), 65ull * 1024 * 1024);
  struct Case {
    std::string cmd;
    std::string key;
    bool as_list;
  };
  const Case cases[] = {{"read_font_name_from_binary", "path", false}, {"upload_custom_fonts", "paths", true},
                        {"import_citation_file", "path", false},       {"upload_image", "sourcePath", false},
                        {"set_project_bg_image", "sourcePath", false}, {"validate_csl_file", "path", false}};
  for (const Case& c : cases) {
    for (const char* name : {"pipe", "zero"}) {
      // The extension each command accepts, behind a link so the name never gives it away.
      const std::string ext = c.cmd.find("font") != std::string::npos ? ".ttf"
                              : c.cmd.find("citation") != std::string::npos ? ".bib"
                              : c.cmd.find("csl") != std::string::npos ? ".csl" : ".png";
      const fs::path link = cmd.root / (std::string(name) + "-" + c.cmd + ext);
      fs::create_symlink(cmd.root / (std::string(name) + ".ttf"), link);
      Json value = c.as_list ? Json::array({link.string()}) : Json(link.string());
      const std::string sentence = cmd.error(c.cmd, {{c.key, value}});
      EXPECT_NE(sentence.find(link.string() + ": it is not a regular file"), std::string::npos) << c.cmd << ": " << sentence;
    }
  }
  const std::string huge = cmd.error("read_font_name_from_binary", {{"path", (cmd.root / "huge.ttf").string()}});
  EXPECT_NE(huge.find("huge.ttf: it is larger than 64 MB, the most a font file may have"), std::string::npos) << huge;
}

// A named pipe where the author chose a file to read: a book to open or to take codex entries from,
// a template, a preset, a theme, a word list, a font, a picture, a research file. SQLite or the
// reader behind each command used to wait on it for good, and with it every later call. Each
// refuses it at once with a sentence naming the file, and the process answers the next call.
TEST(HostileInput, PipesChosenAsFilesAreRefusedAtOnce) {
  Cmd cmd;
  const Json book = cmd.book_with(kPlainChapter);
  const std::string research = cmd.ok("get_system_folder_ids")["researchId"].get<std::string>();
  struct Case {
    const char* command;
    const char* file;  // the pipe's name, with the extension the command looks for
    Json args;         // the path goes under "path" unless `key` names another argument
    const char* key = "path";
  };
  const Case cases[] = {
      {"preview_codex_import", "other.tavlen", Json::object()},
      {"import_codex_entries", "series.tavlen", {{"ids", Json::array({"x"})}}},
      {"open_project", "book.tavlen", Json::object()},
      {"repair_and_open_project", "damaged.tavlen", Json::object()},
      {"create_project_from_template", "kit.tavlen-template", {{"name", "Kit"}, {"parentDir", cmd.books}}, "zipPath"},
      {"import_style_preset_from_file", "style.tavlen-preset", Json::object(), "zipPath"},
      {"import_custom_theme", "theme.json", Json::object()},
      {"read_dictionary_file", "words.dic", Json::object()},
      {"upload_custom_font_variant", "bold.ttf", {{"stem", "mine"}, {"display", "Mine"}, {"variant", "bold"}}, "srcPath"},
      {"set_bg_image", "window.png", Json::object(), "sourcePath"},
      {"upload_document_title_image", "title.png", {{"documentId", cmd.chapter}}, "sourcePath"},
      {"import_research_file", "notes.pdf", Json::object(), "sourcePath"},
      {"import_research_file_to", "more.pdf", {{"parentId", research}}, "sourcePath"},
  };
  for (const Case& c : cases) {
    const fs::path pipe = cmd.root / c.file;
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << pipe;
    Json args = c.args;
    args[c.key] = pipe.string();
    const Json answer = cmd.call(c.command, args);
    ASSERT_TRUE(answer.contains("error")) << c.command << ": " << answer.dump();
    EXPECT_NE(answer["error"].get<std::string>().find(pipe.string()), std::string::npos)
        << c.command << ": " << answer["error"];
    // The process still answers, with the book it had open.
    EXPECT_EQ(cmd.ok("get_current_file"), book["dbPath"]) << c.command;
  }
}

const fs::path kData = TAVLEN_HOSTILE_DATA;

Json image(const std::string& src) { return {{"type", "image"}, {"attrs", {{"src", src}}}}; }

// Every command that writes where the author points, aimed at what it must never replace: the open
// book's own file, a picture the book stores, a named pipe (a device in CI's place, where a rename
// used to put a file instead of the device), and a path that a NUL would cut short. Each is refused
// with a sentence, and all four stay as they were.
TEST(HostileInput, EveryWriterRefusesTheBookItsPicturesPipesAndNul) {
  Cmd cmd;
  const Json book = cmd.book_with(kPlainChapter);
  const fs::path file = book["dbPath"].get<std::string>();
  const std::string stored = cmd.ok("upload_image", {{"sourcePath", (kData / "small.png").string()}});
  const fs::path picture = cmd.ok("get_image_path", {{"filename", stored}}).get<std::string>();
  const fs::path pipe = cmd.root / "pipe.txt";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path cut = cmd.books / "nul";
  const std::string with_nul = cut.string() + std::string("\0.txt", 5);

  const Json preset = cmd.ok("create_style_preset", {{"name", "Mine"}, {"config", cmd.ok("get_project_style")}});
  const Json codex = {{"title", "Codex"}, {"entries", Json::array({{{"name", "Anne"}}})}};
  Json png = Json::array();
  for (unsigned char c : slurp(kData / "small.png")) png.push_back(c);
  const Json theme = {{"id", "t1"}, {"name", "Dusk"}, {"seed", "#336699"}, {"mode", "dark"}};
  const std::string in_book = "This file belongs to the open book";
  struct Writer {
    std::string cmd;
    std::string key;     // the argument that names the destination
    Json args;           // the others
    std::string inside;  // how a writer of a folder refuses the book's own files
  };
  const Writer writers[] = {
      {"compile_document", "", Json::object(), in_book},
      {"export_plain", "outputPath", {{"format", "text"}}, in_book},
      {"export_plain", "outputPath", {{"format", "markdown"}}, in_book},
      {"export_project_markdown", "destDir", Json::object(), "Choose a folder outside the project's own folder."},
      {"export_codex_markdown", "outputPath", {{"book", codex}}, in_book},
      {"export_codex_docx", "outputPath", {{"book", codex}}, in_book},
      {"export_codex_pdf", "outputPath", {{"book", codex}}, in_book},
      {"export_timeline_png", "outputPath", {{"png", png}}, in_book},
      {"export_timeline_pdf", "outputPath",
       {{"png", png}, {"spec", {{"paper", "fit"}, {"landscape", true}, {"margin_mm", 10}}}}, in_book},
      {"export_timeline_outline_docx", "outputPath",
       {{"outline", {{"title", "T"}, {"subtitle", ""}, {"plotlines", Json::array()}}}}, in_book},
      {"export_project_as_template", "destPath", {{"templateName", "T"}, {"description", ""}, {"creatorName", ""}},
       in_book},
      {"export_style_preset", "destPath", {{"id", preset["id"]}}, in_book},
      {"export_custom_theme", "destPath", {{"theme", theme}}, in_book},
      {"write_dictionary_file", "path", {{"contents", "kaleth\n"}}, in_book},
      {"save_project_copy", "path", Json::object(), in_book},
      {"save_project_as", "parentDir", {{"name", "Copy"}}, "inside the project's own folder"},
  };
  const std::string book_before = slurp(file);
  const std::string picture_before = slurp(picture);
  for (const Writer& w : writers) {
    const std::pair<std::string, std::string> targets[] = {
        {file.string(), w.inside}, {picture.string(), w.inside}, {pipe.string(), pipe.string() + ": it is not a"},
        {with_nul, "NUL character"}};
    for (const auto& [target, sentence] : targets) {
      const std::string name = w.cmd + " " + w.args.dump().substr(0, 40) + " onto " + target;
      Json answer = w.key.empty() ? cmd.call(w.cmd, {{"request", Cmd::request("pdf", target)}})
                                  : cmd.call(w.cmd, [&] {
                                      Json args = w.args;
                                      args[w.key] = target;
                                      return args;
                                    }());
      EXPECT_NE(answer.value("error", std::string()).find(sentence), std::string::npos)
          << name << ": " << answer.dump().substr(0, 300);
    }
  }
  EXPECT_EQ(slurp(file), book_before);
  EXPECT_EQ(slurp(picture), picture_before);
  struct stat st {};
  ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_FALSE(fs::exists(fs::symlink_status(cut)));
  EXPECT_EQ(cmd.ok("get_current_file"), book["dbPath"]);
}

// Only pictures enter the picture store: what libmagic and a decode call a picture, at most 16384
// pixels a side and 100 million in all however few bytes claim more, and drawings without a document type or entities.
TEST(HostileInput, ThePictureStoreTakesOnlyPictures) {
  Cmd cmd;
  cmd.book_with(kPlainChapter);
  const std::pair<const char*, const char*> refused[] = {
      {"giant-header.png", "This picture is 65500 × 65500 pixels; a picture may have at most 16384 pixels on a side."},
      {"claim-16000.jpg", "This picture is 16000 × 16000 pixels; a picture may have at most 100 million pixels."},
      {"page.png", "This file is not a picture: it holds text/html."},
      {"noise.jpg", "This file is not a picture: it holds application/octet-stream."},
      {"entity.svg", "This SVG drawing declares a document type or entities"},
  };
  for (const auto& [name, sentence] : refused) {
    for (const char* cmd_name : {"upload_image", "set_project_bg_image"}) {
      const std::string answer = cmd.error(cmd_name, {{"sourcePath", (kData / name).string()}});
      EXPECT_NE(answer.find(sentence), std::string::npos) << cmd_name << " " << name << ": " << answer;
    }
  }
  EXPECT_TRUE(cmd.ok("upload_image", {{"sourcePath", (kData / "small.png").string()}}).is_string());
}

// Pictures that reached the store before it checked them (or by hand) never reach the engine: the
// exports leave them out with a warning naming each, in seconds, and every file is sound.
TEST(HostileInput, ExportsLeaveOutPicturesTheEngineCannotTake) {
  Cmd cmd;
  Json book = cmd.book_with(doc({paragraph({text("Before the pictures.")}), image("giant-header.png"),
                                 image("page.png"), image("noise.jpg"), image("entity.svg"),
                                 paragraph({text("After the pictures.")})}));
  const fs::path assets = fs::path(book["dbPath"].get<std::string>()).parent_path() / ".tavlen-assets";
  fs::create_directories(assets);
  for (const char* name : {"giant-header.png", "page.png", "noise.jpg", "entity.svg"}) {
    fs::copy_file(kData / name, assets / name);
  }
  for (const char* format : {"pdf", "epub", "docx"}) {
    const fs::path out = cmd.books / (std::string("pictures.") + format);
    Json answer = cmd.compile(format, out);
    ASSERT_TRUE(answer.contains("ok")) << format << ": " << answer.dump();
    expect_valid(out);
  }
  Json preview = cmd.call("preview_section_svg", {{"docId", cmd.chapter}, {"config", cmd.ok("get_project_style")}});
  EXPECT_TRUE(preview.contains("ok")) << preview.dump().substr(0, 300);
}

// The peak resident memory of a process in megabytes (VmHWM), 0 when it cannot be read.
long peak_megabytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
  }
  return 0;
}

// The highest peak among the engine hosts that `pid` started and that still run.
long engine_peak_megabytes(pid_t pid) {
  long peak = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream children(task.path() / "children");
    for (pid_t child = 0; children >> child;) {
      if (slurp("/proc/" + std::to_string(child) + "/cmdline").find("host.mjs") == std::string::npos) continue;
      peak = std::max(peak, peak_megabytes(child));
    }
  }
  return peak;
}

// Pictures that claim far more pixels than a page shows (a few kilobytes claiming 16000 × 16000,
// four of them in a book from before the store's limit) reach the engine scaled down to what the
// page needs: the PDF, the page preview and the e-book are made with the engine host under 500 MB,
// and the PDF's and the Word document's pictures are no larger than the 6 × 9 inch page at 300
// dots an inch.
TEST(HostileInput, PicturesClaimingHugeSizesAreScaledToThePage) {
  Cmd cmd;
  Json content = doc({paragraph({text("Four pictures follow.")})});
  for (int i = 1; i <= 4; ++i) content["content"].push_back(image("claim-" + std::to_string(i) + ".jpg"));
  Json book = cmd.book_with(content);
  const fs::path assets = fs::path(book["dbPath"].get<std::string>()).parent_path() / ".tavlen-assets";
  fs::create_directories(assets);
  for (int i = 1; i <= 4; ++i) fs::copy_file(kData / "claim-16000.jpg", assets / ("claim-" + std::to_string(i) + ".jpg"));
  auto expect_small_engine = [&](const char* after) {
    const long peak = engine_peak_megabytes(cmd.pid());
    EXPECT_GT(peak, 0) << after << ": no engine host found";
    EXPECT_LT(peak, 500) << after;
  };

  const fs::path pdf = cmd.books / "claims.pdf";
  Json answer = cmd.compile("pdf", pdf);
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  expect_valid(pdf);
  expect_small_engine("pdf");
  auto [listed, images] = run("pdfimages -list '" + pdf.string() + "'");
  ASSERT_EQ(listed, 0) << images;
  std::istringstream rows(images);
  int shown = 0;
  for (std::string line; std::getline(rows, line);) {
    std::istringstream fields(line);
    std::string page, number, type;
    long width = 0, height = 0;
    if (!(fields >> page >> number >> type >> width >> height) || type != "image") continue;
    ++shown;
    EXPECT_LE(std::max(width, height), 2700) << line;
  }
  EXPECT_EQ(shown, 4) << images;

  Json preview = cmd.call("preview_section_svg", {{"docId", cmd.chapter}, {"config", cmd.ok("get_project_style")}});
  EXPECT_TRUE(preview.contains("ok")) << preview.dump().substr(0, 300);
  expect_small_engine("preview");

  const fs::path epub = cmd.books / "claims.epub";
  answer = cmd.compile("epub", epub);
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  expect_valid(epub);
  expect_small_engine("epub");

  // Word and its readers decode every picture whole too: the document carries the page's size.
  const fs::path docx = cmd.books / "claims.docx";
  answer = cmd.compile("docx", docx);
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  expect_valid(docx);
  auto [unzipped, media] = run("unzip -p '" + docx.string() + "' 'word/media/*' | file -");
  EXPECT_NE(media.find(", 2700x2700,"), std::string::npos) << media;

  // The e-book's proof page hands its web view pictures no larger than any e-book carries.
  const std::string page = cmd.ok("preview_section_proof", {{"docId", cmd.chapter}, {"config", cmd.ok("get_project_style")},
                                                            {"isPrint", false}});
  const std::string data = "data:image/jpeg;base64,";
  const auto at = page.find(data);
  ASSERT_NE(at, std::string::npos) << page.substr(0, 400);
  const auto end = page.find_first_of("\"')", at + data.size());
  const fs::path encoded = cmd.books / "shown.b64";
  std::ofstream(encoded) << page.substr(at + data.size(), end - at - data.size());
  auto [decoded, described] = run("base64 -d '" + encoded.string() + "' | file -");
  EXPECT_NE(described.find(", 2560x2560,"), std::string::npos) << described;
}

// An engine error names the chapter it came from, not a line of generated markup: here a
// drawing that passes the picture checks but that the typesetter refuses (it measures nothing).
TEST(HostileInput, EngineErrorsNameTheirChapter) {
  Cmd cmd;
  Json book = cmd.book_with(kPlainChapter);
  Json drawing = cmd.ok("create_document", {{"parentId", book["draftId"]}, {"name", "The Drawing"},
                                            {"docType", "chapter"}, {"position", 1}});
  cmd.ok("update_document_content",
         {{"id", drawing["id"]}, {"content", doc({paragraph({text("As drawn:")}), image("nothing.svg")}).dump()}});
  const fs::path assets = fs::path(book["dbPath"].get<std::string>()).parent_path() / ".tavlen-assets";
  fs::create_directories(assets);
  std::ofstream(assets / "nothing.svg")
      << R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="0"><rect width="1" height="1"/></svg>)";
  const fs::path out = cmd.books / "named.pdf";
  const std::string sentence = cmd.error("compile_document", {{"request", Cmd::request("pdf", out)}});
  EXPECT_NE(sentence.find("(in “The Drawing”)"), std::string::npos) << sentence;
  EXPECT_EQ(sentence.find("Chapter One"), std::string::npos) << sentence;
  EXPECT_FALSE(fs::exists(out));
}

// Control characters that XML 1.0 cannot carry, in a style's text, a source's title, the book's
// title and the document's own text, are left out of every file instead of breaking it.
TEST(HostileInput, ControlCharactersNeverBreakTheFiles) {
  Cmd cmd;
  const Json cite = {{"type", "citationRef"}, {"attrs", {{"sourceId", "bell"}, {"locator", ""}, {"label", "x"}}}};
  cmd.book_with(doc({paragraph({text("Rings\x01 once "), cite, text(".")})}));
  Json source = {{"id", "bell"}, {"source_type", "book"}, {"title", "The Bell\x07 Book"},
                 {"authors", {"Ringer, Ann\x0b"}}, {"year", "2001"}, {"publisher", "Loud\x1f Press"}};
  cmd.ok("save_citation_sources", {{"sources", Json::array({source})}});
  Json style = cmd.ok("get_project_style");
  style["chapter_header"]["chapter_label"] = "Chapter\x01";
  style["chapter_header"]["above"] = "chapter_label";
  style["citations"] = {{"enabled", true}, {"style", "apa"}, {"custom_csl_path", ""}, {"bibliography_title", "Works\x02"}};
  cmd.ok("save_project_style", {{"config", style}});
  for (const char* format : {"pdf", "epub", "docx"}) {
    const fs::path out = cmd.books / (std::string("controls.") + format);
    Json request = Cmd::request(format, out);
    request["metadata"]["title"] = "Hostile\x03 Book";
    Json answer = cmd.call("compile_document", {{"request", request}});
    ASSERT_TRUE(answer.contains("ok")) << format << ": " << answer.dump();
    expect_valid(out);
    if (std::string(format) == "docx") {
      for (const char* part : {"word/document.xml", "word/styles.xml", "docProps/core.xml"}) {
        auto [status, output] = run("unzip -p '" + out.string() + "' " + part + " | xmllint --noout -");
        EXPECT_EQ(status, 0) << part << ": " << output;
      }
    }
  }
}

// A font name cannot plant CSS: a font file whose family would close its quoted name and rule is
// refused at upload, and a style that names such a family anyway (a preset, an edited style)
// gives an e-book whose sheet keeps the name inside its string.
TEST(HostileInput, FontNamesCannotPlantCss) {
  Cmd cmd;
  cmd.book_with(kPlainChapter);
  const std::string planted = "Y';}@import url(http://127.0.0.1:9/p);a{b:'";
  const std::string refused = cmd.error("upload_custom_fonts", {{"paths", {(kData / "planted-name.ttf").string()}}});
  EXPECT_NE(refused.find("holds characters a style sheet cannot carry safely"), std::string::npos) << refused;
  EXPECT_EQ(cmd.ok("read_font_name_from_binary", {{"path", (kData / "planted-name.ttf").string()}}), planted);

  cmd.ok("upload_custom_fonts", {{"paths", {(kData / "hostile-serif.ttf").string()}}});
  Json fonts = cmd.ok("get_custom_fonts");
  ASSERT_TRUE(fonts.is_array() && !fonts.empty()) << fonts.dump();
  Json style = cmd.ok("get_project_style");
  style["custom_body_font"] = {{"stem", fonts[0]["stem"]}, {"display", planted}};
  cmd.ok("save_project_style", {{"config", style}});
  const fs::path out = cmd.books / "fonts.epub";
  Json answer = cmd.compile("epub", out);
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  expect_valid(out);
  auto [status, css] = run("unzip -p '" + out.string() + "' OEBPS/Styles/main.css");
  // The name stays inside its quoted string, escaped; nothing of it stands as a rule of its own.
  EXPECT_NE(css.find("font-family: 'Y\\27 ;}@import url(http://127.0.0.1:9/p);a{b:\\27 ';"), std::string::npos)
      << css.substr(0, 600);
  EXPECT_EQ(css.find("\n@import"), std::string::npos) << css.substr(0, 2000);
}

// A font's stem cannot plant CSS either: the stem names the font's files inside a style sheet's
// url(), so a style or a preset whose stem is more than a file stem is refused where it enters,
// and the proof page never sees one.
TEST(HostileInput, FontStemsCannotPlantCss) {
  Cmd cmd;
  cmd.book_with(kPlainChapter);
  const std::string planted = "red;}@import url(http://127.0.0.1:9/x);body{color:red";
  const std::string refusal = "invalid font stem \"" + planted + "\": a stem holds 1 to 64 ASCII letters";
  Json style = cmd.ok("get_project_style");
  style["custom_body_font"] = {{"stem", planted}, {"display", "Ok"}};
  const std::string saved = cmd.error("save_project_style", {{"config", style}});
  EXPECT_NE(saved.find("at `custom_body_font.stem`: " + refusal), std::string::npos) << saved;
  const std::string proof = cmd.error("preview_section_proof", {{"docId", cmd.chapter}, {"config", style}, {"isPrint", false}});
  EXPECT_NE(proof.find("at `custom_body_font.stem`: " + refusal), std::string::npos) << proof;

  // A preset file of this installation with the stem planted in its design.
  const Json preset = cmd.ok("create_style_preset", {{"name", "Planted"}, {"config", cmd.ok("get_project_style")}});
  const fs::path file = cmd.root / "planted.tavlenpreset";
  cmd.ok("export_style_preset", {{"id", preset["id"]}, {"destPath", file.string()}});
  Json manifest = Json::parse(tavlen::ZipReader::open_file(file)->read("preset.json").value());
  manifest["config"]["custom_body_font"] = {{"stem", planted}, {"display", "Ok"}};
  tavlen::ZipWriter zip;
  ASSERT_TRUE(zip.add_file("preset.json", manifest.dump(2)).ok());
  ASSERT_TRUE(zip.write_to(file).ok());
  const auto presets = cmd.ok("get_style_presets").size();
  const std::string imported = cmd.error("import_style_preset_from_file", {{"zipPath", file.string()}});
  EXPECT_NE(imported.find(refusal), std::string::npos) << imported;
  EXPECT_EQ(cmd.ok("get_style_presets").size(), presets);
}

// Huge single values: a source field and a style text each have a named limit with a sentence,
// and a sentence quotes at most a short head of a value it names.
TEST(HostileInput, HugeValuesMeetNamedLimits) {
  Cmd cmd;
  cmd.book_with(kPlainChapter);
  const std::string huge(10 * 1024 * 1024, 'x');
  Json source = {{"id", "big"}, {"source_type", "book"}, {"title", huge}};
  const std::string source_refusal = cmd.error("save_citation_sources", {{"sources", Json::array({source})}});
  EXPECT_EQ(source_refusal, "The source \"big\" has too long a text in `title`: a source's field holds at most 16384 "
                            "bytes and 1000 names.");

  // The answers are read whole but shown cut: a failure must not print ten megabytes.
  auto error_of = [&](const Json& config) {
    Json answer = cmd.call("save_project_style", {{"config", config}});
    return answer.value("error", std::string("(no error) ") + answer.dump().substr(0, 200));
  };
  Json style = cmd.ok("get_project_style");
  // The chapter label has a reader of its own (it also takes an older true or false).
  const std::pair<const char*, const char*> texts[] = {{"print_specs", "header_verso_text"},
                                                       {"chapter_header", "chapter_label"}};
  for (const auto& [part, key] : texts) {
    Json long_text = style;
    long_text[part][key] = huge;
    const std::string too_long = error_of(long_text);
    EXPECT_NE(too_long.find("at `" + std::string(part) + "." + key +
                            "`: a text of 10485760 bytes, longer than the 65536 bytes a style text may hold"),
              std::string::npos)
        << too_long.substr(0, 300);
  }
  Json wrong_type = style;
  wrong_type["chapter_header"]["sink_pct"] = huge;
  const std::string quoted = error_of(wrong_type);
  EXPECT_LT(quoted.size(), 400u) << quoted.substr(0, 400);
  EXPECT_NE(quoted.find("at `chapter_header.sink_pct`: invalid type: string \"xxxx"), std::string::npos)
      << quoted.substr(0, 400);
}

// Nesting far past what the writers take (a hundred quotations inside one another, fifty lists)
// loses no word: the chapter counts every word when saved, and every export sets every word, the
// deeper levels flattened, with a warning naming the chapter.
TEST(HostileInput, DeepNestingKeepsEveryWord) {
  // Each level holds its own word, then the next level.
  auto quotations = [](int levels) {
    Json inner = paragraph({text("word" + std::to_string(levels))});
    for (int i = levels - 1; i >= 1; --i) {
      inner = {{"type", "blockquote"}, {"content", {paragraph({text("word" + std::to_string(i))}), inner}}};
    }
    return doc({inner});
  };
  auto lists = [](int levels) {
    Json inner = {{"type", "bulletList"},
                  {"content", {{{"type", "listItem"}, {"content", {paragraph({text("word" + std::to_string(levels))})}}}}}};
    for (int i = levels - 1; i >= 1; --i) {
      Json item = {{"type", "listItem"}, {"content", {paragraph({text("word" + std::to_string(i))}), inner}}};
      inner = {{"type", "bulletList"}, {"content", {item}}};
    }
    return doc({inner});
  };
  const std::pair<const char*, Json> cases[] = {{"quotations", quotations(100)}, {"lists", lists(50)}};
  for (const auto& [name, content] : cases) {
    const int levels = std::string(name) == "lists" ? 50 : 100;
    Cmd cmd(name);
    Json book = cmd.ok("create_project", {{"name", "Deep"}, {"parentDir", cmd.books}});
    cmd.chapter = cmd.ok("create_document", {{"parentId", book["draftId"]}, {"name", "Chapter One"},
                                             {"docType", "chapter"}, {"position", 0}})["id"];
    Json saved = cmd.ok("update_document_content", {{"id", cmd.chapter}, {"content", content.dump()}});
    EXPECT_EQ(saved.value("words", -1), levels) << name << ": " << saved.dump();
    for (const char* format : {"pdf", "epub", "docx"}) {
      const fs::path out = cmd.books / (std::string("deep.") + format);
      Json answer = cmd.compile(format, out);
      ASSERT_TRUE(answer.contains("ok")) << name << " " << format << ": " << answer.dump().substr(0, 400);
      expect_valid(out);
      const std::string warnings = answer["ok"].dump();
      EXPECT_NE(warnings.find("\"nesting\""), std::string::npos) << name << " " << format << ": " << warnings;
      EXPECT_NE(warnings.find("“Chapter One” nests"), std::string::npos) << name << " " << format << ": " << warnings;
      const std::string shown = std::string(format) == "pdf"    ? run("pdftotext '" + out.string() + "' -").second
                                : std::string(format) == "epub" ? run("unzip -p '" + out.string() + "' '*.xhtml'").second
                                                                : run("unzip -p '" + out.string() + "' word/document.xml").second;
      for (int i = 1; i <= levels; ++i) {
        const std::string word = "word" + std::to_string(i);
        // Whole words: "word1" must not be found inside "word10".
        const bool found = shown.find(word + "\n") != std::string::npos || shown.find(word + "<") != std::string::npos ||
                           shown.find(word + " ") != std::string::npos;
        EXPECT_TRUE(found) << name << " " << format << " lost " << word;
      }
    }
  }
}

// A paragraph or a word past what the engine's line breaking takes (it waited five minutes for a
// paragraph of a million words, and a word of five megabytes outgrew its answer) is refused at
// once by the PDF and the page preview alike, naming its chapter.
TEST(HostileInput, TextTooLongForTheEngineIsRefusedNamingItsChapter) {
  std::string million_words;
  for (int i = 0; i < 1'048'576; ++i) million_words += i ? " word" : "word";
  const std::pair<std::string, std::string> cases[] = {
      {million_words, "“Chapter One” holds a paragraph of 1048576 words, more than the 50000 the typesetter sets in "
                      "one paragraph. Break it into shorter paragraphs first."},
      {std::string(5 * 1024 * 1024, 'x'), "“Chapter One” holds a word of 5242880 characters, more than the 10000 the "
                                          "typesetter sets without a space. Break it with spaces first."},
  };
  for (const auto& [words, refusal] : cases) {
    Cmd cmd;
    cmd.book_with(doc({paragraph({text("A short one first.")}), paragraph({text(words)})}));
    const fs::path out = cmd.books / "long.pdf";
    EXPECT_EQ(cmd.error("compile_document", {{"request", Cmd::request("pdf", out)}}), refusal);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(cmd.error("preview_section_svg", {{"docId", cmd.chapter}, {"config", cmd.ok("get_project_style")}}),
              refusal);
  }
}

// The input closing ends nothing: every call sent before it is answered, as `printf ... |
// tavlen-cmd` relies on. Once nobody reads the answers (the program driving tavlen-cmd ended),
// it ends at once and stops the engine typesetting for it, instead of working minutes for no one.
// Either way the engine hosts' private folders go with it.
TEST(HostileInput, OnlyAnAbandonedToolEndsEarly) {
  {
    Cmd cmd("sent");
    cmd.book_with(kPlainChapter);
    cmd.send("compile_document", {{"request", Cmd::request("pdf", cmd.books / "sent.pdf")}});
    cmd.send("compile_document", {{"request", Cmd::request("epub", cmd.books / "sent.epub")}});
    cmd.send("get_app_data_dir");
    cmd.close_input();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(cmd.next_answer().contains("ok")) << "answer " << i;
    EXPECT_EQ(cmd.finish(), 0);
    expect_valid(cmd.books / "sent.pdf");
    expect_valid(cmd.books / "sent.epub");
    EXPECT_EQ(engine_folders(cmd.tmp), std::vector<std::string>{});
  }
  Cmd cmd("abandoned");
  // A million words in fifty paragraphs, each as long as the typesetter takes in one.
  Json paragraphs = Json::array();
  for (int p = 0; p < 50; ++p) {
    std::string words;
    words.reserve(120'000);
    for (int i = 0; i < 20'000; ++i) words += i % 12 ? "word " : "sentence. ";
    paragraphs.push_back(paragraph({text(words)}));
  }
  cmd.book_with(doc(std::move(paragraphs)));
  const fs::path out = cmd.books / "abandoned.pdf";
  cmd.send("compile_document", {{"request", Cmd::request("pdf", out)}});
  // Wait until the export is under way (its engine host has started); it takes minutes to finish.
  // A busy machine may take a while to get there, so wait for the host rather than a fixed time.
  std::vector<pid_t> hosts;
  const auto started_by = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((hosts = children_of(cmd.pid())).empty() && std::chrono::steady_clock::now() < started_by) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(hosts.empty()) << "the export never started its engine host";
  EXPECT_EQ(cmd.abandon(std::chrono::seconds(60)), 1);
  for (pid_t host : hosts) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (running(host) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(running(host)) << "the engine host " << host << " still runs";
  }
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(engine_folders(cmd.tmp), std::vector<std::string>{});
}

// A run carrying a mark thousands of times keeps it once, so the typesetter neither crashes nor
// runs out of depth, and the words print as marked.
TEST(HostileInput, ManyMarksOnOneRun) {
  Cmd cmd;
  Json marks = Json::array();
  for (int i = 0; i < 10000; ++i) marks.push_back({{"type", i % 2 ? "bold" : "italic"}});
  Json run_text = {{"type", "text"}, {"text", "heavily marked words"}, {"marks", marks}};
  cmd.book_with(doc({paragraph({run_text})}));
  for (const char* format : {"pdf", "epub", "docx"}) {
    const fs::path out = cmd.books / (std::string("marks.") + format);
    Json answer = cmd.compile(format, out);
    ASSERT_TRUE(answer.contains("ok")) << format << ": " << answer.dump().substr(0, 400);
    expect_valid(out);
  }
  Json preview = cmd.call("preview_section_svg", {{"docId", cmd.chapter}, {"config", cmd.ok("get_project_style")}});
  EXPECT_TRUE(preview.contains("ok")) << preview.dump().substr(0, 300);
}

}  // namespace
