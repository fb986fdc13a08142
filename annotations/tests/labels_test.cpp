// Labels and statuses: the seeded lists, the position of a new row, the foreign key's clearing
// and the strict reading of rows.
#include <gtest/gtest.h>

#include "annotations/labels.h"
#include "annotations/tests/fixture.h"

using tavlen::annotations::ColourList;
using tavlen::annotations::Label;

namespace {

// Joins name, colour and position into one string per row, so a single comparison covers all three
// fields and the order of the list.
std::vector<std::string> shown(const std::vector<Label>& rows) {
  std::vector<std::string> out;
  for (const Label& row : rows) out.push_back(row.name + " " + row.color + " " + std::to_string(row.position));
  return out;
}

TEST(Labels, NewProjectListsTheSeededRowsInOrder) {
  fixture::Project p;
  auto labels = tavlen::annotations::get_labels(p.db);
  ASSERT_TRUE(labels.ok()) << labels.error();
  EXPECT_EQ(shown(*labels), (std::vector<std::string>{"Red #c9566b 0", "Orange #b06840 1", "Yellow #d4a853 2",
                                                      "Green #5a8c6e 3", "Blue #5a7a94 4", "Purple #8b7db8 5"}));
  auto statuses = tavlen::annotations::get_statuses(p.db);
  ASSERT_TRUE(statuses.ok()) << statuses.error();
  // The seeded statuses all share one colour, so only name and position tell them apart. Positions
  // start at 0 in both lists.
  EXPECT_EQ(shown(*statuses), (std::vector<std::string>{"To Do #8a8578 0", "In Progress #8a8578 1",
                                                        "First Draft #8a8578 2", "Revised #8a8578 3",
                                                        "Final #8a8578 4"}));
}

TEST(Labels, NewRowTakesTheCountOfRowsAsItsPosition) {
  // Labels and statuses go through the same functions and differ only in the list argument, so
  // each rule is checked on both.
  for (ColourList list : {ColourList::labels, ColourList::statuses}) {
    fixture::Project p;
    auto before = tavlen::annotations::get_list(p.db, list);
    ASSERT_TRUE(before.ok());
    // The size is unsigned and the position a signed 32-bit number; the cast lets the two be
    // compared without mixing signs.
    const std::int32_t count = static_cast<std::int32_t>(before->size());
    // Deleting the row at position 2 leaves the count one lower, so the new row ties with the
    // last old one.
    ASSERT_TRUE(tavlen::annotations::delete_from_list(p.db, list, (*before)[2].id).ok());
    // Neither the name nor the colour is trimmed or checked, so the spaces and a text that is no
    // colour come back as given.
    auto added = tavlen::annotations::add_to_list(p.db, list, "  Spaced  ", "not a colour");
    ASSERT_TRUE(added.ok()) << added.error();
    // For labels, six rows less one leaves positions 0, 1, 3, 4 and 5, and the new row gets 5, the
    // same as Purple. For statuses, five less one leaves 0, 1, 3 and 4, and the new row gets 4,
    // the same as Final.
    EXPECT_EQ(added->position, count - 1);
    EXPECT_EQ(added->name, "  Spaced  ");
    EXPECT_EQ(added->color, "not a colour");
    EXPECT_EQ(added->id.size(), 36u);
    auto after = tavlen::annotations::get_list(p.db, list);
    ASSERT_TRUE(after.ok());
    // One row was deleted and one added, so the size is what it was at the start.
    EXPECT_EQ(after->size(), before->size());
    // Checks only the position of the last row. The two tied rows share it, so the result does not
    // depend on which of them is listed last.
    EXPECT_EQ(after->back().position, count - 1);
    // An empty name and a repeated one are stored like any other: the dialog checks them.
    EXPECT_TRUE(tavlen::annotations::add_to_list(p.db, list, "", "#000000").ok());
    EXPECT_TRUE(tavlen::annotations::add_to_list(p.db, list, "  Spaced  ", "#000000").ok());
  }
}

TEST(Labels, DeletingClearsItFromDocumentsWithoutTouchingThem) {
  fixture::Project p;
  auto labels = *tavlen::annotations::get_labels(p.db);
  auto statuses = *tavlen::annotations::get_statuses(p.db);
  std::vector<std::string> docs;
  for (int i = 0; i < 3; ++i) docs.push_back(p.add_document(p.roots.draft_id, "Scene " + std::to_string(i)));
  // The condition on doc_type limits the change to the three scenes made above. The value 'then'
  // is a marker: if deleting the label also updated the time, the marker would be gone.
  p.exec("UPDATE documents SET label_id = '" + labels[1].id + "', status_id = '" + statuses[0].id +
         "', updated_at = 'then' WHERE doc_type = 'scene'");
  ASSERT_TRUE(tavlen::annotations::delete_from_list(p.db, ColourList::labels, labels[1].id).ok());
  // DISTINCT folds the three scenes into one row only if they are all alike, so one expected
  // string covers them all. The coalesce is needed because joining a NULL label_id with || would
  // make the whole text NULL.
  EXPECT_EQ(p.rows("SELECT DISTINCT coalesce(label_id, 'none') || ' ' || status_id || ' ' || updated_at"
                   " FROM documents WHERE doc_type = 'scene'"),
            std::vector<std::string>{"none " + statuses[0].id + " then"});
  // A rename, recolour or delete of an id that matches no row changes nothing and succeeds.
  EXPECT_TRUE(tavlen::annotations::rename_in_list(p.db, ColourList::labels, "nope", "x").ok());
  EXPECT_TRUE(tavlen::annotations::recolour_in_list(p.db, ColourList::statuses, "nope", "#fff").ok());
  EXPECT_TRUE(tavlen::annotations::delete_status(p.db, "nope").ok());
  // Six seeded labels less the one deleted above. The calls with an unknown id must not have
  // changed this number.
  EXPECT_EQ(tavlen::annotations::get_labels(p.db)->size(), 5u);
}

TEST(Labels, RowThatCannotBeReadFailsTheWholeList) {
  // Each change damages only the Red row. The number 4294967296 is 2 to the power of 32, so
  // cutting it down to 32 bits would give 0, Red's proper position, and hide the damage. Likewise
  // 1.5 is refused and not rounded, and x'00ff' is SQLite's way of writing binary data.
  struct Case {
    const char* change;
    const char* error;
  } cases[] = {
      {"UPDATE labels SET position = 4294967296 WHERE name = 'Red'",
       "The stored value of position, 4294967296, is out of range for a 32-bit number."},
      {"UPDATE labels SET position = 'first' WHERE name = 'Red'",
       "The stored value of position is text where a whole number belongs."},
      {"UPDATE labels SET name = x'00ff' WHERE name = 'Red'",
       "The stored value of name is binary data where text belongs."},
      {"UPDATE labels SET position = 1.5 WHERE name = 'Red'",
       "The stored value of position is a real number where a whole number belongs."},
  };
  for (const Case& c : cases) {
    // A fresh project per case keeps one damaged value from causing the error expected for
    // another.
    fixture::Project p;
    p.exec(c.change);
    auto labels = tavlen::annotations::get_labels(p.db);
    ASSERT_FALSE(labels.ok()) << c.change;
    EXPECT_EQ(labels.error(), c.error);
    // The create reads first: a failed read inserts nothing.
    EXPECT_FALSE(tavlen::annotations::add_to_list(p.db, ColourList::labels, "New", "#123456").ok());
    // All six seeded rows are still there and no seventh was added.
    EXPECT_EQ(p.rows("SELECT COUNT(*) FROM labels"), std::vector<std::string>{"6"});
  }
}

}  // namespace
