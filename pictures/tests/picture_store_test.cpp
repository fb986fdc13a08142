// The picture store on a scratch project: migration of older folders, storing, listing, lookup,
// deletion, display names, the clean-up of unused pictures and the repair command's locking.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>

#include "binder/document_body.h"
#include "common/applog.h"
#include "common/atomic_file.h"
#include "common/digest.h"
#include "pictures/image_names.h"
#include "pictures/orphan_cleanup.h"
#include "pictures/picture_files.h"
#include "pictures/picture_sniff.h"
#include "pictures/picture_store.h"
#include "pictures/repair_command.h"
#include "pictures/tests/picture_fixtures.h"
#include "project/project_settings.h"
#include "project/stored_style.h"

using namespace tavlen::pictures;
using namespace picture_fixtures;
using namespace std::chrono_literals;

namespace {

void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Sorted, because a directory is read in no fixed order. Subfolders are listed too, and a folder
// that is missing or can't be read gives an empty list.
std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A project open in an AppState, as the window holds it.
struct OpenProject : Project {
  std::unique_ptr<tavlen::project::AppState> state;
  // The base opens the database, then the connection moves into the state and the base's own
  // handle is emptied. Tests on this type must therefore use database() and not "db".
  OpenProject() {
    auto made = tavlen::project::AppState::create(tavlen::project::Services{});
    // Not a fatal check, since those can't be used in a constructor.
    EXPECT_TRUE(made) << made.error();
    state = std::move(*made);
    state->db = std::move(*db);
    db.reset();
    state->project_path = file;
  }
  tavlen::project::Database& database() { return state->db; }
  fs::path assets() const { return folder / ".tavlen-assets"; }
  // An unknown id or a failed read gives an empty text, so a comparison with a real body fails and
  // nothing throws.
  std::string content(const std::string& id) {
    auto stmt = state->db.prepare("SELECT content FROM documents WHERE id=?1");
    stmt->bind_text(1, id);
    auto row = stmt->step();
    return row && *row ? stmt->text_at(0) : "";
  }
  // The base's method works on its own handle, so the connection is lent to it for the call and
  // then taken back. In between the state's connection is moved from, so no other thread may be
  // using the state.
  std::string add(const std::string& parent, const std::string& body, const std::string& name = "Chapter") {
    db.emplace(std::move(state->db));
    std::string id = Project::add(parent, body, name);
    state->db = std::move(*db);
    db.reset();
    return id;
  }
  // The text is run as it stands, so values joined into it must hold no single quote. A failure
  // ends only this helper; the calling test carries on.
  void sql(const std::string& text) { ASSERT_TRUE(state->db.exec(text.c_str())) << text; }
};

// The display names, or one entry holding the read's error.
std::map<std::string, std::string> names_in(tavlen::project::Database& db) {
  auto names = get_image_names(db);
  if (!names) return {{"error", names.error()}};
  return *names;
}

// An error becomes the only entry, so a failed listing shows its reason in the comparison that
// fails.
std::vector<std::string> listed(tavlen::project::AppState& state) {
  auto names = list_images(state);
  if (!names) return {"error: " + names.error()};
  return *names;
}

// Pictures are named by their content, so callers pass different shades to get different files and
// the same shade to get the same one.
std::string png_named(double shade) { return make_picture("png", 4, 4, shade); }

TEST(PictureStore, StoringNamesByContentKeepsTheFirstDisplayNameAndJudgesTypesByExtension) {
  OpenProject p;
  std::string png = png_named(10);
  write(p.folder / "in" / "old-harbour_map.png", png);
  // The same bytes under a second file name: this has to end in one stored file, with the display
  // name of the first upload kept.
  write(p.folder / "in" / "Copy Of It.png", png);
  auto first = upload_image(*p.state, (p.folder / "in" / "old-harbour_map.png").string());
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, tavlen::sha256_hex(png) + ".png");
  auto again = upload_image(*p.state, (p.folder / "in" / "Copy Of It.png").string());
  EXPECT_EQ(again.value_or(""), *first);
  EXPECT_EQ(folder_names(p.assets()), std::vector<std::string>{*first});
  EXPECT_EQ(names_in(p.database()), (std::map<std::string, std::string>{{*first, "old harbour map"}}));

