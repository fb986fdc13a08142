// Custom fields: the position of a new definition, the one value per document and field, and
// what the foreign keys remove.
#include <gtest/gtest.h>

#include "annotations/custom_fields.h"
#include "annotations/tests/fixture.h"

namespace {

// Gives the positions in the order the definitions are listed, so back() is the position of the
// last one. A failed read is recorded as a test failure and yields an empty vector.
std::vector<double> positions(tavlen::project::Database& db) {
  std::vector<double> out;
  auto defs = tavlen::annotations::get_custom_field_defs(db);
  EXPECT_TRUE(defs.ok());
  if (defs) {
    for (const auto& def : *defs) out.push_back(def.position);
  }
  return out;
}

// The new position is 1 plus the largest of 0 and the existing positions, or 0 when there are
// none. With {0, 1, 7.5} that is 7.5 + 1 = 8.5; with {-3, -1.5} the 0 wins and the result is 1.
TEST(CustomFields, NewDefinitionGoesAfterAllOthers) {
  struct Case {
    std::vector<double> existing;  // positions set before the new definition is added
    double expected;
  } cases[] = {
      {{}, 0},
      {{0}, 1},
      {{0, 1}, 2},
      {{0, 1, 7.5}, 8.5},
      {{-3, -1.5}, 1},  // all negative: 1 plus the largest of 0 and them
      {{-2, 0.25}, 1.25},
  };
  for (const Case& c : cases) {
    // Each case needs its own project, because definitions left from an earlier case would raise
    // the largest position.
    fixture::Project p;
    for (double position : c.existing) {
      auto def = tavlen::annotations::add_custom_field_def(p.db, "F", "text", "[]");
      ASSERT_TRUE(def.ok());
      // Adding chooses a position by itself, so each definition is moved to the wanted one
      // afterwards. In {0, 1, 7.5} the third is created at 2 and then moved to 7.5. All of them
      // are named "F", so repeated names are accepted.
      ASSERT_TRUE(tavlen::annotations::move_custom_field_def(p.db, def->id, position).ok());
    }
    auto added = tavlen::annotations::add_custom_field_def(p.db, "Mood", "dropdown", "[\"calm\"]");
    ASSERT_TRUE(added.ok()) << added.error();
    // Exact comparison of doubles works here because every position in the table, such as 0.25 or
    // 8.5, has an exact binary form.
    EXPECT_EQ(added->position, c.expected);
    EXPECT_EQ(added->field_type, "dropdown");
    EXPECT_EQ(added->options, "[\"calm\"]");
    // Reads the list again to show that the position was stored and that the new definition is
    // listed last, even after negative ones.
    EXPECT_EQ(positions(p.db).back(), c.expected);
  }
}

TEST(CustomFields, JsonFormKeepsOptionsAsText) {
  // The values are given by position, so reordering the members of the struct would change what
  // this line means or stop it compiling.
  tavlen::annotations::CustomFieldDef def{"i", "Mood", 1.5, "dropdown", "[\"a\",\"b\"]"};
  // The options are themselves JSON text but travel as a string, so their quotes come out escaped
  // and no nested array appears. A reader has to parse that field a second time.
  EXPECT_EQ(tavlen::Json(def).dump(),
            R"({"id":"i","name":"Mood","position":1.5,"field_type":"dropdown","options":"[\"a\",\"b\"]"})");
  tavlen::annotations::DocumentCustomFieldValue value{"d", "f", "v"};
  EXPECT_EQ(tavlen::Json(value).dump(), R"({"document_id":"d","field_def_id":"f","value":"v"})");
}

TEST(CustomFields, ValuesAreOnePerDocumentAndFieldAndFollowTheForeignKeys) {
  fixture::Project p;
  std::string scene = p.add_document(p.roots.draft_id, "Scene");
  std::string other = p.add_document(p.roots.draft_id, "Other");
  auto mood = *tavlen::annotations::add_custom_field_def(p.db, "Mood", "dropdown", "[\"calm\"]");
  auto date = *tavlen::annotations::add_custom_field_def(p.db, "Date", "date", "[]");
  ASSERT_TRUE(tavlen::annotations::set_document_custom_field_value(p.db, scene, mood.id, "calm").ok());
  // The second set for the same document and field replaces "calm" with "storm". The four sets in
  // this block therefore leave three rows.
  ASSERT_TRUE(tavlen::annotations::set_document_custom_field_value(p.db, scene, mood.id, "storm").ok());
  ASSERT_TRUE(tavlen::annotations::set_document_custom_field_value(p.db, scene, date.id, "2026-03-01").ok());
  // An empty value is stored as a row of its own; it does not remove the entry.
  ASSERT_TRUE(tavlen::annotations::set_document_custom_field_value(p.db, other, mood.id, "").ok());
  // The ids are new on every run, so the query compares them with known ones and prints 1 or 0.
  // Sorting both columns downwards puts the scene before the other document and mood before date.
  const std::string values = "SELECT document_id = '" + scene + "', field_def_id = '" + mood.id +
                             "', value FROM document_custom_field_values ORDER BY 1 DESC, 2 DESC";
  EXPECT_EQ(p.rows(values), (std::vector<std::string>{"1|1|storm", "1|0|2026-03-01", "0|1|"}));

  // Breaks one key at a time: first an unknown document with a real field, then a real document
  // with an unknown field. The std::string wrapping gives both pairs the same type, which the
  // braced list needs.
  for (auto [doc, field] : {std::pair{std::string("nope"), mood.id}, std::pair{scene, std::string("nope")}}) {
    auto refused = tavlen::annotations::set_document_custom_field_value(p.db, doc, field, "x");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "FOREIGN KEY constraint failed");
  }

