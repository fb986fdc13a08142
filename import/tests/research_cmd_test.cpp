// The research commands as the interface calls them, through one tavlen-cmd process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/atomic_file.h"
#include "common/json.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace research_cmd_test {

// Drives the Research commands of the binder and checks the JSON records and error sentences they
// answer with. A test builds Cmd, a sandbox with a command session on top, then Book, which
// creates a project in that session; later commands act on that open project, so the order
// matters. Expectations cover both what a command answered and what it left in the database and in
// the book's folder. Where commands are refused, counts of documents and files taken before and
// after show that nothing was stored.
struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  // Bases are built in the order they are declared, so the sandbox is complete when the session
  // receives it; swapping the two would hand over an object not yet constructed.
  Cmd() : CmdSandbox("research"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}
};

void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// A new book open in the session.
struct Book {
  Json created;
  fs::path folder;
  explicit Book(Cmd& cmd) : created(cmd.ok("create_project", {{"name", "Research"}, {"parentDir", cmd.books}})) {
    folder = fs::path(created["dbPath"].get<std::string>()).parent_path();
  }
  std::string research() const { return created["researchId"]; }
};

Json children(Cmd& cmd, const std::string& parent) { return cmd.ok("get_research_items", {{"parentId", parent}}); }

TEST(ResearchCmd, FoldersGoLastEvenWhenPositionsHaveGaps) {
  Cmd cmd;
  Book book(cmd);
  // Two notes, the first deleted: the one left keeps position 1, so a count would give 1 too.
  Json first = cmd.ok("create_document", {{"parentId", book.research()}, {"name", "a"}, {"docType", "note"}, {"position", 0}});
  cmd.ok("create_document", {{"parentId", book.research()}, {"name", "b"}, {"docType", "note"}, {"position", 1}});
  cmd.ok("delete_research_item", {{"id", first["id"]}});

  Json one = cmd.ok("create_research_folder", {{"parentId", book.research()}, {"name", " Maps "}});
  Json two = cmd.ok("create_research_folder", {{"parentId", book.research()}, {"name", "New Folder"}});
  // The highest position left is 1, so the next is 1 + 1 = 2, and the second folder follows with
  // 3.
  EXPECT_EQ(one["position"], 2);
  EXPECT_EQ(two["position"], 3);
  EXPECT_NE(one["id"], two["id"]);
  EXPECT_EQ(one["name"], " Maps ");
  EXPECT_EQ(one["doc_type"], "folder");
  EXPECT_EQ(one["content"], "");
  EXPECT_EQ(one["linked_entry_ids"], "[]");
  Json listed = children(cmd, book.research());
  ASSERT_EQ(listed.size(), 3u);
  // The listing is in position order: note b at 1, then this folder at 2. Comparing whole records
  // also shows that the create command answered with what was stored.
  EXPECT_EQ(listed[1], one);
  EXPECT_EQ(listed[2]["name"], "New Folder");

  cmd.ok("rename_research_item", {{"id", two["id"]}, {"name", "Ships"}});
  cmd.ok("move_research_item", {{"id", two["id"]}, {"newParentId", one["id"]}, {"position", 0}});
  Json inside = children(cmd, one["id"]);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0]["name"], "Ships");
  EXPECT_EQ(cmd.ok("get_all_research_items").size(), cmd.ok("get_all_documents").size());
}

