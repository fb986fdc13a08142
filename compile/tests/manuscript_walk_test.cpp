// The manuscript walk on one small book that has every kind of node the rules speak of.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "binder/document_properties.h"
#include "compile/manuscript_walk.h"
#include "compile/preview_sections.h"
#include "compile/tests/walk_fixture.h"

namespace tavlen::compile {
namespace {

using testing::body;
using testing::Book;
using testing::heading;
using testing::para;

// Builds the book that most tests here share. Parents and expected rows refer to documents by
// title through b.ids, so a new document needs a title of its own. The order of the add calls is
// also the order in which sections are expected, and a chapter added in the middle shifts the
// numbers checked in several tests.
Book storm_book() {
  Book b = Book::make();
  b.add("", "Title Page", "title_page", body({para("By Someone")}));
  b.add("", "Prologue", "chapter", body({heading("Prologue"), para("Before.")}),
        [](binder::Document& d) { d.chapter_kind = "prologue"; });
  // The heading differs from the title in case and has level 2, yet it is still expected to be
  // dropped as a repeat of the title.
  b.add("", "The Storm", "chapter", body({heading("the storm", 2), para("Rain fell.")}));
  b.add("The Storm", "Landfall", "scene", body({para("Wind rose.")}));
  b.add("The Storm", "Quiet", "scene", body({R"({"type":"paragraph"})"}));
  b.add("The Storm", "Storm notes", "note", body({para("A note.")}));
  b.add("The Storm", "Aftermath", "scene", body({para("Calm came.")}));
  b.add("The Storm", "Cut", "scene", body({para("Cut text.")}),
        [](binder::Document& d) { d.excluded_from_compile = true; });
  // A folder that holds only scenes acts as a chapter and joins them. "Loose Ends" below holds a
  // chapter too, so it gives no section itself, and its scene "Stray" stands alone.
  b.add("", "Harbour", "folder");
  b.add("Harbour", "Docks", "scene", body({para("Ships.")}));
  b.add("Harbour", "Market", "scene", body({para("Fish.")}));
  b.add("", "Loose Ends", "folder");
  b.add("Loose Ends", "Inside", "chapter", body({para("In.")}));
  b.add("Loose Ends", "Stray", "scene", body({para("Stray.")}));
  // Exclusion reaches down the tree: "Under Dropped" carries no flag of its own but must vanish
  // with its parent.
  b.add("", "Dropped", "chapter", body({para("Gone.")}),
        [](binder::Document& d) { d.excluded_from_compile = true; });
  b.add("Dropped", "Under Dropped", "scene", body({para("Also gone.")}));
  b.add("", "Part Two", "part", body({para("Two.")}));
  b.add("Part Two", "Crossing", "chapter", body({para("Sea.")}));
  // The is_book flag makes this part a separate book: the documents under it carry its name as
  // scope, and chapter numbers start again at 1.
  b.add("", "Second Book", "part", "", [](binder::Document& d) { d.is_book = true; });
  b.add("Second Book", "Book Two Title", "title_page");
  b.add("Second Book", "Arrival", "chapter", body({para("Land.")}));
  b.add("Second Book", "Epilogue", "chapter", body({para("After.")}),
        [](binder::Document& d) { d.chapter_kind = "epilogue"; });
  b.add("", "About the Author", "about_author", body({para("Lives by the sea.")}));
  b.add("", "Map", "full_page_image");
  return b;
}

// One row of an expected table, filled by position, so a change in field order must be carried
// into the tables. The part is written as a title and turned into an id when compared, while scope
// is compared as the text itself.
struct Expected {
  const char* title;
  const char* kind;
  SectionRole role;
  bool opens;
  std::optional<std::uint32_t> number;
  std::optional<std::string> part;   // the part's name
  std::optional<std::string> scope;
  std::optional<std::string> chapter_kind;
  bool front, back;
};

void expect_sections(const Book& b, const std::vector<Section>& got, const std::vector<Expected>& want) {
  // This has to stop the helper when the counts differ, since the loop indexes both lists by the
  // same position. An ASSERT leaves only this function, so the calling test goes on after it.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const Expected& e = want[i];
    const Section& s = got[i];
    SCOPED_TRACE(e.title);
    EXPECT_EQ(s.title, e.title);
    EXPECT_EQ(s.id, b.ids.at(e.title));
    EXPECT_EQ(s.kind, e.kind);
    EXPECT_EQ(s.role, e.role);
    EXPECT_EQ(s.opens_chapter, e.opens);
    EXPECT_EQ(s.chapter_number, e.number);
    EXPECT_EQ(s.part_id, e.part ? std::optional<std::string>(b.ids.at(*e.part)) : std::nullopt);
    EXPECT_EQ(s.book_scope, e.scope);
    EXPECT_EQ(s.chapter_kind, e.chapter_kind);
    EXPECT_EQ(s.is_front_matter, e.front);
    EXPECT_EQ(s.is_back_matter, e.back);
    EXPECT_FALSE(s.title_changed);
  }
}

constexpr auto body_ch = SectionRole::body_chapter;
// Converts to an empty optional of either type, so the number column and the text columns can
// share one word.
const std::nullopt_t none = std::nullopt;

TEST(ManuscriptWalk, TheWholeDraftInBookOrder) {
  Book b = storm_book();
  auto sections = walk_draft_with_config(b.db);
  ASSERT_TRUE(sections.ok()) << sections.error();
  const std::string book = "Second Book";
  // Numbers run on through folders and parts: The Storm 1, Harbour 2, Inside 3, then Crossing 4
  // inside Part Two. Prologue, epilogue, parts and the lone scene take no number. Arrival starts
  // again at 1 in the separate book, and About the Author, which follows that book at the top
  // level, has no scope again.
  expect_sections(b, *sections, {
      {"Title Page", "title_page", SectionRole::front_matter, false, none, none, none, none, true, false},
      {"Prologue", "chapter", body_ch, true, none, none, none, "prologue", false, false},
      {"The Storm", "chapter", body_ch, true, 1, none, none, none, false, false},
      {"Harbour", "chapter", body_ch, true, 2, none, none, none, false, false},
      {"Inside", "chapter", body_ch, true, 3, none, none, none, false, false},
      {"Stray", "scene", SectionRole::scene, false, none, none, none, none, false, false},
      {"Part Two", "part", SectionRole::part, false, none, none, none, none, false, false},
      {"Crossing", "chapter", body_ch, true, 4, "Part Two", none, none, false, false},
      {"Second Book", "part", SectionRole::part, false, none, none, book, none, false, false},
      {"Book Two Title", "title_page", SectionRole::front_matter, false, none, book, book, none, true, false},
      {"Arrival", "chapter", body_ch, true, 1, book, book, none, false, false},
      {"Epilogue", "chapter", body_ch, true, none, book, book, "epilogue", false, false},
      {"About the Author", "about_author", SectionRole::back_matter, false, none, none, none, none, false, true},
      {"Map", "full_page_image", SectionRole::full_page_image, false, none, none, none, none, false, false},
  });
}

TEST(ManuscriptWalk, ChapterJoinsItsScenesAndDropsTheTitleHeading) {
  Book b = storm_book();
  auto sections = walk_draft_with_config(b.db);
  ASSERT_TRUE(sections.ok());
  // Returns a reference into sections, so nothing may change that list while a result is in use.
  // Throwing on an unknown title ends the test with the name, where there would be no section to
  // refer to.
  auto find = [&](const std::string& title) -> const Section& {
    for (const Section& s : *sections) {
      if (s.title == title) return s;
    }
    throw std::runtime_error("no section " + title);
  };
  const std::string brk = R"({"type":"sceneBreak"})";
  // The empty scene adds no break; the note and the excluded scene add nothing.
  EXPECT_EQ(find("The Storm").content,
            body({para("Rain fell."), brk, para("Wind rose."), brk, para("Calm came.")}));
  // Two words each from the chapter's own text, Landfall and Aftermath make 6. The dropped
  // heading, the note and the excluded scene aren't counted.
  EXPECT_EQ(find("The Storm").word_count, 6u);
  // The folder has no text of its own, so no break comes before the first scene; a break stands
  // only between two pieces of text.
  EXPECT_EQ(find("Harbour").content, body({para("Ships."), brk, para("Fish.")}));
  EXPECT_EQ(find("Prologue").content, body({para("Before.")}));
  EXPECT_EQ(find("Prologue").word_count, 1u);
  // A single document's body passes unchanged.
  EXPECT_EQ(find("Crossing").content, body({para("Sea.")}));
}

TEST(ManuscriptWalk, SelectionKeepsOnlyChosenDocumentsAndNumbersThem) {
  Book b = storm_book();
  // The four ids cover different cases: a scene without its chapter, a chapter without its book, a
  // part without its chapter, and a scene that is excluded from compiling.
  const std::set<std::string> chosen = {b.ids["Aftermath"], b.ids["Arrival"], b.ids["Part Two"],
                                        b.ids["Cut"]};
  auto sections = walk_draft_with_selection(b.db, chosen);
  ASSERT_TRUE(sections.ok());
  const std::string book = "Second Book";
  // The Storm appears although it wasn't chosen, because Aftermath needs a chapter to sit in.
  // Second Book gets no section, yet Arrival still names it as part and scope. Crossing isn't
  // pulled in by its chosen part.
  expect_sections(b, *sections, {
      {"The Storm", "chapter", body_ch, true, 1, none, none, none, false, false},
      {"Part Two", "part", SectionRole::part, false, none, none, none, none, false, false},
      {"Arrival", "chapter", body_ch, true, 1, book, book, none, false, false},
  });
  // Only the chosen scene, without the chapter's own text; the excluded scene stays out.
  EXPECT_EQ((*sections)[0].content, body({para("Calm came.")}));
}

TEST(ManuscriptWalk, EmptyDraftGivesNoSections) {
  Book b = Book::make();
  auto sections = walk_draft_with_config(b.db);
  // An empty draft is a success with an empty list, not an error.
  ASSERT_TRUE(sections.ok());
  EXPECT_TRUE(sections->empty());
}

TEST(ManuscriptWalk, PreviewUnderADocument) {
  Book b = storm_book();
  // A scene without children has nothing under it to preview.
  auto leaf = preview_sections_under(b.db, b.ids["Landfall"], 30000);
  ASSERT_TRUE(leaf.ok());
  // Nothing to preview is a success without a value, so callers have to test both the result and
  // the optional inside it before they read sections.
  EXPECT_FALSE(leaf->has_value());

  auto chapter = preview_sections_under(b.db, b.ids["The Storm"], 30000);
  ASSERT_TRUE(chapter.ok() && chapter->has_value());
  // The chapter's scenes are joined into its one section, as in a full walk, and not listed one by
  // one.
  ASSERT_EQ((*chapter)->sections.size(), 1u);
  EXPECT_EQ((*chapter)->sections[0].chapter_number, 1u);
  EXPECT_FALSE((*chapter)->left_out);

  // Words are taken until the limit is reached: the part, its title page, then "Arrival" (one
  // word) reaches the limit of one and the epilogue is left out. The separate book keeps its scope.
  auto book = preview_sections_under(b.db, b.ids["Second Book"], 1);
  ASSERT_TRUE(book.ok() && book->has_value());
  const auto& taken = (*book)->sections;
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[2].title, "Arrival");
  EXPECT_EQ(taken[2].chapter_number, 1u);
  EXPECT_EQ(taken[2].book_scope, "Second Book");
  EXPECT_TRUE((*book)->left_out);

