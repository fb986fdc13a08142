// Links and special files in a book's folder (a folder received, synced or unpacked so) against
// everything that walks it, through tavlen-cmd: the backup, a template, Save As and the clean-up
// of unused pictures. Nothing outside the book is read into what they write, moved or deleted;
// no pipe holds them; the archives are read as an outsider would, with Python's zipfile.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/json.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

// What every file outside the book holds, so that it is recognised wherever it might land.
const std::string kPrivate = "private, not of the book: 5e1f";

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every regular file below `folder` (links not followed) with its bytes.
std::map<std::string, std::string> files_below(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files[entry.path().lexically_relative(folder).string()] = slurp(entry.path());
    }
  }
  return files;
}

// Runs a shell line; answers its exit status and what it printed.
std::pair<int, std::string> run(const std::string& line) {
  const fs::path report = fs::temp_directory_path() / ("tavlen-book-folder-" + std::to_string(::getpid()) + ".txt");
  const int status = std::system((line + " >'" + report.string() + "' 2>&1").c_str());
  std::string output = slurp(report);
  fs::remove(report);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// An archive as Python's zipfile reads it: its entry names, one a line, then "private" when any
// entry holds the bytes of a file outside the book.
std::string zip_listing(const fs::path& archive) {
  auto [status, output] = run(
      "python3 -c 'import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for n in sorted(z.namelist()): print(n)\n"
      "if any(sys.argv[2].encode() in z.read(n) for n in z.namelist()): print(\"private\")' '" +
      archive.string() + "' '" + kPrivate + "'");
  EXPECT_EQ(status, 0) << archive << "\n" << output;
  return output;
}

struct Planted {
  const char* what;
  // Plants the link or the pipe in the book's folder; `outside` is the author's folder elsewhere.
  std::function<void(const fs::path& book, const fs::path& outside)> plant;
  // The path, below the book's folder, that refusals name ("" for a book without either).
  const char* named;
  // Whether the clean-up refuses to look into the picture folder (a link in its place).
  bool cleanup_refused = false;
};

void link(const fs::path& target, const fs::path& at) {
  std::error_code ec;
  fs::create_symlink(target, at, ec);
  ASSERT_FALSE(ec) << at << ": " << ec.message();
}

void pipe_at(const fs::path& at) {
  fs::create_directories(at.parent_path());
  ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0) << at;
}

}  // namespace

