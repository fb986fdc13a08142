// Creating documents at an index among their siblings, and moving them with the renumbering.
#include <gtest/gtest.h>

#include "binder/document_create.h"
#include "binder/document_move.h"
#include "binder/document_record.h"
#include "binder/tests/binder_fixture.h"

using namespace tavlen::binder;
using fixture::Binder;
using tavlen::Json;

// Each test builds its own Binder, fills it from short strings, calls one create or move function
// and reads the tree back as text. A seed string reads id>parent@position, with an optional type
// after the id, as in "s:scene>c@0". The fixture already holds draft, notes, research and trash at
// the top level, at positions 0 to 3, and the expected values count on them. The table tests take
// a new Binder for each case, so no case sees another's rows.
TEST(CreateDocument, IndexBecomesAPositionAndLaterSiblingsMoveUp) {
  struct Case {
    const char* what;
    std::initializer_list<std::string> children;  // under "ch"
    // An index counts siblings, while a position is the number stored. With children at 0, 4 and
    // 9, index 1 takes the 4 of the second child, and the children at 4 and 9 move up to 5 and 10.
    std::int32_t index;
    std::int32_t position;       // the new node's
    const char* siblings_after;  // the old children, by position
  } cases[] = {
      {"middle", {"a>ch@0", "b>ch@1", "c>ch@2"}, 1, 1, "a@0 b@2 c@3"},
      {"just past the end", {"a>ch@0", "b>ch@1", "c>ch@2"}, 3, 3, "a@0 b@1 c@2"},
      {"far past the end", {"a>ch@0", "b>ch@1", "c>ch@2"}, 10, 3, "a@0 b@1 c@2"},
      {"negative counts as first", {"a>ch@0", "b>ch@1", "c>ch@2"}, -5, 0, "a@1 b@2 c@3"},
      {"gaps, second", {"a>ch@0", "b>ch@4", "c>ch@9"}, 1, 4, "a@0 b@5 c@10"},
      {"gaps, third", {"a>ch@0", "b>ch@4", "c>ch@9"}, 2, 9, "a@0 b@4 c@10"},
      {"gaps, append after the highest", {"a>ch@0", "b>ch@4", "c>ch@9"}, 3, 10, "a@0 b@4 c@9"},
      {"no children", {}, 7, 0, ""},
  };
  for (const Case& c : cases) {
    Binder b;
    b.add({"ch>draft@0"});
    b.add(c.children);
    auto doc = create_document_at(b.db, NewDocument{"ch", "New", "scene", c.index});
    // A failed ASSERT leaves the whole test, so the cases after it don't run; the EXPECT checks
    // below let the loop go on.
    ASSERT_TRUE(doc) << c.what << ": " << doc.error();
    EXPECT_EQ(doc->position, c.position) << c.what;
    // The new document's id isn't known beforehand, so it is kept out of the list by the id just
    // returned. Without the COALESCE the case with no children would read NULL, since group_concat
    // over no rows gives NULL.
    std::string others = b.value(
        "SELECT COALESCE(group_concat(id || '@' || position, ' '), '') FROM (SELECT id, position FROM documents"
        " WHERE parent_id = 'ch' AND id <> '" + doc->id + "' ORDER BY position)");
    EXPECT_EQ(others, c.siblings_after) << c.what;
  }
}

TEST(CreateDocument, NewNodeIsEmptyAndReadsBackAsAnswered) {
  Binder b;
  // The blanks around the name are there to show that it is stored untrimmed.
  auto doc = create_document_at(b.db, NewDocument{"draft", "  Chapter One ", "chapter", 0});
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ(doc->name, "  Chapter One ");
  EXPECT_EQ(doc->content, "");
  EXPECT_EQ(doc->linked_entry_ids, "[]");
  EXPECT_TRUE(doc->show_heading);
  EXPECT_EQ(doc->created_at, doc->updated_at);
  EXPECT_EQ(doc->id.size(), 36u);
  auto read = get_document_by_id(b.db, doc->id);
  // The read has two layers, whether the query worked and whether it found a row; both must hold
  // before the double dereference below.
  ASSERT_TRUE(read && read->has_value());
  // Comparing as Json also covers the serialized fields that the checks above don't name.
  EXPECT_EQ(Json(**read), Json(*doc));
}

// With no parent the index isn't fitted to the siblings: 7 stays 7 although the last root folder
// is at 3. Under a parent, an index past the end becomes the highest position plus one.
TEST(CreateDocument, WithoutParentThePositionIsStoredAsGiven) {
  Binder b;
  auto doc = create_document_at(b.db, NewDocument{std::nullopt, "Loose", "folder", 7});
  ASSERT_TRUE(doc) << doc.error();
  // A place reads parent@position, with "-" for no parent.
  EXPECT_EQ(b.place(doc->id), "-@7");
  EXPECT_EQ(b.children("-"), "draft@0 notes@1 research@2 trash@3 " + doc->id + "@7");
}

