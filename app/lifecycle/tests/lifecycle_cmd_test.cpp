// The project lifecycle as a user meets it, through tavlen-cmd processes in a sandbox of their own
// (settings folder, application data folder, home folder): creating, closing and opening a book,
// two processes and one book, save as and copies, discarding, and the repair of damaged files.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>


#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "common/atomic_file.h"
#include "common/json.h"
#include "common/zip_archive.h"
#include "project/database.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

// The sandbox with the settings file at hand.
struct Sandbox : tavlen::testing::CmdSandbox {
  Sandbox() : CmdSandbox("life") {}

  Json settings() const {
    std::ifstream in(config / "config.json");
    return Json::parse(in, nullptr, false);
  }
  void write_settings(const Json& changes) const {
    Json settings = {{"theme", "ink-quill"},
                     {"editor_font", "Crimson Pro"},
                     {"drag_threshold", 6},
                     {"autosave_interval_ms", 300}};
    settings.update(changes);
    ASSERT_TRUE(tavlen::write_file_atomic(config / "config.json", settings.dump()).ok());
  }
};

using Cmd = tavlen::testing::CmdSession;

class ProjectFile {
 public:
  explicit ProjectFile(const fs::path& file) : db_(open(file)) {}
  std::string text(const std::string& sql) {
    if (!db_) return "<none>";
    auto stmt = db_->prepare(sql);
    if (!stmt) return "<none>";
    auto row = stmt->step();
    if (!row || !*row) return "<none>";
    return stmt->is_null(0) ? "<null>" : stmt->text_at(0);
  }
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> out;
    if (!db_) return out;
    auto stmt = db_->prepare(sql);
    EXPECT_TRUE(stmt) << stmt.error();
    if (!stmt) return out;
    for (auto row = stmt->step(); row && *row; row = stmt->step()) out.push_back(stmt->text_at(0));
    return out;
  }
  void exec(const std::string& sql) {
    if (!db_) return;
    auto done = db_->exec(sql.c_str());
    EXPECT_TRUE(done) << done.error();
  }

 private:
  // The file as it is, without the upgrade of a project open.
  static std::optional<tavlen::project::Database> open(const fs::path& file) {
    auto db = tavlen::project::Database::open_bare(file);
    EXPECT_TRUE(db) << db.error();
    if (!db) return std::nullopt;
    return std::move(*db);
  }
  std::optional<tavlen::project::Database> db_;
};

std::string in_another_window(const std::string& stem) {
  return "“" + stem +
         "” is already open in another Tavlen window. Switch to that window to keep writing in it.";
}

std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
  return out;
}

// Adds a document to the Draft folder of a project file, as the binder would store one.
void add_document(const fs::path& file, const std::string& id, const std::string& name,
                  const std::string& content) {
  ProjectFile project(file);
  std::string draft = project.text("SELECT id FROM documents WHERE system_role = 'draft'");
  project.exec("INSERT INTO documents (id, parent_id, name, content, doc_type, position, "
               "created_at, updated_at) VALUES ('" + id + "', '" + draft + "', '" + name +
               "', '" + content + "', 'document', 9, '2024-01-01T00:00:00Z', "
               "'2024-01-01T00:00:00Z')");
}

}  // namespace

TEST(Lifecycle, CreateCloseAndOpenAgain) {
  Sandbox box;
  const fs::path folder = box.books / "My Book";
  const fs::path file = folder / "My Book.tavlen";
  // Ten books already listed, one of them this book written another way.
  Json recent = Json::array({(box.books / "My Book" / "My Book.tavlen").string()});
  for (int i = 1; i <= 9; ++i) recent.push_back("/elsewhere/Book " + std::to_string(i));
  box.write_settings({{"recent_projects", recent}});

  Cmd cmd(box);
  Json created = cmd.ok("create_project", {{"name", "My Book"}, {"parentDir", box.books}});
  EXPECT_EQ(keys(created), (std::vector<std::string>{"projectFolder", "dbPath", "draftId",
                                                     "notesId", "researchId", "trashId"}));
  EXPECT_EQ(created["projectFolder"], folder.string());
  EXPECT_EQ(created["dbPath"], file.string());
  for (const fs::path& made : {file, folder / "research" / "images", folder / "research" / "files"}) {
    EXPECT_TRUE(fs::exists(made)) << made;
  }
  EXPECT_EQ(cmd.ok("get_current_file"), file.string());
  {
    ProjectFile project(file);
    for (const char* role : {"draft", "notes", "research", "trash"}) {
      const std::string key = std::string(role) + "Id";
      EXPECT_EQ(project.text(std::string("SELECT id FROM documents WHERE system_role = '") + role +
                             "' AND doc_type = 'system_folder' AND parent_id IS NULL"),
                created[key].get<std::string>())
          << role;
    }
  }
  Json expected_recent = Json::array({folder.string()});
  for (int i = 1; i <= 9; ++i) expected_recent.push_back("/elsewhere/Book " + std::to_string(i));
  EXPECT_EQ(box.settings()["recent_projects"], expected_recent);
  EXPECT_EQ(box.settings()["last_project_path"], folder.string());

  EXPECT_EQ(cmd.error("create_project", {{"name", "My Book"}, {"parentDir", box.books}}),
            "There is already a book called \"My Book\" in that folder. Choose another name or "
            "folder.");

  EXPECT_EQ(cmd.ok("close_project"), Json(nullptr));
  EXPECT_EQ(cmd.ok("get_current_file"), Json(nullptr));

  // Opening the book's folder opens the project file in it.
  Json opened = cmd.ok("open_project", {{"path", folder}});
  EXPECT_EQ(keys(opened), (std::vector<std::string>{"status", "dbPath", "draftId", "notesId",
                                                    "researchId", "trashId"}));
  EXPECT_EQ(opened["status"], "ok");
  EXPECT_EQ(opened["dbPath"], file.string());
  for (const char* key : {"draftId", "notesId", "researchId", "trashId"}) {
    EXPECT_EQ(opened[key], created[key]) << key;
  }
  EXPECT_TRUE(fs::is_directory(folder / "images"));
  EXPECT_EQ(box.settings()["recent_projects"], expected_recent);
  EXPECT_EQ(ProjectFile(file).text("SELECT value FROM project_metadata WHERE key = 'clean_shutdown'"),
            "0");
  EXPECT_EQ(cmd.ok("mark_project_closed_cleanly"), Json(nullptr));
  EXPECT_EQ(ProjectFile(file).text("SELECT value FROM project_metadata WHERE key = 'clean_shutdown'"),
            "1");
  EXPECT_EQ(cmd.ok("get_pending_file_to_open"), Json(nullptr));

  // Eleven books: the oldest goes.
  Json other = cmd.ok("create_project", {{"name", "Second"}, {"parentDir", box.books}});
  Json after = box.settings()["recent_projects"];
  ASSERT_EQ(after.size(), 10u);
  EXPECT_EQ(after[0], (box.books / "Second").string());
  EXPECT_EQ(after[1], folder.string());
  EXPECT_EQ(after[9], "/elsewhere/Book 8");
}

