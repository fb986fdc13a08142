// Whether an event's title follows its document's name, decided at every create and full update.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "project/database.h"
#include "timeline/timeline_events.h"

using tavlen::project::Database;
using tavlen::timeline::title_follows_for;

// Runs title_follows_for against one in-memory database holding two documents and four events. The
// function only reads, so the cases share that data and do not depend on their order. A case
// without a stored id stands for a create, one with an id for a full update of that event.
TEST(TitleFollows, TheDecisionTable) {
  auto opened = Database::open_memory({});
  ASSERT_TRUE(opened) << opened.error();
  Database& db = *opened;
  // The events 'follows' and 'own' differ only in their flag, which isolates what is carried over.
  // 'unlinked' has its flag set but no document, so it shows that the flag does not pass to a
  // newly linked one. 'named' has the flag off although its title equals the name, so it shows
  // that a matching name outranks the stored flag.
  ASSERT_TRUE(db.exec(
      "INSERT INTO documents (id, name, doc_type, position, created_at, updated_at) VALUES"
      " ('d1', 'Arrival', 'chapter', 0, 't', 't'), ('d2', 'Storm', 'chapter', 1, 't', 't');"
      "INSERT INTO timeline_events (id, title, document_id, title_follows_doc, created_at, updated_at) VALUES"
      " ('follows', 'Old', 'd1', 1, 't', 't'), ('own', 'Old', 'd1', 0, 't', 't'),"
      " ('unlinked', 'Old', NULL, 1, 't', 't'), ('named', 'Arrival', 'd1', 0, 't', 't')"));

  using Opt = std::optional<std::string>;
  struct Case {
    const char* what;
    Opt stored;
    const char* title;
    Opt document;
    bool follows;
  } cases[] = {
      {"no document", std::nullopt, "Anything", std::nullopt, true},
      {"created with the document's name", std::nullopt, "Arrival", "d1", true},
      {"created with a title of its own", std::nullopt, "Landing", "d1", false},
      {"created with a name that differs in case", std::nullopt, "arrival", "d1", false},
      {"created with a name that differs in spaces", std::nullopt, " Arrival", "d1", false},
      {"created with a document that does not exist", std::nullopt, "Arrival", "gone", false},
      {"title and document kept: keeps following", "follows", "Old", "d1", true},
      {"title and document kept: keeps its own", "own", "Old", "d1", false},
      {"title changed", "follows", "New", "d1", false},
      {"document changed", "follows", "Old", "d2", false},
      {"document newly linked", "unlinked", "Old", "d1", false},
      {"title set back to the document's name", "own", "Arrival", "d1", true},
      {"its own title became the document's name", "named", "Arrival", "d1", true},
      {"document dropped", "own", "Old", std::nullopt, true},
      {"stored event missing", "gone", "Old", "d1", false},
  };
  for (const Case& c : cases) {
    auto follows = title_follows_for(db, c.stored, c.title, c.document);
    // A failed query ends the test here, because the next line dereferences the result; a wrong
    // decision only marks its row and lets the rest run.
    ASSERT_TRUE(follows) << c.what << ": " << follows.error();
    EXPECT_EQ(*follows, c.follows) << c.what;
  }
}
