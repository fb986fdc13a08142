// The annotation commands as a black box: one tavlen-cmd process per test, called line by line
// in a sandbox of its own, working on its stand-by database.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/json.h"
#include "testing/cmd_session.h"

using tavlen::Json;

namespace {

// One tavlen-cmd process in a sandbox of its own (settings, application data and home folders),
// asked one call at a time, so that later calls can use the ids of earlier answers. Its stand-by
// database lives as long as the process, which must end cleanly.
struct Session : tavlen::testing::SandboxSession {
  Session() : SandboxSession("annotations-cmd") {}
};

// The whole expected answer of a call that succeeds; ok(nullptr) is that of a command with nothing
// to report.
Json ok(Json value) { return Json{{"ok", std::move(value)}}; }
Json error(const std::string& text) { return Json{{"error", text}}; }

// The answer of a list read with the ids left out, which are new each run.
Json without_ids(Json answer) {
  // Works on its own copy, so the caller's answer keeps its ids.
  for (auto& row : answer["ok"]) row.erase("id");
  return answer;
}

TEST(AnnotationsCommands, LabelsAndStatusesWithTheirColours) {
  Session cmd;
  Json label = cmd.call("create_label", {{"name", "Flashback"}, {"color", "#6b9fd4"}});
  Json status = cmd.call("create_status", {{"name", "Proofread"}, {"color", "#8a8578"}});
  const std::string label_id = label["ok"]["id"], status_id = status["ok"]["id"];
  // Position 6 puts the new label behind the six that a new database already has at 0 to 5; the
  // status below gets 5, behind the initial 0 to 4.
  EXPECT_EQ(label, ok({{"id", label_id}, {"name", "Flashback"}, {"color", "#6b9fd4"}, {"position", 6}}));
  EXPECT_EQ(status, ok({{"id", status_id}, {"name", "Proofread"}, {"color", "#8a8578"}, {"position", 5}}));

  EXPECT_EQ(cmd.call("rename_label", {{"id", label_id}, {"name", "Backstory"}}), ok(nullptr));
  EXPECT_EQ(cmd.call("update_label_color", {{"id", label_id}, {"color", "#123abc"}}), ok(nullptr));
  EXPECT_EQ(cmd.call("rename_status", {{"id", status_id}, {"name", "Proofed"}}), ok(nullptr));
  EXPECT_EQ(cmd.call("update_status_color", {{"id", status_id}, {"color", "#00ff00"}}), ok(nullptr));
  // The last entry is the new label, with both edits applied and its id and position unchanged.
  EXPECT_EQ(cmd.call("get_labels")["ok"].back(),
            Json({{"id", label_id}, {"name", "Backstory"}, {"color", "#123abc"}, {"position", 6}}));
  EXPECT_EQ(cmd.call("get_statuses")["ok"].back(),
            Json({{"id", status_id}, {"name", "Proofed"}, {"color", "#00ff00"}, {"position", 5}}));

  // Ids that match no row change nothing.
  EXPECT_EQ(cmd.call("rename_label", {{"id", "nope"}, {"name", "x"}}), ok(nullptr));
  // The answer is the same as for a real delete; that nothing was lost shows in the full list of
  // statuses compared below.
  EXPECT_EQ(cmd.call("delete_status", {{"id", "nope"}}), ok(nullptr));
  EXPECT_EQ(cmd.call("delete_label", {{"id", label_id}}), ok(nullptr));
  EXPECT_EQ(cmd.call("delete_status", {{"id", status_id}}), ok(nullptr));
  // With the added status deleted, exactly the five initial ones remain, in order of position and
  // not renumbered.
  EXPECT_EQ(without_ids(cmd.call("get_statuses")),
            ok(Json::array({{{"name", "To Do"}, {"color", "#8a8578"}, {"position", 0}},
                            {{"name", "In Progress"}, {"color", "#8a8578"}, {"position", 1}},
                            {{"name", "First Draft"}, {"color", "#8a8578"}, {"position", 2}},
                            {{"name", "Revised"}, {"color", "#8a8578"}, {"position", 3}},
                            {{"name", "Final"}, {"color", "#8a8578"}, {"position", 4}}})));
  EXPECT_EQ(cmd.call("get_labels")["ok"].size(), 6u);

  // A missing argument is reported by name, and the text is compared whole, so a change of wording
  // fails here.
  EXPECT_EQ(cmd.call("create_label", {{"name", "Flashback"}}),
            error("invalid args `color` for command `create_label`: command create_label missing required key color"));
  // A number is not converted to text: the 7 is refused and quoted in the error.
  EXPECT_EQ(cmd.call("create_status", {{"name", 7}, {"color", "#fff"}}),
            error("invalid args `name` for command `create_status`: expected text, found the number 7"));
}

TEST(AnnotationsCommands, CustomFieldDefinitions) {
  Session cmd;
  // The options travel as one text that happens to hold a JSON list, not as a JSON array; they
  // come back as text in the listing below.
  Json mood = cmd.call("create_custom_field_def", {{"name", "Mood"}, {"fieldType", "dropdown"}, {"options", "[\"calm\"]"}});
  Json day = cmd.call("create_custom_field_def", {{"name", "Day"}, {"fieldType", "date"}, {"options", "[]"}});
  Json note = cmd.call("create_custom_field_def", {{"name", "Note"}, {"fieldType", "text"}, {"options", "[]"}});
  // The first definition gets position 0 and each later one the next whole number.
  EXPECT_EQ(mood["ok"]["position"], 0.0);
  EXPECT_EQ(day["ok"]["position"], 1.0);
  EXPECT_EQ(note["ok"]["position"], 2.0);

  // Moved the way the outliner moves them: the second left (-1), the first right (1.5).
  EXPECT_EQ(cmd.call("move_custom_field_def", {{"id", day["ok"]["id"]}, {"position", -1}}), ok(nullptr));
  // From Mood 0, Day 1, Note 2 the moves lead to Day -1, Mood 1.5, Note 2. A fraction places a
  // field between two neighbours without renumbering them.
  EXPECT_EQ(cmd.call("move_custom_field_def", {{"id", mood["ok"]["id"]}, {"position", 1.5}}), ok(nullptr));
  EXPECT_EQ(cmd.call("rename_custom_field_def", {{"id", note["ok"]["id"]}, {"name", "Remark"}}), ok(nullptr));
  EXPECT_EQ(cmd.call("update_custom_field_def_type", {{"id", mood["ok"]["id"]}, {"fieldType", "text"}, {"options", "[]"}}),
            ok(nullptr));
  // Listed by the new positions rather than by creation. Mood shows its new type and its emptied
  // options together, and the renamed field keeps position 2.
  EXPECT_EQ(without_ids(cmd.call("get_custom_field_defs")),
            ok(Json::array({{{"name", "Day"}, {"position", -1.0}, {"field_type", "date"}, {"options", "[]"}},
                            {{"name", "Mood"}, {"position", 1.5}, {"field_type", "text"}, {"options", "[]"}},
                            {{"name", "Remark"}, {"position", 2.0}, {"field_type", "text"}, {"options", "[]"}}})));
  EXPECT_EQ(cmd.call("delete_custom_field_def", {{"id", day["ok"]["id"]}}), ok(nullptr));
  EXPECT_EQ(cmd.call("get_custom_field_defs")["ok"].size(), 2u);

  // The unknown id is not what gets reported: the argument's type is refused first, and the text
  // "1" is not accepted as the number 1.
  EXPECT_EQ(cmd.call("move_custom_field_def", {{"id", "nope"}, {"position", "1"}}),
            error("invalid args `position` for command `move_custom_field_def`: expected a number, found a text"));
  EXPECT_EQ(cmd.call("get_document_custom_field_values"), ok(Json::array()));
  // Unlike a move or rename, which changes nothing for an unknown id, storing a value inserts a
  // row, so ids that do not exist are refused by the database.
  EXPECT_EQ(cmd.call("set_document_custom_field_value", {{"documentId", "nope"}, {"fieldDefId", "nope"}, {"value", ""}}),
            error("FOREIGN KEY constraint failed"));
}

TEST(AnnotationsCommands, NoteTemplates) {
  Session cmd;
  Json listed = cmd.call("get_templates");
  // An assertion rather than an expectation, as the lines below index into the list.
  ASSERT_EQ(listed["ok"].size(), 5u);
  EXPECT_EQ(listed["ok"][0]["name"], "Character Sheet");
  Json made = cmd.call("create_template", {{"name", "Scene card"}, {"category", "Planning"}, {"content", "{}"}});
  EXPECT_EQ(made["ok"]["is_builtin"], false);
  // The answer repeats the content exactly as it was sent, whatever form the table holds.
  EXPECT_EQ(made["ok"]["content"], "{}");
  // Deleting a built-in template answers like a success; the count of 6 below, five built-in and
  // one made here, shows that it is still there.
  EXPECT_EQ(cmd.call("delete_template", {{"id", listed["ok"][0]["id"]}}), ok(nullptr));
  EXPECT_EQ(cmd.call("get_templates")["ok"].size(), 6u);
  EXPECT_EQ(cmd.call("delete_template", {{"id", made["ok"]["id"]}}), ok(nullptr));
  // The same command does remove the author's own template, which brings the list back to the five
  // built-in ones.
  EXPECT_EQ(cmd.call("get_templates")["ok"].size(), 5u);
  // The missing category is reported although the note does not exist either, so the arguments are
  // checked before the note is looked up.
  EXPECT_EQ(cmd.call("create_template_from_note", {{"noteId", "nope"}, {"name", "x"}}),
            error("invalid args `category` for command `create_template_from_note`: command create_template_from_note "
                  "missing required key category"));
}

// A document of one paragraph. The text is pasted into the JSON without escaping, so it must not
// contain quotes or backslashes. Results are compared as whole strings, so the order of the keys
// matters as well.
std::string paragraph(const std::string& text) {
  return R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":")" + text + R"("}]}]})";
}

TEST(AnnotationsCommands, SnapshotsAndTheirSafeRestore) {
  Session cmd;
  Json roots = cmd.call("get_system_folder_ids")["ok"];
  Json chapter = cmd.call("create_document", {{"parentId", roots["draftId"]}, {"name", "One"}, {"docType", "chapter"}, {"position", 0}});
  const std::string doc = chapter["ok"]["id"];
  // Saves the text that the restore should bring back; the answer carries the word count, 3 for
  // "three words here".
  ASSERT_EQ(cmd.call("update_document_content", {{"id", doc}, {"content", paragraph("three words here")}})["ok"]["words"], 3);

  Json first = cmd.call("create_snapshot", {{"documentId", doc}, {"content", paragraph("three words here")}, {"message", "First"}});
  ASSERT_TRUE(first.contains("ok")) << first;
  // The chapter has no picture, which is recorded as "" and not as null; the safe restore further
  // down depends on that difference.
  EXPECT_EQ(first["ok"]["title_image"], "");
  EXPECT_EQ(first["ok"]["content"], paragraph("three words here"));
  // The document now differs from the first snapshot, so the restore has something to replace and
  // something to keep.
  cmd.call("update_document_content", {{"id", doc}, {"content", paragraph("now it says five words")}});
  // Created without a name and named by the next call, so that the plain restore later has to use
  // the changed name.
  Json second = cmd.call("create_snapshot", {{"documentId", doc}, {"content", paragraph("now it says five words")}, {"message", ""}});
  EXPECT_EQ(cmd.call("rename_snapshot", {{"snapshotId", second["ok"]["id"]}, {"message", "Second"}}), ok(nullptr));

  // The interface supplies the safety snapshot's name for this command, while restore_snapshot
  // builds its own.
  Json restored = cmd.call("restore_snapshot_safely", {{"snapshotId", first["ok"]["id"]}, {"safetyMessage", "Before restoring \u201CFirst\u201D"}});
  ASSERT_TRUE(restored.contains("ok")) << restored;
  EXPECT_EQ(restored["ok"]["document_id"], doc);
  EXPECT_EQ(restored["ok"]["image_restored"], true);  // "no picture then" is always settled
  // The safety copy holds the text from just before the restore, not the restored one.
  EXPECT_EQ(restored["ok"]["safety"]["content"], paragraph("now it says five words"));
  EXPECT_EQ(cmd.call("get_document_content", {{"id", doc}}), ok(paragraph("three words here")));
  // Three words and 16 characters with the spaces, 5+1+5+1+4: the counts follow the restored text
  // without a separate save.
  EXPECT_EQ(cmd.call("get_document_word_counts")["ok"][doc], Json::array({3, 16}));

  Json listed = cmd.call("get_snapshots", {{"documentId", doc}})["ok"];
  // The first, the second and the safety snapshot; the safety snapshot was created last and so
  // stands at the front.
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0]["message"], "Before restoring \u201CFirst\u201D");
  EXPECT_EQ(listed[0]["content"], paragraph("now it says five words"));

  // The plain restore keeps the current text as a snapshot too.
  EXPECT_EQ(cmd.call("restore_snapshot", {{"snapshotId", second["ok"]["id"]}}), ok(doc));
  listed = cmd.call("get_snapshots", {{"documentId", doc}})["ok"];
  // One more than before, as the plain restore added a safety snapshot of its own.
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0]["message"], "Before restoring \u201CSecond\u201D");
  // What was kept is the text that the safe restore had put back.
  EXPECT_EQ(listed[0]["content"], paragraph("three words here"));
  // "now it says five words" is the document's text again, and its count is 5.
  EXPECT_EQ(cmd.call("get_document_word_counts")["ok"][doc][0], 5);

  EXPECT_EQ(cmd.call("delete_snapshot", {{"snapshotId", second["ok"]["id"]}}), ok(nullptr));
  // Four less the deleted one. Deleting the snapshot that was restored leaves the safety snapshot
  // made for it.
  EXPECT_EQ(cmd.call("get_snapshots", {{"documentId", doc}})["ok"].size(), 3u);
  EXPECT_EQ(cmd.call("restore_snapshot_safely", {{"snapshotId", "nope"}, {"safetyMessage", "x"}}),
            error("Query returned no rows"));
  // No snapshot is stored for an unknown document: reading its picture name finds no row, and that
  // is the error. Listing, below, answers the same id with an empty list.
  EXPECT_EQ(cmd.call("create_snapshot", {{"documentId", "nope"}, {"content", "{}"}, {"message", ""}}),
            error("Query returned no rows"));
  EXPECT_EQ(cmd.call("get_snapshots", {{"documentId", "nope"}}), ok(Json::array()));
}

