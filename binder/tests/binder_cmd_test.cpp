// The binder as the interface meets it: one tavlen-cmd process, called line by line, in a sandbox
// of its own (settings, application data and home folders).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/json.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

// Drives the binder's commands through a running session and checks the answers, the exact error
// texts and the tree they leave behind. Each test makes its own Sandbox and then a Cmd on top of
// it, so no document passes from one test to the next. Ids come out of earlier answers (the root
// folder ids, a created document) and go into later calls. To see the effect of a change, a test
// fetches the whole document list again and wraps it in a new Tree. The calls inside a test build
// on one another, so moving or removing one changes the positions expected further down.
struct Sandbox : tavlen::testing::CmdSandbox {
  Sandbox() : CmdSandbox("binder") {}
};
using Cmd = tavlen::testing::CmdSession;

// A snapshot of one get_all_documents answer: it does not follow later commands, so fetch a new
// one after each change. Index by_id with ids known to be present, since std::map adds a null
// record for an unknown id, and that record then counts in size().
struct Tree {
  std::map<std::string, Json> by_id;
  std::map<std::string, std::string> names;  // id -> name

  explicit Tree(const Json& all) {
    for (const Json& doc : all) {
      by_id[doc["id"]] = doc;
      names[doc["id"]] = doc["name"];
    }
  }
  // The children of a document as "name@position ...", by position.
  std::string children(const std::string& parent) const {
    // Positions are kept as numbers so that 10 sorts after 9, and are printed as stored, so a gap
    // left in the numbering shows in the picture.
    std::vector<std::pair<int, std::string>> rows;
    for (const auto& [id, doc] : by_id) {
      // A top-level document has a null parent_id, which equals no string, so the root folders do
      // not show up under any parent.
      if (doc["parent_id"] == parent) rows.emplace_back(doc["position"].get<int>(), doc["name"]);
    }
    // Pairs compare by position first and then by name, which gives a fixed picture even if two
    // siblings share a position.
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (const auto& [position, name] : rows) out += (out.empty() ? "" : " ") + name + "@" + std::to_string(position);
    return out;
  }
};

}  // namespace

