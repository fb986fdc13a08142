// Trashing, restoring, deleting and emptying the Trash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binder/document_move.h"
#include "binder/tests/binder_fixture.h"
#include "binder/trash.h"

using namespace tavlen::binder;
using fixture::Binder;

namespace {

// A chapter with three scenes and a second chapter, in the Draft; one note in Notes.
void manuscript(Binder& b) {
  // s2 has a neighbour on each side, so removing it leaves a gap between 0 and 2. The Draft ends
  // at position 1, which is why a document appended to it later is expected at 2, or at 1 less its
  // place if nothing else remains.
  b.add({"c1:chapter>draft@0", "s1:scene>c1@0", "s2:scene>c1@1", "s3:scene>c1@2", "c2:chapter>draft@1",
         "n1:note>notes@0"});
}

// Services that record the documents a deletion hands over, in order, or fail.
tavlen::project::Services recording(std::string& seen, bool fail = false) {
  // The callback keeps a reference to seen, so the caller's string has to outlive the returned
  // services; fail is copied.
  tavlen::project::Services services;
  services.documents_deleted = [&seen, fail](tavlen::project::Database&, const std::vector<std::string>& ids) -> tavlen::Status {
    // Fails before anything is recorded, so seen stays as it was.
    if (fail) return tavlen::err("refused");
    // Appends with a space between ids, also across several calls, so the string shows the total
    // order of the deletions.
    for (const auto& id : ids) seen += (seen.empty() ? "" : " ") + id;
    return {};
  };
  return services;
}

// Services with documents_deleted left unset; deleting and emptying have to work without it.
const tavlen::project::Services kNoServices;

// Fingerprint of the binder's structure: each document's place and its remembered origin, by id.
// The COALESCE calls matter because a NULL would make the whole entry NULL, and group_concat skips
// NULLs, so the document would drop out of the comparison.
std::string everything(Binder& b) {
  return b.value(
      "SELECT group_concat(id || ':' || COALESCE(parent_id, '-') || '@' || position || ':' ||"
      " COALESCE(original_parent_id, '-') || '@' || COALESCE(original_position, '-'), ' ') FROM"
      " (SELECT * FROM documents ORDER BY id)");
}

}  // namespace

// Neither direction counts as an edit, so updated_at stays at t0 both after the trashing and after
// the restore.
TEST(Trash, TrashingRemembersTheOriginAndRestoringGoesBackThere) {
  Binder b;
  manuscript(b);
  ASSERT_TRUE(trash_document(b.db, "s2", "trash"));
  EXPECT_EQ(b.place("s2"), "trash@1 from c1@1");  // keeps its position value
  EXPECT_EQ(b.children("c1"), "s1@0 s3@2");        // nothing renumbered
  EXPECT_EQ(b.value("SELECT updated_at FROM documents WHERE id = 's2'"), "t0");

  ASSERT_TRUE(restore_document(b.db, "s2", b.roots));
  EXPECT_EQ(b.place("s2"), "c1@1");
  EXPECT_EQ(b.children("c1"), "s1@0 s2@1 s3@3");  // later siblings moved up: a gap, same order
  EXPECT_EQ(b.value("SELECT updated_at FROM documents WHERE id = 's2'"), "t0");
}