TEST(AnnotationsCommands, CommentsLabelsStatusesAndFieldsOnDocuments) {
  Session cmd;
  Json roots = cmd.call("get_system_folder_ids")["ok"];
  // Creates a document and answers its id alone; the parent is taken as JSON so that both a root's
  // id and an id returned earlier fit.
  auto create = [&](const Json& parent, const std::string& name, const std::string& type) {
    return cmd.call("create_document", {{"parentId", parent}, {"name", name}, {"docType", type}, {"position", 0}})["ok"]["id"]
        .get<std::string>();
  };
  const std::string chapter = create(roots["draftId"], "Chapter", "chapter");
  // The scene lies inside the chapter and the note outside it, so trashing the chapter reaches the
  // scene's comments but not the note's.
  const std::string scene = create(chapter, "Scene", "scene");
  const std::string note = create(roots["notesId"], "Note", "note");

  // Comments: added, answered on the same anchor, edited and resolved.
  Json question = cmd.call("create_comment", {{"docId", scene}, {"anchorId", "a-1"}, {"content", " Why here? "}});
  ASSERT_TRUE(question.contains("ok")) << question;
  // Spaces around the text are kept, not trimmed.
  EXPECT_EQ(question["ok"]["content"], " Why here? ");
  EXPECT_EQ(question["ok"]["is_resolved"], false);
  // Nothing in the call links the answer to the question except the shared anchor "a-1".
  Json reply = cmd.call("create_comment", {{"docId", scene}, {"anchorId", "a-1"}, {"content", "Because."}});
  Json on_note = cmd.call("create_comment", {{"docId", note}, {"anchorId", "global"}, {"content", "Whole note"}});
  EXPECT_EQ(cmd.call("update_comment", {{"id", reply["ok"]["id"]}, {"content", "Because of the storm."}}), ok(nullptr));
  EXPECT_EQ(cmd.call("resolve_comment", {{"id", question["ok"]["id"]}}), ok(nullptr));
  Json thread = cmd.call("get_document_comments", {{"docId", scene}})["ok"];
  ASSERT_EQ(thread.size(), 2u);
  // The question comes first although it was the one changed last, and resolving it does not
  // remove it from the thread.
  EXPECT_EQ(thread[0]["is_resolved"], true);
  EXPECT_EQ(thread[1]["content"], "Because of the storm.");
  // Two comments on the scene and one on the note.
  EXPECT_EQ(cmd.call("get_all_comments")["ok"].size(), 3u);

  // The chapter into the Trash: its scene's comments leave the all-comments list only.
  EXPECT_EQ(cmd.call("trash_document", {{"id", chapter}}), ok(nullptr));
  Json all = cmd.call("get_all_comments")["ok"];
  ASSERT_EQ(all.size(), 1u);
  // The one left is the note's own comment, recognised by its id.
  EXPECT_EQ(all[0]["id"], on_note["ok"]["id"]);
  // Asked for by document, the comments of a trashed scene are still answered.
  EXPECT_EQ(cmd.call("get_document_comments", {{"docId", scene}})["ok"].size(), 2u);
  EXPECT_EQ(cmd.call("restore_document", {{"id", chapter}}), ok(nullptr));
  // Restoring the chapter brings back both of the scene's comments, so trashing had only hidden
  // them.
  EXPECT_EQ(cmd.call("get_all_comments")["ok"].size(), 3u);
  EXPECT_EQ(cmd.call("delete_comment", {{"id", reply["ok"]["id"]}}), ok(nullptr));
  // A comment needs an existing document; the database's foreign key refuses the insert and its
  // message is the answer.
  EXPECT_EQ(cmd.call("create_comment", {{"docId", "nope"}, {"anchorId", "global"}, {"content", "x"}}),
            error("FOREIGN KEY constraint failed"));

  // A label and a status of the author's own, assigned; deleting the label clears it.
  const std::string label = cmd.call("create_label", {{"name", "Flashback"}, {"color", "#6b9fd4"}})["ok"]["id"];
  const std::string status = cmd.call("create_status", {{"name", "Proofread"}, {"color", "#aa3300"}})["ok"]["id"];
  // The label and the status are set in one call together with the synopsis and the notes.
  EXPECT_EQ(cmd.call("update_document_meta", {{"id", scene}, {"synopsis", ""}, {"notes", ""}, {"labelId", label}, {"statusId", status}}),
            ok(nullptr));
  // Reads the list anew on each call, so every check sees the state after the command before it.
  // If the scene is not listed the record is null.
  auto scene_record = [&] {
    const Json documents = cmd.call("get_all_documents");
    for (const Json& d : documents["ok"]) {
      if (d["id"] == scene) return d;
    }
    return Json();
  };
  EXPECT_EQ(scene_record()["label_id"], label);
  EXPECT_EQ(scene_record()["status_id"], status);
  // Taken after the assignment and before the label is deleted, so that the comparison below
  // covers only the deletion.
  const Json updated_at = scene_record()["updated_at"];
  EXPECT_EQ(cmd.call("delete_label", {{"id", label}}), ok(nullptr));
  EXPECT_TRUE(scene_record()["label_id"].is_null());
  // Only the reference to the deleted label is cleared; the status stays assigned.
  EXPECT_EQ(scene_record()["status_id"], status);
  // Losing its label does not count as a change of the document: its time stays the same.
  EXPECT_EQ(scene_record()["updated_at"], updated_at);

  // Custom fields and their values.
  const std::string mood = cmd.call("create_custom_field_def", {{"name", "Mood"}, {"fieldType", "dropdown"}, {"options", "[\"calm\",\"storm\"]"}})["ok"]["id"];
  EXPECT_EQ(cmd.call("set_document_custom_field_value", {{"documentId", scene}, {"fieldDefId", mood}, {"value", "calm"}}), ok(nullptr));
  // A second value for the same document and field replaces the first, so the list below holds
  // "storm" and no "calm".
  EXPECT_EQ(cmd.call("set_document_custom_field_value", {{"documentId", scene}, {"fieldDefId", mood}, {"value", "storm"}}), ok(nullptr));
  // An empty value is stored as a row too, which is why two values are listed: one for the scene,
  // one for the note.
  EXPECT_EQ(cmd.call("set_document_custom_field_value", {{"documentId", note}, {"fieldDefId", mood}, {"value", ""}}), ok(nullptr));
  Json values = cmd.call("get_document_custom_field_values")["ok"];
  ASSERT_EQ(values.size(), 2u);
  const Json stored = {{"document_id", scene}, {"field_def_id", mood}, {"value", "storm"}};
  // Searched for instead of indexed, so the test does not depend on the order of the values.
  EXPECT_NE(std::find(values.begin(), values.end(), stored), values.end()) << values;
  EXPECT_EQ(cmd.call("delete_document", {{"id", note}}), ok(nullptr));
  // Deleting the note took its value along; the scene's remains.
  EXPECT_EQ(cmd.call("get_document_custom_field_values")["ok"].size(), 1u);
  EXPECT_EQ(cmd.call("delete_custom_field_def", {{"id", mood}}), ok(nullptr));
  // Deleting the definition removes the values stored for it, even though the scene itself still
  // exists.
  EXPECT_EQ(cmd.call("get_document_custom_field_values"), ok(Json::array()));
}

}  // namespace
