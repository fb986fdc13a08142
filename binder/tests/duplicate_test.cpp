// Duplicating subtrees: placement, names, the rows that follow a copy and the renewed anchors.
#include <gtest/gtest.h>

#include <algorithm>

#include "binder/duplicate.h"
#include "binder/tests/binder_fixture.h"

using namespace tavlen::binder;
using fixture::Binder;
using tavlen::Json;

namespace {

std::vector<std::string> columns_of(Binder& b, const std::string& table) {
  std::vector<std::string> names;
  auto stmt = b.db.prepare("SELECT name FROM pragma_table_info('" + table + "')");
  EXPECT_TRUE(stmt);
  while (*stmt->step()) names.push_back(stmt->text_at(0));
  return names;
}

// The children of a parent as "name@position", by position.
std::string named_children(Binder& b, const std::string& parent) {
  // The inner query sorts first, with created_at deciding between equal positions, and
  // group_concat then joins the rows. Over no rows group_concat gives NULL, which COALESCE turns
  // into an empty string.
  return b.value("SELECT COALESCE(group_concat(name || '@' || position, ' '), '') FROM (SELECT name, position"
                 " FROM documents WHERE parent_id = '" + parent + "' ORDER BY position, created_at)");
}

// Builds a body whose one paragraph holds a marked text and, beside it, a footnote with a marked
// text of its own. The second mark sits two content levels deeper, so a renewal that looked only
// at the paragraph's direct children would miss it.
std::string content_with_comment(const std::string& anchor, const std::string& footnote_anchor) {
  Json mark = {{"type", "comment"}, {"attrs", {{"commentId", anchor}, {"isResolved", false}}}};
  Json foot = {{"type", "comment"}, {"attrs", {{"commentId", footnote_anchor}}}};
  Json doc = {{"type", "doc"},
              {"content",
               {{{"type", "paragraph"},
                 {"content",
                  {{{"type", "text"}, {"text", "Hello"}, {"marks", {mark}}},
                   {{"type", "footnote"},
                    {"content", {{{"type", "paragraph"},
                                  {"content", {{{"type", "text"}, {"text", "note"}, {"marks", {foot}}}}}}}}}}}}}}};
  return doc.dump();
}

}  // namespace

// Each copy takes the position after its source and the later siblings move up: with arrival at 1
// its copy gets 2, while storm and end go from 2 and 3 to 3 and 4. An id given twice yields two
// copies, and the Draft is passed over without an error.
TEST(Duplicate, TheCopyStandsRightAfterItsSource) {
  struct Case {
    const char* what;
    std::vector<std::string> ids;
    // The number of ids the call must return. The 0 for the Draft still belongs to a successful
    // call.
    std::size_t answered;
    const char* ch_after;
  } cases[] = {
      {"second of four", {"arrival"}, 1, "Opening@0 Arrival@1 Arrival (copy)@2 Storm@3 End@4"},
      {"two adjacent", {"opening", "arrival"}, 2,
       "Opening@0 Opening (copy)@1 Arrival@2 Arrival (copy)@3 Storm@4 End@5"},
      {"the same id twice", {"storm", "storm"}, 2, "Opening@0 Arrival@1 Storm@2 Storm (copy)@3 Storm (copy)@4 End@5"},
      {"the Draft is skipped", {"draft"}, 0, "Opening@0 Arrival@1 Storm@2 End@3"},
  };
  for (const Case& c : cases) {
    Binder b;
    b.add({"ch>draft@0", "opening>ch@0", "arrival>ch@1", "storm>ch@2", "end>ch@3"});
    // Makes the names differ from the ids (storm becomes Storm), so the expected "Storm (copy)"
    // shows that the suffix is added to the name and not to the id.
    b.run("UPDATE documents SET name = upper(substr(id, 1, 1)) || substr(id, 2) WHERE parent_id = 'ch'");
    auto ids = duplicate_documents(b.db, c.ids);
    ASSERT_TRUE(ids) << c.what << ": " << ids.error();
    EXPECT_EQ(ids->size(), c.answered) << c.what;
    EXPECT_EQ(named_children(b, "ch"), c.ch_after) << c.what;
  }
}

