// The Document record's JSON form and the row reading of the three reads.
#include <gtest/gtest.h>

#include "binder/document_create.h"
#include "binder/document_record.h"
#include "binder/tests/binder_fixture.h"

using namespace tavlen::binder;
using fixture::Binder;
using tavlen::Json;

namespace {

// Checks how document rows become Document records and how a record is written as JSON. Each test
// fills an in-memory Binder, reads through get_all_documents, get_document_by_id or
// get_documents_by_parent, and looks at the result. Two tests first swap the documents table for
// one without NOT NULL rules, so that rows the normal table may refuse can be stored. The single
// read has two layers to check: whether the read worked, and whether it found a document.
std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  // Keys come out in the order the Json type holds them. The expected list is not alphabetical, so
  // that type has to keep the order of insertion.
  for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
  return out;
}

// An older file's table, in which the columns the reading defaults may hold NULL.
void loosen_documents_table(Binder& b) {
  // Dropping the table also removes the root folders, leaving just the rows "old" and "fine".
  // Columns the insert does not name, such as synopsis and is_book, are NULL; show_heading is
  // given because its reading is not among the defaults tested.
  b.run("DROP TABLE documents;"
        "CREATE TABLE documents (id TEXT PRIMARY KEY, parent_id TEXT, name TEXT, content TEXT, doc_type TEXT,"
        " position INTEGER, created_at TEXT, updated_at TEXT, synopsis TEXT, notes TEXT, label_id TEXT,"
        " status_id TEXT, system_role TEXT, original_parent_id TEXT, original_position INTEGER,"
        " title_image_path TEXT, show_heading INTEGER, file_path TEXT, file_type TEXT, mime_type TEXT,"
        " source_url TEXT, folder_color TEXT, linked_entry_ids TEXT, recovery_note TEXT,"
        " excluded_from_compile INTEGER, is_book INTEGER, chapter_kind TEXT, pov_entry_id TEXT);"
        "INSERT INTO documents (id, name, content, doc_type, position, created_at, updated_at, show_heading)"
        " VALUES ('old', 'Old', '', 'chapter', 0, 't0', 't0', 1), ('fine', 'Fine', '', 'chapter', 1, 't0', 't0', 1);");
}

}  // namespace

// Fixes the order of the list and the wire form of a record, including the place of each key.
TEST(DocumentRecord, RootFoldersReadInOrderWithEveryKeyInItsPlace) {
  Binder b;
  auto docs = get_all_documents(b.db);
  ASSERT_TRUE(docs) << docs.error();
  std::vector<std::string> names;
  for (const Document& doc : *docs) names.push_back(doc.name + "@" + std::to_string(doc.position));
  EXPECT_EQ(names, (std::vector<std::string>{"Draft@0", "Notes@1", "Research@2", "Trash@3"}));

  Json draft = (*docs)[0];
  EXPECT_EQ(keys(draft),
            (std::vector<std::string>{"id", "parent_id", "name", "content", "doc_type", "position", "created_at",
                                      "updated_at", "synopsis", "notes", "label_id", "status_id", "system_role",
                                      "original_parent_id", "original_position", "title_image_path",
                                      "show_heading", "file_path", "file_type", "mime_type", "folder_color",
                                      "source_url", "linked_entry_ids", "recovery_note", "excluded_from_compile",
                                      "is_book", "chapter_kind"}));
  // Columns without a value are written as null and not left out, so the set of keys stays the
  // same for a root folder.
  EXPECT_EQ(draft["parent_id"], nullptr);
  EXPECT_EQ(draft["original_position"], nullptr);
  EXPECT_EQ(draft["system_role"], "draft");
  EXPECT_EQ(draft["show_heading"], true);
  EXPECT_EQ(draft["linked_entry_ids"], "[]");
  // The JSON is written without spaces between its parts. This check works because none of the
  // Draft's own values contains a space.
  EXPECT_EQ(draft.dump().find(' '), std::string::npos);

  // A chapter at position 0 interleaves with the Draft: order by position alone.
  b.add({"c1>draft@0"});
  // The chapter and the Draft now share position 0 and may come in either order, so just their
  // positions are checked. Notes, at 1, must follow both.
  docs = get_all_documents(b.db);
  ASSERT_TRUE(docs);
  ASSERT_EQ(docs->size(), 5u);
  EXPECT_EQ((*docs)[0].position, 0);
  EXPECT_EQ((*docs)[1].position, 0);
  EXPECT_EQ((*docs)[2].name, "Notes");
}