// One long story on a single tree: seven documents are built under the Draft, then moved, trashed,
// restored, duplicated and cleaned up, each step starting from the positions the last one left.
TEST(BinderCmd, BuildMoveTrashRestoreEmptyAndDuplicate) {
  Sandbox box;
  Cmd cmd(box);
  // Read before the folder ids are asked for: the list is still empty here, while the count at the
  // end includes the four root folders.
  EXPECT_EQ(cmd.ok("get_all_documents"), Json::array());  // the stand-by database: no project open
  Json roots = cmd.ok("get_system_folder_ids");
  const std::string draft = roots["draftId"], trash = roots["trashId"];
  EXPECT_EQ(roots.begin().key(), "draftId");

  // The parent is taken as Json so that it can be passed on as it is, and the new id is read from
  // the answer because the command chooses it. An answer object without an id gives an empty
  // string.
  auto create = [&](const Json& parent, const std::string& name, const std::string& type, int position) {
    Json doc = cmd.ok("create_document", {{"parentId", parent}, {"name", name}, {"docType", type}, {"position", position}});
    return doc.value("id", std::string());
  };
  const std::string part = create(draft, "Part One", "part", 0);
  const std::string ch1 = create(part, "Chapter 1", "chapter", 0);
  // Position 5 is past the end of a parent with one child, so the chapter lands at 1. The Prologue
  // then goes in at 0 and pushes both chapters up, to 1 and 2.
  const std::string ch2 = create(part, "Chapter 2", "chapter", 5);
  const std::string ch0 = create(part, "Prologue", "chapter", 0);
  const std::string arrival = create(ch1, "Arrival", "scene", 0);
  const std::string storm = create(ch1, "Storm", "scene", 1);
  // Dawn asks for the place Storm holds, so it takes 1 and Storm moves on to 2.
  const std::string dawn = create(ch1, "Dawn", "scene", 1);
  EXPECT_EQ(Tree(cmd.ok("get_all_documents")).children(part), "Prologue@0 Chapter 1@1 Chapter 2@2");
  EXPECT_EQ(Tree(cmd.ok("get_all_documents")).children(ch1), "Arrival@0 Dawn@1 Storm@2");
  // The parent is left out here as well, yet the error names the position, the first argument
  // found to be missing.
  EXPECT_EQ(cmd.error("create_document", {{"name", "X"}, {"docType", "scene"}}),
            "invalid args `position` for command `create_document`: command create_document missing required key "
            "position");

  // Moves renumber; the tree rules refuse.
  EXPECT_EQ(cmd.ok("move_document", {{"id", arrival}, {"parentId", ch2}, {"position", 0}}), nullptr);
  // A move within the same parent: with the Prologue taken out two siblings remain, so 9 is cut
  // down to 2, the end of the list.
  EXPECT_EQ(cmd.ok("move_document", {{"id", ch0}, {"parentId", part}, {"position", 9}}), nullptr);
  Tree moved(cmd.ok("get_all_documents"));
  // Arrival left from position 0, and the parent it left closes the gap: Dawn goes from 1 to 0 and
  // Storm from 2 to 1.
  EXPECT_EQ(moved.children(ch1), "Dawn@0 Storm@1");
  EXPECT_EQ(moved.children(ch2), "Arrival@0");
  EXPECT_EQ(moved.children(part), "Chapter 1@0 Chapter 2@1 Prologue@2");
  // Storm sits in Chapter 1, which sits in Part One, so the check has to follow the chain of
  // parents and not just compare direct children. Accepting the move would close a loop.
  EXPECT_EQ(cmd.error("move_document", {{"id", part}, {"parentId", storm}, {"position", 0}}),
            "Invalid parameter name: Cannot move a folder into its own descendant");
  EXPECT_EQ(cmd.error("move_document", {{"id", roots["notesId"]}, {"parentId", part}, {"position", 0}}),
            "Invalid parameter name: The Draft, Research, Notes and Trash folders can't be moved into another "
            "document");
  EXPECT_EQ(cmd.error("trash_document", {{"id", trash}}),
            "Invalid parameter name: The Draft, Research, Notes and Trash folders can't be moved to the Trash");

  // Trash a subtree and restore it through one of its scenes.
  EXPECT_EQ(cmd.ok("trash_document", {{"id", ch1}}), nullptr);
  Tree trashed(cmd.ok("get_all_documents"));
  EXPECT_EQ(trashed.children(trash), "Chapter 1@0");
  // Unlike a move, trashing leaves the gap open: the siblings stay at 1 and 2, so position 0 is
  // free for a restore.
  EXPECT_EQ(trashed.children(part), "Chapter 2@1 Prologue@2");
  // The trashed document remembers the parent it came from, which is where the restore below puts
  // it back.
  EXPECT_EQ(trashed.by_id[ch1]["original_parent_id"], part);
  // Storm was not trashed itself but lies inside the trashed chapter, so restoring it brings back
  // the whole chapter.
  EXPECT_EQ(cmd.ok("restore_document", {{"id", storm}}), nullptr);
  Tree restored(cmd.ok("get_all_documents"));
  // The chapter goes in at its old position 0 and the siblings from there on move up by one, 1 to
  // 2 and 2 to 3. The unused position 1 is left as it is.
  EXPECT_EQ(restored.children(part), "Chapter 1@0 Chapter 2@2 Prologue@3");  // back in its place
  EXPECT_EQ(restored.children(ch1), "Dawn@0 Storm@1");
  EXPECT_EQ(restored.by_id[ch1]["original_parent_id"], nullptr);
  // The first restore took Storm out along with its chapter, so a second one has nothing to
  // restore and is refused.
  EXPECT_EQ(cmd.error("restore_document", {{"id", storm}}), "Invalid parameter name: This document is not in the Trash");

  // Duplicate, then empty the Trash of the copy.
  Json copies = cmd.ok("duplicate_documents", {{"ids", {ch1, dawn}}});
  ASSERT_EQ(copies.size(), 1u);
  const std::string copy = copies[0];
  Tree duplicated(cmd.ok("get_all_documents"));
  // The copy goes right after its source, at 1, and the later siblings move up by one even though
  // 1 was free: 2 to 3 and 3 to 4.
  EXPECT_EQ(duplicated.children(part), "Chapter 1@0 Chapter 1 (copy)@1 Chapter 2@3 Prologue@4");
  EXPECT_EQ(duplicated.children(copy), "Dawn@0 Storm@1");
  EXPECT_EQ(cmd.ok("trash_document", {{"id", copy}}), nullptr);
  EXPECT_EQ(cmd.ok("empty_trash"), nullptr);
  Tree emptied(cmd.ok("get_all_documents"));
  EXPECT_EQ(emptied.children(trash), "");
  // The four root folders and the seven documents created above; the copied chapter and its two
  // scenes are gone.
  EXPECT_EQ(emptied.by_id.size(), 4u + 7u);
  // Deleting an id that does not exist counts as done, not as an error.
  EXPECT_EQ(cmd.ok("delete_document", {{"id", "no-such-document"}}), nullptr);
}