// A backup of such a book finishes without what the links lead to; a template and Save As refuse,
// naming the link or the pipe, and write nothing; the clean-up deletes only the book's own unused
// picture, never a picture of the author's folder that a link leads to.
TEST(BookFolder, LinksAndPipesAreNeverFollowedOutOfTheBook) {
  tavlen::testing::CmdSandbox box("book-folder");
  const fs::path backups = box.root / "backups";
  const Json settings = {{"theme", "ink-quill"},         {"editor_font", "Crimson Pro"},
                         {"drag_threshold", 6},            {"autosave_interval_ms", 300},
                         {"backup_dir", backups.string()}};
  ASSERT_TRUE(tavlen::write_file_atomic(box.config / "config.json", settings.dump()));
  tavlen::testing::CmdSession cmd(box);

  // The author's own folder elsewhere: private papers, pictures no book names, a shelf of files.
  const fs::path outside = box.root / "outside";
  for (const char* file : {"private.txt", "Pictures/holiday.png", "Pictures/cat.jpg", "shelf/atlas.txt",
                           "shelf/deep/map.txt"}) {
    ASSERT_TRUE(tavlen::write_file_atomic(outside / file, kPrivate + " " + file));
  }
  const auto outside_before = files_below(outside);

  const std::string used = std::string(64, 'a') + ".png";
  const std::string unused = std::string(64, 'b') + ".png";
  // A pipe, and a link to a device, come last: where they are opened they hold the walk for good.
  const Planted cases[] = {
      {"an ordinary book", [](const fs::path&, const fs::path&) {}, ""},
      {"a picture that links to a private file",
       [](const fs::path& book, const fs::path& out) {
         link(out / "private.txt", book / ".tavlen-assets" / "c0ffee.png");
       },
       ".tavlen-assets/c0ffee.png"},
      {"the picture folder a link to the author's pictures",
       [](const fs::path& book, const fs::path& out) {
         fs::rename(book / ".tavlen-assets", book / "pictures-kept-aside");
         link(out / "Pictures", book / ".tavlen-assets");
       },
       ".tavlen-assets", true},
      {"the older picture folder a link to the author's pictures",
       [](const fs::path& book, const fs::path& out) { link(out / "Pictures", book / "Images"); }, "Images"},
      {"the research folder a link to a shelf of files",
       [](const fs::path& book, const fs::path& out) {
         fs::remove_all(book / "research");
         link(out / "shelf", book / "research");
       },
       "research"},
      {"a research folder that links out",
       [](const fs::path& book, const fs::path& out) { link(out / "shelf", book / "research" / "files" / "shelf"); },
       "research/files/shelf"},
      {"a pipe in a picture's place",
       [](const fs::path& book, const fs::path&) { pipe_at(book / ".tavlen-assets" / "pipe.png"); },
       ".tavlen-assets/pipe.png"},
      {"a pipe among the research files",
       [](const fs::path& book, const fs::path&) { pipe_at(book / "research" / "files" / "notes.pdf"); },
       "research/files/notes.pdf"},
      {"a picture that links to a device",
       [](const fs::path& book, const fs::path&) { link("/dev/zero", book / ".tavlen-assets" / "zero.png"); },
       ".tavlen-assets/zero.png"},
  };

  // One book a case; a failed assertion ends its case only.
  auto check = [&](const Planted& c, const std::string& name) {
    const Json book = cmd.ok("create_project", {{"name", name}, {"parentDir", box.books}});
    const fs::path folder = book["projectFolder"].get<std::string>();
    const Json doc = cmd.ok("create_document", {{"parentId", book["draftId"]}, {"name", "Chapter"},
                                                 {"docType", "chapter"}, {"position", 0}});
    const Json content = {{"type", "doc"},
                          {"content", Json::array({{{"type", "image"}, {"attrs", {{"src", used}}}}})}};
    cmd.ok("update_document_content", {{"id", doc["id"]}, {"content", content.dump()}});
    ASSERT_TRUE(tavlen::write_file_atomic(folder / ".tavlen-assets" / used, "the book's picture"));
    ASSERT_TRUE(tavlen::write_file_atomic(folder / ".tavlen-assets" / unused, "left over"));
    ASSERT_TRUE(tavlen::write_file_atomic(folder / "research" / "files" / "report.pdf", "the book's report"));
    c.plant(folder, outside);
    const std::string named = (folder / c.named).string();

    // The backup always finishes, whole, with the book's own files and nothing from outside, and
    // its answer names what it left out.
    const Json backed_up = cmd.ok("backup_project_now");
    if (std::string(c.named).empty()) {
      EXPECT_EQ(backed_up, Json(nullptr));
    } else {
      ASSERT_EQ(backed_up["leftOut"].size(), 1u) << backed_up.dump();
      EXPECT_EQ(backed_up["leftOut"][0]["entry"], c.named) << backed_up.dump();
      EXPECT_FALSE(backed_up["leftOut"][0]["reason"].get<std::string>().empty()) << backed_up.dump();
    }
    std::vector<fs::path> archives;
    for (const auto& entry : fs::directory_iterator(backups)) {
      if (entry.path().filename().string().rfind(name + "_", 0) == 0) archives.push_back(entry.path());
    }
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(archives[0].filename().string().find("_incomplete"), std::string::npos) << archives[0];
    const std::string listing = zip_listing(archives[0]);
    EXPECT_EQ(listing.find("private"), std::string::npos) << listing;
    EXPECT_NE(listing.find(name + ".tavlen\n"), std::string::npos) << listing;
    if (std::string(c.named) != ".tavlen-assets") {
      EXPECT_NE(listing.find(".tavlen-assets/" + used + "\n"), std::string::npos) << listing;
    }
    if (std::string(c.named) != "research") {
      EXPECT_NE(listing.find("research/files/report.pdf\n"), std::string::npos) << listing;
    }

    // A template and Save As refuse, naming what they met, and leave nothing behind.
    const fs::path template_file = box.root / "templates" / (name + ".tavlentemplate");
    const Json exported = cmd.call("export_project_as_template", {{"destPath", template_file},
                                                                 {"templateName", name},
                                                                 {"description", ""},
                                                                 {"creatorName", ""}});
    const fs::path copy = box.root / "copies" / name;
    const Json saved = cmd.call("save_project_as", {{"name", name}, {"parentDir", box.root / "copies"}});
    if (std::string(c.named).empty()) {
      EXPECT_EQ(exported, Json({{"ok", nullptr}}));
      const std::string packed = zip_listing(template_file);
      EXPECT_NE(packed.find(".tavlen-assets/" + used + "\n"), std::string::npos) << packed;
      EXPECT_EQ(saved, Json({{"ok", {{"projectFolder", copy.string()},
                                     {"dbPath", (copy / (name + ".tavlen")).string()}}}}));
      EXPECT_EQ(slurp(copy / ".tavlen-assets" / used), "the book's picture");
    } else {
      EXPECT_NE(exported.value("error", "").find(named), std::string::npos) << exported.dump();
      EXPECT_FALSE(fs::exists(template_file));
      EXPECT_NE(saved.value("error", "").find(named), std::string::npos) << saved.dump();
      EXPECT_FALSE(fs::exists(fs::symlink_status(copy)));
    }

    // The clean-up deletes the book's own unused picture and leaves every link and pipe alone; in
    // a picture folder that is a link it deletes nothing and says why.
    const Json cleaned = cmd.call("cleanup_orphaned_images");
    if (c.cleanup_refused) {
      EXPECT_NE(cleaned.value("error", "").find(named), std::string::npos) << cleaned.dump();
    } else {
      EXPECT_EQ(cleaned, Json({{"ok", 1}}));
      EXPECT_FALSE(fs::exists(folder / ".tavlen-assets" / unused));
      EXPECT_EQ(slurp(folder / ".tavlen-assets" / used), "the book's picture");
      if (std::string(c.named).starts_with(".tavlen-assets/")) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(named)));
      }
    }
  };
  int n = 0;
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.what);
    check(c, "Book " + std::to_string(++n));
    // The author's folder is as it was, every file in its place with its bytes.
    EXPECT_EQ(files_below(outside), outside_before);
  }

  // Each skipped link or pipe is named in the log, so that the author can learn what a backup
  // left out.
  const std::string log = slurp(fs::path(cmd.ok("get_app_data_dir").get<std::string>()) / "logs" / "app.log");
  for (std::string_view skipped :
       {"skipped \".tavlen-assets/zero.png\", which could not be read: it is a link",
        "skipped \".tavlen-assets/pipe.png\", which could not be read: it is not a regular file",
        "skipped \"research\", which could not be read: it is a link"}) {
    EXPECT_NE(log.find(skipped), std::string::npos) << skipped << "\n" << log;
  }
}