  // The field "expected" has two readings: with "ok" it is the end of the stored name, otherwise
  // the beginning of the error.
  struct Case {
    std::string file;      // written in "in" unless `missing`
    // Left empty, the source is not written at all, as for "scan.bmp" and "missing.png".
    std::string bytes;
    std::string expected;  // the stored extension, or the error
    bool ok = true;
  };
  const std::string jpeg = make_picture("jpg");
  const Case cases[] = {
      {"photo.JPEG", jpeg, ".jpeg"},
      {"Photo.JPG", jpeg, ".jpg"},
      {"noextension", png_named(20), ".png"},
      {"phone.HEIC", make_picture("heic"), ".jpg"},
      {"scan.bmp", "", "Unsupported image format: .bmp", false},  // refused before any read: the file is not there
      {"notes.txt", "text", "Unsupported image format: .txt", false},
      {"missing.png", "", "Failed to read image: ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::path source = p.folder / "in" / c.file;
    if (!c.bytes.empty()) write(source, c.bytes);
    auto stored = upload_image(*p.state, source.string());
    if (!c.ok) {
      ASSERT_FALSE(stored);
      // Only the beginning is compared, as the rest of a read error may depend on the system.
      EXPECT_TRUE(stored.error().starts_with(c.expected)) << stored.error();
      continue;
    }
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_TRUE(stored->ends_with(c.expected));
    // The digest is taken from what lies on disk and not from the source: "phone.HEIC" is stored
    // as a converted JPEG, so its name comes from the converted bytes.
    auto bytes = tavlen::read_file(p.assets() / *stored);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(tavlen::sha256_hex(*bytes) + c.expected, *stored) << "named by the stored bytes";
    if (c.expected == ".jpg") {
      EXPECT_EQ(sniff_mime_type(*bytes), "image/jpeg");
    }
  }

  // An extension sent with bytes may carry a dot and capitals: ".PNG" leads to the same stored
  // name as the upload of the file. An empty one is refused, and the message then ends in the bare
  // dot.
  EXPECT_EQ(upload_image_bytes(*p.state, png, ".PNG", std::nullopt).value_or(""), *first);
  EXPECT_EQ(upload_image_bytes(*p.state, png, "", std::nullopt).error(), "Unsupported image format: .");
  EXPECT_EQ(upload_image_bytes(*p.state, "not a photo", "heic", std::nullopt).error(),
            "Could not convert the HEIC photo. Export it as a JPEG and add that instead.");
}

TEST(PictureStore, ADamagedStoredCopyIsRewrittenWhenTheSamePictureIsStoredAgain) {
  OpenProject p;
  std::string png = png_named(30);
  std::string name = tavlen::sha256_hex(png) + ".png";
  // The file already has the right name but the wrong content, so a store that looked only at
  // whether the name exists would keep the damage.
  write(p.assets() / name, "damaged");
  EXPECT_EQ(upload_image_bytes(*p.state, png, "png", std::nullopt).value_or(""), name);
  EXPECT_EQ(tavlen::read_file(p.assets() / name).value_or(""), png);
}

TEST(PictureStore, OlderFoldersMoveOnceAndADamagedHashNamedCopyIsReplaced) {
  OpenProject p;
  // Set before the first store call, so that the lines counted at the end are written to a log
  // inside this scratch project.
  tavlen::applog::init(p.folder / "data");
  write(p.folder / "Images" / "a.png", png_named(1));
  write(p.folder / "Images" / "b.JPG", make_picture("jpg"));
  // Six header bytes are enough for the move, and "b.JPG" above goes along despite its capitals.
  // The text file below is no picture and stays behind.
  write(p.folder / "Images" / "c.gif", "GIF89a");
  write(p.folder / "Images" / "notes.txt", "stays");
  EXPECT_EQ(listed(*p.state), (std::vector<std::string>{"a.png", "b.JPG", "c.gif"}));
  EXPECT_EQ(folder_names(p.folder / "Images"), std::vector<std::string>{"notes.txt"});
  // A second listing finds nothing left to move and must not log again; the counts at the end
  // check this.
  ASSERT_TRUE(list_images(*p.state));

  // An intact same-named picture in the store wins; a damaged hash-named copy is replaced.
  std::string good = png_named(2);
  std::string hashed = tavlen::sha256_hex(good) + ".png";
  // The name is the digest of the good bytes, so these bytes prove the stored copy damaged and the
  // older folder's copy may replace it. "a.png" carries no digest, so nothing proves it damaged
  // and the store's copy stays.
  write(p.assets() / hashed, "damaged");
  write(p.folder / "images" / hashed, good);
  write(p.folder / "images" / "a.png", png_named(3));
  ASSERT_TRUE(get_images_dir_path(*p.state));
  EXPECT_EQ(tavlen::read_file(p.assets() / hashed).value_or(""), good);
  EXPECT_EQ(folder_names(p.folder / "images"), std::vector<std::string>{"a.png"});
  EXPECT_EQ(listed(*p.state), (std::vector<std::string>{hashed, "a.png", "b.JPG", "c.gif"}))
      << "a.png in two folders is listed once";

  std::string log = tavlen::read_file(tavlen::applog::path()).value_or("");
  // Counts each place where the line occurs, going on one character after the start of the last
  // match. The second move logs 1 and not 2, as "a.png" stayed where it was.
  auto count = [&](const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("[assets] migrated 3 image(s) into .tavlen-assets"), 1u);
  EXPECT_EQ(count("[assets] migrated 1 image(s) into .tavlen-assets"), 1u);
}

TEST(PictureStore, LookupTestsDeletionAndOpeningRefuseNamesOutsideTheStore) {
  OpenProject p;
  std::string name = upload_image_bytes(*p.state, png_named(4), "png", std::string("Cover.png")).value_or("");
  ASSERT_FALSE(name.empty());
  // One answer for each name, in the order asked. The empty name must be false, though joined to
  // the store's path it would lead to the folder itself, which exists.
  EXPECT_EQ(project_images_exist(*p.state, {"", "missing.png", name}), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(get_image_path(*p.state, name).value_or(""), (p.assets() / name).string());
  EXPECT_EQ(get_image_path(*p.state, "missing.png").error(), "Image not found: missing.png");

  std::vector<std::pair<fs::path, bool>> opened;
  // Stands in for the system's viewer and notes each call. The comparison below then shows that
  // the refused and missing names never reached it, as only the last call is recorded.
  PictureOpener record = [&](const fs::path& file, bool reveal) -> tavlen::Status {
    opened.emplace_back(file, reveal);
    return {};
  };
  for (const char* bad : {"", "..", "../book.tavlen", "a/b.png", "a\\b.png", "/etc/passwd"})
    EXPECT_EQ(open_project_image(*p.state, bad, false, record).error(), "Not an image in this project") << bad;
  EXPECT_EQ(open_project_image(*p.state, "gone.png", false, record).error(), "gone.png is missing from the project");
  ASSERT_TRUE(open_project_image(*p.state, name, true, record));
  EXPECT_EQ(opened, (std::vector<std::pair<fs::path, bool>>{{p.assets() / name, true}}));

  // The deletion has to take this older copy as well; otherwise the name could be found again in
  // the older folder.
  write(p.folder / "images" / name, "an older copy");
  ASSERT_TRUE(delete_image(*p.state, name));
  EXPECT_EQ(project_images_exist(*p.state, {name}), std::vector<bool>{false});
  EXPECT_TRUE(names_in(p.database()).empty());

  // An empty path means that no project is open, even though the state still holds its connection.
  // The existence test then answers false for the name, while the other commands give an error.
  p.state->project_path.clear();
  EXPECT_EQ(project_images_exist(*p.state, {name}), std::vector<bool>{false});
  EXPECT_EQ(list_images(*p.state).error(), "No project open");
  EXPECT_EQ(paste_clipboard_image(*p.state, {}).error(), "No project open");
}

TEST(PictureStore, ClipboardPixelsAreStoredAsPng) {
  OpenProject p;
  EXPECT_EQ(paste_clipboard_image(*p.state, {}).error(),
            "The clipboard contents were not available in the requested format or the clipboard is empty.");
  // Builds a clipboard reader that reports the given size with the given number of bytes. The
  // inner function captures by value because it outlives the call that made it.
  auto clip = [](std::uint32_t w, std::uint32_t h, std::size_t bytes) {
    return [=]() -> tavlen::Result<tavlen::registry::ClipboardPicture> {
      return tavlen::registry::ClipboardPicture{w, h, std::string(bytes, '\x7f')};
    };
  };
  // Three by two pixels of four bytes each make 24 bytes, so 23 is one short and the 24 used
  // further down fits.
  EXPECT_EQ(paste_clipboard_image(*p.state, clip(3, 2, 23)).error(), "clipboard image dimensions do not match byte length");
  // 2^31 times 2^31 times 4 is 2^64, one more than 64 bits can hold. Such a size has to end in the
  // same error and not in a wrapped product.
  EXPECT_EQ(paste_clipboard_image(*p.state, clip(0x80000000u, 0x80000000u, 16)).error(),
            "clipboard image dimensions do not match byte length");
  auto stored = paste_clipboard_image(*p.state, clip(3, 2, 24));
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_TRUE(stored->ends_with(".png"));
  EXPECT_EQ(sniff_mime_type(tavlen::read_file(p.assets() / *stored).value_or("")), "image/png");
  EXPECT_TRUE(names_in(p.database()).empty()) << "a pasted picture has no name";
}

TEST(DisplayNames, AreDerivedTrimmedAndKeptOnceSet) {
  // The last part of the path loses its last extension only, so "two.dots.png" gives "two.dots".
  // Hyphens and underscores become spaces and runs of spaces shrink to one, so "--__.png" leaves
  // nothing and has no name.
  const std::pair<const char*, const char*> derived[] = {
      {"/home/me/old-harbour_map.jpg", "old harbour map"}, {"https://x.org/a/b/Big  Sky.png", "Big Sky"},
      {"folder/trailing/", "trailing"}, {"--__.png", ""}, {"", ""}, {"plain", "plain"}, {"two.dots.png", "two.dots"},
  };
  for (auto [path, name] : derived) EXPECT_EQ(derive_display_name_from_path(path).value_or(""), name) << path;

  // The plain project keeps the connection in its own handle, so "db" can be used directly here.
  Project p;
  ASSERT_TRUE(set_image_name(*p.db, "a.png", "  Sea view  "));
  set_image_name_if_unset(*p.db, "a.png", "derived");
  set_image_name_if_unset(*p.db, "b.png", "derived");
  EXPECT_EQ(names_in(*p.db), (std::map<std::string, std::string>{{"a.png", "Sea view"}, {"b.png", "derived"}}));
  // A name of blanks only clears the entry. That is why the derived name is accepted on the next
  // line, while it was ignored as long as "Sea view" was set.
  ASSERT_TRUE(set_image_name(*p.db, "a.png", "   "));
  set_image_name_if_unset(*p.db, "a.png", "derived again");
  // Two defaults for two layers: the outer result may be an error, and the name inside it may be
  // unset.
  EXPECT_EQ(get_image_name(*p.db, "a.png").value_or(std::nullopt).value_or(""), "derived again");
}

TEST(OrphanCleanup, KeepsEveryPictureTheProjectNamesAndDeletesTheRest) {
  OpenProject p;
  // One picture per source that names pictures.
  const std::vector<std::string> sources = {"title",   "body",     "footnote", "trash",  "scene_break", "ornament",
                                            "page_bg", "edge",     "author",   "cover",  "bg_image",    "timeline",
                                            "portrait", "media",   "snapshot", "snapshot_title"};
  // Each source gets a picture of its own, with shades from 40 to 55, so one lost reference shows
  // as one missing file. The keys used below must be spelled as in the list, since looking up any
  // other key would add an empty name.
  std::map<std::string, std::string> held;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    held[sources[i]] = upload_image_bytes(*p.state, png_named(40 + static_cast<double>(i)), "png", std::nullopt).value_or("");
  }
  // Only this picture is given a display name, so the name table must be empty once the clean-up
  // has removed it.
  std::string unused = upload_image_bytes(*p.state, png_named(99), "png", std::string("unused.png")).value_or("");
  // Three things the clean-up must leave alone though nothing names them: a text file, an
  // extension outside those it clears, and a folder with a picture's name.
  write(p.assets() / "notes.txt", "left");
  write(p.assets() / "x.heic", "left");
  fs::create_directories(p.assets() / "folder.png");

  std::string chapter = p.add(p.roots.draft_id, body_with_image(held["body"]));
  p.sql("UPDATE documents SET title_image_path='" + held["title"] + "' WHERE id='" + chapter + "'");
  // The footnote's body is JSON text inside an attribute, and the note itself sits in a list, so
  // finding the picture takes a walk through nested blocks and a second parse.
  tavlen::Json note = {{"type", "doc"},
                       {"content", {{{"type", "bulletList"},
                                     {"content", {{{"type", "footnoteRef"}, {"attrs", {{"noteContent", body_with_image(held["footnote"])}}}}}}}}}};
  p.add(p.roots.draft_id, note.dump());
  // A document in the trash still holds its pictures.
  p.add(p.roots.trash_id, body_with_image(held["trash"]));
  tavlen::Json style = {{"scene_break", {{"custom_path", held["scene_break"]}}},
                        {"chapter_header", {{"ornament_image", held["ornament"]}}},
                        {"page_background", {{"image", held["page_bg"]}}},
                        {"forced_edge", {{"image", held["edge"]}}},
                        {"book_metadata", {{"author_photo_path", held["author"]}, {"cover_image_path", held["cover"]}}}};
  ASSERT_TRUE(tavlen::project::write_project_style_text(p.database(), style.dump()));
  ASSERT_TRUE(tavlen::project::write_project_setting(p.database(), "bg_image", held["bg_image"]));
  // Here the setting is JSON text with the picture's name inside "background", while "bg_image"
  // above is the bare name.
  tavlen::Json view = {{"density", "comfortable"}, {"background", {{"file", held["timeline"]}, {"dim", 55}}}};
  ASSERT_TRUE(tavlen::project::write_project_setting(p.database(), "timeline_view", view.dump()));
  tavlen::Json fields = {{"media", {held["media"]}}};
  p.sql("INSERT INTO codex_entries (id, entry_type, name, portrait_path, fields, created_at, updated_at) VALUES "
        "('e1', 'character', 'Ann', '" + held["portrait"] + "', '" + fields.dump() + "', 'now', 'now')");
  // The snapshot names two pictures, one in its body and one as its title image, and no current
  // document mentions either.
  p.sql("INSERT INTO snapshots (id, document_id, content, message, created_at, title_image) VALUES ('s1', '" + chapter +
        "', '" + body_with_image(held["snapshot"]) + "', 'm', 'now', '" + held["snapshot_title"] + "')");

  auto removed = cleanup_orphaned_images(*p.state);
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(*removed, 1);
  for (const auto& [source, name] : held) EXPECT_TRUE(fs::exists(p.assets() / name)) << "held by " << source;
  EXPECT_FALSE(fs::exists(p.assets() / unused));
  EXPECT_TRUE(names_in(p.database()).empty()) << "the display name went with it";
  EXPECT_TRUE(fs::exists(p.assets() / "notes.txt"));
  EXPECT_TRUE(fs::exists(p.assets() / "x.heic"));
  EXPECT_TRUE(fs::is_directory(p.assets() / "folder.png"));
  // The default of -1 keeps a failed clean-up apart from one that found nothing to delete.
  EXPECT_EQ(cleanup_orphaned_images(*p.state).value_or(-1), 0);

  // A picture migrated with an upper-case ending is recognised too.
  write(p.assets() / "Photo.JPG", make_picture("jpg"));
  EXPECT_EQ(cleanup_orphaned_images(*p.state).value_or(-1), 1);

  // A style that cannot be read stops the clean-up before anything is deleted.
  ASSERT_TRUE(tavlen::project::write_project_style_text(p.database(), "{not json"));
  // An unused picture whose name matches its content: a clean-up that went on without the style
  // would delete it, and could delete pictures that only the style names as well.
  write(p.assets() / (tavlen::sha256_hex("x") + ".png"), "x");
  EXPECT_FALSE(cleanup_orphaned_images(*p.state));
  EXPECT_TRUE(fs::exists(p.assets() / (tavlen::sha256_hex("x") + ".png")));

  p.state->project_path.clear();
  EXPECT_EQ(cleanup_orphaned_images(*p.state).error(), "No project open");
}

// The download waits at the server until the test lets it go.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  bool reached = false;
  // Runs on the server's side. It reports its arrival before it waits, and the wait releases the
  // mutex so that let_go can take it. The gate stays open afterwards, so a later request would
  // pass straight through.
  void wait_open() {
    std::unique_lock lock(mutex);
    reached = true;
    changed.notify_all();
    changed.wait(lock, [&] { return open; });
  }
  // Gives up after ten seconds and answers false if no request has come.
  bool wait_reached() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return reached; });
  }
  void let_go() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

