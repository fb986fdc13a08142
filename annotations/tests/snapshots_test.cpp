// Snapshots: taking them with the chapter picture of the moment, their list, and the restores,
// each of which keeps the current text as a snapshot first and changes nothing when it fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "annotations/snapshots.h"
#include "annotations/tests/fixture.h"
#include "binder/document_body.h"
#include "binder/document_record.h"

namespace fs = std::filesystem;

namespace snapshots_test {

// Checks taking, listing and restoring snapshots against project databases, mostly by taking one,
// forcing rows into a known state with plain SQL, restoring, and reading the rows back. The SQL
// edits set up what a fresh take would not give, such as an old creation time or an unrecorded
// picture, so they come between the take and the restore. The last test instead opens two
// connections on one book file and lets their saves collide. Bodies come from this helper, which
// puts its text unescaped into JSON that is often pasted into SQL, so keep quotes and backslashes
// out of it.
std::string paragraph(const std::string& text) {
  return R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":")" + text + R"("}]}]})";
}

// A body whose two forms differ: the editor's mark is called pasted, while the row must hold
// pastedText. A plain paragraph would leave that conversion untested.
const std::string kPastedEditor =
    R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","marks":[{"type":"pasted"}],"text":"Pasted words"}]}]})";

TEST(Snapshots, TakenWithThePictureOfTheMomentAndListedNewestFirst) {
  fixture::Project p;
  std::string scene = p.add_document(p.roots.draft_id, "Scene", paragraph("stored text"));
  auto first = tavlen::annotations::take_snapshot(p.db, scene, kPastedEditor, "");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->content, kPastedEditor);  // as sent, not the stored form
  EXPECT_EQ(first->message, "");
  // An empty string records that the chapter had no picture, which differs from a missing value,
  // where nothing about the picture is known. The safe restore acts differently on the two.
  EXPECT_EQ(first->title_image, std::optional<std::string>(""));
  EXPECT_EQ(p.rows("SELECT content LIKE '%pastedText%' FROM snapshots"), std::vector<std::string>{"1"});

  p.exec("UPDATE documents SET title_image_path = 'cover.png' WHERE id = '" + scene + "'");
  // Sets the first snapshot well into the past, since two taken in the same moment might not sort
  // reliably by time. No WHERE is needed while it is the sole row.
  p.exec("UPDATE snapshots SET created_at = '2020-01-01T00:00:00+00:00'");
  auto second = tavlen::annotations::take_snapshot(p.db, scene, paragraph("newer"), "Named");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->title_image, std::optional<std::string>("cover.png"));

  auto listed = tavlen::annotations::get_snapshots(p.db, scene);
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].message, "Named");
  EXPECT_EQ((*listed)[1].content, kPastedEditor);  // back in the editor's form
  EXPECT_EQ(tavlen::Json((*listed)[1]).dump(),
            tavlen::Json({{"id", first->id}, {"document_id", scene}, {"content", kPastedEditor}, {"message", ""},
                          {"created_at", "2020-01-01T00:00:00+00:00"}, {"title_image", ""}})
                .dump());
  // The list is newest first, so back() is this older snapshot. Its NULL has to reach the JSON as
  // null; turned into an empty string it would claim that there had been no picture.
  p.exec("UPDATE snapshots SET title_image = NULL WHERE id = '" + first->id + "'");
  EXPECT_TRUE(tavlen::Json(tavlen::annotations::get_snapshots(p.db, scene)->back())["title_image"].is_null());

  EXPECT_TRUE(tavlen::annotations::get_snapshots(p.db, "nope")->empty());
  auto missing = tavlen::annotations::take_snapshot(p.db, "nope", "{}", "x");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Query returned no rows");
  EXPECT_EQ(p.rows("SELECT COUNT(*) FROM snapshots"), std::vector<std::string>{"2"});

  ASSERT_TRUE(tavlen::annotations::rename_snapshot(p.db, first->id, "  kept as sent ").ok());
  EXPECT_EQ(tavlen::annotations::get_snapshots(p.db, scene)->back().message, "  kept as sent ");
  ASSERT_TRUE(tavlen::annotations::delete_snapshot(p.db, first->id).ok());
  EXPECT_TRUE(tavlen::annotations::rename_snapshot(p.db, "nope", "x").ok());
  EXPECT_TRUE(tavlen::annotations::delete_snapshot(p.db, "nope").ok());
  EXPECT_EQ(tavlen::annotations::get_snapshots(p.db, scene)->size(), 1u);
}