// Splits the property commands by their effect on updated_at: repeating a value leaves it alone,
// and so do the kind, the color and the compile flag even when they do change.
TEST(BinderCmd, PropertiesChangeUpdatedAtOnlyWhenAValueChanged) {
  Sandbox box;
  Cmd cmd(box);
  const std::string draft = cmd.ok("get_system_folder_ids")["draftId"];
  Json chapter = cmd.ok("create_document", {{"parentId", draft}, {"name", "One"}, {"docType", "chapter"}, {"position", 0}});
  const std::string id = chapter["id"];
  // Fetches the list anew on each call, so a result shows the document as it stands at that
  // moment.
  auto read = [&]() { return Tree(cmd.ok("get_all_documents")).by_id[id]; };

  EXPECT_EQ(cmd.ok("update_document_name", {{"id", id}, {"name", "One"}}), nullptr);
  EXPECT_EQ(cmd.ok("update_document_meta",
                   {{"id", id}, {"synopsis", ""}, {"notes", ""}, {"labelId", nullptr}, {"statusId", nullptr}}),
            nullptr);
  // These three calls store new values, as the checks below confirm, and still must not move
  // updated_at.
  EXPECT_EQ(cmd.ok("set_chapter_kind", {{"id", id}, {"kind", "epilogue"}}), nullptr);
  EXPECT_EQ(cmd.ok("update_document_color", {{"id", id}, {"color", "#aa0000"}}), nullptr);
  EXPECT_EQ(cmd.ok("set_document_excluded_from_compile", {{"id", id}, {"excluded", true}}), nullptr);
  Json unchanged = read();
  // The time to compare with comes from the create answer, so all five calls above are covered by
  // this one check.
  EXPECT_EQ(unchanged["updated_at"], chapter["updated_at"]);
  EXPECT_EQ(unchanged["chapter_kind"], "epilogue");
  EXPECT_EQ(unchanged["folder_color"], "#aa0000");
  EXPECT_EQ(unchanged["excluded_from_compile"], true);

  EXPECT_EQ(cmd.ok("update_document_name", {{"id", id}, {"name", "The First"}}), nullptr);
  // Turning the chapter into a scene also clears the chapter kind set earlier, which is why it
  // reads null below.
  EXPECT_EQ(cmd.ok("update_document_type", {{"id", id}, {"docType", "scene"}}), nullptr);
  Json changed = read();
  EXPECT_NE(changed["updated_at"], chapter["updated_at"]);
  EXPECT_EQ(changed["name"], "The First");
  EXPECT_EQ(changed["doc_type"], "scene");
  EXPECT_EQ(changed["chapter_kind"], nullptr);

  EXPECT_EQ(cmd.error("update_document_type", {{"id", draft}, {"docType", "part"}}),
            "Invalid parameter name: The Draft, Research, Notes and Trash folders can't be converted");
  // No label has the id "gone". The database's foreign key refuses it, and its message reaches the
  // caller unchanged.
  EXPECT_EQ(cmd.error("update_document_meta",
                      {{"id", id}, {"synopsis", ""}, {"notes", ""}, {"labelId", "gone"}, {"statusId", nullptr}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(cmd.error("set_document_is_book", {{"id", id}, {"isBook", "yes"}}),
            "invalid args `isBook` for command `set_document_is_book`: expected true or false, found a text");
}

// Follows one text through each command that reports on it: the save answer, the document list,
// the single read, the counts per document and the project totals.
TEST(BinderCmd, AChapterInTheDraftWithSavedTextReadsBackWithItsCounts) {
  Sandbox box;
  Cmd cmd(box);
  const std::string draft = cmd.ok("get_system_folder_ids")["draftId"];
  const std::string chapter =
      cmd.ok("create_document", {{"parentId", draft}, {"name", "Chapter One"}, {"docType", "chapter"}, {"position", 0}})["id"];
  const std::string text =
      R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"It was a dark night."}]}]})";
  Json saved = cmd.ok("update_document_content", {{"id", chapter}, {"content", text}});
  // "It was a dark night." has five words and, with its four spaces and the full stop, 20
  // characters.
  EXPECT_EQ(saved["words"], 5);

  Tree tree(cmd.ok("get_all_documents"));
  EXPECT_EQ(tree.children(draft), "Chapter One@0");
  // The content is compared as text, so the JSON must come back byte for byte, with the same key
  // order and no added spaces.
  EXPECT_EQ(tree.by_id[chapter]["content"], text);
  EXPECT_EQ(cmd.ok("get_document_content", {{"id", chapter}}), text);
  // Reading an unknown document is an error, whereas deleting one is not.
  EXPECT_EQ(cmd.error("get_document_content", {{"id", "nobody"}}), "Query returned no rows");
  // The counts are keyed by document id, each as a pair of words and then characters.
  EXPECT_EQ(cmd.ok("get_document_word_counts")[chapter], Json::array({5, 20}));
  EXPECT_EQ(cmd.ok("get_project_stats"), Json({{"words", 5}, {"chars", 20}}));
}

