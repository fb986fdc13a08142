// Document properties: the change-only writers with updated_at, the flag setters without it,
// and the type conversion's rules.
#include <gtest/gtest.h>

#include <functional>

#include "binder/document_properties.h"
#include "binder/tests/binder_fixture.h"

using namespace tavlen::binder;
using fixture::Binder;

namespace {

// Relies on the test documents starting with updated_at at t0. It tells that a writer moved the
// time, not which time it wrote.
bool touched(Binder& b, const char* id) {
  return b.value(std::string("SELECT updated_at FROM documents WHERE id = '") + id + "'") != "t0";
}

}  // namespace

// Runs each writer on a fresh binder against the same stored chapter and checks both the column
// and updated_at. Writing a value that is already stored must leave the time alone.
TEST(Properties, ChangeOnlyWritersMoveUpdatedAtOnlyOnAChange) {
  struct Case {
    const char* what;
    std::function<tavlen::Status(Binder&)> write;
    // Whether updated_at is expected to move, not whether the column changes. The colour case
    // stores a new value and still expects false, because the flag setters leave the time as it
    // is.
    bool changes;
    // An SQL expression, not just a column name. Values that may be NULL are wrapped in COALESCE
    // so that a cleared column reads as ∅.
    const char* column;
    const char* stored;
  } cases[] = {
      {"meta as stored", [](Binder& b) { return update_document_meta(b.db, "c", "syn", "", "lab", std::nullopt); },
       false, "synopsis || label_id", "synlab"},
      {"meta, label only", [](Binder& b) { return update_document_meta(b.db, "c", "syn", "", "lab2", std::nullopt); },
       true, "synopsis || label_id", "synlab2"},
      {"meta, label cleared", [](Binder& b) { return update_document_meta(b.db, "c", "syn", "", std::nullopt, std::nullopt); },
       true, "COALESCE(label_id, '∅')", "∅"},
      {"same name", [](Binder& b) { return update_document_name(b.db, "c", "c"); }, false, "name", "c"},
      {"empty name", [](Binder& b) { return update_document_name(b.db, "c", ""); }, true, "name", ""},
      {"picture set", [](Binder& b) { return update_document_title_image(b.db, "c", "a.png"); }, true,
       "title_image_path", "a.png"},
      {"no picture, none stored", [](Binder& b) { return update_document_title_image(b.db, "c", std::nullopt); },
       false, "COALESCE(title_image_path, '∅')", "∅"},
      {"heading shown, as stored", [](Binder& b) { return update_document_heading_visibility(b.db, "c", true); },
       false, "show_heading", "1"},
      {"heading hidden", [](Binder& b) { return update_document_heading_visibility(b.db, "c", false); }, true,
       "show_heading", "0"},
      {"type as stored", [](Binder& b) { return update_document_type(b.db, "c", "chapter"); }, false,
       "doc_type || COALESCE(chapter_kind, '∅')", "chapterepilogue"},
      {"type changed clears the kind", [](Binder& b) { return update_document_type(b.db, "c", "scene"); }, true,
       "doc_type || COALESCE(chapter_kind, '∅')", "scene∅"},
      {"colour", [](Binder& b) { return set_document_color(b.db, "c", "#abcdef"); }, false, "folder_color",
       "#abcdef"},
      {"excluded", [](Binder& b) { return set_document_excluded_from_compile(b.db, "c", true); }, false,
       "excluded_from_compile", "1"},
      {"kind prologue", [](Binder& b) { return set_chapter_kind(b.db, "c", "prologue"); }, false, "chapter_kind",
       "prologue"},
      {"kind capitalised clears", [](Binder& b) { return set_chapter_kind(b.db, "c", "Prologue"); }, false,
       "COALESCE(chapter_kind, '∅')", "∅"},
      {"kind null clears", [](Binder& b) { return set_chapter_kind(b.db, "c", std::nullopt); }, false,
       "COALESCE(chapter_kind, '∅')", "∅"},
      {"separate book on a chapter does nothing", [](Binder& b) { return set_document_is_book(b.db, "c", true); },
       false, "is_book", "0"},
      {"recovery note cleared", [](Binder& b) { return clear_recovery_note(b.db, "c"); }, false,
       "COALESCE(recovery_note, '∅')", "∅"},
  };
  for (const Case& c : cases) {
    Binder b;
    // The labels have to exist before the cases run, because a label_id without its row is refused
    // by the foreign key.
    b.run("INSERT INTO labels (id, name) VALUES ('lab', 'L'), ('lab2', 'L2')");
    b.add({"c:chapter>draft@0"});
    // The starting values that the cases count on: "meta as stored" repeats syn and lab, and the
    // kind cases start from epilogue, so a clearing is visible. This plain UPDATE leaves
    // updated_at at t0.
    b.run("UPDATE documents SET synopsis = 'syn', label_id = 'lab', chapter_kind = 'epilogue',"
          " recovery_note = 'rebuilt' WHERE id = 'c'");
    auto done = c.write(b);
    ASSERT_TRUE(done) << c.what << ": " << done.error();
    // A setter that does nothing, such as the separate-book flag on a chapter, also reports
    // success, so the stored state has to be checked apart from the result.
    EXPECT_EQ(touched(b, "c"), c.changes) << c.what;
    EXPECT_EQ(b.value(std::string("SELECT ") + c.column + " FROM documents WHERE id = 'c'"), c.stored) << c.what;
  }
}