  auto crossing_part = preview_sections_under(b.db, b.ids["Part Two"], 30000);
  ASSERT_TRUE(crossing_part.ok() && crossing_part->has_value());
  // Index 0 is the part itself. Crossing keeps the number 4 it has in the whole book and isn't
  // numbered afresh as the first chapter of the preview.
  EXPECT_EQ((*crossing_part)->sections[1].chapter_number, 4u);
}

// The previews one after another share the walked Draft while the book stays as it was; a change
// to the book, or another book, is walked afresh, so the chapter numbers follow it.
TEST(ManuscriptWalk, PreviewsShareTheWalkedDraftOnlyOfTheUnchangedBook) {
  Book b = storm_book();
  // A failed choice is reported and then answered with an empty PreviewChoice. ASSERT can't be
  // used in this lambda, because it returns without a value and the lambda has to return one.
  const auto choose = [](Book& book, const char* name) {
    auto chosen = choose_preview_sections(book.db, book.ids.at(name), false);
    EXPECT_TRUE(chosen) << chosen.error();
    return chosen ? std::move(*chosen) : PreviewChoice{};
  };
  const PreviewChoice first = choose(b, "Crossing");
  // Needed before walked is compared: two empty values would be equal and would pass for a shared
  // walk.
  ASSERT_TRUE(first.walked);
  EXPECT_EQ(first.section.chapter_number, 4u);
  const PreviewChoice again = choose(b, "Crossing");
  EXPECT_EQ(again.walked, first.walked);
  EXPECT_EQ(again.section.chapter_number, 4u);

  ASSERT_TRUE(binder::set_document_excluded_from_compile(b.db, b.ids["The Storm"], true));
  const PreviewChoice changed = choose(b, "Crossing");
  EXPECT_NE(changed.walked, first.walked);
  // Without The Storm the count is Harbour 1, Inside 2, Crossing 3.
  EXPECT_EQ(changed.section.chapter_number, 3u);
  EXPECT_EQ(first.section.chapter_number, 4u) << "an earlier preview keeps the book it was chosen from";

  // This book has the same content as the first one had before the change, so only its being a
  // different book calls for a new walk.
  Book other = storm_book();
  const PreviewChoice elsewhere = choose(other, "Crossing");
  EXPECT_NE(elsewhere.walked, changed.walked);
  EXPECT_EQ(elsewhere.section.chapter_number, 4u);
  // Going back to the first book must give its changed number, not the 4 that was just worked out
  // for the other book.
  EXPECT_EQ(choose(b, "Crossing").section.chapter_number, 3u);
}