TEST(BinderCmd, ABookKeepsItsChapterTextAndCountsAcrossClosing) {
  Sandbox box;
  Cmd cmd(box);
  Json book = cmd.ok("create_project", {{"name", "Atlas"}, {"parentDir", (box.root / "books").string()}});
  const std::string draft = book["draftId"];
  const std::string chapter =
      cmd.ok("create_document", {{"parentId", draft}, {"name", "Chapter One"}, {"docType", "chapter"}, {"position", 0}})["id"];
  const std::string text =
      R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"It was a dark night."}]}]})";
  EXPECT_EQ(cmd.ok("update_document_content", {{"id", chapter}, {"content", text}})["words"], 5);
  EXPECT_EQ(cmd.ok("close_project"), nullptr);
  // With the book closed the session is back on the stand-by database, so what is read after
  // reopening has come from the book's file.
  EXPECT_EQ(cmd.ok("get_all_documents"), Json::array());

  cmd.ok("open_project", {{"path", book["projectFolder"]}});
  Tree tree(cmd.ok("get_all_documents"));
  // A new book opens with its title and copyright pages; the chapter went in before them.
  EXPECT_EQ(tree.children(draft), "Chapter One@0 Title Page@1 Copyright@2");
  EXPECT_EQ(tree.by_id[chapter]["content"], text);
  EXPECT_EQ(cmd.ok("get_document_word_counts")[chapter], Json::array({5, 20}));
  // The copyright page's text ("Published by [Publisher Name]", "ISBN: [ISBN]") is Draft text.
  EXPECT_EQ(cmd.ok("get_project_stats"), Json({{"words", 5 + 6}, {"chars", 20 + 42}}));
}