// The remembered place is used where it still makes sense. If a sibling holds that position, the
// document goes right after it: with s3 now at 1, s2 returns at 2. A missing position counts as 0,
// giving 0 when that is free and 1 when s1 holds it. Without a usable parent the document goes to
// the end of the Draft, after c2 at 1, so at 2.
TEST(Trash, RestorePlacesTheDocument) {
  struct Case {
    const char* what;
    std::initializer_list<const char*> steps;  // SQL run after trashing s2 (and, for some, c1)
    // Trashes c1 after s2, so the folder that s2 came from is itself in the Trash when the restore
    // runs.
    bool trash_chapter_too;
    const char* restore;
    const char* expected;  // the places of s2 and c1
  } cases[] = {
      {"after the sibling that took its place",
       {"UPDATE documents SET position = 0 WHERE id = 's1'", "UPDATE documents SET position = 1 WHERE id = 's3'"},
       false, "s2", "s2 c1@2 | c1 draft@0"},
      {"no remembered position: first", {"UPDATE documents SET original_position = NULL WHERE id = 's2'",
                                          "UPDATE documents SET position = 1 WHERE id = 's1'"},
       false, "s2", "s2 c1@0 | c1 draft@0"},
      {"no remembered position, first taken", {"UPDATE documents SET original_position = NULL WHERE id = 's2'"},
       false, "s2", "s2 c1@1 | c1 draft@0"},
      {"scene first, chapter later: the chapter comes back too", {}, true, "s2", "s2 c1@1 | c1 draft@0"},
      {"restoring the chapter leaves a scene trashed on its own", {}, true, "c1", "s2 trash@1 from c1@1 | c1 draft@0"},
      {"old parent deleted: end of the Draft", {"DELETE FROM documents WHERE id = 'c1'"}, false, "s2",
       "s2 draft@2 | c1 "},
      {"old parent now inside the document: end of the Draft",
       {"UPDATE documents SET parent_id = 's2' WHERE id = 'c1'"}, false, "s2", "s2 draft@2 | c1 s2@0"},
      {"origin is the Trash itself: end of the Draft, the Trash stays",
       {"UPDATE documents SET original_parent_id = 'trash' WHERE id = 's2'"}, false, "s2",
       "s2 draft@2 | c1 draft@0"},
      {"directly in the Trash without origin: end of the Draft",
       {"UPDATE documents SET original_parent_id = NULL, original_position = NULL WHERE id = 's2'"}, false, "s2",
       "s2 draft@2 | c1 draft@0"},
  };
  for (const Case& c : cases) {
    Binder b;
    manuscript(b);
    ASSERT_TRUE(trash_document(b.db, "s2", "trash")) << c.what;
    if (c.trash_chapter_too) {
      ASSERT_TRUE(trash_document(b.db, "c1", "trash")) << c.what;
    }
    // The steps run after the trashing because several of them overwrite the origin that the
    // trashing has just stored.
    for (const char* sql : c.steps) b.run(sql);
    auto restored = restore_document(b.db, c.restore, b.roots);
    ASSERT_TRUE(restored) << c.what << ": " << restored.error();
    // A deleted document has an empty place, which is why one expected string ends right after "c1
    // ".
    EXPECT_EQ("s2 " + b.place("s2") + " | c1 " + b.place("c1"), c.expected) << c.what;
    // Whatever the case does, the four root folders must keep their places, including when the
    // stored origin names the Trash.
    EXPECT_EQ(b.children("-"), "draft@0 notes@1 research@2 trash@3") << c.what;
  }
}

// The fallback depends on the document: this note returns to Notes, where the scenes above went to
// the Draft. With nf gone, n1 at 0 is the last child, so n2 gets 1.
TEST(Trash, ANoteWithoutItsFolderGoesBackToTheEndOfNotes) {
  Binder b;
  manuscript(b);
  b.add({"nf:folder>notes@1", "n2:note>nf@0"});
  // n2 has to be trashed before nf is deleted, otherwise it would go with the folder's subtree.
  ASSERT_TRUE(trash_document(b.db, "n2", "trash"));
  ASSERT_TRUE(delete_document_recursive(b.db, kNoServices, "nf"));
  ASSERT_TRUE(restore_document(b.db, "n2", b.roots));
  EXPECT_EQ(b.place("n2"), "notes@1");
}

// s3 was not trashed by itself and only lies inside c1. Restoring it moves c1 back, and the scenes
// keep their positions within it.
TEST(Trash, RestoringInsideATrashedFolderBringsBackTheWholeFolder) {
  Binder b;
  manuscript(b);
  ASSERT_TRUE(trash_document(b.db, "c1", "trash"));
  ASSERT_TRUE(restore_document(b.db, "s3", b.roots));
  EXPECT_EQ(b.place("c1"), "draft@0");
  EXPECT_EQ(b.children("c1"), "s1@0 s2@1 s3@2");
  EXPECT_EQ(b.children("trash"), "");
}

