// The root folders and the repair of loops in parent links.
#include <gtest/gtest.h>

#include "binder/root_folders.h"
#include "project/tests/scratch.h"

using namespace tavlen;
using namespace tavlen::project;
using namespace tavlen::binder;
using scratch::one;
using scratch::rows;

namespace {

// Inserts plain documents: each "id>parent@position" (parent "-" for none).
void add_documents(Database& db, std::initializer_list<const char*> rows) {
  for (std::string row : rows) {
    size_t arrow = row.find('>'), at = row.find('@');
    std::string id = row.substr(0, arrow), parent = row.substr(arrow + 1, at - arrow - 1);
    auto stmt = db.prepare(
        "INSERT INTO documents (id, parent_id, name, doc_type, position, created_at, updated_at)"
        " VALUES (?1, ?2, ?1, 'chapter', ?3, 't', 't')");
    ASSERT_TRUE(stmt);
    stmt->bind_optional_text(2, parent == "-" ? std::nullopt : std::optional<std::string>(parent));
    stmt->bind_text(1, id).bind_int(3, std::stoll(row.substr(at + 1)));
    ASSERT_TRUE(stmt->run()) << row;
  }
}

std::string parent_and_position(Database& db, const std::string& id) {
  return one(db, "SELECT COALESCE(parent_id, '∅') || '@' || position FROM documents WHERE id = '" + id + "'");
}

// True when every document's chain of parents ends without meeting a document twice.
bool no_loops(Database& db) {
  return one(db,
             "WITH RECURSIVE up(start, id, depth) AS (SELECT id, parent_id, 1 FROM documents"
             " UNION ALL SELECT up.start, d.parent_id, depth + 1 FROM up JOIN documents d ON d.id = up.id"
             " WHERE up.id IS NOT NULL AND depth < 100) SELECT COUNT(*) FROM up WHERE depth >= 100") == "0";
}

// A binder for the repair into "draft": its documents, how many the repair moves, and where
// the listed documents are afterwards.
struct LoopCase {
  const char* name;
  std::initializer_list<const char*> documents;
  std::uint64_t moved;
  std::vector<std::string> expected;  // "id parent@position" of every listed document
};

// Adds the case's documents, repairs, and checks the count, the listed places and that no loop
// is left.
void expect_repaired(Database& db, const LoopCase& c) {
  add_documents(db, c.documents);
  auto moved = repair_parent_cycles(db, "draft");
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(*moved, c.moved);
  std::vector<std::string> actual;
  for (const std::string& line : c.expected) {
    std::string id = line.substr(0, line.find(' '));
    actual.push_back(id + " " + parent_and_position(db, id));
  }
  EXPECT_EQ(actual, c.expected);
  EXPECT_TRUE(no_loops(db));
}

}  // namespace

TEST(RootFolders, EmptyProjectGetsTheFourFoldersOnce) {
  auto db = Database::open_memory({});
  ASSERT_TRUE(db);
  auto ids = seed_system_folders(*db);
  ASSERT_TRUE(ids) << ids.error();
  EXPECT_EQ(rows(*db, "SELECT system_role || ' ' || name || ' ' || position || ' ' || doc_type || ' ' ||"
                      " COALESCE(parent_id, '∅') || ' ' || (created_at = updated_at) || content || synopsis"
                      " FROM documents ORDER BY position"),
            (std::vector<std::string>{"draft Draft 0 system_folder ∅ 1", "notes Notes 1 system_folder ∅ 1",
                                      "research Research 2 system_folder ∅ 1", "trash Trash 3 system_folder ∅ 1"}));
  EXPECT_EQ(one(*db, "SELECT COUNT(DISTINCT created_at) FROM documents"), "1");
  EXPECT_EQ(one(*db, "SELECT id FROM documents WHERE system_role = 'research'"), ids->research_id);

  auto again = seed_system_folders(*db);
  ASSERT_TRUE(again);
  EXPECT_EQ(Json(*again), Json(*ids));
  EXPECT_EQ(one(*db, "SELECT COUNT(*) FROM documents"), "4");
  EXPECT_EQ(Json(*ids).dump().substr(0, 11), R"({"draftId":)");
  EXPECT_EQ(Json(*ids).get<SystemFolderIds>().trash_id, ids->trash_id);
}