TEST(Snapshots, SafeRestoreSettlesTheChapterPicture) {
  // The outcome turns on the recorded value: a missing one leaves now.png, an empty one clears it
  // even without a folder, and a file name is applied if the folder is known and holds the file.
  // With then.png on disk but no folder known, the document keeps now.png and the flag is false.
  struct Case {
    const char* name;
    std::optional<std::string> recorded;  // the snapshot's title_image
    bool file_exists;                     // the recorded picture is in the project's picture folder
    bool project_open;                    // a project file (and so its folder) is known
    bool image_restored;
    const char* picture_after;            // the document's picture after the restore ("∅" for none)
  } cases[] = {
      {"older snapshot leaves the picture", std::nullopt, false, true, false, "now.png"},
      {"no picture then removes it", "", false, true, true, "∅"},
      {"no picture then, even with no project file", "", false, false, true, "∅"},
      {"picture that still exists comes back", "then.png", true, true, true, "then.png"},
      {"deleted picture file stays away", "then.png", false, true, false, "now.png"},
      {"no project file, no picture lookup", "then.png", true, false, false, "now.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Project p;
    scratch::Folder folder;
    if (c.file_exists) {
      fs::create_directories(folder.path / ".tavlen-assets");
      // The bytes are no real picture; the file's presence is what matters. The temporary stream
      // closes with the statement, before the restore looks.
      std::ofstream(folder.path / ".tavlen-assets" / "then.png") << "png";
    }
    std::string scene = p.add_document(p.roots.draft_id, "Scene", paragraph("old words"));
    auto snap = tavlen::annotations::take_snapshot(p.db, scene, paragraph("old words"), "First");
    ASSERT_TRUE(snap.ok());
    // A fresh take records an empty string here, as the document has no picture, so the case's
    // value is written over it. An empty string becomes '' and a missing one becomes NULL, which
    // keeps the two apart in the row.
    p.exec("UPDATE snapshots SET title_image = " + (c.recorded ? "'" + *c.recorded + "'" : std::string("NULL")));
    p.exec("UPDATE documents SET content = '" + paragraph("new words here") +
           "', title_image_path = 'now.png' WHERE id = '" + scene + "'");

    std::optional<fs::path> project_folder;
    if (c.project_open) project_folder = folder.path;
    auto restored = tavlen::annotations::restore_snapshot_safely(p.db, p.services, project_folder, snap->id, "Before restoring \u201CFirst\u201D");
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(restored->image_restored, c.image_restored);
    EXPECT_EQ(restored->document_id, scene);
    // The sign stands for NULL, so a removed picture must be stored as NULL; an empty string in
    // the column would fail the case.
    EXPECT_EQ(p.one("SELECT coalesce(title_image_path, '∅') FROM documents WHERE id = '" + scene + "'"), c.picture_after);
    EXPECT_EQ(p.one("SELECT content FROM documents WHERE id = '" + scene + "'"), paragraph("old words"));

    // The safety snapshot is the newest, with the text and picture the document had just before.
    auto listed = tavlen::annotations::get_snapshots(p.db, scene);
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ(listed->front().id, restored->safety.id);
    EXPECT_EQ(listed->front().message, "Before restoring \u201CFirst\u201D");
    EXPECT_EQ(listed->front().content, paragraph("new words here"));
    EXPECT_EQ(listed->front().title_image, std::optional<std::string>("now.png"));
    // The restored "old words" gives 2, while the replaced "new words here" would give 3, so the
    // count must belong to the text that was put back.
    EXPECT_EQ(p.one("SELECT word_count FROM document_stats WHERE doc_id = '" + scene + "'"), "2");
  }
}

TEST(Snapshots, RestoringTheSameTextStillKeepsASafetySnapshot) {
  fixture::Project p;
  std::string scene = p.add_document(p.roots.draft_id, "Scene", paragraph("same words"));
  // A value that is no time at all: a restore that stamped the document would overwrite it.
  p.exec("UPDATE documents SET updated_at = 'untouched'");
  auto snap = *tavlen::annotations::take_snapshot(p.db, scene, paragraph("same words"), "");
  for (int round = 1; round <= 2; ++round) {
    auto restored = tavlen::annotations::restore_snapshot_safely(p.db, p.services, std::nullopt, snap.id, "again");
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_TRUE(restored->image_restored);  // "no picture then" is always settled
    EXPECT_EQ(p.one("SELECT updated_at FROM documents WHERE id = '" + scene + "'"), "untouched");
    // One snapshot was taken, and each round adds a safety copy though the text is equal: 2 after
    // the first round, 3 after the second. The restored snapshot can be used again.
    EXPECT_EQ(tavlen::annotations::get_snapshots(p.db, scene)->size(), 1u + round);
  }
}

// This restore takes no message and words the safety one itself, from the snapshot's message or,
// when that is empty, from its creation time. It answers with the document's id.
TEST(Snapshots, PlainRestoreKeepsTheCurrentTextFirstAndLeavesThePicture) {
  struct Case {
    const char* message;
    const char* safety_message;
  } cases[] = {{"Draft two", "Before restoring \u201CDraft two\u201D"},
               {"", "Before restoring \u201C2021-05-06T07:08:09+00:00\u201D"}};
  for (const Case& c : cases) {
    fixture::Project p;
    std::string scene = p.add_document(p.roots.draft_id, "Scene", paragraph("then"));
    auto snap = *tavlen::annotations::take_snapshot(p.db, scene, paragraph("then"), c.message);
    // The fixed time serves twice: it is the name expected in the second case, and it makes this
    // snapshot older than the safety one, which must be listed first. The empty title_image would
    // make the safe restore clear the picture; here now.png has to survive.
    p.exec("UPDATE snapshots SET created_at = '2021-05-06T07:08:09+00:00', title_image = ''");
    p.exec("UPDATE documents SET content = '" + paragraph("now") + "', title_image_path = 'now.png'");
    auto restored = tavlen::annotations::restore_snapshot(p.db, p.services, snap.id);
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(*restored, scene);
    EXPECT_EQ(p.rows("SELECT content, title_image_path FROM documents WHERE id = '" + scene + "'"),
              std::vector<std::string>{paragraph("then") + "|now.png"});
    auto listed = tavlen::annotations::get_snapshots(p.db, scene);
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ(listed->front().message, c.safety_message);
    EXPECT_EQ(listed->front().content, paragraph("now"));
  }
}

// SQL triggers make a chosen write abort, and whatever the restore wrote before that must be
// undone with it, the safety snapshot included.
TEST(Snapshots, FailedRestoreLeavesNoSafetySnapshotAndTheDocumentAsItWas) {
  struct Case {
    const char* name;
    const char* trigger;  // makes one late step of the restore fail
    bool plain;           // the plain restore instead of the safe one
  } cases[] = {
      {"picture step of the safe restore",
       "CREATE TRIGGER refuse BEFORE UPDATE OF title_image_path ON documents BEGIN SELECT RAISE(ABORT, 'refused'); END",
       false},
      {"counts step of the safe restore",
       "CREATE TRIGGER refuse BEFORE INSERT ON document_stats BEGIN SELECT RAISE(ABORT, 'refused'); END", false},
      {"counts step of the plain restore",
       "CREATE TRIGGER refuse BEFORE INSERT ON document_stats BEGIN SELECT RAISE(ABORT, 'refused'); END", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Project p;
    std::string scene = p.add_document(p.roots.draft_id, "Scene", paragraph("then"));
    auto snap = *tavlen::annotations::take_snapshot(p.db, scene, paragraph("then"), "x");
    // Must run before the trigger exists, because the first one refuses updates of
    // title_image_path and would stop this line too. The snapshot recorded no picture, so the safe
    // restore has now.png to clear and reaches that trigger without a project folder.
    p.exec("UPDATE documents SET content = '" + paragraph("now") + "', title_image_path = 'now.png'");
    p.exec(c.trigger);
    auto before = p.rows("SELECT content, title_image_path, updated_at FROM documents");
    const bool failed = c.plain ? !tavlen::annotations::restore_snapshot(p.db, p.services, snap.id).ok()
                                : !tavlen::annotations::restore_snapshot_safely(p.db, p.services, std::nullopt, snap.id, "s").ok();
    EXPECT_TRUE(failed);
    EXPECT_EQ(p.rows("SELECT content, title_image_path, updated_at FROM documents"), before);
    EXPECT_EQ(p.rows("SELECT COUNT(*) FROM snapshots"), std::vector<std::string>{"1"});
  }
}

TEST(Snapshots, RestoreOfASnapshotThatIsNotThere) {
  fixture::Project p;
  // Both restores hand on the error of the failed lookup; unlike renaming or deleting, restoring
  // an unknown id is a failure.
  auto plain = tavlen::annotations::restore_snapshot(p.db, p.services, "nope");
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error(), "Query returned no rows");
  auto safe = tavlen::annotations::restore_snapshot_safely(p.db, p.services, std::nullopt, "nope", "s");
  ASSERT_FALSE(safe.ok());
  EXPECT_EQ(safe.error(), "Query returned no rows");
}

// Two windows on one book that could not be locked, each a connection of its own: a save that
// finds the chapter written by the other window since this one read or wrote it keeps that text as
// a snapshot and says so; a window's own saves and replaces, one after another, keep none.
struct Window {
  tavlen::project::Database db;
  static Window open(const fs::path& book, const tavlen::project::Services& services) {
    auto db = tavlen::project::Database::open(book, services);
    EXPECT_TRUE(db.ok()) << db.error();
    Window window{std::move(*db)};
    EXPECT_TRUE(tavlen::binder::get_all_documents(window.db).ok());  // what the window shows starts here
    return window;
  }
  tavlen::Json save(const std::string& id, const std::string& text) {
    auto saved = tavlen::binder::save_document(db, services(), id, paragraph(text), std::chrono::system_clock::now());
    EXPECT_TRUE(saved.ok()) << saved.error();
    return saved.ok() ? *saved : tavlen::Json();
  }
  // Built once and kept until the process ends, so the references handed to the connections stay
  // valid.
  static const tavlen::project::Services& services() {
    static const tavlen::project::Services kept = [] {
      auto services = fixture::Project::counting();
      tavlen::annotations::provide_keeping_apart(services);
      return services;
    }();
    return kept;
  }
};

TEST(Snapshots, KeepTheOtherWindowsTextWhenASaveWouldReplaceIt) {
  scratch::Folder folder;
  fs::create_directories(folder.path);
  const fs::path book = folder / "Book.tavlen";
  std::string chapter;
  {
    // This connection goes out of scope before the windows open, so both begin with the finished
    // book and neither counts as the writer of the chapter.
    auto first = tavlen::project::Database::open(book, Window::services());
    ASSERT_TRUE(first.ok()) << first.error();
    auto roots = tavlen::binder::seed_system_folders(*first);
    ASSERT_TRUE(roots.ok());
    chapter = tavlen::new_uuid();
    ASSERT_TRUE(first->exec(("INSERT INTO documents (id, parent_id, name, content, doc_type, position, created_at, updated_at)"
                             " VALUES ('" + chapter + "', '" + roots->draft_id + "', 'Quay', '" + paragraph("Start.") +
                             "', 'chapter', 0, '2026-01-01T00:00:00+00:00', '2026-01-01T00:00:00+00:00')").c_str()).ok());
  }
  // Both windows read "Start." before either saves. That makes B's knowledge stale once A has
  // written, which the collision below depends on.
  Window a = Window::open(book, Window::services());
  Window b = Window::open(book, Window::services());
  const auto kept = [&] { return scratch::rows(a.db, "SELECT message, content LIKE '%' || 'A wrote.' || '%' FROM snapshots"); };

  // Each window's own saves in a row, and one that the other window's text equals: nothing kept.
  EXPECT_FALSE(a.save(chapter, "A wrote.").contains("keptApart"));
  EXPECT_FALSE(a.save(chapter, "A wrote.").contains("keptApart"));
  EXPECT_TRUE(kept().empty());

  // B saves its older text over A's: A's is kept and the answer says where.
  const tavlen::Json answer = b.save(chapter, "B wrote.");
  ASSERT_TRUE(answer.contains("keptApart")) << answer.dump();
  EXPECT_EQ(answer["keptApart"]["message"], tavlen::annotations::kFromAnotherWindow);
  // B last read "Start." but the row held "A wrote.", so that text was kept: one row, its 1
  // meaning that the kept body contains A's words.
  EXPECT_EQ(kept(), std::vector<std::string>{std::string(tavlen::annotations::kFromAnotherWindow) + "|1"});
  EXPECT_EQ(scratch::one(a.db, "SELECT content LIKE '%B wrote.%' FROM documents WHERE id = '" + chapter + "'"), "1");

  // B goes on: its own text is what it replaces now.
  EXPECT_FALSE(b.save(chapter, "B wrote more.").contains("keptApart"));
  // A replaces the text in its own way (a restore): its save after that keeps B's text once.
  ASSERT_TRUE(tavlen::binder::update_document_content(a.db, chapter, paragraph("A restored.")).ok());
  // The replacement just above went through A's connection, so it counts as A's own writing and
  // this save finds nothing foreign.
  EXPECT_FALSE(a.save(chapter, "A restored, then wrote.").contains("keptApart"));
  // Still the single snapshot of A's text: neither B's second save, nor the replacement, nor A's
  // last save added one.
  EXPECT_EQ(scratch::rows(a.db, "SELECT COUNT(*) FROM snapshots"), std::vector<std::string>{"1"});
}

}  // namespace snapshots_test