// Each refusal is compared by its exact message and by the whole structure before and after.
TEST(Trash, RefusalsChangeNothing) {
  struct Case {
    const char* what;
    const char* op;  // "trash", "restore", "delete"
    const char* id;
    const char* error;
  } cases[] = {
      {"trash the Draft", "trash", "draft",
       "Invalid parameter name: The Draft, Research, Notes and Trash folders can't be moved to the Trash"},
      {"trash the Trash", "trash", "trash",
       "Invalid parameter name: The Draft, Research, Notes and Trash folders can't be moved to the Trash"},
      {"trash a folder that holds the Trash", "trash", "holder",
       "Invalid parameter name: Cannot move a folder into its own descendant"},
      {"trash an unknown id", "trash", "nobody", "Query returned no rows"},
      {"delete the Notes", "delete", "notes",
       "Invalid parameter name: The Draft, Research, Notes and Trash folders can't be deleted"},
      {"delete a folder that holds a root folder", "delete", "holder",
       "Invalid parameter name: The Draft, Research, Notes and Trash folders can't be deleted"},
      {"restore outside the Trash", "restore", "s1", "Invalid parameter name: This document is not in the Trash"},
      {"restore the Trash itself", "restore", "trash", "Invalid parameter name: This document is not in the Trash"},
      {"restore an unknown id", "restore", "nobody", "Query returned no rows"},
  };
  for (const Case& c : cases) {
    Binder b;
    manuscript(b);
    b.add({"holder:folder>-@9", "inner:folder>holder@0"});
    // Puts the Trash two levels below holder, so the checks have to look through the whole subtree
    // and not only at direct children. Moving holder into the Trash would then close a loop.
    b.run("UPDATE documents SET parent_id = 'inner' WHERE id = 'trash'");
    // Taken after the setup, so the comparison sees only what the refused call did.
    const std::string before = everything(b);
    // Any op other than trash and restore runs as a deletion.
    tavlen::Status done = std::string(c.op) == "trash"     ? trash_document(b.db, c.id, "trash")
                          : std::string(c.op) == "restore" ? restore_document(b.db, c.id, b.roots)
                                                           : delete_document_recursive(b.db, kNoServices, c.id);
    ASSERT_FALSE(done) << c.what;
    EXPECT_EQ(done.error(), c.error) << c.what;
    EXPECT_EQ(everything(b), before) << c.what;
  }
}

// Restoring a document also restores the trashed folder it came from, so a chain of origins is
// followed upwards. The recursive query makes 1003 folders, f0 to f1002, each naming the next as
// its origin.
TEST(Trash, AChainOfTrashedFoldersTooDeepIsRefusedWhole) {
  Binder b;
  // f0 was trashed from f1, f1 from f2 ... each lying directly in the Trash.
  b.run("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1002)"
        " INSERT INTO documents (id, parent_id, name, doc_type, position, created_at, updated_at,"
        " original_parent_id, original_position) SELECT 'f' || i, 'trash', 'F', 'folder', i, 't0', 't0',"
        " 'f' || (i + 1), 0 FROM n");
  const std::string before = everything(b);
  auto restored = restore_document(b.db, "f0", b.roots);
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error(),
            "Invalid parameter name: The folders above this document in the Trash are nested too deeply to restore");
  // Folders near the start of the chain must not have been moved before the depth was found to be
  // too great.
  EXPECT_EQ(everything(b), before);
}