TEST(Lifecycle, AFailedCreationLeavesNothingBehindAndTheOpenBookOpen) {
  Sandbox box;
  Cmd cmd(box);
  Json first = cmd.ok("create_project", {{"name", "Open One"}, {"parentDir", box.books}});
  const std::string refused =
      "A book can't be named \".\" or \"..\" or have \"/\" in its name. Choose another name.";
  const fs::path nested = box.books / "new" / "parents";
  struct Case {
    std::string name;
    std::string parent;
    std::string error;  // empty: any error text
  };
  const std::vector<Case> cases = {
      {"", box.books, "Project name cannot be empty."},
      {".", box.books, refused},
      {"..", box.books, refused},
      {"../Outside", nested, refused},
      {"a/b", box.books, refused},
      // The folders are made, then the project file's name is too long for the file system.
      {std::string(250, 'x'), nested, ""},
      {"Fine", std::string("/tmp/nul\0/x", 11),
       "The path contains a NUL character, which no file name can hold."},
  };
  for (const auto& c : cases) {
    std::string error = cmd.error("create_project", {{"name", c.name}, {"parentDir", c.parent}});
    if (!c.error.empty()) {
      EXPECT_EQ(error, c.error) << c.name;
    }
    EXPECT_EQ(cmd.ok("get_current_file"), first["dbPath"]) << c.name;
  }
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(box.books)) left.push_back(entry.path());
  EXPECT_EQ(left, std::vector<fs::path>{box.books / "Open One"});

  // A lock that cannot be made keeps nobody from a book: it is made and opened, and the answer
  // says that another window could open it too; so is an existing book opened.
  const fs::path lock_folder = box.data / "com.tavlen.app" / "open-books";
  fs::rename(lock_folder, box.root / "saved-open-books");
  std::ofstream(lock_folder).put('x');
  const std::string notice = "Tavlen couldn't lock “Retry” for this window: the folder ";
  Json unlocked = cmd.ok("create_project", {{"name", "Retry"}, {"parentDir", box.books}});
  EXPECT_EQ(unlocked["dbPath"], (box.books / "Retry" / "Retry.tavlen").string());
  EXPECT_EQ(unlocked.value("lockNotice", "").rfind(notice, 0), 0u) << unlocked.dump();
  EXPECT_TRUE(unlocked.value("lockNotice", "").ends_with(
      ". Another Tavlen window could open it too, so keep it open in one window only."));
  Json reopened = cmd.ok("open_project", {{"path", first["dbPath"]}});
  EXPECT_EQ(reopened.value("lockNotice", "").rfind("Tavlen couldn't lock “Open One” for this window: ", 0), 0u);
  fs::remove(lock_folder);
  fs::rename(box.root / "saved-open-books", lock_folder);
  EXPECT_FALSE(cmd.ok("open_project", {{"path", unlocked["dbPath"]}}).contains("lockNotice"));

  // An existing folder without a project file is used as it stands.
  fs::create_directories(box.books / "Kept" / "notes");
  Json kept = cmd.ok("create_project", {{"name", "Kept"}, {"parentDir", box.books}});
  EXPECT_TRUE(fs::exists(box.books / "Kept" / "notes"));
  EXPECT_TRUE(fs::exists(box.books / "Kept" / "Kept.tavlen"));
}

// An application data folder that cannot be written (a file in its place, a read-only disk)
// keeps no book closed: each is made and opened, with the notice that it is not locked.
TEST(Lifecycle, AnApplicationDataFolderThatCannotBeWrittenBlocksNoBook) {
  Sandbox box;
  std::vector<std::pair<std::string, fs::path>> cases = {{"a file", box.root / "data-file"}};
  ASSERT_TRUE(tavlen::write_file_atomic(box.root / "data-file", "x").ok());
  const fs::path read_only = box.root / "read-only";
  fs::create_directories(read_only);
  const bool mounted = ::geteuid() == 0 &&
                       std::system(("mount -t tmpfs -o ro,size=64k tmpfs '" + read_only.string() + "' 2>/dev/null").c_str()) == 0;
  if (mounted) cases.push_back({"read-only", read_only});
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    box.extra_environment = {"XDG_DATA_HOME=" + data.string()};
    Cmd cmd(box);
    Json made = cmd.ok("create_project", {{"name", "Made " + name}, {"parentDir", box.books}});
    EXPECT_EQ(made.value("lockNotice", "").rfind("Tavlen couldn't lock “Made " + name + "” for this window: ", 0), 0u)
        << made.dump();
    cmd.ok("close_project");
    Json opened = cmd.ok("open_project", {{"path", made["dbPath"]}});
    EXPECT_TRUE(opened.contains("lockNotice")) << opened.dump();
    EXPECT_EQ(cmd.finish(), 0);
  }
  if (mounted) std::system(("umount '" + read_only.string() + "'").c_str());
  if (::geteuid() == 0) {
    EXPECT_TRUE(mounted) << "the read-only case needs its mount";
  }
}

TEST(Lifecycle, OpeningWhatIsNotThereOrNotABook) {
  Sandbox box;
  Cmd cmd(box);
  EXPECT_EQ(cmd.error("open_project", {{"path", box.books / "Gone" / "Gone.tavlen"}}),
            "Couldn't find “Gone”. It may have been moved, renamed or deleted.");
  EXPECT_FALSE(fs::exists(box.books / "Gone"));
  fs::create_directories(box.books / "Empty");
  EXPECT_EQ(cmd.error("open_project", {{"path", box.books / "Empty"}}),
            "Could not find a .tavlen or .db project file in that folder.");

  const fs::path junk = box.books / "Junk" / "Junk.tavlen";
  fs::create_directories(junk.parent_path());
  std::ofstream(junk) << std::string(4096, 'j');
  EXPECT_EQ(cmd.ok("open_project", {{"path", junk.parent_path()}}),
            Json({{"status", "wal_recoverable"}, {"path", junk.string()}}));
  EXPECT_EQ(cmd.ok("get_current_file"), Json(nullptr));
  EXPECT_EQ(cmd.error("allow_project_scope", {{"path", junk}}),
            "Only the folder of the open project can be shown in Tavlen.");
}