TEST(CreateDocument, AParentThatDoesNotExistIsRefusedAndNothingIsWritten) {
  Binder b;
  auto doc = create_document_at(b.db, NewDocument{"gone", "Lost", "scene", 0});
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error(),
            "The document or folder to add this to no longer exists; it may have been deleted in another window.");
  // The four rows are the fixture's root folders.
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM documents"), "4");
}

TEST(CreateDocument, TheSharedInsertStoresEveryFieldOfTheRecord) {
  Binder b;
  // The label and status come first, so that label_id and status_id below name existing rows.
  b.run("INSERT INTO labels (id, name) VALUES ('lab', 'L'); INSERT INTO statuses (id, name) VALUES ('sta', 'S')");
  Document doc;
  doc.id = "full";
  doc.parent_id = "research";
  doc.name = "Saved page";
  doc.content = R"({"type":"doc","content":[]})";
  doc.doc_type = "imported";
  doc.position = 3;
  // The two times differ by a second, and position and original_position differ too, so that an
  // insert or read that swapped such a pair would fail the comparison.
  doc.created_at = "2024-01-02T03:04:05+00:00";
  doc.updated_at = "2024-01-02T03:04:06+00:00";
  doc.synopsis = "syn";
  doc.notes = "notes";
  doc.label_id = "lab";
  doc.status_id = "sta";
  doc.system_role = "extra";
  doc.original_parent_id = "draft";
  doc.original_position = 9;
  doc.title_image_path = "pic.png";
  doc.show_heading = false;
  doc.file_path = "research/page.html";
  doc.file_type = "webpage";
  doc.mime_type = "text/html";
  doc.folder_color = "#123456";
  doc.source_url = "https://example.org/";
  doc.linked_entry_ids = R"(["e1"])";
  doc.recovery_note = "rebuilt";
  doc.excluded_from_compile = true;
  doc.is_book = true;
  doc.chapter_kind = "epilogue";
  // Unlike create_document_at, this takes the record complete: the id "full" and position 3 are
  // stored as given.
  auto made = create_document(b.db, doc);
  ASSERT_TRUE(made) << made.error();
  auto read = get_document_by_id(b.db, "full");
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ(Json(**read), Json(doc));
}

TEST(CreateDocument, AppendingCallersGoAfterTheHighestPosition) {
  Binder b;
  b.add({"ch>draft@0", "a>ch@0", "b>ch@4", "c>ch@9"});
  EXPECT_EQ(*count_children(b.db, "ch"), 3);
  // The next position follows the highest one and not the count: three children at 0, 4 and 9 give
  // 10, where counting would give 3.
  EXPECT_EQ(*next_child_position(b.db, "ch"), 10);
  EXPECT_EQ(*next_child_position(b.db, "a"), 0);
}

TEST(MoveDocument, RenumbersTheSiblingsItTouches) {
  struct Case {
    const char* what;
    std::initializer_list<std::string> tree;
    const char* id;
    std::optional<std::string> parent;
    // The index counts the siblings without the moved document. Moving a to index 1 leaves b and
    // c, puts a between them and numbers the three 0, 1 and 2. A negative index appends here,
    // whereas creation takes it as first.
    std::int32_t index;
    const char* ch1_after;  // children of ch1
    const char* ch2_after;  // children of ch2
  } cases[] = {
      {"first to the end", {"a>ch1@0", "b>ch1@1", "c>ch1@2"}, "a", "ch1", 2, "b@0 c@1 a@2", ""},
      {"first to the middle", {"a>ch1@0", "b>ch1@1", "c>ch1@2"}, "a", "ch1", 1, "b@0 a@1 c@2", ""},
      {"where it is, gaps closed", {"a>ch1@0", "b>ch1@5", "c>ch1@9"}, "a", "ch1", 0, "a@0 b@1 c@2", ""},
      {"index past the end", {"a>ch1@0", "b>ch1@1", "c>ch1@2"}, "a", "ch1", 40, "b@0 c@1 a@2", ""},
      {"negative index appends", {"a>ch1@0", "b>ch1@1", "c>ch1@2"}, "c", "ch1", -1, "a@0 b@1 c@2", ""},
      {"duplicate positions", {"a>ch1@3", "b>ch1@7", "c>ch1@7"}, "a", "ch1", 3, "b@0 c@1 a@2", ""},
      {"to another parent", {"a>ch1@0", "b>ch1@1", "c>ch1@2", "x>ch2@0"}, "b", "ch2", 0, "a@0 c@1", "b@0 x@1"},
      {"other gaps stay", {"a>ch1@0", "b>ch1@4", "x>ch2@0", "y>ch2@6"}, "a", "ch2", 1, "b@0", "x@0 a@1 y@2"},
  };
  for (const Case& c : cases) {
    Binder b;
    // The gaps before ch2 and far2 are deliberate: a move that renumbered more than the old and
    // new parents' children would close them and fail the last two checks.
    b.add({"ch1>draft@0", "ch2>draft@4", "far>notes@0", "far2>notes@7"});
    b.add(c.tree);
    auto moved = move_document(b.db, c.id, c.parent, c.index);
    ASSERT_TRUE(moved) << c.what << ": " << moved.error();
    EXPECT_EQ(b.children("ch1"), c.ch1_after) << c.what;
    EXPECT_EQ(b.children("ch2"), c.ch2_after) << c.what;
    EXPECT_EQ(b.children("draft"), "ch1@0 ch2@4") << c.what;  // an untouched parent keeps its gap
    EXPECT_EQ(b.children("notes"), "far@0 far2@7") << c.what;
  }
}

