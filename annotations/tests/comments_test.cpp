// Comments: the Trash left out of the all-comments list, order, the author they are signed with
// and the strict reading of rows.
#include <gtest/gtest.h>

#include "annotations/comments.h"
#include "annotations/tests/fixture.h"

namespace {

// Reduces a read to its content strings in list order, so one comparison checks both membership
// and order. A failed read is recorded as a non-fatal failure with its error text and gives an
// empty vector, so a test that expects an empty list still fails when the read itself failed.
std::vector<std::string> contents(const tavlen::Result<std::vector<tavlen::annotations::Comment>>& comments) {
  EXPECT_TRUE(comments.ok()) << (comments.ok() ? "" : comments.error());
  std::vector<std::string> out;
  if (comments) {
    for (const auto& c : *comments) out.push_back(c.content);
  }
  return out;
}

TEST(Comments, TrashedDocumentsAreLeftOutOfTheAllCommentsList) {
  fixture::Project p;
  std::string chapter = p.add_document(p.roots.draft_id, "Chapter", "", "chapter");
  // The scene sits one level below the chapter, so the later move changes only the chapter's
  // parent_id. The scene must then be recognised as trashed through its ancestor, not through its
  // own row.
  std::string scene = p.add_document(chapter, "Scene");
  std::string note = p.add_document(p.roots.notes_id, "Note", "", "note");
  ASSERT_TRUE(tavlen::annotations::add_comment(p.db, p.services, scene, "a1", "in the scene").ok());
  ASSERT_TRUE(tavlen::annotations::add_comment(p.db, p.services, note, "global", "on the note").ok());
  ASSERT_TRUE(tavlen::annotations::add_comment(p.db, p.services, chapter, "global", "on the chapter").ok());
  // The list runs across documents in the order the comments were added; it is not grouped by
  // document or by folder.
  EXPECT_EQ(contents(tavlen::annotations::get_all_comments(p.db)),
            (std::vector<std::string>{"in the scene", "on the note", "on the chapter"}));

  // The chapter into the Trash: its scene's comment goes with it from the list, not from the
  // document's own list.
  p.exec("UPDATE documents SET parent_id = '" + p.roots.trash_id + "' WHERE id = '" + chapter + "'");
  // Both "on the chapter" and "in the scene" drop out, which leaves one of the three.
  EXPECT_EQ(contents(tavlen::annotations::get_all_comments(p.db)), std::vector<std::string>{"on the note"});
  EXPECT_EQ(contents(tavlen::annotations::get_comments_for_document(p.db, scene)), std::vector<std::string>{"in the scene"});

  // Back out of the Trash: listed again, unchanged.
  p.exec("UPDATE documents SET parent_id = '" + p.roots.draft_id + "' WHERE id = '" + chapter + "'");
  // The move into the Trash only hid the comments when the list was read. No row was removed, so
  // putting the parent back is enough to list all three again.
  EXPECT_EQ(contents(tavlen::annotations::get_all_comments(p.db)).size(), 3u);

  // A parent loop inside the Trash does not stop the walk.
  std::string a = p.add_document(p.roots.trash_id, "A");
  std::string b = p.add_document(a, "B");
  p.exec("UPDATE documents SET parent_id = '" + b + "' WHERE id = '" + a + "'");
  EXPECT_EQ(contents(tavlen::annotations::get_all_comments(p.db)).size(), 3u);
}

// Follows one comment from creation through edit and resolve until its document is deleted. The
// steps build on each other: the id answered by the first add is used throughout, and the stored
// time set on the way decides later positions in the list.
TEST(Comments, StoredAsSentAndOldestFirst) {
  fixture::Project p;
  std::string scene = p.add_document(p.roots.draft_id, "Scene");
  auto first = tavlen::annotations::add_comment(p.db, p.services, scene, "global", "  spaced  ");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->content, "  spaced  ");
  EXPECT_EQ(first->anchor_id, "global");
  EXPECT_FALSE(first->is_resolved);
  // 36 characters is the length of a UUID written as text: 32 hex digits and 4 hyphens.
  EXPECT_EQ(first->id.size(), 36u);
  // Made later by its stored time, whatever order they were inserted in.
  p.exec("UPDATE comments SET created_at = '2099-01-01T00:00:00+00:00'");
  // This add has to come after the UPDATE, which has no WHERE clause. Added earlier, the second
  // comment would also get the 2099 time and the two could no longer be told apart by age.
  ASSERT_TRUE(tavlen::annotations::add_comment(p.db, p.services, scene, "m1", "second").ok());
  // "second" was inserted last but carries the current time, which is earlier than 2099, so it is
  // listed first.
  EXPECT_EQ(contents(tavlen::annotations::get_comments_for_document(p.db, scene)),
            (std::vector<std::string>{"second", "  spaced  "}));