TEST(Lifecycle, RelativeFoldersAreResolvedFromTheWorkingFolderOnce) {
  Sandbox box;
  const fs::path before = fs::current_path();
  fs::current_path(box.root);  // the tavlen-cmd process starts here
  Cmd cmd(box);
  fs::current_path(before);
  const fs::path file = box.books / "Rel" / "Rel.tavlen";
  Json created = cmd.ok("create_project", {{"name", "Rel"}, {"parentDir", "books"}});
  EXPECT_EQ(created["dbPath"], file.string());
  EXPECT_EQ(box.settings()["recent_projects"], Json::array({(box.books / "Rel").string()}));
  EXPECT_EQ(cmd.ok("close_project"), Json(nullptr));
  Json opened = cmd.ok("open_project", {{"path", "books/Rel"}});
  EXPECT_EQ(opened["dbPath"], file.string());
  EXPECT_EQ(box.settings()["last_project_path"], (box.books / "Rel").string());
}

TEST(Lifecycle, OneBookIsOpenInOneWindowProcessAtATime) {
  Sandbox box;
  const fs::path file = box.books / "Novel" / "Novel.tavlen";
  auto first = std::make_unique<Cmd>(box);
  first->ok("create_project", {{"name", "Novel"}, {"parentDir", box.books}});

  Cmd second(box);
  EXPECT_EQ(second.error("open_project", {{"path", file}}), in_another_window("Novel"));
  EXPECT_EQ(second.error("repair_and_open_project", {{"path", file}}), in_another_window("Novel"));
  EXPECT_EQ(second.ok("get_current_file"), Json(nullptr));

  // Closing gives the book up at once.
  first->ok("close_project");
  EXPECT_EQ(second.ok("open_project", {{"path", file}})["status"], "ok");
  EXPECT_EQ(first->error("open_project", {{"path", file}}), in_another_window("Novel"));
  // The untitled project gives it up too.
  second.ok("new_project");
  EXPECT_EQ(second.ok("get_current_file"), Json(nullptr));
  EXPECT_EQ(first->ok("open_project", {{"path", file}})["status"], "ok");
  EXPECT_EQ(second.error("open_project", {{"path", file}}), in_another_window("Novel"));

  // A process that ends, normally or killed, leaves the book free.
  first->finish();
  EXPECT_EQ(second.ok("open_project", {{"path", file}})["status"], "ok");
  Cmd third(box);
  EXPECT_EQ(third.error("open_project", {{"path", file.parent_path()}}), in_another_window("Novel"));
  second.kill_hard();
  EXPECT_EQ(third.ok("open_project", {{"path", file.parent_path()}})["status"], "ok");
}

TEST(Lifecycle, BooksWhoseNamesDifferOnlyInLetterCaseOpenInTwoWindows) {
  Sandbox box;
  Cmd first(box), second(box);
  first.ok("create_project", {{"name", "Book"}, {"parentDir", box.books}});
  second.ok("create_project", {{"name", "book"}, {"parentDir", box.books}});
  second.ok("close_project");
  EXPECT_EQ(second.ok("open_project", {{"path", box.books / "book" / "book.tavlen"}})["status"], "ok");
  // Each is still one book: the twin's own file stays refused to a third window.
  Cmd third(box);
  EXPECT_EQ(third.error("open_project", {{"path", box.books / "Book"}}), in_another_window("Book"));
  EXPECT_EQ(third.error("open_project", {{"path", box.books / "book"}}), in_another_window("book"));
}

TEST(Lifecycle, ABookThatCanOnlyBeReadIsRefusedByNameWithItsCauseAndWhatToDo) {
  Sandbox box;
  {
    Cmd cmd(box);
    cmd.ok("create_project", {{"name", "Novel"}, {"parentDir", box.books}});
    cmd.ok("close_project");
  }
  const fs::path disk = box.root / "disk";
  fs::create_directories(disk);
  std::string cause;
  // Root writes into any folder, so a read-only disk is made for it: a small memory disk mounted
  // read-only in a mount namespace of this process's own, which the tavlen-cmd processes started
  // from it share. Anyone else meets a folder without write permission.
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tavlen-test", disk.c_str(), "tmpfs", 0, "size=16m") != 0) {
      GTEST_SKIP() << "no mount namespace of our own here: " << std::strerror(errno);
    }
    fs::copy(box.books / "Novel", disk / "Novel", fs::copy_options::recursive);
    ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    cause = "it lies on a disk or share that can only be read";
  } else {
    fs::copy(box.books / "Novel", disk / "Novel", fs::copy_options::recursive);
    fs::permissions(disk / "Novel", fs::perms::owner_read | fs::perms::owner_exec);
    cause = "its folder " + (disk / "Novel").string() + " can only be read";
  }
  {
    Cmd cmd(box);
    EXPECT_EQ(cmd.error("open_project", {{"path", disk / "Novel"}}),
              "“Novel” cannot be opened for writing: " + cause +
                  ". Copy the book's folder to a folder of your own (such as Documents), then open the copy.");
    EXPECT_EQ(cmd.ok("get_current_file"), Json(nullptr));
  }
  if (as_root) {
    ::umount2(disk.c_str(), MNT_DETACH);
  } else {
    fs::permissions(disk / "Novel", fs::perms::owner_all);
  }
}

// Save As and Save a Copy onto a disk without room: the sentence names the place the author
// chose, not the book's own picture or the temporary copy, and nothing is left there.
TEST(Lifecycle, ACopyOntoAFullDiskIsToldByTheDestination) {
  if (::geteuid() != 0) GTEST_SKIP() << "a small disk needs a mount, which only root may make";
  Sandbox box;
  const fs::path folder = box.books / "Novel";
  const fs::path disk = box.root / "small";
  fs::create_directories(disk);
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tavlen-test", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "no mount namespace of our own here: " << std::strerror(errno);
  }
  Cmd cmd(box);
  cmd.ok("create_project", {{"name", "Novel"}, {"parentDir", box.books}});
  fs::create_directories(folder / ".tavlen-assets");
  std::ofstream(folder / ".tavlen-assets" / "cover.png") << std::string(1 << 20, 'p');  // four times the disk
  const std::string full = "No space left on device";
  EXPECT_EQ(cmd.error("save_project_as", {{"name", "Copy"}, {"parentDir", disk}}),
            "Could not write the copy into " + (disk / "Copy").string() + ": " + full + ".");
  // The disk filled to the last byte: the book's own file cannot be copied either.
  {
    std::ofstream filler(disk / "filler");
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size())) {
    }
  }
  const std::string copied = cmd.error("save_project_copy", {{"path", disk / "Copy.tavlen"}});
  EXPECT_EQ(copied.rfind("Could not write " + (disk / "Copy.tavlen").string() + ": ", 0), 0u) << copied;
  fs::remove(disk / "filler");
  EXPECT_TRUE(fs::is_empty(disk)) << "nothing half-written is left";
  ::umount2(disk.c_str(), MNT_DETACH);
}

