// The background and title-picture commands as the interface calls them, through one tavlen-cmd
// process on a new book.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/digest.h"
#include "common/json.h"
#include "pictures/picture_sniff.h"
#include "pictures/tests/picture_fixtures.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;
using picture_fixtures::make_picture;

namespace {

// Drives the background and title-picture commands through a session in a sandbox of its own and
// checks the answers, the stored files and the document fields. Each test makes a Cmd first and,
// where a project is needed, a Book from it, which creates the project through that same session.
// Source pictures are written below the sandbox root, and the expected names are mostly computed
// from their bytes with SHA-256. Where a state can't be reached through the commands, Book::sql
// changes the project file directly while the session is still running.
struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  // Bases are constructed in the order they are declared, so the sandbox is complete before the
  // session receives a reference to it. Swapping the two bases would hand over an unconstructed
  // sandbox.
  Cmd() : CmdSandbox("backgrounds"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}

  fs::path file(const std::string& name, const std::string& bytes) {
    fs::path path = root / "in" / name;
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the bytes are on file
    // before a command is given the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

struct Book {
  Json created;
  fs::path folder, db_path;
  // The project is created in the initializer. Both paths are then derived from the answer's
  // dbPath, so the test doesn't assume how the project folder is named.
  explicit Book(Cmd& cmd) : created(cmd.ok("create_project", {{"name", "Backdrops"}, {"parentDir", cmd.books}})) {
    db_path = created["dbPath"].get<std::string>();
    folder = db_path.parent_path();
  }
  fs::path assets() const { return folder / ".tavlen-assets"; }
  std::string draft() const { return created["draftId"]; }

  // Runs one statement on the project file beside the session, as another program would.
  void sql(const std::string& statement) const {
    sqlite3* db = nullptr;
    // A failed ASSERT returns from this helper alone; the calling test goes on with the failure
    // recorded. It also needs the function to return void.
    ASSERT_EQ(sqlite3_open(db_path.c_str(), &db), SQLITE_OK);
    // The session may hold a lock on the same file, so the statement waits up to five seconds
    // instead of failing at once as busy.
    sqlite3_busy_timeout(db, 5000);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    // The message stays null on success, which sqlite3_free accepts.
    sqlite3_free(message);
    sqlite3_close(db);
  }
};

// File names in the folder, sorted because directory iteration has no fixed order. A folder that
// doesn't exist sets the error code and gives an empty list, so an empty result doesn't prove that
// the folder is there.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

Json document(Cmd& cmd, const std::string& id) {
  for (const Json& doc : cmd.ok("get_all_documents"))
    if (doc["id"] == id) return doc;
  // ADD_FAILURE doesn't stop the test, so a null value is still returned for the caller to
  // compare.
  ADD_FAILURE() << "no document " << id;
  return Json();
}

}  // namespace

TEST(BackgroundsCmd, ProjectBackgroundIsStoredReadAndCleared) {
  Cmd cmd;
  // Without a project, setting is an error while reading simply answers null.
  EXPECT_EQ(cmd.error("set_project_bg_image", {{"sourcePath", cmd.file("a.png", make_picture("png")).string()}}),
            "No project open");
  EXPECT_EQ(cmd.ok("get_project_bg_image"), Json());
  Book book(cmd);
  EXPECT_EQ(cmd.ok("get_project_bg_image"), Json());

  // The upper-case extension is accepted and the picture converted. The stored bytes are sniffed
  // as well, since the .jpg name alone wouldn't show that the content changed.
  std::string heic = cmd.ok("set_project_bg_image", {{"sourcePath", cmd.file("phone.HEIC", make_picture("heic")).string()}});
  ASSERT_TRUE(heic.ends_with(".jpg")) << heic;
  EXPECT_EQ(tavlen::pictures::sniff_mime_type(tavlen::read_file(book.assets() / heic).value_or("")), "image/jpeg");
  EXPECT_EQ(cmd.ok("get_project_bg_image"), heic);

  // No extension is stored by the format of the bytes; the same picture again answers the same name.
  std::string jpeg = make_picture("jpg");
  fs::path bare = cmd.file("noextension", jpeg);
  // The name is the hash of the source bytes plus the extension found from them, which is why a
  // second upload gives the same name.
  EXPECT_EQ(cmd.ok("set_project_bg_image", {{"sourcePath", bare.string()}}), tavlen::sha256_hex(jpeg) + ".jpg");
  EXPECT_EQ(cmd.ok("set_project_bg_image", {{"sourcePath", bare.string()}}), tavlen::sha256_hex(jpeg) + ".jpg");

  // Clearing answers null and leaves both earlier pictures in the picture folder.
  EXPECT_EQ(cmd.ok("set_project_bg_image", {{"sourcePath", nullptr}}), Json());
  EXPECT_EQ(cmd.ok("set_project_bg_image"), Json());
  EXPECT_EQ(cmd.ok("get_project_bg_image"), Json());
  EXPECT_TRUE(fs::exists(book.assets() / heic));
  EXPECT_TRUE(fs::exists(book.assets() / (tavlen::sha256_hex(jpeg) + ".jpg")));

  // Spaces alone mean none; a name with spaces around it is answered as stored.
  book.sql("INSERT INTO project_metadata (key, value) VALUES ('bg_image', '   ')");
  EXPECT_EQ(cmd.ok("get_project_bg_image"), Json());
  // Written past the session, so the next answer shows that the value is read from the database
  // again. No file of that name was stored, so reading doesn't depend on one.
  book.sql("UPDATE project_metadata SET value = ' x.png ' WHERE key = 'bg_image'");
  EXPECT_EQ(cmd.ok("get_project_bg_image"), " x.png ");
}

TEST(BackgroundsCmd, RefusedAndUnreadableSourcesWriteNothing) {
  Cmd cmd;
  Book book(cmd);
  struct Case {
    std::string command, source, error;
  };
  fs::path missing = cmd.root / "in" / "gone.png";
  // The scan and notes paths don't exist either, yet their errors name the format: the extension
  // is checked before the file is read. For scan.BMP the background command answers ".bmp", in
  // lower case and with the dot, while the title command gives "bmp" without it and adds no
  // "Failed to read image" before a read error.
  const std::vector<Case> cases = {
      {"set_project_bg_image", "/nowhere/scan.BMP", "Unsupported image format: .bmp"},
      {"set_bg_image", "/nowhere/scan.bmp", "Unsupported image format: .bmp"},
      {"set_project_bg_image", missing.string(), "Failed to read image: Could not read " + missing.string() + "."},
      {"set_bg_image", missing.string(), "Failed to read image: Could not read " + missing.string() + "."},
      {"upload_document_title_image", "/nowhere/scan.bmp", "Unsupported image type: bmp"},
      {"upload_document_title_image", "/nowhere/notes.txt", "Unsupported image type: txt"},
      {"upload_document_title_image", missing.string(), "Could not read " + missing.string() + "."},
  };
  // A real chapter, so that the title uploads fail because of their source and not because of an
  // unknown document.
  Json chapter = cmd.ok("create_document", {{"parentId", book.draft()}, {"name", "One"}, {"docType", "chapter"}, {"position", 0}});
  for (const Case& c : cases) {
    Json args = {{"sourcePath", c.source}};
    if (c.command == "upload_document_title_image") args["documentId"] = chapter["id"];
    EXPECT_EQ(cmd.error(c.command, args), c.error) << c.command << " " << c.source;
  }
  EXPECT_EQ(entries(book.assets()), std::vector<std::string>());
  // The refused window backgrounds haven't even created their folder.
  EXPECT_FALSE(fs::exists(cmd.data / "com.tavlen.app" / "backgrounds"));
  EXPECT_EQ(document(cmd, chapter["id"])["title_image_path"], Json());
}

TEST(BackgroundsCmd, WindowBackgroundKeepsOnlyTheLastPicture) {
  Cmd cmd;  // no project is needed
  fs::path folder = cmd.data / "com.tavlen.app" / "backgrounds";
  // The two shades give different bytes, hence different hashes and file names.
  std::string a = make_picture("png", 4, 4, 10), b = make_picture("png", 4, 4, 200);
  std::string a_path = cmd.ok("set_bg_image", {{"sourcePath", cmd.file("a.png", a).string()}});
  EXPECT_EQ(a_path, (folder / (tavlen::sha256_hex(a) + ".png")).string());
  std::string b_path = cmd.ok("set_bg_image", {{"sourcePath", cmd.file("b.png", b).string()}});
  EXPECT_EQ(b_path, (folder / (tavlen::sha256_hex(b) + ".png")).string());
  EXPECT_EQ(entries(folder), std::vector<std::string>{tavlen::sha256_hex(b) + ".png"});
  EXPECT_EQ(tavlen::read_file(b_path).value_or(""), b);
  // The same bytes under another source name lead to the file already in place. The removal of
  // earlier pictures has to spare it, or the returned path would point at nothing.
  EXPECT_EQ(cmd.ok("set_bg_image", {{"sourcePath", cmd.file("b again.png", b).string()}}), b_path);
  EXPECT_EQ(entries(folder), std::vector<std::string>{tavlen::sha256_hex(b) + ".png"});

  std::string heic = cmd.ok("set_bg_image", {{"sourcePath", cmd.file("phone.heif", make_picture("heic")).string()}});
  EXPECT_TRUE(heic.ends_with(".jpg")) << heic;
  // Only the count is checked: the name comes from the conversion, whose bytes the test doesn't
  // have.
  EXPECT_EQ(entries(folder).size(), 1u);
}

TEST(BackgroundsCmd, TitlePicturesAreUploadedAssignedAndCleared) {
  Cmd cmd;
  Book book(cmd);
  auto make_chapter = [&](const std::string& name) -> std::string {
    return cmd.ok("create_document", {{"parentId", book.draft()}, {"name", name}, {"docType", "chapter"}, {"position", 9}})["id"];
  };
  std::string one = make_chapter("One"), two = make_chapter("Two");

  // No extension is stored by the format of the bytes; the same picture for two chapters is one file.
  std::string png = make_picture("png");
  std::string name = cmd.ok("upload_document_title_image", {{"documentId", one}, {"sourcePath", cmd.file("cover", png).string()}});
  EXPECT_EQ(name, tavlen::sha256_hex(png) + ".png");
  EXPECT_EQ(cmd.ok("upload_document_title_image", {{"documentId", two}, {"sourcePath", cmd.file("cover2", png).string()}}), name);
  // Both chapters name this one file, so it can't be treated as belonging to either of them.
  EXPECT_EQ(entries(book.assets()), std::vector<std::string>{name});
  EXPECT_EQ(document(cmd, one)["title_image_path"], name);
  EXPECT_EQ(document(cmd, two)["title_image_path"], name);
  EXPECT_EQ(cmd.ok("get_image_names"), Json::object());  // no display name for title pictures

  std::string heic = cmd.ok("upload_document_title_image",
                            {{"documentId", one}, {"sourcePath", cmd.file("phone.heic", make_picture("heic")).string()}});
  EXPECT_TRUE(heic.ends_with(".jpg"));

  // Assigning the name it already has, or clearing twice, leaves updated_at alone.
  book.sql("UPDATE documents SET updated_at = '2001-01-01T00:00:00+00:00' WHERE id = '" + one + "'");
  EXPECT_EQ(cmd.ok("set_document_title_image", {{"documentId", one}, {"filename", heic}}), Json());
  EXPECT_EQ(document(cmd, one)["updated_at"], "2001-01-01T00:00:00+00:00");
  // The counterpart: a different name does move updated_at, which proves that the marker notices a
  // write.
  EXPECT_EQ(cmd.ok("set_document_title_image", {{"documentId", one}, {"filename", name}}), Json());
  EXPECT_NE(document(cmd, one)["updated_at"], "2001-01-01T00:00:00+00:00");
  EXPECT_EQ(cmd.ok("clear_document_title_image", {{"documentId", one}}), Json());
  EXPECT_EQ(document(cmd, one)["title_image_path"], Json());
  // The first clearing was a real change and moved the date, so the marker is set again before the
  // second.
  book.sql("UPDATE documents SET updated_at = '2001-01-01T00:00:00+00:00' WHERE id = '" + one + "'");
  EXPECT_EQ(cmd.ok("clear_document_title_image", {{"documentId", one}}), Json());
  EXPECT_EQ(document(cmd, one)["updated_at"], "2001-01-01T00:00:00+00:00");
  // Clearing removes only the reference; chapter two still names this file.
  EXPECT_TRUE(fs::exists(book.assets() / name));

  // Any text is stored as it is; an empty name is not none.
  EXPECT_EQ(cmd.ok("set_document_title_image", {{"documentId", one}, {"filename", "never-stored.png"}}), Json());
  EXPECT_EQ(document(cmd, one)["title_image_path"], "never-stored.png");
  EXPECT_EQ(cmd.ok("set_document_title_image", {{"documentId", one}, {"filename", ""}}), Json());
  EXPECT_EQ(document(cmd, one)["title_image_path"], "");
}

TEST(BackgroundsCmd, UnknownDocumentIsAnErrorAndStoresNothing) {
  Cmd cmd;
  Book book(cmd);
  std::string png = make_picture("png");
  const std::string gone = "00000000-0000-4000-8000-000000000000";
  // The picture itself is valid, so the refusal can come only from the document id. The check
  // after it shows that no file is left behind for a document that doesn't exist.
  EXPECT_EQ(cmd.error("upload_document_title_image", {{"documentId", gone}, {"sourcePath", cmd.file("a.png", png).string()}}),
            "That document no longer exists.");
  EXPECT_FALSE(fs::exists(book.assets() / (tavlen::sha256_hex(png) + ".png")));
  EXPECT_EQ(cmd.error("set_document_title_image", {{"documentId", gone}, {"filename", "a.png"}}),
            "That document no longer exists.");
  EXPECT_EQ(cmd.error("clear_document_title_image", {{"documentId", gone}}), "That document no longer exists.");
}