  ASSERT_TRUE(tavlen::annotations::update_comment(p.db, first->id, "edited").ok());
  ASSERT_TRUE(tavlen::annotations::resolve_comment(p.db, first->id).ok());
  // Resolving again must succeed and leave the comment resolved. A toggle would fail the
  // comparison below, which expects is_resolved to be true.
  ASSERT_TRUE(tavlen::annotations::resolve_comment(p.db, first->id).ok());
  // An id that matches no comment is not an error for edit, resolve or delete, so callers cannot
  // learn from the result whether a row was changed.
  for (const char* id : {"nope"}) {
    EXPECT_TRUE(tavlen::annotations::update_comment(p.db, id, "x").ok());
    EXPECT_TRUE(tavlen::annotations::resolve_comment(p.db, id).ok());
    EXPECT_TRUE(tavlen::annotations::delete_comment(p.db, id).ok());
  }
  auto listed = *tavlen::annotations::get_comments_for_document(p.db, scene);
  // The author is empty because this project has no project_author row. Json keeps its keys in the
  // order given, so comparing the dumped text checks the order of the fields as well as their
  // values.
  const tavlen::Json expected = {{"id", first->id},   {"document_id", scene}, {"anchor_id", "global"},
                                 {"content", "edited"}, {"author", ""},
                                 {"created_at", "2099-01-01T00:00:00+00:00"}, {"is_resolved", true}};
  // The edited comment is the last one listed because of its 2099 time.
  EXPECT_EQ(tavlen::Json(listed.back()).dump(), expected.dump());

  // No document has the id "deleted". The foreign key refuses the row, and the database's own
  // message reaches the caller unchanged.
  auto refused = tavlen::annotations::add_comment(p.db, p.services, "deleted", "global", "x");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "FOREIGN KEY constraint failed");
  // Deleting the document removes its comments from both reads.
  p.exec("DELETE FROM documents WHERE id = '" + scene + "'");
  EXPECT_TRUE(contents(tavlen::annotations::get_comments_for_document(p.db, scene)).empty());
  EXPECT_TRUE(contents(tavlen::annotations::get_all_comments(p.db)).empty());
}

TEST(Comments, SignedWithTheProjectsAuthor) {
  // The fallback to the book metadata's author belongs to the project settings and needs the
  // style model; here the setting itself.
  struct Case {
    // Spaces around a real name are kept, while a value of nothing but spaces counts as no author.
    // "  Ada  " is therefore signed as it stands and "   " becomes "".
    const char* project_author;  // nullptr: no row
    const char* expected;
  } cases[] = {{"  Ada  ", "  Ada  "}, {"   ", ""}, {"", ""}, {nullptr, ""}};
  for (const Case& c : cases) {
    fixture::Project p;
    std::string scene = p.add_document(p.roots.draft_id, "Scene");
    // A null pointer skips the insert, so a missing row and a stored empty value are tested as
    // separate cases.
    if (c.project_author) {
      p.exec(std::string("INSERT INTO project_metadata (key, value) VALUES ('project_author', '") + c.project_author + "')");
    }
    auto made = tavlen::annotations::add_comment(p.db, p.services, scene, "global", "x");
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(made->author, c.expected);
    // Checks the stored row as well as the answer. An unsigned comment must hold an empty string,
    // since a NULL would be rendered as "∅" and fail here.
    EXPECT_EQ(p.rows("SELECT author FROM comments"), std::vector<std::string>{c.expected});
  }
}

TEST(Comments, ResolvedFlagAndRowsThatCannotBeRead) {
  fixture::Project p;
  std::string scene = p.add_document(p.roots.draft_id, "Scene");
  auto made = *tavlen::annotations::add_comment(p.db, p.services, scene, "global", "x");
  p.exec("UPDATE comments SET is_resolved = 2");
  // A whole number other than 0 and 1 still reads as resolved: the 2 gives true.
  EXPECT_TRUE(tavlen::annotations::get_comments_for_document(p.db, scene)->front().is_resolved);
  p.exec("UPDATE comments SET is_resolved = 'yes'");
  // One unreadable row fails either read as a whole, so a caller gets an error and not a shortened
  // list.
  for (auto read : {tavlen::annotations::get_comments_for_document(p.db, scene), tavlen::annotations::get_all_comments(p.db)}) {
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), "The stored value of is_resolved is text where a whole number belongs.");
  }
}

}  // namespace