TEST(Trash, DeletingTakesTheSubtreeWithItsAttachmentsButKeepsStatistics) {
  Binder b;
  manuscript(b);
  // The attachments are spread over the subtree: a snapshot on s2, a comment on s3, a field value
  // on s1 and a target on c1. Their removal therefore has to reach the children as well as the
  // chosen chapter.
  b.run(
      "INSERT INTO snapshots (id, document_id, content, message, created_at) VALUES ('sn', 's2', '', '', 't');"
      "INSERT INTO comments (id, document_id, anchor_id, created_at) VALUES ('cm', 's3', 'a', 't');"
      "INSERT INTO custom_field_defs (id, name) VALUES ('fd', 'POV');"
      "INSERT INTO document_custom_field_values (document_id, field_def_id, value) VALUES ('s1', 'fd', 'Ann');"
      "INSERT INTO document_targets (doc_id, words) VALUES ('c1', 3000);"
      "INSERT INTO document_stats (doc_id, word_count) VALUES ('s1', 120);");
  const std::string before = everything(b);
  std::string refused;
  // A failure reported by the services has to undo or prevent the whole deletion, which the next
  // comparison checks.
  EXPECT_FALSE(delete_document_recursive(b.db, recording(refused, true), "c1"));  // the services' failure
  EXPECT_EQ(everything(b), before);

  std::string seen;
  ASSERT_TRUE(delete_document_recursive(b.db, recording(seen), "c1"));
  EXPECT_EQ(seen, "s1 s2 s3 c1");  // each before its row goes, children first
  EXPECT_EQ(b.value("SELECT group_concat(id, ' ') FROM (SELECT id FROM documents WHERE system_role IS NULL ORDER BY id)"),
            "c2 n1");
  // Counts can't be negative, so a sum of 0 means that all four tables are empty.
  EXPECT_EQ(b.value("SELECT (SELECT COUNT(*) FROM snapshots) + (SELECT COUNT(*) FROM comments) +"
                    " (SELECT COUNT(*) FROM document_custom_field_values) + (SELECT COUNT(*) FROM document_targets)"),
            "0");
  // The statistics row outlives its document, unlike the attachments above.
  EXPECT_EQ(b.value("SELECT word_count FROM document_stats WHERE doc_id = 's1'"), "120");

  // Deleting an unknown id succeeds, whereas trashing or restoring one fails with "no rows".
  EXPECT_TRUE(delete_document_recursive(b.db, kNoServices, "nobody"));
}

TEST(Trash, EmptyingDeletesEveryChildOfTheTrashAndKeepsTheTrash) {
  Binder b;
  manuscript(b);
  EXPECT_TRUE(empty_trash(b.db, kNoServices, "trash"));  // an empty Trash
  ASSERT_TRUE(trash_document(b.db, "c1", "trash"));
  ASSERT_TRUE(trash_document(b.db, "n1", "trash"));
  // s3 is not a direct child of the Trash but lies inside c1, so the comment goes only if the
  // emptying deletes whole subtrees.
  b.run("INSERT INTO comments (id, document_id, anchor_id, created_at) VALUES ('cm', 's3', 'a', 't')");
  ASSERT_TRUE(empty_trash(b.db, kNoServices, "trash"));
  EXPECT_EQ(b.children("trash"), "");
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM documents"), "5");  // four root folders and c2
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM comments"), "0");
}

// One root folder inside the Trash is enough to refuse the emptying, and c1, which could be
// deleted on its own, has to stay too.
TEST(Trash, AFailedEmptyingDeletesNothing) {
  Binder b;
  manuscript(b);
  ASSERT_TRUE(trash_document(b.db, "c1", "trash"));
  // An older version let a root folder into the Trash.
  b.run("UPDATE documents SET parent_id = 'trash' WHERE id = 'research'");
  const std::string before = everything(b);
  auto emptied = empty_trash(b.db, kNoServices, "trash");
  ASSERT_FALSE(emptied);
  EXPECT_EQ(everything(b), before);
  // It can be restored: a root folder goes back to the top level.
  ASSERT_TRUE(restore_document(b.db, "research", b.roots));
  // The direct move stored no origin, so research goes to the end of the top level: the Trash
  // holds the highest position there, 3, which gives 4.
  EXPECT_EQ(b.place("research"), "-@4");
  // With the root folder out of the way, only c1 is left in the Trash and the emptying goes
  // through.
  EXPECT_TRUE(empty_trash(b.db, kNoServices, "trash"));
}