TEST(ManuscriptWalk, SceneOpensItsChapter) {
  Book b = storm_book();
  struct Case {
    const char* name;
    bool opens;
  } cases[] = {
      {"Docks", true},       // first scene of a folder acting as a chapter
      {"Market", false},     // second scene
      {"Landfall", false},   // the chapter's own text comes first
      {"Stray", false},      // its folder is no chapter
      {"The Storm", false},  // not a scene
  };
  for (const Case& c : cases) {
    auto opens = scene_opens_its_chapter(b.db, b.ids[c.name]);
    ASSERT_TRUE(opens.ok()) << c.name;
    EXPECT_EQ(*opens, c.opens) << c.name;
  }
  // An id that isn't in the book answers false rather than an error.
  auto unknown = scene_opens_its_chapter(b.db, "no-such-id");
  ASSERT_TRUE(unknown.ok());
  EXPECT_FALSE(*unknown);
}

TEST(ManuscriptWalk, ALoopInTheParentLinksIsWalkedOnce) {
  // The id serves as the name too, so a section's title tells which document it came from.
  auto doc = [](std::string id, std::string parent, std::string type) {
    binder::Document d;
    d.id = d.name = std::move(id);
    d.parent_id = std::move(parent);
    d.doc_type = std::move(type);
    d.content = testing::body({testing::para("Words here.")});
    return d;
  };
  // a and b are each other's parent, and s hangs under b. Starting from a, the walk reaches b,
  // whose children are a again and s; unless documents already seen are skipped, it would never
  // end.
  const std::vector<binder::Document> docs = {doc("a", "b", "folder"), doc("b", "a", "folder"),
                                              doc("s", "b", "scene")};
  auto sections = walk_tree(docs, "a", WalkOptions{});
  // Neither folder gives a section, and b isn't taken for a chapter, so s comes out once as a
  // scene of its own.
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].title, "s");
  EXPECT_EQ(sections[0].role, SectionRole::scene);
}

TEST(ManuscriptWalk, ChapterKindIsOnlyPrologueOrEpilogue) {
  binder::Document doc;
  for (const auto& [stored, expected] :
       std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>{
           {"prologue", "prologue"}, {"epilogue", "epilogue"}, {"Prologue", none}, {"interlude", none}, {none, none}}) {
    // The match is exact: "Prologue" with a capital and the unknown "interlude" both count as no
    // kind at all, the same as an unset value.
    doc.chapter_kind = stored;
    EXPECT_EQ(chapter_kind_of(doc), expected) << stored.value_or("(none)");
  }
}

}  // namespace
}  // namespace tavlen::compile