TEST(Lifecycle, SaveAsWritesANewBookAndTheClaimMovesWhenItIsOpened) {
  Sandbox box;
  const fs::path folder = box.books / "Novel";
  const fs::path file = folder / "Novel.tavlen";
  Cmd cmd(box);
  EXPECT_EQ(cmd.error("save_project_as", {{"name", "Copy"}, {"parentDir", box.books}}),
            "No project open");
  cmd.ok("create_project", {{"name", "Novel"}, {"parentDir", box.books}});
  add_document(file, "doc-1", "Chapter One", "It was a dark night.");
  std::ofstream(folder / "research" / "files" / "notes.txt") << "research notes";
  fs::create_directories(folder / ".tavlen-assets");
  std::ofstream(folder / ".tavlen-assets" / "cover.png") << "png";
  std::ofstream(folder / "loose.txt") << "not the book's own";

  struct Refusal {
    std::string name;
    fs::path parent;
    std::string error;
  };
  fs::create_directories(box.books / "Taken");
  const std::vector<Refusal> refusals = {
      {"   ", box.books, "Project name cannot be empty."},
      {" .. ", box.books,
       "A book can't be named \".\" or \"..\" or have \"/\" in its name. Choose another name."},
      {"Inner", folder,
       "Can't save into \"" + folder.string() +
           "\", which is inside the project's own folder and which would nest a copy of the "
           "project inside itself endlessly. Choose a location outside the current project "
           "folder."},
      {"Inner", folder / "research" / "deeper",
       "Can't save into \"" + (folder / "research" / "deeper").string() +
           "\", which is inside the project's own folder and which would nest a copy of the "
           "project inside itself endlessly. Choose a location outside the current project "
           "folder."},
      {"Taken", box.books, "A folder named \"Taken\" already exists at that location."},
  };
  for (const auto& r : refusals) {
    EXPECT_EQ(cmd.error("save_project_as", {{"name", r.name}, {"parentDir", r.parent}}), r.error)
        << r.name;
  }
  EXPECT_FALSE(fs::exists(folder / "Inner"));
  EXPECT_FALSE(fs::exists(folder / "research" / "deeper"));

  const fs::path new_folder = box.books / "Novel Two";
  const fs::path new_file = new_folder / "Novel Two.tavlen";
  EXPECT_EQ(cmd.ok("save_project_as", {{"name", "  Novel Two \t"}, {"parentDir", box.books}}),
            Json({{"projectFolder", new_folder.string()}, {"dbPath", new_file.string()}}));
  EXPECT_EQ(cmd.ok("get_current_file"), file.string());
  EXPECT_EQ(ProjectFile(new_file).text("SELECT name FROM documents WHERE id = 'doc-1'"),
            "Chapter One");
  EXPECT_TRUE(fs::exists(new_folder / "research" / "files" / "notes.txt"));
  EXPECT_TRUE(fs::exists(new_folder / "research" / "images"));
  EXPECT_TRUE(fs::exists(new_folder / ".tavlen-assets" / "cover.png"));
  EXPECT_FALSE(fs::exists(new_folder / "loose.txt"));

  // The old book stays claimed until the copy is opened in its place.
  Cmd other(box);
  EXPECT_EQ(other.error("open_project", {{"path", file}}), in_another_window("Novel"));
  EXPECT_EQ(cmd.ok("open_project", {{"path", new_file}})["status"], "ok");
  EXPECT_EQ(other.ok("open_project", {{"path", file}})["status"], "ok");
  EXPECT_EQ(other.error("open_project", {{"path", new_folder}}), in_another_window("Novel Two"));

  // A copy of the database alone; the open project stays as it was.
  const fs::path snapshot = box.books / "snapshot.tavlen";
  EXPECT_EQ(other.ok("save_project_copy", {{"path", snapshot}}), Json(nullptr));
  EXPECT_EQ(ProjectFile(snapshot).text("SELECT name FROM documents WHERE id = 'doc-1'"),
            "Chapter One");
  EXPECT_EQ(other.ok("get_current_file"), file.string());
  // SQLite writes no copy over a file that holds anything.
  EXPECT_FALSE(other.error("save_project_copy", {{"path", snapshot}}).empty());
}

namespace {

// The names in `folder` that begin with `start`.
std::vector<std::string> names_from(const fs::path& folder, const std::string& start) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(start, 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(Lifecycle, AWriterKilledInTheMiddleLeavesNothingUnderTheNameAndTheNameFree) {
  Sandbox box;
  const fs::path file = box.books / "Novel" / "Novel.tavlen";
  const fs::path out = box.books / "out";
  fs::create_directories(out);
  {
    Cmd cmd(box);
    cmd.ok("create_project", {{"name", "Novel"}, {"parentDir", box.books}});
    cmd.ok("close_project");
  }
  add_document(file, "doc-1", "Chapter One", "It was a dark night.");
  // A chapter of some 40 MB keeps each writer busy long enough to be caught in the middle.
  ProjectFile(file).exec(
      "INSERT INTO documents (id, parent_id, name, content, doc_type, position, created_at, updated_at) "
      "SELECT 'doc-2', parent_id, 'Chapter Two', '{\"type\":\"doc\",\"content\":[{\"type\":\"paragraph\","
      "\"content\":[{\"type\":\"text\",\"text\":\"' || hex(randomblob(20000000)) || '\"}]}]}', 'chapter', 10, "
      "created_at, updated_at FROM documents WHERE id = 'doc-1'");

  struct Writer {
    std::string cmd;
    Json args;
    std::string name;  // what the writer makes in `out`
  };
  const std::vector<Writer> writers = {
      {"save_project_copy", {{"path", out / "Copy.tavlen"}}, "Copy.tavlen"},
      {"save_project_as", {{"name", "Saved"}, {"parentDir", out}}, "Saved"},
      {"export_project_markdown", {{"destDir", out}}, "Novel (Tavlen export "},
  };
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.cmd);
    {
      Cmd cmd(box);
      ASSERT_EQ(cmd.ok("open_project", {{"path", file}})["status"], "ok");
      cmd.send(writer.cmd, writer.args);
      // Killed as soon as the writer has put anything in the folder.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (names_from(out, writer.name).empty() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      cmd.kill_hard();
    }
    // Whatever the moment, nothing is left under the final name but a whole book (a writer that
    // was already done).
    for (const std::string& name : names_from(out, writer.name)) {
      if (name.find(".tmp.") != std::string::npos) continue;
      const fs::path made = out / name;
      if (writer.cmd == "export_project_markdown") {
        // Its last folder is made once the Draft and the Research are written.
        EXPECT_TRUE(fs::is_directory(made / "Notes")) << "half an export under its name: " << name;
      } else {
        const fs::path book = writer.cmd == "save_project_as" ? made / "Saved.tavlen" : made;
        EXPECT_EQ(ProjectFile(book).text("SELECT count(*) FROM documents WHERE id LIKE 'doc-%'"), "2") << name;
      }
      fs::remove_all(made);
    }
    // The next run writes under the name itself, and sweeps what the killed one left.
    Cmd again(box);
    ASSERT_EQ(again.ok("open_project", {{"path", file}})["status"], "ok");
    again.ok(writer.cmd, writer.args);
    const std::vector<std::string> left = names_from(out, writer.name);
    ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(left);
    EXPECT_EQ(left[0].find(".tmp."), std::string::npos) << left[0];
    EXPECT_EQ(again.ok("close_project"), Json(nullptr));
  }
}