TEST(DocumentRecord, NullColumnsOfOlderFilesReadAsTheirDefaults) {
  Binder b;
  loosen_documents_table(b);
  // A flag is true for a number other than 1 too, so 2 is stored to tell that apart from a
  // comparison with 1.
  b.run("UPDATE documents SET is_book = 2");
  auto doc = get_document_by_id(b.db, "old");
  ASSERT_TRUE(doc) << doc.error();
  ASSERT_TRUE(doc->has_value());
  const Document& read = **doc;
  EXPECT_EQ(read.synopsis, "");
  EXPECT_EQ(read.notes, "");
  // Joining the three texts checks them at once: the result is empty only if each of them is.
  EXPECT_EQ(read.file_path + read.file_type + read.mime_type, "");
  EXPECT_EQ(read.linked_entry_ids, "[]");
  EXPECT_FALSE(read.excluded_from_compile);
  EXPECT_TRUE(read.is_book);  // 2 is true
}

// A bad value must give an error that names the column and what it holds, not a default and not a
// list with the row left out.
TEST(DocumentRecord, ARowThatDoesNotReadFailsTheWholeRead) {
  // One broken row per case: a label for failure messages, the statement that breaks "old", and
  // the full error text expected.
  struct Case {
    const char* what;
    const char* change;
    const char* error;
  } cases[] = {
      {"NULL name", "UPDATE documents SET name = NULL WHERE id = 'old'",
       "The column name of a document holds NULL where text was expected."},
      {"text position", "UPDATE documents SET position = 'first' WHERE id = 'old'",
       "The column position of a document holds text where an integer was expected."},
      {"position beyond 32 bits", "UPDATE documents SET position = 4294967296 WHERE id = 'old'",
       "The column position of a document holds 4294967296, which does not fit in a 32-bit integer."},
      {"text in a flag", "UPDATE documents SET show_heading = 'yes' WHERE id = 'old'",
       "The column show_heading of a document holds text where an integer was expected."},
      {"blob as a label", "UPDATE documents SET label_id = x'07' WHERE id = 'old'",
       "The column label_id of a document holds a blob where text or NULL was expected."},
  };
  for (const Case& c : cases) {
    // A new database for each case, so that the damage of one does not carry over into the next.
    Binder b;
    loosen_documents_table(b);
    b.run(c.change);
    // The row "fine" is intact, but the list fails as a whole because of "old".
    auto all = get_all_documents(b.db);
    ASSERT_FALSE(all) << c.what;
    EXPECT_EQ(all.error(), c.error) << c.what;
    auto single = get_document_by_id(b.db, "old");
    ASSERT_FALSE(single) << c.what;
    // Read by itself, the intact row still answers, so the damage is confined to reads that touch
    // the broken row.
    EXPECT_TRUE(get_document_by_id(b.db, "fine")) << c.what;
  }
}

TEST(DocumentRecord, StoredPastedTextIsReadInTheEditorsFormAndTheRowStaysAsStored) {
  Binder b;
  // The stored form keeps the pasted ranges in an attribute of the paragraph, with len 11 matching
  // the 11 characters of "Hello world".
  const std::string stored =
      R"({"type":"doc","content":[{"type":"paragraph","attrs":{"pastedText":{"len":11,"at":[[0,5]]}},)"
      R"("content":[{"type":"text","text":"Hello world"}]}]})";
  b.add({"c1>draft@0"});
  auto stmt = b.db.prepare("UPDATE documents SET content = ?1 WHERE id = 'c1'");
  ASSERT_TRUE(stmt);
  // Bound as a parameter, the JSON reaches the row exactly as written, which the last check relies
  // on.
  stmt->bind_text(1, stored);
  ASSERT_TRUE(stmt->run());

  auto doc = get_document_by_id(b.db, "c1");
  ASSERT_TRUE(doc && doc->has_value());
  EXPECT_EQ((*doc)->content.find("pastedText"), std::string::npos) << (*doc)->content;
  EXPECT_NE((*doc)->content.find(R"("type":"pasted")"), std::string::npos) << (*doc)->content;
  // Asks the database directly, past the record reading, to show that the conversion happens in
  // memory and is not written back.
  EXPECT_EQ(b.value("SELECT content FROM documents WHERE id = 'c1'"), stored);
}

TEST(DocumentRecord, SingleAndChildReadsAnswerAbsentAndEmpty) {
  Binder b;
  // Added in reverse, so that the order c0, c1 further down can come from the positions and not
  // from the order of insertion.
  b.add({"c1>draft@1", "c0>draft@0"});
  auto missing = get_document_by_id(b.db, "nobody");
  // An unknown id is a successful read that holds no document, so callers must check both layers.
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());

  auto none = get_documents_by_parent(b.db, "c1");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  auto two = get_documents_by_parent(b.db, "draft");
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[0].id, "c0");
  EXPECT_EQ((*two)[1].id, "c1");
}