// Gives one scene two comments, a snapshot and a custom field value, then checks what a copy takes
// along and what goes when the source is deleted.
TEST(BinderCmd, DuplicationRenewsAnchorsAndEmptyingTheTrashTakesEveryAttachment) {
  Sandbox box;
  Cmd cmd(box);
  const std::string draft = cmd.ok("get_system_folder_ids")["draftId"];
  const std::string chapter =
      cmd.ok("create_document", {{"parentId", draft}, {"name", "One"}, {"docType", "chapter"}, {"position", 0}})["id"];
  const std::string scene =
      cmd.ok("create_document", {{"parentId", chapter}, {"name", "Dawn"}, {"docType", "scene"}, {"position", 0}})["id"];
  // One paragraph with the text "Hello", marked as the place of comment anchor-1. The extra braces
  // around an object make a list of one, which is why the path to the anchor further down goes
  // through index 0 each time.
  Json content = {{"type", "doc"},
                  {"content",
                   {{{"type", "paragraph"},
                     {"content",
                      {{{"type", "text"},
                        {"text", "Hello"},
                        {"marks", {{{"type", "comment"}, {"attrs", {{"commentId", "anchor-1"}}}}}}}}}}}}};
  cmd.ok("update_document_content", {{"id", scene}, {"content", content.dump()}});
  // The first comment is tied to the mark through the shared anchor id; the second uses "global"
  // and has no mark in the text.
  cmd.ok("create_comment", {{"docId", scene}, {"anchorId", "anchor-1"}, {"content", "Check this"}});
  cmd.ok("create_comment", {{"docId", scene}, {"anchorId", "global"}, {"content", "All of it"}});
  cmd.ok("create_snapshot", {{"documentId", scene}, {"content", content.dump()}, {"message", "first"}});
  const std::string field = cmd.ok("create_custom_field_def", {{"name", "POV"}, {"fieldType", "text"}, {"options", "[]"}})["id"];
  cmd.ok("set_document_custom_field_value", {{"documentId", scene}, {"fieldDefId", field}, {"value", "Ann"}});

  Json copies = cmd.ok("duplicate_documents", {{"ids", {chapter}}});
  ASSERT_EQ(copies.size(), 1u);
  Tree tree(cmd.ok("get_all_documents"));
  EXPECT_EQ(tree.children(draft), "One@0 One (copy)@1");
  std::string copy_scene;
  // The answer names the copied chapter alone, so its scene is found by looking for the document
  // whose parent is that copy.
  for (const auto& [id, doc] : tree.by_id) {
    if (doc["parent_id"] == copies[0]) copy_scene = id;
  }
  ASSERT_FALSE(copy_scene.empty());
  EXPECT_NE(copy_scene, scene);
  Json copied = Json::parse(tree.by_id[copy_scene]["content"].get<std::string>());
  const std::string anchor = copied["content"][0]["content"][0]["marks"][0]["attrs"]["commentId"];
  EXPECT_NE(anchor, "anchor-1");
  std::map<std::string, std::string> copied_comments;  // content -> anchor
  for (const Json& comment : cmd.ok("get_document_comments", {{"docId", copy_scene}})) {
    copied_comments[comment["content"]] = comment["anchor_id"];
  }
  // The mark in the copied text and the copied comment must carry the same new anchor, or the
  // comment would lose its place. The global one keeps its anchor.
  EXPECT_EQ(copied_comments, (std::map<std::string, std::string>{{"All of it", "global"}, {"Check this", anchor}}));
  // Snapshots stay with the source; the copy starts without any.
  EXPECT_EQ(cmd.ok("get_snapshots", {{"documentId", copy_scene}}), Json::array());

  // The source goes to the Trash and then for good, with everything attached to its scene.
  cmd.ok("trash_document", {{"id", chapter}});
  cmd.ok("empty_trash");
  // The copy keeps position 1 after its source has gone from 0.
  EXPECT_EQ(Tree(cmd.ok("get_all_documents")).children(draft), "One (copy)@1");
  EXPECT_EQ(cmd.ok("get_document_comments", {{"docId", scene}}), Json::array());
  EXPECT_EQ(cmd.ok("get_snapshots", {{"documentId", scene}}), Json::array());
  // This command takes no document id and answers the values of the whole project, so a single row
  // shows both that the source's value went and that the copy has its own.
  Json values = cmd.ok("get_document_custom_field_values");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0]["document_id"], copy_scene);
  EXPECT_EQ(values[0]["value"], "Ann");
}