  // Changing the type keeps the stored values, fitting or not.
  ASSERT_TRUE(tavlen::annotations::update_custom_field_def_type(p.db, mood.id, "text", "[]").ok());
  EXPECT_EQ(p.rows("SELECT field_type, options FROM custom_field_defs WHERE id = '" + mood.id + "'"),
            std::vector<std::string>{"text|[]"});
  EXPECT_EQ(tavlen::annotations::get_document_custom_field_values(p.db)->size(), 3u);

  // Deleting a definition takes its values from every document; deleting a document takes its own.
  ASSERT_TRUE(tavlen::annotations::delete_custom_field_def(p.db, mood.id).ok());
  // Both mood values go, "storm" on the scene and the empty one on the other document. The scene's
  // date belongs to another definition and stays.
  EXPECT_EQ(p.rows("SELECT value FROM document_custom_field_values"), std::vector<std::string>{"2026-03-01"});
  // The one value left belongs to the scene, so deleting the scene empties the table.
  p.exec("DELETE FROM documents WHERE id = '" + scene + "'");
  EXPECT_TRUE(tavlen::annotations::get_document_custom_field_values(p.db)->empty());
}

TEST(CustomFields, RowThatCannotBeReadFailsTheWholeList) {
  fixture::Project p;
  auto def = *tavlen::annotations::add_custom_field_def(p.db, "F", "text", "[]");
  // SQLite accepts text in this column, so a bad position is only noticed when the row is read.
  p.exec("UPDATE custom_field_defs SET position = 'left' WHERE id = '" + def.id + "'");
  auto defs = tavlen::annotations::get_custom_field_defs(p.db);
  ASSERT_FALSE(defs.ok());
  EXPECT_EQ(defs.error(), "The stored value of position is text where a number belongs.");
  // The new position depends on the existing ones, so an unreadable position makes the add fail
  // too. The count of 1 below shows that nothing was inserted before the failure.
  EXPECT_FALSE(tavlen::annotations::add_custom_field_def(p.db, "G", "text", "[]").ok());
  EXPECT_EQ(p.rows("SELECT COUNT(*) FROM custom_field_defs"), std::vector<std::string>{"1"});
}

}  // namespace