TEST(Lifecycle, DiscardTakesAwayOnlyTheBookJustCreatedHere) {
  Sandbox box;
  Cmd cmd(box);
  Json fresh = cmd.ok("create_project", {{"name", "Import"}, {"parentDir", box.books}});
  EXPECT_EQ(cmd.ok("discard_new_project", {{"dbPath", fresh["dbPath"]}}), Json(nullptr));
  EXPECT_FALSE(fs::exists(box.books / "Import"));
  EXPECT_EQ(cmd.ok("get_current_file"), Json(nullptr));
  EXPECT_EQ(box.settings()["recent_projects"], Json::array());
  EXPECT_EQ(box.settings()["last_project_path"], Json(nullptr));

  // What the user put into the new book stays, with the folders that hold it.
  Json kept = cmd.ok("create_project", {{"name", "Kept"}, {"parentDir", box.books}});
  std::ofstream(box.books / "Kept" / "research" / "files" / "mine.txt") << "mine";
  EXPECT_EQ(cmd.ok("discard_new_project", {{"dbPath", kept["dbPath"]}}), Json(nullptr));
  EXPECT_TRUE(fs::exists(box.books / "Kept" / "research" / "files" / "mine.txt"));
  EXPECT_FALSE(fs::exists(box.books / "Kept" / "research" / "images"));
  EXPECT_FALSE(fs::exists(box.books / "Kept" / "Kept.tavlen"));
  // The book is free again.
  Cmd other(box);
  EXPECT_EQ(other.error("open_project", {{"path", kept["dbPath"]}}),
            "Couldn't find “Kept”. It may have been moved, renamed or deleted.");

  // Anything but the book created here and still open is refused and left alone.
  const std::string refused =
      "Only a book that was just created in this window, and is still open, can be discarded.";
  Json a = cmd.ok("create_project", {{"name", "A"}, {"parentDir", box.books}});
  Json b = cmd.ok("create_project", {{"name", "B"}, {"parentDir", box.books}});
  EXPECT_EQ(cmd.error("discard_new_project", {{"dbPath", a["dbPath"]}}), refused);
  cmd.ok("open_project", {{"path", a["dbPath"]}});
  EXPECT_EQ(cmd.error("discard_new_project", {{"dbPath", a["dbPath"]}}), refused);
  EXPECT_EQ(cmd.error("discard_new_project", {{"dbPath", b["dbPath"]}}), refused);
  Json c = cmd.ok("create_project", {{"name", "C"}, {"parentDir", box.books}});
  cmd.ok("close_project");
  EXPECT_EQ(cmd.error("discard_new_project", {{"dbPath", c["dbPath"]}}), refused);
  for (const char* path : {"/tmp/x/Book.TAVLEN", "/tmp/x/Book.db", "/tmp/x/Book"}) {
    EXPECT_EQ(cmd.error("discard_new_project", {{"dbPath", path}}), "Not a Tavlen project.");
  }
  for (const Json& book : {a, b, c}) {
    EXPECT_TRUE(fs::exists(book["dbPath"].get<std::string>())) << book.dump();
  }
}

// Saves and copies say what happened in words: with no book open, a copy writes nothing and a save
// says there is no book; once the book's file was deleted, or its folder renamed, while it was open,
// a save says that the file can no longer be written and where it was.
TEST(Lifecycle, SavesWithoutABookOrItsFileSaySo) {
  Sandbox box;
  Cmd cmd(box);
  const fs::path copy = box.books / "copy.tavlen";
  EXPECT_EQ(cmd.error("save_project_copy", {{"path", copy}}), "No project open");
  EXPECT_FALSE(fs::exists(copy));
  const Json body = {{"type", "doc"}, {"content", Json::array()}};
  EXPECT_EQ(cmd.error("update_document_content", {{"id", "gone"}, {"content", body.dump()}}),
            "No book is open, so these changes could not be saved.");
  // An untitled book is a book: a save of a document it lacks says so.
  cmd.ok("new_project");
  EXPECT_EQ(cmd.error("update_document_content", {{"id", "gone"}, {"content", body.dump()}}),
            "This document no longer exists, so its changes could not be saved.");

  const std::function<void(const fs::path&)> mishaps[] = {
      [](const fs::path& file) { fs::remove(file); },
      [](const fs::path& file) { fs::rename(file.parent_path(), file.parent_path().string() + " moved"); },
  };
  int n = 0;
  for (const auto& mishap : mishaps) {
    const std::string name = "Lost " + std::to_string(++n);
    const Json book = cmd.ok("create_project", {{"name", name}, {"parentDir", box.books}});
    const fs::path file = book["dbPath"].get<std::string>();
    const std::string id = cmd.ok("create_document", {{"parentId", book["draftId"]}, {"name", "One"},
                                                      {"docType", "chapter"}, {"position", 0}})["id"]
                               .get<std::string>();
    EXPECT_TRUE(cmd.ok("update_document_content", {{"id", id}, {"content", body.dump()}}).is_object());
    mishap(file);
    EXPECT_EQ(cmd.error("update_document_content", {{"id", id}, {"content", "{\"type\":\"doc\"}"}}),
              "The book's file can no longer be written: it is no longer at “" + file.string() +
                  "”. It was moved, renamed or deleted while the book was open, so this change was not saved. Open "
                  "the book from its new place to go on.")
        << name;
  }
}

