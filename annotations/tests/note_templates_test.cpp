// Note templates: the built-ins as a new project lists them, the order of the list, the stored
// form of pasted text and templates made from a document.
#include <gtest/gtest.h>

#include "annotations/note_templates.h"
#include "annotations/tests/fixture.h"

namespace {

// A paragraph whose text was pasted, in the editor's form and as it is stored.
const std::string kPastedEditor =
    R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","marks":[{"type":"pasted"}],"text":"Hello"}]}]})";

// Lists the template names in the order of the read. A failure is recorded with its error and
// gives an empty vector, so the comparison in the calling test fails as well.
std::vector<std::string> names(tavlen::project::Database& db) {
  auto templates = tavlen::annotations::get_templates(db);
  EXPECT_TRUE(templates.ok()) << (templates.ok() ? "" : templates.error());
  std::vector<std::string> out;
  if (templates) {
    for (const auto& t : *templates) out.push_back(t.name);
  }
  return out;
}

TEST(NoteTemplates, NewProjectListsTheFiveBuiltInsAsHtml) {
  fixture::Project p;
  auto templates = tavlen::annotations::get_templates(p.db);
  ASSERT_TRUE(templates.ok());
  // The names are not alphabetical as a whole because the category is sorted before the name:
  // "General Note" comes ahead of "Chapter Outline".
  EXPECT_EQ(names(p.db), (std::vector<std::string>{"Character Sheet", "General Note", "Chapter Outline", "Location",
                                                   "World-building / Lore"}));
  for (const auto& t : *templates) {
    EXPECT_TRUE(t.is_builtin) << t.name;
    // The built-ins hold HTML, while the templates created in the tests below hold the editor's
    // JSON. Code that uses a template's content has to cope with both.
    EXPECT_EQ(t.content.substr(0, 4), "<h2>") << t.name;
  }
  // A built-in cannot be deleted; the answer is still success.
  EXPECT_TRUE(tavlen::annotations::delete_template(p.db, templates->front().id).ok());
  EXPECT_EQ(names(p.db).size(), 5u);
}

TEST(NoteTemplates, OrderIsBuiltInsFirstThenCategoryAndNameByteByByte) {
  fixture::Project p;
  // Plain SQL clears the built-ins, which delete_template would leave in place, so that only the
  // rows of this table are sorted.
  p.exec("DELETE FROM templates");
  struct Row {
    const char* name;
    const char* category;
    int builtin;
  } rows[] = {{"b", "plot", 0}, {"a", "Plot", 0}, {"Z", "Plot", 0}, {"odd", "zz", 2}, {"real", "General", 1}};
  for (const Row& r : rows) {
    // The name doubles as the id, which lets a row be addressed by its name later on.
    p.exec(std::string("INSERT INTO templates (id, name, category, content, is_builtin, created_at) VALUES ('") +
           r.name + "', '" + r.name + "', '" + r.category + "', '', " + std::to_string(r.builtin) + ", 'now')");
  }
  // The stored flag sorts from high to low, giving 2, 1 and then the zeros. Among those, "Plot"
  // comes before "plot" because capitals have lower byte values, and for the same reason "Z" comes
  // before "a".
  EXPECT_EQ(names(p.db), (std::vector<std::string>{"odd", "real", "Z", "a", "b"}));
  // A stored 2 reads as not built in, yet sorts first, and can be deleted.
  EXPECT_FALSE(tavlen::annotations::get_templates(p.db)->front().is_builtin);
  EXPECT_TRUE(tavlen::annotations::delete_template(p.db, "odd").ok());
  EXPECT_EQ(names(p.db).size(), 5u);
}

TEST(NoteTemplates, PastedTextIsStoredInItsOwnFormAndAnsweredInTheEditors) {
  fixture::Project p;
  // Empty name and category are accepted and stored as empty text. A NULL would show as "∅" in the
  // row checked below.
  auto made = tavlen::annotations::create_template(p.db, "", "", kPastedEditor);
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(made->content, kPastedEditor);
  EXPECT_FALSE(made->is_builtin);
  // The stored content has to contain "pastedText", while the editor's form says "pasted". The
  // conversion therefore happens on the way in and is undone on the way out.
  EXPECT_EQ(p.rows("SELECT content LIKE '%pastedText%', name, category FROM templates WHERE id = '" + made->id + "'"),
            std::vector<std::string>{"1||"});
  auto listed = tavlen::annotations::get_templates(p.db);
  ASSERT_TRUE(listed.ok());
  // The new template is the last one because those that are not built in come after the built-ins.
  EXPECT_EQ(listed->back().content, kPastedEditor);
  // The id and the creation time differ on every run, so they are taken from the answer; the other
  // fields are fixed. Comparing the dumped text also fixes the order of the keys.
  EXPECT_EQ(tavlen::Json(*made).dump(), tavlen::Json({{"id", made->id}, {"name", ""}, {"category", ""},
                                                      {"content", kPastedEditor}, {"is_builtin", false},
                                                      {"created_at", made->created_at}})
                                            .dump());
  EXPECT_TRUE(tavlen::annotations::delete_template(p.db, made->id).ok());
  EXPECT_EQ(names(p.db).size(), 5u);
}

TEST(NoteTemplates, FromAnyDocumentsCurrentContent) {
  fixture::Project p;
  // A folder serves as the source to show that the kind of document does not matter. Its content
  // is inserted by SQL in the editor's form and has to come back in that same form.
  std::string folder = p.add_document(p.roots.notes_id, "Folder", kPastedEditor, "folder");
  auto made = tavlen::annotations::create_template_from_note(p.db, folder, "From folder", "Mine");
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(made->content, kPastedEditor);
  EXPECT_EQ(made->category, "Mine");
  auto unknown = tavlen::annotations::create_template_from_note(p.db, "nope", "x", "y");
  ASSERT_FALSE(unknown.ok());
  // An unknown document is reported with the database layer's own text for a query that found no
  // row.
  EXPECT_EQ(unknown.error(), "Query returned no rows");
  // Five built-ins plus the one made from the folder; the failed attempt left no template behind.
  EXPECT_EQ(names(p.db).size(), 6u);
}

}  // namespace