// Each flag applies to its own kind of document: the part takes is_book, while the scene ignores a
// chapter kind without an error.
TEST(Properties, FlagsOfTheirOwnKind) {
  Binder b;
  b.add({"p:part>draft@0", "s:scene>p@0"});
  ASSERT_TRUE(set_document_is_book(b.db, "p", true));
  ASSERT_TRUE(set_chapter_kind(b.db, "s", "prologue"));  // not a chapter: left alone
  EXPECT_EQ(b.value("SELECT is_book FROM documents WHERE id = 'p'"), "1");
  EXPECT_EQ(b.value("SELECT COALESCE(chapter_kind, '∅') FROM documents WHERE id = 's'"), "∅");
  // Root folders are excluded by their role, so the count judges only p and s.
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM documents WHERE updated_at <> 't0' AND system_role IS NULL"), "0");
  // An unknown id changes nothing and succeeds, except for the type conversion.
  EXPECT_TRUE(update_document_name(b.db, "nobody", "x"));
  // The conversion depends on the stored type, so a missing row is an error here and not a silent
  // no-op.
  EXPECT_EQ(update_document_type(b.db, "nobody", "scene").error(), "Query returned no rows");
}

TEST(Properties, MetaWithALabelThatDoesNotExistFails) {
  Binder b;
  b.add({"c:chapter>draft@0"});
  auto done = update_document_meta(b.db, "c", "", "", "deleted-label", std::nullopt);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "FOREIGN KEY constraint failed");
  // The synopsis passed here differs from nothing stored that matters; what counts is that the
  // refused write did not move the time either.
  EXPECT_FALSE(touched(b, "c"));
}

// The rules look at the current type, at the target and at the parent. Inner may not become a Part
// directly inside chapter c, while sp may do so inside part p. A folder can't even be converted to
// folder, but the chapter c accepts a free text as its type.
TEST(Properties, TypeConversionRules) {
  struct Case {
    const char* id;
    const char* to;
    const char* result;  // the stored type after, or the refusal
  } cases[] = {
      {"draft", "draft", "Invalid parameter name: The Draft, Research, Notes and Trash folders can't be converted"},
      {"draft", "system_folder",
       "Invalid parameter name: The Draft, Research, Notes and Trash folders can't be converted"},
      {"odd", "folder", "Invalid parameter name: The Draft, Research, Notes and Trash folders can't be converted"},
      {"f", "chapter", "chapter"},
      {"f", "part", "part"},
      {"f", "scene", "Invalid parameter name: A folder can be converted to a Part or a Chapter"},
      {"f", "folder", "Invalid parameter name: A folder can be converted to a Part or a Chapter"},
      {"inner", "scene", "scene"},
      {"inner", "part", "Invalid parameter name: Cannot convert to Part while nested directly inside a Chapter"},
      {"sp", "part", "part"},
      {"c", "anything at all", "anything at all"},
      {"orphan", "part", "Query returned no rows"},
  };
  for (const Case& c : cases) {
    Binder b;
    // The orphan's parent, gone, does not exist. Its conversion to Part fails with "no rows",
    // because that rule needs the parent.
    b.add({"f:folder>draft@0", "c:chapter>draft@1", "inner:chapter>c@0", "p:part>draft@2", "sp:scene>p@0",
           "odd:system_folder>-@8", "orphan:scene>gone@0"});
    auto done = update_document_type(b.db, c.id, c.to);
    // On success the type is read back from the table, so one expected string covers both a stored
    // type and a refusal.
    std::string result = done ? b.value(std::string("SELECT doc_type FROM documents WHERE id = '") + c.id + "'")
                              : done.error();
    EXPECT_EQ(result, c.result) << c.id << " to " << c.to;
  }
}