TEST(Duplicate, ASubtreeIsCopiedWholeWithNewIdsAndTheSourceUntouched) {
  Binder b;
  b.add({"c1>draft@0", "s1:scene>c1@0", "s2:scene>c1@5", "c2>draft@1"});
  b.run("UPDATE documents SET synopsis = 'syn', folder_color = '#111', linked_entry_ids = '[\"e\"]',"
        " is_book = 1, chapter_kind = 'prologue', title_image_path = 'pic.png', recovery_note = 'note'"
        " WHERE id = 'c1'");
  // Fingerprint of the source subtree, compared again after the copy. c2 is left out because its
  // position has to change from 1 to 2 to make room.
  const std::string source_sql =
      "SELECT group_concat(id || name || position || content || updated_at, ' ') FROM (SELECT * FROM documents"
      " WHERE id IN ('c1', 's1', 's2') ORDER BY id)";
  const std::string source_rows = b.value(source_sql);

  auto ids = duplicate_documents(b.db, {"c1", "s1"});  // the scene is copied with its chapter only
  ASSERT_TRUE(ids) << ids.error();
  ASSERT_EQ(ids->size(), 1u);
  const std::string copy = (*ids)[0];
  EXPECT_EQ(named_children(b, "draft"), "c1@0 c1 (copy)@1 c2@2");
  // Only the top of the copied subtree gets the "(copy)" suffix and a new position. The scenes
  // below keep their names and their positions 0 and 5, gap included.
  EXPECT_EQ(named_children(b, copy), "s1@0 s2@5");
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM documents WHERE parent_id = '" + copy + "' AND id IN ('s1', 's2')"), "0");
  // recovery_note needs COALESCE because one NULL operand makes the whole || chain NULL; the ∅ in
  // the result shows that the note is not carried over. The closing 11 is two comparisons that
  // hold: the copy's two times are equal, and they are not the source's t0.
  EXPECT_EQ(b.value("SELECT synopsis || folder_color || linked_entry_ids || is_book || chapter_kind ||"
                    " title_image_path || COALESCE(recovery_note, '∅') || (created_at = updated_at) ||"
                    " (updated_at <> 't0') FROM documents WHERE id = '" + copy + "'"),
            "syn#111[\"e\"]1prologuepic.png∅11");
  EXPECT_EQ(b.value(source_sql), source_rows);
}