TEST(Lifecycle, TheAssetScopeIsTheOpenBooksFolderOnly) {
  Sandbox box;
  Cmd cmd(box);
  const std::string refused = "Only the folder of the open project can be shown in Tavlen.";
  EXPECT_EQ(cmd.error("allow_project_scope", {{"path", "/etc/passwd"}}), refused);
  Json book = cmd.ok("create_project", {{"name", "Scoped"}, {"parentDir", box.books}});
  EXPECT_EQ(cmd.ok("allow_project_scope", {{"path", book["dbPath"]}}), Json(nullptr));
  EXPECT_EQ(cmd.error("allow_project_scope", {{"path", "/home/someone/Other.tavlen"}}), refused);
}

TEST(Lifecycle, ADamagedBookIsRepairedAndOpened) {
  Sandbox box;
  box.write_settings({{"backup_dir", (box.root / "backups").string()}});
  const fs::path file = box.books / "Worn" / "Worn.tavlen";
  {
    Cmd cmd(box);
    cmd.ok("create_project", {{"name", "Worn"}, {"parentDir", box.books}});
  }
  // One chapter longer than a page, whose overflow pages are then overwritten: the file opens,
  // but its text can no longer be read.
  add_document(file, "doc-short", "Short", "Still here.");
  add_document(file, "doc-long", "Long", std::string(20000, 'w'));
  std::vector<long long> pages;
  long long page_size = 0;
  {
    ProjectFile project(file);
    page_size = std::stoll(project.text("PRAGMA page_size"));
    for (const std::string& page : project.column("SELECT pageno FROM dbstat WHERE name = "
                                                  "'documents' AND pagetype = 'overflow'")) {
      pages.push_back(std::stoll(page));
    }
  }
  ASSERT_FALSE(pages.empty());
  {
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    for (long long page : pages) {
      bytes.seekp((page - 1) * page_size);
      bytes << std::string(page_size, '\xa5');
    }
  }

  Cmd cmd(box);
  Json answer = cmd.ok("open_project", {{"path", file}});
  EXPECT_EQ(answer, Json({{"status", "wal_recoverable"}, {"path", file.string()}}));
  Json repaired = cmd.ok("repair_and_open_project", {{"path", answer["path"]}});
  EXPECT_EQ(repaired["status"], "ok") << repaired.dump();
  EXPECT_EQ(repaired["dbPath"], file.string());
  ASSERT_TRUE(repaired.contains("recoveredDocs")) << repaired.dump();
  ASSERT_EQ(repaired["recoveredDocs"].size(), 1u) << repaired.dump();
  EXPECT_EQ(repaired["recoveredDocs"][0]["id"], "doc-long");
  EXPECT_EQ(repaired["recoveredDocs"][0]["name"], "Long");
  EXPECT_EQ(ProjectFile(file).text("SELECT content FROM documents WHERE id = 'doc-short'"),
            "Still here.");
  EXPECT_EQ(cmd.ok("get_current_file"), file.string());
  // The rescue archive of the folder as it was.
  bool rescued = false;
  for (const auto& entry : fs::directory_iterator(box.root / "backups")) {
    rescued |= entry.path().filename().string().rfind("Worn_pre-repair_", 0) == 0;
  }
  EXPECT_TRUE(rescued);
}

TEST(Lifecycle, ARepairThatCannotRebuildChangesNothingAndLeavesNothingBehind) {
  Sandbox box;
  box.write_settings({{"backup_dir", (box.root / "backups").string()}});
  const fs::path file = box.books / "Junk" / "Junk.tavlen";
  fs::create_directories(file.parent_path());
  std::ofstream(file) << std::string(8192, 'j');
  Cmd cmd(box);
  std::string error = cmd.error("repair_and_open_project", {{"path", file}});
  EXPECT_EQ(error.rfind("Repair failed. The project file itself is damaged beyond the automatic recovery (", 0), 0u)
      << error;
  EXPECT_TRUE(error.ends_with(". Nothing was changed.")) << error;
  EXPECT_FALSE(fs::exists(box.root / "backups"));
  EXPECT_EQ(cmd.ok("get_current_file"), Json(nullptr));
  EXPECT_EQ(cmd.error("repair_and_open_project", {{"path", box.books / "None" / "None.tavlen"}}),
            "Couldn't find “None”. It may have been moved, renamed or deleted.");
}

TEST(Lifecycle, AnArchiveIsNeitherOpenedNorRepairedAndABackupSaysHowToOpenIt) {
  Sandbox box;
  box.write_settings({{"backup_dir", (box.root / "backups").string()}});
  fs::create_directories(box.books / "Kept");
  const fs::path backup = box.books / "Kept" / "Kept_2026-01-01.zip";
  const fs::path other = box.books / "Kept" / "Pictures.zip";
  for (const auto& [archive, entry] : {std::pair{backup, "Kept.tavlen"}, std::pair{other, "gull.png"}}) {
    tavlen::ZipWriter zip;
    ASSERT_TRUE(zip.add_file(entry, std::string("SQLite format 3") + std::string(1, 0)));
    ASSERT_TRUE(zip.write_to(archive));
  }
  Cmd cmd(box);
  const std::string said_of_backup =
      "“Kept_2026-01-01.zip” is a Tavlen backup archive, not a book. To open it, unzip it, then open the "
      "book “Kept.tavlen” inside.";
  EXPECT_EQ(cmd.error("open_project", {{"path", backup}}), said_of_backup);
  EXPECT_EQ(cmd.error("repair_and_open_project", {{"path", backup}}), said_of_backup);
  EXPECT_EQ(cmd.error("open_project", {{"path", other}}), "“Pictures.zip” is a ZIP archive, not a Tavlen book.");
  EXPECT_FALSE(fs::exists(box.root / "backups"));
  EXPECT_EQ(cmd.ok("get_current_file"), Json(nullptr));
}

TEST(Lifecycle, BackupsMadeAfterTheClockWentBackAreKept) {
  Sandbox box;
  const fs::path backups = box.root / "backups";
  box.write_settings({{"backup_dir", backups.string()}, {"backup_max_count", 3}});
  fs::create_directories(backups);
  // Three archives made before the clock was set back a month: their names and their files' times
  // are still to come.
  const auto month = std::chrono::hours(24 * 30);
  for (const char* stamp : {"2099-01-01_10-00-00", "2099-01-01_11-00-00", "2099-01-01_12-00-00"}) {
    const fs::path archive = backups / (std::string("Saga_") + stamp + ".zip");
    tavlen::ZipWriter zip;
    ASSERT_TRUE(zip.add_file("Saga.tavlen", "old"));
    ASSERT_TRUE(zip.write_to(archive));
    fs::last_write_time(archive, fs::file_time_type::clock::now() + month);
  }
  auto archives = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(backups)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  Cmd cmd(box);
  cmd.ok("create_project", {{"name", "Saga"}, {"parentDir", box.books}});
  std::vector<std::string> made;
  for (int i = 0; i < 4; ++i) {
    const std::vector<std::string> before = archives();
    EXPECT_EQ(cmd.ok("backup_project_now"), Json(nullptr));
    for (const std::string& name : archives()) {
      if (std::find(before.begin(), before.end(), name) == before.end()) made.push_back(name);
    }
  }
  ASSERT_EQ(made.size(), 4u);
  // The archives from the future went first, then the oldest of today's.
  std::vector<std::string> expected = {made[1], made[2], made[3]};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(archives(), expected);
}