TEST(ResearchCmd, ImportsCopyFilesUnderTheDocumentsId) {
  Cmd cmd;
  fs::path in = cmd.root / "in";
  write(in / "Photo.JPG", "jpeg bytes");
  write(in / "README", "plain");
  write(in / "notes.Tar-Gz", "odd");
  write(in / "plan.md", "# Plan");
  // These calls have to come before Book is built, since the session is without a project only
  // until then.
  EXPECT_EQ(cmd.error("import_research_file", {{"sourcePath", (in / "Photo.JPG").string()}}), "No project open");
  EXPECT_EQ(cmd.error("get_research_file_url", {{"relativePath", "research/x"}}), "No project open");

  Book book(cmd);
  Json photo = cmd.ok("import_research_file", {{"sourcePath", (in / "Photo.JPG").string()}});
  const std::string id = photo["id"];
  EXPECT_EQ(photo["name"], "Photo.JPG");
  EXPECT_EQ(photo["doc_type"], "imported");
  EXPECT_EQ(photo["file_type"], "image");
  EXPECT_EQ(photo["mime_type"], "image/jpeg");
  // The copy is named after the document's id with the extension in lower case, while the record's
  // name keeps the source's spelling.
  EXPECT_EQ(photo["file_path"], "research/images/" + id + ".jpg");
  EXPECT_EQ(photo["parent_id"], book.research());
  EXPECT_EQ(tavlen::read_file(book.folder / "research/images" / (id + ".jpg")).value_or(""), "jpeg bytes");
  EXPECT_EQ(cmd.ok("get_research_file_url", {{"relativePath", photo["file_path"]}}),
            (book.folder / "research/images" / (id + ".jpg")).string());

  // Without a usable extension the copy has none and the kind is "other".
  for (const char* name : {"README", "notes.Tar-Gz"}) {
    Json plain = cmd.ok("import_research_file", {{"sourcePath", (in / name).string()}});
    EXPECT_EQ(plain["file_path"], "research/files/" + plain["id"].get<std::string>()) << name;
    EXPECT_EQ(plain["file_type"], "other") << name;
    EXPECT_EQ(plain["mime_type"], "application/octet-stream") << name;
    EXPECT_EQ(plain["name"], name);
  }

  Json folder = cmd.ok("create_research_folder", {{"parentId", book.research()}, {"name", "Notes"}});
  Json plan = cmd.ok("import_research_file_to", {{"sourcePath", (in / "plan.md").string()}, {"parentId", folder["id"]}});
  EXPECT_EQ(plan["file_type"], "text");
  EXPECT_EQ(plan["mime_type"], "text/markdown");
  EXPECT_EQ(plan["parent_id"], folder["id"]);
  // Positions are counted inside the chosen parent, so the first file in the new folder gets 0
  // whatever Research already holds.
  EXPECT_EQ(plan["position"], 0);
  // Photo.JPG, README, notes.Tar-Gz and the Notes folder make four; plan.md is a child of Notes
  // and isn't listed here.
  EXPECT_EQ(children(cmd, book.research()).size(), 4u);

  // A source that cannot be copied is named with the reason, and leaves nothing behind.
  auto before = cmd.ok("get_all_documents").size();
  // gone.pdf is never written, so the link itself exists but its target doesn't. The import
  // follows the link and gives the same reason as for a missing file.
  fs::create_symlink(in / "gone.pdf", in / "dangling.pdf");
  const std::pair<fs::path, std::string> refused[] = {
      {in / "missing.pdf", "No such file or directory"},
      {in / "dangling.pdf", "No such file or directory"},
      {in, "Is a directory"},
  };
  for (const auto& [source, reason] : refused) {
    EXPECT_EQ(cmd.error("import_research_file", {{"sourcePath", source.string()}}),
              "Could not import " + source.string() + " into Research: " + reason + ".");
  }
  EXPECT_EQ(cmd.ok("get_all_documents").size(), before);
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(book.folder / "research")) files += entry.is_regular_file();
  // Four imports succeeded: the photo, the two without a usable extension and plan.md. A partial
  // copy from a refused source would make it five.
  EXPECT_EQ(files, 4u);
}

TEST(ResearchCmd, PathsOutsideTheProjectAreRefused) {
  Cmd cmd;
  Book book(cmd);
  // The path is only resolved, not looked up: this file was never created and the command still
  // answers.
  EXPECT_EQ(cmd.ok("get_research_file_url", {{"relativePath", "research/files/gone.txt"}}),
            (book.folder / "research/files/gone.txt").string());
  // The forms differ: some climb out with "..", others start at the root, and "research/.." comes
  // back to the project folder itself, which is refused as well. Joining an absolute path with the
  // / operator of fs::path would drop the project folder altogether.
  for (const char* path : {"../x", "research/../../x", "research/..", "/etc/passwd", "//server/x"}) {
    EXPECT_EQ(cmd.error("get_research_file_url", {{"relativePath", path}}), "That file lies outside the project.")
        << path;
  }
}