TEST(Duplicate, CommentsFieldValuesCountsAndTargetFollowWithRenewedAnchors) {
  Binder b;
  b.add({"s:scene>draft@0"});
  auto stmt = b.db.prepare("UPDATE documents SET content = ?1 WHERE id = 's'");
  ASSERT_TRUE(stmt);
  // a1 has a row in comments below, orphan-mark has none, so the two marks cover an anchor with
  // and without a comment.
  const std::string source_content = content_with_comment("a1", "orphan-mark");
  stmt->bind_text(1, source_content);
  ASSERT_TRUE(stmt->run());
  // The three comments cover an anchor present in the text, the special anchor global, and an
  // anchor whose mark is gone from the text. The snapshot and the timeline event are here to show
  // what must stay with the source alone.
  b.run("INSERT INTO comments (id, document_id, anchor_id, content, author, created_at, is_resolved) VALUES"
        " ('k1', 's', 'a1', 'Inline', 'Ann', 't1', 1), ('k2', 's', 'global', 'Whole', 'Ann', 't2', 0),"
        " ('k3', 's', 'removed-mark', 'Lost', 'Bo', 't3', 0);"
        "INSERT INTO custom_field_defs (id, name) VALUES ('fd', 'POV');"
        "INSERT INTO document_custom_field_values (document_id, field_def_id, value) VALUES ('s', 'fd', 'Ann');"
        "INSERT INTO document_targets (doc_id, words) VALUES ('s', 2500);"
        "INSERT INTO document_stats (doc_id, word_count, char_count) VALUES ('s', 2, 9);"
        "INSERT INTO snapshots (id, document_id, content, message, created_at) VALUES ('sn', 's', '', '', 't');"
        "INSERT INTO timeline_events (id, title, document_id, created_at, updated_at) VALUES ('ev', 'E', 's', 't', 't');"
        "INSERT INTO codex_entries (id, entry_type, name, created_at, updated_at) VALUES ('pov', 'character', 'Ann', 't', 't');"
        "UPDATE documents SET pov_entry_id = 'pov' WHERE id = 's';");

  auto ids = duplicate_documents(b.db, {"s"});
  ASSERT_TRUE(ids) << ids.error();
  const std::string copy = ids->at(0);

  Json copied = Json::parse(b.value("SELECT content FROM documents WHERE id = '" + copy + "'"));
  const Json& text = copied["content"][0]["content"][0];
  // The new anchors can't be predicted, so they are read from the copied text and then used to
  // check the comment rows.
  const std::string inline_anchor = text["marks"][0]["attrs"]["commentId"];
  const std::string footnote_anchor =
      copied["content"][0]["content"][1]["content"][0]["content"][0]["marks"][0]["attrs"]["commentId"];
  EXPECT_NE(inline_anchor, "a1");
  EXPECT_NE(footnote_anchor, "orphan-mark");  // a mark without a comment is renewed anyway
  // 36 characters is the length of a UUID written with its hyphens: 32 digits and 4 hyphens.
  EXPECT_EQ(inline_anchor.size(), 36u);
  // The mark's other attributes survive the renewal. The comment row k1 is resolved while its mark
  // says false, and the copy keeps both values as they were.
  EXPECT_EQ(text["marks"][0]["attrs"]["isResolved"], false);

  // The CASE turns unpredictable anchors into fixed words. NEW means that the copied comment
  // points at the anchor in the copied text, so the pair still belongs together; OLD would show an
  // anchor that was not renewed. The first row reads NEW, Inline, Ann, t1, 1, so author, time and
  // resolved state are kept.
  EXPECT_EQ(b.value("SELECT group_concat(anchor || content || author || created_at || is_resolved, ' ') FROM"
                    " (SELECT CASE anchor_id WHEN '" + inline_anchor + "' THEN 'NEW' WHEN 'global' THEN 'global'"
                    " WHEN 'removed-mark' THEN 'OLD' ELSE 'fresh' END AS anchor, content, author, created_at,"
                    " is_resolved FROM comments WHERE document_id = '" + copy + "' ORDER BY created_at)"),
            "NEWInlineAnnt11 globalWholeAnnt20 freshLostBot30");
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM comments WHERE document_id = '" + copy + "' AND id IN ('k1','k2','k3')"), "0");
  EXPECT_EQ(b.value("SELECT value FROM document_custom_field_values WHERE document_id = '" + copy + "'"), "Ann");
  EXPECT_EQ(b.value("SELECT words FROM document_targets WHERE doc_id = '" + copy + "'"), "2500");
  EXPECT_EQ(b.value("SELECT word_count || '/' || char_count FROM document_stats WHERE doc_id = '" + copy + "'"), "2/9");
  EXPECT_EQ(b.value("SELECT pov_entry_id FROM documents WHERE id = '" + copy + "'"), "pov");
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM snapshots WHERE document_id = '" + copy + "'"), "0");
  // There is one event in the table, and it still names the source: duplicating neither copies nor
  // redirects it.
  EXPECT_EQ(b.value("SELECT document_id FROM timeline_events"), "s");

  // The source keeps its text and its comments.
  EXPECT_EQ(b.value("SELECT content FROM documents WHERE id = 's'"), source_content);
  EXPECT_EQ(b.value("SELECT group_concat(anchor_id, ' ') FROM comments WHERE document_id = 's'"),
            "a1 global removed-mark");
}

TEST(Duplicate, ACopyInTheTrashForgetsTheTrashOrigin) {
  Binder b;
  b.add({"x:scene>trash@2"});
  b.run("UPDATE documents SET original_parent_id = 'draft', original_position = 1 WHERE id = 'x'");
  auto ids = duplicate_documents(b.db, {"x"});
  ASSERT_TRUE(ids) << ids.error();
  // The place has no "from" part, which is how a document without a remembered origin reads. The
  // copy of a document at 2 lands at 3 in the same folder.
  EXPECT_EQ(b.place(ids->at(0)), "trash@3");
}

TEST(Duplicate, AnyFailureLeavesNothingOfTheDuplication) {
  Binder b;
  b.add({"ch>draft@0", "a>ch@0", "b>ch@1", "c>ch@2"});
  // Positions are part of the fingerprint because a copy of a would also shift b and c.
  const std::string before = b.value("SELECT group_concat(id || position) FROM documents");
  // The first id is valid on its own, so the failure of the second must also leave no trace of the
  // first.
  auto ids = duplicate_documents(b.db, {"a", "nobody"});
  ASSERT_FALSE(ids);
  EXPECT_EQ(ids.error(), "Query returned no rows");
  EXPECT_EQ(b.value("SELECT group_concat(id || position) FROM documents"), before);

  // A loop in the parent links above a chosen document stops the walk instead of running for ever.
  b.add({"l1>l2@0", "l2>l1@0", "x>l1@0"});
  ids = duplicate_documents(b.db, {"a", "x"});
  ASSERT_FALSE(ids);
  EXPECT_EQ(ids.error(),
            "Invalid parameter name: The folders above this document loop into each other; reopen the project to "
            "repair them");
  // Four root folders, ch with its three children, and l1, l2 and x make 11, so no copy of a was
  // left behind.
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM documents"), "11");
}