// A broken tree rule answers with the "Invalid parameter name: " prefix, a missing row with "Query
// returned no rows". The case with an unknown id moved into itself fixes the order: that check
// comes before the lookup.
TEST(MoveDocument, TreeRulesRefuseAndWriteNothing) {
  struct Case {
    const char* what;
    const char* id;
    std::optional<std::string> parent;
    const char* error;
  } cases[] = {
      {"into itself", "f", "f", "Invalid parameter name: Cannot move a document into itself"},
      {"into itself, unknown id", "nobody", "nobody", "Invalid parameter name: Cannot move a document into itself"},
      {"folder into its grandchild", "f", "s", "Invalid parameter name: Cannot move a folder into its own descendant"},
      {"chapter into its own scene", "c", "s", "Invalid parameter name: Cannot move a folder into its own descendant"},
      {"part directly into a chapter", "p", "c", "Invalid parameter name: Cannot move a Part directly inside a Chapter"},
      {"root folder under a document", "trash", "f",
       "Invalid parameter name: The Draft, Research, Notes and Trash folders can't be moved into another document"},
      {"root folder under another root folder", "notes", "draft",
       "Invalid parameter name: The Draft, Research, Notes and Trash folders can't be moved into another document"},
      {"unknown document", "nobody", "draft", "Query returned no rows"},
      {"unknown parent", "c", "nobody", "Query returned no rows"},
      {"unknown document to the top", "nobody", std::nullopt, "Query returned no rows"},
      {"parent cut off by a loop", "c", "l1",
       "Invalid parameter name: The folders above this document loop into each other; reopen the project to "
       "repair them"},
  };
  for (const Case& c : cases) {
    Binder b;
    // One chain, draft > f > c > s, serves the descendant cases. l1 and l2 are each other's
    // parent, so a walk up from either never reaches the top level.
    b.add({"f:folder>draft@0", "c:chapter>f@0", "s:scene>c@0", "p:part>draft@3", "l1>l2@0", "l2>l1@0"});
    // COALESCE keeps the root folders in this picture of the tree: joining a NULL parent would
    // make the whole entry NULL, and group_concat skips NULLs.
    const std::string before = b.value("SELECT group_concat(id || COALESCE(parent_id, '-') || position, ',') FROM documents");
    auto moved = move_document(b.db, c.id, c.parent, 0);
    ASSERT_FALSE(moved) << c.what;
    EXPECT_EQ(moved.error(), c.error) << c.what;
    EXPECT_EQ(b.value("SELECT group_concat(id || COALESCE(parent_id, '-') || position, ',') FROM documents"), before) << c.what;
  }
}

TEST(MoveDocument, AllowedMovesKeepTimesAndTrashOrigin) {
  Binder b;
  b.add({"c:chapter>draft@0", "s:scene>c@0", "p:part>draft@1", "x:scene>trash@0"});
  // Sets by hand the origin that trashing would have remembered, to show that a plain move leaves
  // it in place.
  b.run("UPDATE documents SET original_parent_id = 'c', original_position = 4 WHERE id = 'x'");
  // Allowed because only the direct parent counts for this rule; the same part put straight into a
  // chapter is refused in the test above.
  ASSERT_TRUE(move_document(b.db, "p", "s", 0));  // a part under a scene inside a chapter
  EXPECT_EQ(b.place("p"), "s@0");
  ASSERT_TRUE(move_document(b.db, "x", "c", 0));  // dragged out of the Trash
  EXPECT_EQ(b.place("x"), "c@0 from c@4");
  // Counts documents whose updated_at is no longer the fixture's 't0', leaving out the root
  // folders.
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM documents WHERE updated_at <> 't0' AND system_role IS NULL"), "0");

  // A root folder may change place at the top level; everything parentless is renumbered.
  ASSERT_TRUE(move_document(b.db, "trash", std::nullopt, 0));
  EXPECT_EQ(b.children("-"), "trash@0 draft@1 notes@2 research@3");
  // Index 1 at the top level puts s between trash and draft, so draft, notes and research each
  // move up by one.
  ASSERT_TRUE(move_document(b.db, "s", std::nullopt, 1));
  EXPECT_EQ(b.children("-"), "trash@0 s@1 draft@2 notes@3 research@4");
  EXPECT_EQ(b.children("c"), "x@0");
}