TEST(RootFolders, MissingFolderIsAddedAndNothingElseMoves) {
  auto db = Database::open_memory({});
  ASSERT_TRUE(db);
  auto first = seed_system_folders(*db);
  ASSERT_TRUE(first);
  ASSERT_TRUE(db->exec("DELETE FROM documents WHERE system_role = 'notes'"));
  // A root-level document already at position 1, a root folder inside another folder, and a
  // second row with the role draft.
  add_documents(*db, {"loose>-@1", "box>-@7"});
  ASSERT_TRUE(db->exec(("UPDATE documents SET parent_id = 'box' WHERE id = '" + first->trash_id + "'").c_str()));
  ASSERT_TRUE(db->exec("INSERT INTO documents (id, name, doc_type, created_at, updated_at, system_role)"
                       " VALUES ('zz-second-draft', 'Other', 'folder', 't', 't', 'draft')"));

  auto ids = seed_system_folders(*db);
  ASSERT_TRUE(ids);
  EXPECT_EQ(ids->draft_id, first->draft_id);
  EXPECT_EQ(ids->research_id, first->research_id);
  EXPECT_EQ(ids->trash_id, first->trash_id);
  EXPECT_NE(ids->notes_id, first->notes_id);
  EXPECT_EQ(parent_and_position(*db, ids->notes_id), "∅@1");
  EXPECT_EQ(parent_and_position(*db, "loose"), "∅@1");
  EXPECT_EQ(parent_and_position(*db, ids->trash_id), "box@3");
  EXPECT_EQ(parent_and_position(*db, "zz-second-draft"), "∅@0");
  EXPECT_EQ(one(*db, "SELECT COUNT(*) FROM documents WHERE system_role IS NOT NULL"), "5");
}

TEST(ParentLoops, EachLoopLosesOneMemberToTheEndOfTheDraft) {
  const LoopCase cases[] = {
      {"no loops", {"a>draft@0", "b>a@0"}, 0, {"a draft@0", "b a@0"}},
      {"own parent", {"a>draft@0", "self>self@4"}, 1, {"a draft@0", "self draft@1"}},
      {"two documents", {"x>y@0", "y>x@0"}, 1, {"x draft@0", "y x@0"}},
      {"chain into a loop is not moved", {"x>y@0", "y>x@0", "c>x@2"}, 1, {"x draft@0", "y x@0", "c x@2"}},
      {"two loops", {"a>draft@5", "x>y@0", "y>x@0", "p>q@0", "q>p@0"}, 2,
       {"a draft@5", "x draft@6", "y x@0", "p draft@7", "q p@0"}},
      {"missing parent is left alone", {"o>ghost@3"}, 0, {"o ghost@3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto db = Database::open_memory({});
    ASSERT_TRUE(db);
    add_documents(*db, {"draft>-@0"});  // the Draft at the root, besides the case's documents
    ASSERT_NO_FATAL_FAILURE(expect_repaired(*db, c));
    EXPECT_EQ(parent_and_position(*db, "draft"), "∅@0");
    auto again = repair_parent_cycles(*db, "draft");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, 0u);
  }
}

// Moving a member into the Draft cannot break a loop that the Draft itself hangs from: the Draft
// goes back to the root first, so the manuscript is reachable again.
TEST(ParentLoops, LoopThroughTheDraftIsActuallyBroken) {
  const LoopCase cases[] = {
      {"draft and a chapter", {"draft>a@0", "a>draft@0", "scene>a@0"}, 1,
       {"draft ∅@0", "a draft@0", "scene a@0"}},
      {"draft inside a loop of others", {"draft>a@0", "a>b@0", "b>a@0"}, 2, {"draft ∅@0", "a draft@0", "b a@0"}},
      {"draft is its own parent", {"draft>draft@0", "a>draft@0"}, 1, {"draft ∅@0", "a draft@0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto db = Database::open_memory({});
    ASSERT_TRUE(db);
    expect_repaired(*db, c);
  }
}

// What an open does with a project file whose binder holds a loop: the folders are ensured, the
// loop is broken into the Draft, and a failure of the repair is reported without stopping.
TEST(ParentLoops, RepairedWhenAProjectFileIsOpened) {
  scratch::Folder folder;
  auto file = folder / "book.tavlen";
  std::string draft_id;
  {
    auto db = Database::open(file, {});
    ASSERT_TRUE(db);
    auto ids = seed_system_folders(*db);
    ASSERT_TRUE(ids);
    draft_id = ids->draft_id;
    add_documents(*db, {"x>y@0", "y>x@0"});
  }
  auto db = Database::open(file, {});
  ASSERT_TRUE(db);
  auto ids = seed_system_folders(*db);
  ASSERT_TRUE(ids);
  EXPECT_EQ(ids->draft_id, draft_id);
  repair_parent_cycles_at_open(*db, ids->draft_id);
  EXPECT_EQ(parent_and_position(*db, "x"), draft_id + "@0");
  EXPECT_TRUE(no_loops(*db));

  ASSERT_TRUE(db->exec("ALTER TABLE documents RENAME TO documents_gone"));
  testing::internal::CaptureStderr();
  repair_parent_cycles_at_open(*db, ids->draft_id);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "repair_parent_cycles failed: no such table: documents\n");
}