// Guards against schema drift: a column added to one of these tables fails here until its copied
// list names it too. Being listed does not mean being copied unchanged, since recovery_note is a
// column of documents and yet arrives empty in the copy.
TEST(Duplicate, TheCopiedColumnListsHoldEveryColumnOfTheSchema) {
  Binder b;
  for (const tavlen::binder::duplicate::CopiedTable* table : {&tavlen::binder::duplicate::kDocuments, &tavlen::binder::duplicate::kComments,
                                             &tavlen::binder::duplicate::kCustomFieldValues, &tavlen::binder::duplicate::kDocumentStats,
                                             &tavlen::binder::duplicate::kDocumentTargets}) {
    std::vector<std::string> listed(table->columns.begin(), table->columns.end());
    std::vector<std::string> schema = columns_of(b, table->name);
    // Both sides are sorted because only the set of names matters. A name listed twice still
    // fails, as the vectors would differ in length.
    std::sort(listed.begin(), listed.end());
    std::sort(schema.begin(), schema.end());
    EXPECT_EQ(listed, schema) << table->name;
  }
}

TEST(Duplicate, AnchorRenewalKeepsGlobalAndSharesOneNewAnchorPerOldOne) {
  Json doc = Json::parse(R"({"type":"doc","content":[
    {"type":"text","text":"a","marks":[{"type":"comment","attrs":{"commentId":"x"}},{"type":"bold"}]},
    {"type":"text","text":"b","marks":[{"type":"comment","attrs":{"commentId":"x"}}]},
    {"type":"text","text":"c","marks":[{"type":"comment","attrs":{"commentId":"global"}}]},
    {"type":"text","text":"d","marks":[{"type":"Comment","attrs":{"commentId":"y"}}]},
    {"type":"text","text":"e","marks":[{"type":"comment","attrs":{"commentId":7}}]}]})");
  AnchorMap anchors;
  remap_comment_anchors(doc, anchors);
  const Json& content = doc["content"];
  // Five anchors go in and one entry comes out. The two x marks share it, while global, the mark
  // type spelled with a capital and the numeric commentId are left alone and add nothing to the
  // map.
  ASSERT_EQ(anchors.size(), 1u);
  EXPECT_EQ(content[0]["marks"][0]["attrs"]["commentId"], anchors["x"]);
  EXPECT_EQ(content[1]["marks"][0]["attrs"]["commentId"], anchors["x"]);
  EXPECT_EQ(content[2]["marks"][0]["attrs"]["commentId"], "global");
  EXPECT_EQ(content[3]["marks"][0]["attrs"]["commentId"], "y");
  EXPECT_EQ(content[4]["marks"][0]["attrs"]["commentId"], 7);
}

TEST(Duplicate, ABodyNestedPastTheReadingLimitIsRefusedWithASentence) {
  Binder b;
  b.add({"ch>draft@0", "deep>ch@0"});
  std::string body;
  // Each round opens an object and an array, and the second loop closes them in reverse order, so
  // the JSON is well formed and only its depth is at fault. It holds no single quote, which lets
  // it be spliced into the UPDATE below.
  for (int i = 0; i < 10000; ++i) body += R"({"type":"paragraph","content":[)";
  body += R"({"type":"text","text":"x"})";
  for (int i = 0; i < 10000; ++i) body += "]}";
  b.run("UPDATE documents SET content = '" + body + "' WHERE id = 'deep'");
  auto ids = duplicate_documents(b.db, {"deep"});
  ASSERT_FALSE(ids);
  EXPECT_EQ(ids.error(), "The document's text nests more than 512 levels deep and cannot be copied.");
  // The one remaining child of ch is deep itself, so the refusal left no partial copy.
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM documents WHERE parent_id = 'ch'"), "1");
}