TEST(ResearchCmd, DeletingAFolderLeavesItsFilesOnDisk) {
  Cmd cmd;
  Book book(cmd);
  fs::path in = cmd.root / "in";
  write(in / "a.pdf", "%PDF-1.4");
  write(in / "b.txt", "b");
  Json folder = cmd.ok("create_research_folder", {{"parentId", book.research()}, {"name", "Sources"}});
  Json a = cmd.ok("import_research_file_to", {{"sourcePath", (in / "a.pdf").string()}, {"parentId", folder["id"]}});
  Json b = cmd.ok("import_research_file_to", {{"sourcePath", (in / "b.txt").string()}, {"parentId", folder["id"]}});
  EXPECT_EQ(b["position"], 1);
  auto before = cmd.ok("get_all_documents").size();
  cmd.ok("delete_research_item", {{"id", folder["id"]}});
  // The folder and the two documents inside it go together, 1 + 2 = 3 records, though only the
  // folder's id was given.
  EXPECT_EQ(cmd.ok("get_all_documents").size(), before - 3);
  EXPECT_TRUE(fs::exists(book.folder / a["file_path"].get<std::string>()));
  EXPECT_TRUE(fs::exists(book.folder / b["file_path"].get<std::string>()));
}

// Number of files under a folder, at any depth.
std::size_t files_under(const fs::path& folder) {
  std::size_t n = 0;
  // The folder must exist, because the iterator throws on a missing one.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) n += entry.is_regular_file();
  return n;
}

// A research file or a saved page goes only into Research: a folder deleted while the file dialog
// was open, an id of nothing, or a place outside Research (where the binder never shows it) is
// refused with a sentence, and nothing is stored, neither a document nor a file.
TEST(ResearchCmd, FilesAndPagesGoOnlyIntoResearch) {
  Cmd cmd;
  Book book(cmd);
  write(cmd.root / "in/a.pdf", "%PDF-1.4");
  write(cmd.root / "in/page.html", "<html><head><title>Page</title></head><body>Saved.</body></html>");
  Json gone = cmd.ok("create_research_folder", {{"parentId", book.research()}, {"name", "Gone"}});
  // This id was once valid and now names no record; "nobody" never did, and both get the same
  // sentence.
  cmd.ok("delete_research_item", {{"id", gone["id"]}});
  Json chapter = cmd.ok("create_document", {{"parentId", book.created["draftId"]}, {"name", "One"},
                                            {"docType", "chapter"}, {"position", 0}});
  Json trashed = cmd.ok("create_research_folder", {{"parentId", book.research()}, {"name", "Old"}});
  // Trashing keeps the record but takes it out of Research, so this parent is refused for its
  // place and not as missing.
  cmd.ok("trash_document", {{"id", trashed["id"]}});
  const std::string missing =
      "The folder chosen for this no longer exists; it may have been deleted in another window. Choose a folder in "
      "Research.";
  const std::string outside =
      "Research files and web pages go into Research or a folder inside it. Choose a folder there.";
  const std::pair<Json, std::string> parents[] = {
      {gone["id"], missing},
      {"nobody", missing},
      {chapter["id"], outside},
      {book.created["notesId"], outside},
      {trashed["id"], outside},
  };
  const std::pair<const char*, const char*> imports[] = {{"import_research_file_to", "a.pdf"},
                                                         {"import_saved_webpage", "page.html"}};
  // Both counts are taken after the setup and before the ten refused calls, two commands with five
  // parents each.
  const auto documents = cmd.ok("get_all_documents").size();
  const auto files = files_under(book.folder);
  for (const auto& [command, file] : imports) {
    for (const auto& [parent, sentence] : parents) {
      const Json args = {{"sourcePath", (cmd.root / "in" / file).string()}, {"parentId", parent}};
      EXPECT_EQ(cmd.error(command, args), sentence) << command << " into " << parent;
    }
  }
  EXPECT_EQ(cmd.ok("get_all_documents").size(), documents);
  EXPECT_EQ(files_under(book.folder), files);
  EXPECT_EQ(cmd.error("create_document",
                      {{"parentId", gone["id"]}, {"name", "Lost"}, {"docType", "note"}, {"position", 0}}),
            "The document or folder to add this to no longer exists; it may have been deleted in another window.");

  // A folder deep inside Research takes both.
  Json outer = cmd.ok("create_research_folder", {{"parentId", book.research()}, {"name", "Outer"}});
  // This parent is two levels below Research, so accepting it takes more than comparing its id, or
  // its parent's id, with that of Research.
  Json inner = cmd.ok("create_research_folder", {{"parentId", outer["id"]}, {"name", "Inner"}});
  for (const auto& [command, file] : imports) {
    Json doc = cmd.ok(command, {{"sourcePath", (cmd.root / "in" / file).string()}, {"parentId", inner["id"]}});
    EXPECT_EQ(doc["parent_id"], inner["id"]) << command;
  }
}

}  // namespace research_cmd_test
