// What a writer answered "ok" for survives a power cut: each writer's system calls are traced
// (every rename has its file synced before and its folder after, every file made in place is
// synced before the answer), and the same writers are cut off on an ext4 file system shut down
// without flushing its log, which must hold every file whole once mounted again.
#include <gtest/gtest.h>

#include <linux/types.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "common/atomic_file.h"
#include "common/digest.h"
#include "common/json.h"
#include "common/zip_archive.h"
#include "testing/cmd_session.h"

#ifndef EXT4_IOC_SHUTDOWN
#define EXT4_IOC_SHUTDOWN _IOR('X', 125, __u32)
#endif
#ifndef EXT4_GOING_FLAGS_NOLOGFLUSH
#define EXT4_GOING_FLAGS_NOLOGFLUSH 0x2
#endif

namespace fs = std::filesystem;
using tavlen::Json;
using tavlen::testing::CmdSandbox;
using tavlen::testing::CmdSession;

namespace {

std::string slurp(const fs::path& file) { return tavlen::read_file(file).value_or(""); }

int run(const std::string& line) {
  const int status = std::system((line + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes zeros to `file` until its disk is full (at most 1 MB, as the disks filled here are small).
void fill_up(const fs::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const std::string zeros(4096, '\0');
  std::size_t written = 0;
  while (written < (1u << 20) && ::write(fd, zeros.data(), zeros.size()) > 0) written += zeros.size();
  ::close(fd);
  ASSERT_LT(written, 1u << 20) << "the disk of " << file << " did not fill";
}

const char* kChapterText = "The letter lay on the table, folded twice.";

// A book with a chapter showing a picture and one research file, then every writer that answers
// ok for a file, each one's target kept by name. Save As comes last, as it opens the new book.
struct Writers {
  fs::path picture_source;  // bytes of the book's picture
  fs::path research_source;
  fs::path book_folder, copy, epub, markdown, templ, save_as;
  fs::path imported_folder;  // a manuscript folder with pictures, imported into the book
  std::string picture;  // the picture's name in the book
  Json research;        // the imported research item
  Json config;          // the settings as last written

  // The imported folder's pictures besides the book's own: a 6 x 4 PNG and a 1 x 1 GIF.
  static std::vector<std::pair<std::string, std::string>> imported_pictures() {
    return {{"red.png", std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x06\x00\x00"
                                    "\x00\x04\x08\x02\x00\x00\x00\x22\x66\xd9\x14\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c"
                                    "\x63\x38\xe0\xa0\x80\x86\x18\xc8\x15\x02\x00\x11\x88\x1b\x01\x70\x76\x02\x4b\x00\x00"
                                    "\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
                                    74)},
            {"dot.gif", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00"
                                    "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                                    43)}};
  }

  void run_all(CmdSandbox& box, CmdSession& cmd) {
    picture_source = fs::path(TAVLEN_DATA) / "small.png";
    research_source = box.root / "in" / "notes.pdf";
    fs::create_directories(research_source.parent_path());
    std::string pdf = "%PDF-1.4 research notes " + std::string(20000, 'r');
    ASSERT_TRUE(tavlen::write_file_atomic(research_source, pdf));

    Json book = cmd.ok("create_project", {{"name", "Letters"}, {"parentDir", box.books}});
    book_folder = fs::path(book["dbPath"].get<std::string>()).parent_path();
    picture = cmd.ok("upload_image", {{"sourcePath", picture_source}}).get<std::string>();
    Json chapter = cmd.ok("create_document", {{"parentId", book["draftId"]}, {"name", "The Letter"},
                                              {"docType", "chapter"}, {"position", 0}});
    const Json body = {{"type", "doc"},
                       {"content", Json::array({{{"type", "paragraph"}, {"content", Json::array({{{"type", "text"}, {"text", kChapterText}}})}},
                                                {{"type", "image"}, {"attrs", {{"src", picture}, {"alt", "pic"}}}}})}};
    cmd.ok("update_document_content", {{"id", chapter["id"]}, {"content", body.dump()}});

    research = cmd.ok("import_research_file", {{"sourcePath", research_source}});
    // An import's pictures are written together and synced together before its rows.
    imported_folder = box.root / "in" / "Voyage";
    fs::create_directories(imported_folder);
    fs::copy_file(picture_source, imported_folder / "small.png");
    for (const auto& [name, bytes] : imported_pictures()) ASSERT_TRUE(tavlen::write_file_atomic(imported_folder / name, bytes));
    ASSERT_TRUE(tavlen::write_file_atomic(imported_folder / "01 Voyage.md",
                                          "# Voyage\n\nThe voyage began.\n\n![a](small.png) ![b](red.png) ![c](dot.gif)\n"));
    cmd.ok("import_markdown_manuscript", {{"path", imported_folder}});
    copy = box.books / "Letters copy.tavlen";
    cmd.ok("save_project_copy", {{"path", copy}});
    epub = box.books / "Letters.epub";
    Json request = {{"format", "epub"}, {"target", "generic"}, {"output_path", epub},
                    {"metadata", {{"title", "Letters"}, {"author", "A. Writer"}}}};
    ASSERT_TRUE(cmd.call("compile_document", {{"request", request}}).contains("ok"));
    cmd.ok("backup_project_now");
    config = cmd.ok("get_global_config");
    config["autosave_interval_ms"] = 1234;
    cmd.ok("update_global_config", {{"newConfig", config}});
    markdown = fs::path(cmd.ok("export_project_markdown", {{"destDir", box.books / "md"}})["folder"].get<std::string>());
    templ = box.books / "Letters.tavlen-template";
    cmd.ok("export_project_as_template", {{"destPath", templ}, {"templateName", "Letters"}, {"description", ""}, {"creatorName", ""}});
    save_as = box.books / "as" / "Letters Again";
    fs::create_directories(save_as.parent_path());
    cmd.ok("save_project_as", {{"name", "Letters Again"}, {"parentDir", save_as.parent_path()}});
  }

  // Every acknowledged file is there and whole; answers the faults found, one a line.
  std::string faults(const CmdSandbox& box) const {
    std::ostringstream out;
    auto same = [&](const fs::path& file, const std::string& bytes) {
      if (!fs::exists(file)) out << "missing: " << file << "\n";
      else if (slurp(file) != bytes) out << "not whole: " << file << "\n";
    };
    auto book_file = [&](const fs::path& file) {
      if (!fs::exists(file)) {
        out << "missing: " << file << "\n";
        return;
      }
      const std::string line = "sqlite3 -readonly '" + file.string() + "' \"SELECT count(*) FROM documents WHERE content LIKE '%" +
                               kChapterText + "%';\" | grep -qx 1";
      if (run(line) != 0) out << "the chapter is not in " << file << "\n";
    };
    auto archive = [&](const fs::path& file) {
      if (!fs::exists(file)) out << "missing: " << file << "\n";
      else if (run("unzip -tq '" + file.string() + "'") != 0) out << "not a whole archive: " << file << "\n";
    };
    const std::string png = slurp(picture_source);
    const std::string pdf = slurp(research_source);
    same(book_folder / research["file_path"].get<std::string>(), pdf);
    for (const auto& [name, bytes] : imported_pictures())
      same(book_folder / ".tavlen-assets" / (tavlen::sha256_hex(bytes) + fs::path(name).extension().string()), bytes);
    book_file(copy);
    archive(epub);
    archive(templ);
    std::size_t backups = 0;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(box.home / "Documents", ec)) {
      if (entry.path().extension() == ".zip") {
        ++backups;
        archive(entry.path());
      }
    }
    if (backups == 0) out << "no backup archive\n";
    const Json settings = Json::parse(slurp(box.config / "config.json"), nullptr, false);
    if (!settings.is_object() || settings.value("autosave_interval_ms", 0) != 1234) out << "the settings are not the new ones\n";
    same(markdown / "images" / picture, png);
    bool chapter_md = false;
    for (const auto& entry : fs::recursive_directory_iterator(markdown / "Draft", ec)) {
      if (entry.path().extension() == ".md" && slurp(entry.path()).find(kChapterText) != std::string::npos) chapter_md = true;
    }
    if (!chapter_md) out << "the chapter's Markdown file is not whole\n";
    book_file(save_as / "Letters Again.tavlen");
    same(save_as / ".tavlen-assets" / picture, png);
    same(save_as / research["file_path"].get<std::string>(), pdf);
    return out.str();
  }
};

// ---- The trace ---------------------------------------------------------------------------------

struct Call {
  std::string name, args, result;
};

// The calls of an strace log ("-f -y" form), with each call cut in two by another thread's put
// back together.
std::vector<Call> read_trace(const fs::path& log) {
  static const std::regex whole(R"(^(\d+)\s+([a-z0-9_]+)\((.*)\)\s+=\s+(.*)$)");
  static const std::regex unfinished(R"(^(\d+)\s+(.*) <unfinished \.\.\.>$)");
  static const std::regex resumed(R"(^(\d+)\s+<\.\.\. [a-z0-9_]+ resumed>(.*)$)");
  std::map<std::string, std::string> waiting;
  std::vector<Call> calls;
  std::istringstream in(slurp(log));
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, unfinished)) {
      waiting[m[1]] = m[2];
      continue;
    }
    if (std::regex_match(line, m, resumed)) {
      line = m[1].str() + " " + waiting[m[1]] + m[2].str();
      waiting.erase(m[1]);
    }
    if (std::regex_match(line, m, whole)) calls.push_back({m[2], m[3], m[4]});
  }
  return calls;
}

// The quoted paths of a call's arguments, each joined to the folder of the descriptor before it
// when relative ("AT_FDCWD</here>", "x").
std::vector<fs::path> quoted_paths(const std::string& args) {
  static const std::regex part(R"#((?:[A-Z_0-9]+<([^>]*)>,\s*)?"([^"]*)")#");
  std::vector<fs::path> paths;
  for (std::sregex_iterator it(args.begin(), args.end(), part), end; it != end; ++it) {
    fs::path path = (*it)[2].str();
    if (path.is_relative() && (*it)[1].matched) path = fs::path((*it)[1].str()) / path;
    paths.push_back(path.lexically_normal());
  }
  return paths;
}

// The path a descriptor argument or result names ("5</a/b>").
std::optional<fs::path> descriptor_path(const std::string& text) {
  static const std::regex fd(R"(^-?\d+<([^>]*)>)");
  std::smatch m;
  if (!std::regex_search(text, m, fd)) return std::nullopt;
  return fs::path(m[1].str());
}

bool inside(const fs::path& path, const fs::path& folder) {
  const std::string p = path.string(), f = folder.string() + "/";
  return p.rfind(f, 0) == 0;
}

// SQLite's own files, synced by its own rules, and lock files, which hold nothing.
bool is_database_or_lock(const fs::path& path) {
  const std::string name = path.filename().string();
  for (const char* end : {".tavlen", "-journal", "-wal", "-shm", ".lock"}) {
    if (name.ends_with(end)) return true;
  }
  return false;
}

}  // namespace

// Every rename of the writers' files has the file synced before it and its folder after it;
// every file made under its own name (a copy into a book or an export) is synced before the next
// answer; the renames of whole folders (Save As, the Markdown export) count alike.
TEST(DurableWrites, EveryAnsweredFileIsSyncedBeforeItsRenameAndItsFolderAfter) {
  if (run("strace -V") != 0) GTEST_SKIP() << "strace is not installed";
  CmdSandbox box("durable-trace");
  const fs::path log = box.root / "trace.txt";
  box.launcher = {"strace", "-f", "-qq", "-y", "-s", "256", "-o", log.string(), "-e",
                  "trace=openat,creat,rename,renameat,renameat2,fsync,fdatasync,write"};
  Writers writers;
  {
    CmdSession cmd(box);
    writers.run_all(box, cmd);
    EXPECT_EQ(cmd.finish(), 0);
  }
  const std::vector<Call> calls = read_trace(log);
  ASSERT_GT(calls.size(), 100u) << "the trace holds no calls";
  // The author's places: the books, the backups in the home folder, the settings.
  auto watched = [&](const fs::path& p) { return inside(p, box.books) || inside(p, box.home) || inside(p, box.config); };

  std::set<fs::path> synced;  // paths synced so far
  std::map<fs::path, std::size_t> renamed_into;  // rename target → index of the rename
  std::map<fs::path, std::size_t> made;          // file made in place → index of its opening
  std::vector<std::string> faults;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    if (c.result.rfind("-1", 0) == 0) continue;
    if (c.name == "fsync" || c.name == "fdatasync") {
      if (auto path = descriptor_path(c.args)) synced.insert(path->lexically_normal());
    } else if (c.name.rfind("rename", 0) == 0) {
      auto paths = quoted_paths(c.args);
      if (paths.size() != 2 || !watched(paths[1])) continue;
      if (!synced.contains(paths[0])) faults.push_back("renamed without a sync before: " + paths[0].string());
      renamed_into[paths[1]] = i;
      made.erase(paths[0]);
    } else if ((c.name == "openat" || c.name == "creat") && c.args.find("O_CREAT") != std::string::npos) {
      auto path = descriptor_path(c.result);
      if (path && watched(*path) && !is_database_or_lock(*path)) made.emplace(path->lexically_normal(), i);
    } else if (c.name == "write" && c.args.rfind("1<", 0) == 0 && c.args.find("\"{\\\"ok\\\"") != std::string::npos) {
      // An answer: every file made in place before it and still under its name is synced by now.
      for (auto it = made.begin(); it != made.end();) {
        if (it->second < i && fs::exists(it->first) && !synced.contains(it->first)) {
          faults.push_back("answered before its sync: " + it->first.string());
        }
        it = it->second < i ? made.erase(it) : std::next(it);
      }
    }
  }
  // The folder of each rename is synced after it.
  for (const auto& [target, at] : renamed_into) {
    bool after = false;
    for (std::size_t i = at + 1; i < calls.size() && !after; ++i) {
      if (calls[i].name != "fsync" && calls[i].name != "fdatasync") continue;
      auto path = descriptor_path(calls[i].args);
      after = path && path->lexically_normal() == target.parent_path();
    }
    if (!after) faults.push_back("folder not synced after the rename into " + target.string());
  }
  std::string all;
  for (const auto& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << all;
  EXPECT_EQ(writers.faults(box), "");
}

// A 96 MB ext4 file system in a file, loop-mounted with its log committed once a minute, and gone
// again at the end; `skip` says why there is none (the mount needs root and loop devices).
struct LoopDisk {
  fs::path place, image, mount_point;
  std::string mount, skip;

  explicit LoopDisk(const std::string& name) {
    if (::geteuid() != 0) {
      skip = "mounting a loop file system needs root";
      return;
    }
    std::string pattern = "/tmp/tavlen-" + name + "-XXXXXX";
    place = ::mkdtemp(pattern.data());
    image = place / "disk.img";
    mount_point = place / "disk";
    fs::create_directories(mount_point);
    mount = "mount -o loop,commit=60 '" + image.string() + "' '" + mount_point.string() + "'";
    if (run("truncate -s 96M '" + image.string() + "' && mkfs.ext4 -q -F '" + image.string() + "'") != 0 || run(mount) != 0) {
      skip = "no loop-mounted ext4 here (mount refused: a container without loop devices)";
    }
  }
  ~LoopDisk() {
    if (place.empty()) return;
    run("umount '" + mount_point.string() + "'");
    std::error_code ec;
    fs::remove_all(place, ec);
  }
  LoopDisk(const LoopDisk&) = delete;
  LoopDisk& operator=(const LoopDisk&) = delete;

  // Cuts the file system off as a power cut would, without flushing its log: from now on every
  // read and write of it is an input/output error.
  void shut_down() const {
    int fd = ::open(mount_point.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    __u32 flags = EXT4_GOING_FLAGS_NOLOGFLUSH;
    ASSERT_EQ(::ioctl(fd, EXT4_IOC_SHUTDOWN, &flags), 0) << std::strerror(errno);
    ::close(fd);
  }
};

// The same writers on an ext4 file system that commits its log only once a minute, shut down
// without flushing it right after the last answer: after mounting it again every file that was
// answered ok is there and whole.
TEST(DurableWrites, EveryAnsweredFileIsWholeAfterAPowerCut) {
  LoopDisk disk("power-cut");
  if (!disk.skip.empty()) GTEST_SKIP() << disk.skip;

  // The sandbox's folders lie on the file system that is cut.
  const char* old_tmp = std::getenv("TMPDIR");
  const std::string kept_tmp = old_tmp ? old_tmp : "";
  ::setenv("TMPDIR", disk.mount_point.c_str(), 1);
  auto box = std::make_unique<CmdSandbox>("power-cut");
  if (old_tmp) ::setenv("TMPDIR", kept_tmp.c_str(), 1);
  else ::unsetenv("TMPDIR");
  ASSERT_TRUE(inside(box->root, disk.mount_point));
  // Everything the sandbox was made with is on the disk before the writers start.
  ::sync();

  Writers writers;
  {
    CmdSession cmd(*box);
    writers.run_all(*box, cmd);
    disk.shut_down();
    cmd.kill_hard();
  }
  ASSERT_EQ(run("umount '" + disk.mount_point.string() + "'"), 0);
  ASSERT_EQ(run(disk.mount), 0);
  EXPECT_EQ(writers.faults(*box), "");
}

// A disk that fails outright (every read and write of it an input/output error, as after a
// cable is pulled) is told as the disk's error by every command of the book, never as a damaged
// file that would have the author repair a book that is whole.
TEST(DurableWrites, ADiskThatFailsOutrightIsToldAsTheDisksError) {
  LoopDisk disk("failing-disk");
  if (!disk.skip.empty()) GTEST_SKIP() << disk.skip;
  CmdSandbox box("failing-disk");
  CmdSession cmd(box);
  Json book = cmd.ok("create_project", {{"name", "Letters"}, {"parentDir", disk.mount_point}});
  Json chapter = cmd.ok("create_document", {{"parentId", book["draftId"]}, {"name", "The Letter"}, {"docType", "chapter"}, {"position", 0}});
  const auto body = [](const std::string& text) {
    return Json{{"type", "doc"}, {"content", Json::array({{{"type", "paragraph"}, {"content", Json::array({{{"type", "text"}, {"text", text}}})}}})}}.dump();
  };
  cmd.ok("update_document_content", {{"id", chapter["id"]}, {"content", body(kChapterText)}});
  disk.shut_down();

  const std::vector<std::pair<std::string, Json>> calls = {
      {"update_document_content", {{"id", chapter["id"]}, {"content", body("She folded it twice.")}}},
      {"update_document_meta", {{"id", chapter["id"]}, {"synopsis", "A letter."}, {"notes", ""}, {"labelId", nullptr}, {"statusId", nullptr}}},
      {"get_document_content", {{"id", chapter["id"]}}},
      {"create_document", {{"parentId", book["draftId"]}, {"name", "Two"}, {"docType", "chapter"}, {"position", 1}}},
  };
  const std::string told = "The disk holding the book's file “" + book["dbPath"].get<std::string>() + "” reports an input/output error";
  for (const auto& [name, args] : calls) {
    const std::string error = cmd.error(name, args);
    EXPECT_EQ(error.rfind(told, 0), 0u) << name << ": " << error;
  }
}

// A backup and a template export need no system temporary folder: with TMPDIR missing, a file,
// read-only or full, each still writes its archive whole beside its target.
TEST(DurableWrites, BackupsAndTemplatesNeedNoWorkingTemporaryFolder) {
  CmdSandbox box("no-tmp");
  struct Case {
    std::string name;
    fs::path tmp;  // empty: the case needs a mount this machine refused
  };
  std::vector<Case> cases = {{"missing", box.root / "gone"}, {"a file", box.root / "plain-file"}};
  ASSERT_TRUE(tavlen::write_file_atomic(box.root / "plain-file", "x"));
  std::vector<fs::path> mounts;
  if (::geteuid() == 0) {
    for (const char* kind : {"read-only", "full"}) {
      const fs::path at = box.root / kind;
      fs::create_directories(at);
      const std::string options = std::string(kind) == "full" ? "size=64k" : "ro,size=64k";
      if (run("mount -t tmpfs -o " + options + " tmpfs '" + at.string() + "'") != 0) continue;
      mounts.push_back(at);
      if (std::string(kind) == "full") fill_up(at / "filler");
      cases.push_back({kind, at});
    }
  }
  struct Unmount {
    std::vector<fs::path>& mounts;
    ~Unmount() {
      for (const auto& at : mounts) run("umount '" + at.string() + "'");
    }
  } unmount{mounts};

  for (const Case& c : cases) {
    SCOPED_TRACE("TMPDIR " + c.name);
    box.extra_environment = {"TMPDIR=" + c.tmp.string()};
    CmdSession cmd(box);
    Json book = cmd.ok("create_project", {{"name", "Tmp " + c.name}, {"parentDir", box.books}});
    Json backup = cmd.call("backup_project_now");
    EXPECT_TRUE(backup.contains("ok")) << backup.dump();
    const fs::path templ = box.books / ("Tmp " + c.name + ".tavlen-template");
    Json exported = cmd.call("export_project_as_template",
                             {{"destPath", templ}, {"templateName", "T"}, {"description", ""}, {"creatorName", ""}});
    EXPECT_TRUE(exported.contains("ok")) << exported.dump();
    EXPECT_EQ(run("unzip -tq '" + templ.string() + "'"), 0);
    const fs::path backups = box.home / "Documents" / ("Tmp " + c.name + " Backups");
    std::size_t archives = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(backups, ec)) {
      EXPECT_EQ(entry.path().extension(), ".zip") << "left beside the archives: " << entry.path();
      if (entry.path().extension() == ".zip") archives += run("unzip -tq '" + entry.path().string() + "'") == 0;
    }
    EXPECT_EQ(archives, 1u);
    EXPECT_EQ(cmd.finish(), 0);
  }
  if (::geteuid() == 0) {
    EXPECT_EQ(cases.size(), 4u) << "the read-only and full cases need their mounts";
  }
}

// A file of the book named under another encoding than UTF-8 goes into the backup and the
// template under its own bytes, not under a name with U+FFFD in it.
TEST(DurableWrites, ArchivesKeepTheNamesOfFilesThatAreNotUtf8) {
  CmdSandbox box("names");
  CmdSession cmd(box);
  Json book = cmd.ok("create_project", {{"name", "Names"}, {"parentDir", box.books}});
  const fs::path folder = fs::path(book["dbPath"].get<std::string>()).parent_path();
  const std::string latin1 = "Caf\xe9 notes.pdf";
  ASSERT_TRUE(tavlen::write_file_atomic(folder / "research" / "files" / latin1, "%PDF notes"));
  cmd.ok("backup_project_now");
  const fs::path templ = box.books / "Names.tavlen-template";
  cmd.ok("export_project_as_template", {{"destPath", templ}, {"templateName", "T"}, {"description", ""}, {"creatorName", ""}});
  std::vector<fs::path> archives = {templ};
  for (const auto& entry : fs::directory_iterator(box.home / "Documents" / "Names Backups")) archives.push_back(entry.path());
  ASSERT_EQ(archives.size(), 2u);
  for (const fs::path& archive : archives) {
    auto zip = tavlen::ZipReader::open_file(archive);
    ASSERT_TRUE(zip.ok()) << zip.error();
    auto bytes = zip->read("research/files/" + latin1);
    ASSERT_TRUE(bytes.ok()) << archive << ": " << bytes.error();
    EXPECT_EQ(*bytes, "%PDF notes");
  }
  EXPECT_EQ(cmd.finish(), 0);
}