TEST(RepairCommand, HoldsNoLockWhileDownloadingAndWarnsPerDocument) {
  // A proxy from the environment could take the requests meant for the local server. The
  // environment is changed before the server and the repair start, as doing so while other threads
  // read it is not safe.
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"}) ::unsetenv(name);
  ::setenv("TAVLEN_ALLOW_LOCAL_FETCH", "1", 1);  // the pictures are served on 127.0.0.1
  // Declared before the server, whose handler refers to it, so that it is destroyed after the
  // server.
  Gate gate;
  std::string png = png_named(77);
  tavlen::testing::LocalServer server([&](int fd, const std::string& path) {
    if (path == "/slow.png") {
      gate.wait_open();
      answer(fd, "200 OK", "image/png", png);
    } else {
      answer(fd, "404 Not Found", "text/plain", "no");
    }
  });
  OpenProject p;
  std::string slow = server.url("/slow.png"), missing = server.url("/missing.png");
  // Alpha and Beta share one address, so Beta can be edited while the picture is on its way and
  // Alpha shows the normal repair. Gamma's address answers 404.
  std::string a = p.add(p.roots.draft_id, body_with_image(slow), "Alpha");
  std::string b = p.add(p.roots.draft_id, body_with_image(slow), "Beta");
  std::string c = p.add(p.roots.draft_id, body_with_image(missing), "Gamma");

  // The launch policy matters: a deferred task would not start before get(), and the wait below
  // would run out.
  auto repair = std::async(std::launch::async, [&] { return repair_external_images(*p.state); });
  ASSERT_TRUE(gate.wait_reached());
  {
    // What "update_document_content" does, while the download waits.
    std::unique_lock lock(p.state->db_mutex, std::defer_lock);
    // Tries again every ten milliseconds for up to five seconds, so a lock held only briefly does
    // not count as one held through the download.
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!lock.try_lock() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(lock.owns_lock()) << "the repair holds the database while it downloads";
    // Takes the picture out of Beta while its download waits. The block then ends and frees the
    // lock, which the repair needs to write its results.
    ASSERT_TRUE(tavlen::binder::update_document_content(p.state->db, b, R"({"type":"doc","content":[]})"));
  }
  // Shows that the edit really fell inside the repair: had the repair already ended, the checks
  // below would prove nothing about the lock.
  EXPECT_EQ(repair.wait_for(0s), std::future_status::timeout) << "the download was still waiting";
  gate.let_go();
  auto warnings = repair.get();
  ASSERT_TRUE(warnings) << warnings.error();

  std::string name = tavlen::sha256_hex(png) + ".png";
  // Parsing and dumping the expected body gives it the same spacing and key order as the text the
  // repair writes.
  EXPECT_EQ(p.content(a), tavlen::Json::parse(body_with_image(name)).dump());
  // The repair must not write back the body it read before the download, as that would undo the
  // edit.
  EXPECT_EQ(p.content(b), R"({"type":"doc","content":[]})") << "the edit made during the download stays";
  // Gamma alone is warned of: Alpha was repaired, and Beta no longer names a picture.
  ASSERT_EQ(warnings->size(), 1u);
  EXPECT_EQ((*warnings)[0]["kind"], "image");
  EXPECT_EQ((*warnings)[0]["doc_id"], c);
  EXPECT_EQ((*warnings)[0]["message"], "In \"Gamma\": image could not be downloaded (" + missing +
                                           ": Request failed: HTTP 404 Not Found). Check the picture's address in a browser, or "
                                           "delete it and insert the picture from a file.");

  p.state->project_path.clear();
  // With no book open there is nothing to repair: no warnings, and no error.
  auto none = repair_external_images(*p.state);
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(*none, tavlen::Json::array());
}

}  // namespace