TEST(Lifecycle, ABookThatWasNotClosedCleanlyIsBackedUpWhenItOpens) {
  Sandbox box;
  const fs::path backups = box.root / "backups";
  box.write_settings({{"backup_dir", backups.string()}});
  const fs::path file = box.books / "Saga" / "Saga.tavlen";
  auto archives = [&] {
    std::size_t count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(backups, ec)) {
      count += entry.path().extension() == ".zip" ? 1 : 0;
    }
    return count;
  };
  {
    Cmd cmd(box);
    cmd.ok("create_project", {{"name", "Saga"}, {"parentDir", box.books}});
  }
  EXPECT_EQ(archives(), 0u);  // creating is no opening
  {
    // Never marked closed cleanly: the opening answers at once and the backup runs after it
    // (a process finishes its background work before it ends).
    Cmd cmd(box);
    EXPECT_EQ(cmd.ok("open_project", {{"path", file}})["status"], "ok");
  }
  EXPECT_EQ(archives(), 1u);
  {
    Cmd cmd(box);
    EXPECT_EQ(cmd.ok("open_project", {{"path", file}})["status"], "ok");
    cmd.finish();
  }
  EXPECT_EQ(archives(), 2u);  // the mark is "0" after every opening
  {
    Cmd cmd(box);
    cmd.ok("open_project", {{"path", file}});
    cmd.ok("mark_project_closed_cleanly");
    cmd.ok("close_project");
  }
  const std::size_t before = archives();
  {
    Cmd cmd(box);
    EXPECT_EQ(cmd.ok("open_project", {{"path", file}})["status"], "ok");
  }
  EXPECT_EQ(archives(), before);
}

namespace {

// A book "Torn" of three chapters, closed cleanly, with a backup folder in the settings.
struct TornBook {
  Sandbox box;
  fs::path file = box.books / "Torn" / "Torn.tavlen";
  fs::path backups = box.root / "backups";
  long long page_size = 0;

  TornBook() {
    box.write_settings({{"backup_dir", backups.string()}});
    {
      Cmd cmd(box);
      cmd.ok("create_project", {{"name", "Torn"}, {"parentDir", box.books}});
      cmd.ok("mark_project_closed_cleanly");
    }
    add_document(file, "ch-1", "One", "First words.");
    add_document(file, "ch-2", "Two", std::string(9000, 't'));
    add_document(file, "ch-3", "Three", "Third words.");
    ProjectFile project(file);
    project.exec("CREATE INDEX IF NOT EXISTS idx_test_names ON documents(name);"
                 "INSERT INTO snapshots (id, document_id, content, message, created_at) VALUES "
                 "('s-1', 'ch-1', 'old', 'm', '2024-01-01T00:00:00Z')");
    page_size = std::stoll(project.text("PRAGMA page_size"));
  }

  std::vector<long long> pages_of(const std::string& btree, const std::string& type = "") {
    ProjectFile project(file);
    std::vector<long long> pages;
    for (const std::string& page :
         project.column("SELECT pageno FROM dbstat WHERE name = '" + btree + "'" +
                        (type.empty() ? "" : " AND pagetype = '" + type + "'"))) {
      pages.push_back(std::stoll(page));
    }
    return pages;
  }
  void overwrite(const std::vector<long long>& pages, char fill) {
    ASSERT_FALSE(pages.empty());
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    for (long long page : pages) {
      bytes.seekp((page - 1) * page_size);
      bytes << std::string(page_size, fill);
    }
  }
  void overwrite_start(std::size_t bytes) {
    std::fstream file_bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    file_bytes << std::string(bytes, '\x66');
  }
  // One backup archive of the book as it is, written by the opening after an unclean exit.
  void archive() {
    ProjectFile(file).exec("UPDATE project_metadata SET value = '0' WHERE key = 'clean_shutdown'");
    Cmd cmd(box);
    cmd.ok("open_project", {{"path", file}});
    cmd.ok("mark_project_closed_cleanly");
    cmd.finish();
  }
  std::vector<std::string> chapters() {
    return ProjectFile(file).column("SELECT name FROM documents WHERE id LIKE 'ch-%' ORDER BY id");
  }
};

}  // namespace

TEST(Lifecycle, EveryKindOfDamageReachesTheRepairAndTheRepairBringsTheChaptersBack) {
  struct Case {
    const char* what;
    std::function<void(TornBook&)> damage;
  } cases[] = {
      // Met by the recount of the stored counts while the file opens.
      {"the documents table's leaf pages", [](TornBook& t) { t.overwrite(t.pages_of("documents", "leaf"), '\x11'); }},
      {"the documents table's root page",
       [](TornBook& t) {
         ProjectFile project(t.file);
         long long root = std::stoll(project.text("SELECT rootpage FROM sqlite_master WHERE name = 'documents'"));
         t.overwrite({root}, '\x22');
       }},
      {"the documents table's overflow pages", [](TornBook& t) { t.overwrite(t.pages_of("documents", "overflow"), '\x33'); }},
      // Found only by the check at open.
      {"the snapshots table's pages", [](TornBook& t) { t.overwrite(t.pages_of("snapshots"), '\x44'); }},
      {"an index's pages", [](TornBook& t) { t.overwrite(t.pages_of("idx_test_names"), '\x55'); }},
      // A sync cut short: the rows on the lost pages come back from the archive.
      {"the file cut to half its size and 1,000 bytes",
       [](TornBook& t) { fs::resize_file(t.file, fs::file_size(t.file) / 2 + 1000); }},
      // A header SQLite no longer knows: nothing of the file reads, the archive gives it all back.
      {"the file's first 16 bytes overwritten", [](TornBook& t) { t.overwrite_start(16); }},
      {"the file's first 100 bytes overwritten", [](TornBook& t) { t.overwrite_start(100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TornBook torn;
    torn.archive();
    c.damage(torn);
    Cmd cmd(torn.box);
    EXPECT_EQ(cmd.ok("open_project", {{"path", torn.file}}),
              Json({{"status", "wal_recoverable"}, {"path", torn.file.string()}}));
    EXPECT_EQ(cmd.ok("get_current_file"), Json(nullptr));
    Json repaired = cmd.ok("repair_and_open_project", {{"path", torn.file}});
    EXPECT_EQ(repaired["status"], "ok") << repaired.dump();
    EXPECT_TRUE(repaired.contains("recoveredDocs")) << repaired.dump();
    EXPECT_EQ(cmd.ok("get_current_file"), torn.file.string());
    // Every chapter keeps its place; a lost text is named in the report.
    std::vector<std::string> ids = ProjectFile(torn.file).column(
        "SELECT id FROM documents WHERE id LIKE 'ch-%' ORDER BY id");
    EXPECT_EQ(ids, (std::vector<std::string>{"ch-1", "ch-2", "ch-3"})) << repaired.dump();
    EXPECT_EQ(ProjectFile(torn.file).text("PRAGMA integrity_check"), "ok");
    // Nothing of the rebuilt copy stays beside the book: neither the copy nor its journal.
    for (const auto& entry : fs::directory_iterator(torn.file.parent_path())) {
      EXPECT_EQ(entry.path().filename().string().find(".repaired"), std::string::npos) << entry.path();
    }
  }
}

TEST(Lifecycle, AnEmptiedBookFileIsDamagedAndNeverWrittenOver) {
  TornBook torn;
  torn.archive();
  fs::resize_file(torn.file, 0);

  Cmd cmd(torn.box);
  EXPECT_EQ(cmd.ok("open_project", {{"path", torn.file}}),
            Json({{"status", "wal_recoverable"}, {"path", torn.file.string()}}));
  EXPECT_EQ(fs::file_size(torn.file), 0u);

  // No archive to rebuild from: the answer says so and the file stays as it is.
  const fs::path archives = torn.backups;
  std::vector<fs::path> moved;
  for (const auto& entry : fs::directory_iterator(archives)) {
    if (entry.path().filename().string().find("pre-repair") == std::string::npos) {
      moved.push_back(torn.box.root / entry.path().filename());
      fs::rename(entry.path(), moved.back());
    }
  }
  ASSERT_FALSE(moved.empty()) << "the opening after an unclean exit wrote no archive";
  std::string nothing = cmd.error("repair_and_open_project", {{"path", torn.file}});
  EXPECT_EQ(nothing.rfind("Nothing could be recovered: the project file holds no readable documents and "
                          "no backup archive of the book was found in " + archives.string() +
                          ". The file was left as it is. Nothing was changed.",
                          0),
            0u)
      << nothing;
  // The repair changed nothing, so it keeps no rescue archive of the folder.
  for (const auto& entry : fs::directory_iterator(archives)) {
    EXPECT_EQ(entry.path().filename().string().find("pre-repair"), std::string::npos) << entry.path();
  }
  EXPECT_EQ(fs::file_size(torn.file), 0u);
  EXPECT_EQ(cmd.ok("get_current_file"), Json(nullptr));

  // With the archive back, the repair rebuilds the book from it and says so.
  for (const fs::path& archive : moved) fs::rename(archive, archives / archive.filename());
  Json repaired = cmd.ok("repair_and_open_project", {{"path", torn.file}});
  EXPECT_EQ(repaired["status"], "ok") << repaired.dump();
  EXPECT_EQ(repaired["restoredFromBackup"], moved.front().stem().string());
  std::vector<std::string> listed;
  for (const Json& doc : repaired["recoveredDocs"]) {
    EXPECT_EQ(doc["source"]["kind"], "Backup");
    listed.push_back(doc["name"]);
  }
  // A new book's Draft opens with its title and copyright pages; they come back with the chapters.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"Copyright", "One", "Three", "Title Page", "Two"}))
      << repaired.dump();
  EXPECT_EQ(torn.chapters(), (std::vector<std::string>{"One", "Two", "Three"}));
}

TEST(Lifecycle, AValueOfTheWrongKindIsOfferedTheRepairThatMendsIt) {
  TornBook torn;
  ProjectFile(torn.file).exec("UPDATE documents SET name = x'ff54776f' WHERE id = 'ch-2';"
                              "UPDATE documents SET position = 'last' WHERE id = 'ch-3';");
  Cmd cmd(torn.box);
  EXPECT_EQ(cmd.ok("open_project", {{"path", torn.file}}),
            Json({{"status", "wal_recoverable"}, {"path", torn.file.string()}}));
  EXPECT_EQ(cmd.ok("get_current_file"), Json(nullptr));
  Json repaired = cmd.ok("repair_and_open_project", {{"path", torn.file}});
  EXPECT_EQ(repaired["status"], "ok") << repaired.dump();
  EXPECT_EQ(repaired["recoveredDocs"],
            Json::parse(R"([{"id":"ch-2","name":"Untitled","source":{"kind":"PartialRepair"}},
                            {"id":"ch-3","name":"Three","source":{"kind":"PartialRepair"}}])"));
  EXPECT_EQ(torn.chapters(), (std::vector<std::string>{"One", "Untitled", "Three"}));
  EXPECT_EQ(cmd.ok("get_document_content", {{"id", "ch-3"}}), "Third words.");
}

// A document whose id cannot be read as text: the repair rebuilds the row under a new id rather
// than copying it with none, and the book opens with all three chapters.
TEST(Lifecycle, ADocumentWhoseIdCannotBeReadIsRebuiltByTheRepair) {
  TornBook torn;
  torn.archive();
  ProjectFile(torn.file).exec("UPDATE documents SET id = x'ff00ff' WHERE id = 'ch-2'");
  Cmd cmd(torn.box);
  EXPECT_EQ(cmd.ok("open_project", {{"path", torn.file}}),
            Json({{"status", "wal_recoverable"}, {"path", torn.file.string()}}));
  Json repaired = cmd.ok("repair_and_open_project", {{"path", torn.file}});
  EXPECT_EQ(repaired["status"], "ok") << repaired.dump();
  ASSERT_EQ(repaired["recoveredDocs"].size(), 1u) << repaired.dump();
  EXPECT_EQ(repaired["recoveredDocs"][0]["name"], "Two");
  EXPECT_EQ(repaired["recoveredDocs"][0]["source"]["kind"], "PartialRepair");
  EXPECT_EQ(ProjectFile(torn.file).column("SELECT name FROM documents WHERE name IN ('One', 'Two', 'Three') "
                                          "ORDER BY name"),
            (std::vector<std::string>{"One", "Three", "Two"}));
  EXPECT_EQ(ProjectFile(torn.file).text("SELECT COUNT(*) FROM documents WHERE id IS NULL OR id = ''"), "0");
}

