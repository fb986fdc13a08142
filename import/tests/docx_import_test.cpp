// The DOCX importer on packages built in the test: typed blocks, scene breaks, Word lists,
// alignment, meta captures, chapter lines, comments with replies and authors, and the
// one-transaction write.
#include "import/docx_import.h"
#include "import/ingest.h"

#include <gtest/gtest.h>

#include "annotations/comments.h"
#include "binder/document_create.h"
#include "binder/root_folders.h"
#include "document/tiptap.h"
#include "import/tests/docx_fixtures.h"

namespace docx_import_test {

using namespace tavlen;
using namespace docx_fixture;
using tavlen::document::NodeKind;
using tavlen::document::TiptapDoc;
using tavlen::document::TiptapNode;

// What one import left behind, copied out so that a test can look at it after the project's folder
// is gone. After a failed import `docs` stays empty, while the comments and the two counts are
// still filled in, to show whether anything remained.
struct Imported {
  std::vector<binder::Document> docs;  // the import folder's documents, in tree order
  std::vector<annotations::Comment> comments;
  // Empty after a successful import; the tests check this before they look at the documents.
  std::string error;
  size_t draft_children = 0;  // of the Draft after the import
  size_t pictures = 0;        // files in the picture folder after the import

  // Where documents share a name, the first in `docs` answers. A name that is not there records a
  // test failure, and the test carries on with the first document.
  const binder::Document& named(const std::string& name) const {
    for (const auto& doc : docs)
      if (doc.name == name) return doc;
    ADD_FAILURE() << "no document " << name;
    return docs.front();
  }
  TiptapDoc content(const std::string& name) const { return TiptapDoc::parse(named(name).content); }
};

// Imports a package into a fresh project and reads back what the import folder holds.
Imported import_package(const std::string& docx, const std::string& extra_sql = "") {
  // Declared before `db`, so it is destroyed after it: the database object goes before its folder
  // is removed.
  Folder folder;
  fs::path book = folder / "book.tavlen";
  auto db = project::Database::open(book, {});
  EXPECT_TRUE(db);
  auto roots = binder::seed_system_folders(*db);
  // Runs after the system folders are seeded and before the import, so a trigger created here
  // meets the importer's inserts and not the seeding.
  if (!extra_sql.empty()) {
    EXPECT_TRUE(db->exec(extra_sql.c_str()));
  }
  write_file(folder / "in.docx", docx);
  Imported out;
  // Made here so that the count below has a folder to walk even when the import writes no picture;
  // iterating over a missing folder would throw.
  fs::create_directories(folder / ".tavlen-assets");
  auto id = import::ingest_docx(folder / "in.docx", *db, {}, roots->draft_id, folder / ".tavlen-assets");
  // The counts and comments are read before the error check, because a failed import is tested by
  // what it left.
  out.draft_children = binder::get_documents_by_parent(*db, roots->draft_id)->size();
  for ([[maybe_unused]] const auto& file : fs::directory_iterator(folder / ".tavlen-assets")) ++out.pictures;
  out.comments = *annotations::get_all_comments(*db);
  if (!id) {
    out.error = id.error();
    return out;
  }
  // A work list that starts with the import folder's id and grows while it is walked. Documents
  // come out level by level: the folder's children first, then the children of each of those. The
  // import folder itself is not put in `docs`.
  std::vector<std::string> parents{*id};
  // Goes by index because `push_back` inside the loop may move the vector's storage, which would
  // break a range-based loop.
  for (size_t i = 0; i < parents.size(); ++i) {
    auto children = binder::get_documents_by_parent(*db, parents[i]);
    for (auto& child : *children) {
      // The id has to be copied before the child is moved into `docs` on the next line.
      parents.push_back(child.id);
      out.docs.push_back(std::move(child));
    }
  }
  return out;
}

// These packages carry no styles part, so the heading level comes from the style id "Heading1",
// "Heading2" itself.
std::string heading(int level, const std::string& text) { return para(text, "<w:pStyle w:val=\"Heading" + std::to_string(level) + "\"/>"); }

// Each w:num points at the abstract definition with the same number, so `abstracts` must define
// both 1 and 2.
std::string numbering(const std::string& abstracts) {
  return std::string("<w:numbering xmlns:w=\"") + kW + "\">" + abstracts +
         "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>"
         "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"2\"/></w:num></w:numbering>";
}

// List 1 is bulleted on levels 0 and 1; list 2 is decimal and defines level 0 alone. The
// relationship is needed as well as the part, as it is what ties numbering.xml to the document.
std::string with_numbering(const std::string& body) {
  return package(body, relationship("rIdN", "numbering", "numbering.xml"),
                 {{"word/numbering.xml",
                   numbering("<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl>"
                             "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
                             "<w:abstractNum w:abstractNumId=\"2\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/></w:lvl></w:abstractNum>")}});
}
// Puts the list reference on the paragraph itself instead of on a style. `num` is the w:numId, and
// `level` counts from 0.
std::string numbered(const std::string& text, int num, int level) {
  return para(text, "<w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" + std::to_string(num) +
                        "\"/></w:numPr>");
}

// Names the top-level nodes only; a nested list shows up as part of its outer list and has to be
// checked separately.
std::vector<std::string> types(const TiptapDoc& doc) {
  std::vector<std::string> out;
  for (const auto& node : doc.content) out.emplace_back(node.type.name());
  return out;
}

// One body runs through the block kinds in order, so the expected list of types can be read beside
// it. The heading becomes the document "One" and is not among its nodes.
TEST(DocxImport, TypedBlocksSceneBreaksListsAndAlignment) {
  // The three verse paragraphs make one verseBlock. "* * *" is a scene break, but "***." stays a
  // paragraph because of its full stop. Items a to d share list 1 and make one bulletList; "one"
  // belongs to list 2 and starts an orderedList. The aligned paragraphs stay paragraphs, and the
  // typed markers "[Verse]", "- " and "3) " give a verseBlock, a bulletList and an orderedList.
  std::string body = heading(1, "One") + para("line a", "<w:pStyle w:val=\"Verse\"/>") +
                     "<w:p><w:pPr><w:pStyle w:val=\"Verse\"/></w:pPr></w:p>" + para("line b", "<w:pStyle w:val=\"Verse\"/>") +
                     para("* * *") + para("***.") + numbered("a", 1, 0) + numbered("b", 1, 1) + numbered("c", 1, 1) +
                     numbered("d", 1, 0) + numbered("one", 2, 0) + para("centred", "<w:jc w:val=\"center\"/>") +
                     para("ended", "<w:jc w:val=\"end\"/>") + para("both", "<w:jc w:val=\"both\"/>") +
                     para("[Verse] a typed line") + para("- typed item") + para("3) numbered item") +
                     para("[Synopsis] First") + para("second line") + para("after");
  auto imported = import_package(with_numbering(body));
  ASSERT_EQ(imported.error, "");
  TiptapDoc one = imported.content("One");
  EXPECT_EQ(types(one), (std::vector<std::string>{"verseBlock", "horizontalRule", "paragraph", "bulletList", "orderedList",
                                                  "paragraph", "paragraph", "paragraph", "verseBlock", "bulletList",
                                                  "orderedList"}));
  EXPECT_EQ(one.content[0].content.size(), 3u);  // the empty paragraph is a line of the verse
  const TiptapNode& list = one.content[3];
  // The two items are a and d. Items b and c are on level 1, so they sit in a second bulletList
  // inside item a, after that item's own paragraph.
  ASSERT_EQ(list.content.size(), 2u);
  EXPECT_EQ(list.content[0].content[1].type, NodeKind::BulletList);
  EXPECT_EQ(list.content[0].content[1].content.size(), 2u);
  EXPECT_EQ(*one.content[5].attrs.find("textAlign"), "center");
  // Word's "end" is stored as "right". Justified text, "both", gets no textAlign attribute at all.
  EXPECT_EQ(*one.content[6].attrs.find("textAlign"), "right");
  EXPECT_FALSE(one.content[7].attrs.contains("textAlign"));
  // The path goes from the list to its item, the item's paragraph and then the text, from which
  // the "- " marker is gone.
  EXPECT_EQ(*one.content[9].content[0].content[0].content[0].text, "typed item");
  // The capture that "[Synopsis]" opens runs on through the paragraphs after it to the end of the
  // document. That is why none of the three is in the list of types above.
  EXPECT_EQ(imported.named("One").synopsis, "First\nsecond line\nafter");
}

TEST(DocxImport, PartsChaptersLinesAndOpeningText) {
  // The first paragraph stands before any heading and has to land in a chapter of its own, named
  // "Prologue". "Part One" has level 2 headings below it and becomes a part; "Acknowledgments" is
  // recognised by its name.
  auto imported = import_package(package(para("Before the first heading.") + heading(1, "Part One") + heading(2, "Opening") +
                                         para("Text.") + heading(2, "Middle") + para("More.") +
                                         heading(1, "Acknowledgments") + para("Acknowledgments") + para("Thanks.")));
  ASSERT_EQ(imported.error, "");
  std::vector<std::string> shape;
  for (const auto& doc : imported.docs) shape.push_back(doc.name + ":" + doc.doc_type + ":" + std::to_string(doc.position));
  // Documents are listed level by level, so the three top-level ones come before the two chapters
  // of Part One. Positions start again at 0 under each parent.
  EXPECT_EQ(shape, (std::vector<std::string>{"Prologue:chapter:0", "Part One:part:1", "Acknowledgments:acknowledgments:2",
                                             "Opening:chapter:0", "Middle:chapter:1"}));
  // The paragraph that merely repeats the heading is dropped, which leaves "Thanks." alone.
  EXPECT_EQ(types(imported.content("Acknowledgments")), std::vector<std::string>{"paragraph"});

  // Without headings, short lines such as "Chapter One" split the text. "Chapter one ended." reads
  // as a sentence and stays in the text, and so does the last line, "Chapter " with 80 more
  // characters, so two documents come out instead of four.
  auto lines = import_package(package(para("Chapter One") + para("Text one.") + para("Chapter one ended.") +
                                      para("Chapter Two") + para(std::string("Chapter ") + std::string(80, 'x'))));
  ASSERT_EQ(lines.error, "");
  ASSERT_EQ(lines.docs.size(), 2u);
  EXPECT_EQ(lines.docs[0].name, "Chapter One");
  EXPECT_EQ(types(lines.content("Chapter One")), (std::vector<std::string>{"paragraph", "paragraph"}));
  EXPECT_EQ(lines.docs[1].name, "Chapter Two");
}

// The w14 prefix must be declared here because the paragraph of each comment carries a w14:paraId.
std::string comments_part(const std::string& comments) {
  return std::string("<w:comments xmlns:w=\"") + kW + "\" xmlns:w14=\"urn:w14\">" + comments + "</w:comments>";
}
// `id` matches the range markers in the body, while `para_id` is what commentsExtended.xml uses to
// name the comment and its parent.
std::string comment(int id, const std::string& author, const std::string& date, const std::string& para_id,
                    const std::string& text) {
  return "<w:comment w:id=\"" + std::to_string(id) + "\" w:author=\"" + author + "\" w:date=\"" + date +
         "\"><w:p w14:paraId=\"" + para_id + "\"><w:r><w:t>" + text + "</w:t></w:r></w:p></w:comment>";
}

TEST(DocxImport, CommentsAnchorsRepliesAndAuthors) {
  // Comment 1 encloses a run within one paragraph. Comment 3 opens before "spans" and closes at
  // the start of the next paragraph. Comment 4 opens and closes with no text between. Comment 2
  // has no range of its own, as it is a reply.
  std::string body = heading(1, "One") +
                     "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r><w:commentRangeStart w:id=\"1\"/>"
                     "<w:r><w:t>marked</w:t></w:r><w:commentRangeEnd w:id=\"1\"/><w:r><w:t xml:space=\"preserve\"> after</w:t></w:r></w:p>"
                     "<w:p><w:commentRangeStart w:id=\"3\"/><w:r><w:t>spans</w:t></w:r></w:p>"
                     "<w:p><w:commentRangeEnd w:id=\"3\"/><w:r><w:t>next</w:t></w:r></w:p>"
                     "<w:p><w:commentRangeStart w:id=\"4\"/><w:commentRangeEnd w:id=\"4\"/><w:r><w:t>empty range</w:t></w:r></w:p>";
  // Comment 2 opens with a line quoting the author, date and text of the one it answers; the
  // import is expected to keep "Done." alone. Comment 3 has the author "unnamed" and the date
  // 1970-01-01, which are expected to count as no author and no date.
  std::string comments =
      comment(1, "Ann", "2024-02-03T04:05:06Z", "P1", "Look here") +
      comment(2, "Bob", "2024-02-04T00:00:00Z", "P2", "Reply to Ann (2024-02-03): \"Look here\" Done.") +
      comment(3, "unnamed", "1970-01-01T00:00:00Z", "P3", "Across") + comment(4, "", "", "P4", "Nothing");
  // The reply is tied to its parent by paragraph id, P2 to P1, not by comment id.
  std::string extensions = "<w15:commentsEx xmlns:w15=\"urn:w15\"><w15:commentEx w15:paraId=\"P1\" w15:done=\"1\"/>"
                           "<w15:commentEx w15:paraId=\"P2\" w15:paraIdParent=\"P1\"/></w15:commentsEx>";
  auto imported = import_package(package(body,
                                         relationship("rIdC", "comments", "comments.xml") +
                                             relationship("rIdE", "commentsExtended", "commentsExtended.xml"),
                                         {{"word/comments.xml", comments_part(comments)},
                                          {"word/commentsExtended.xml", extensions}}));
  ASSERT_EQ(imported.error, "");
  ASSERT_EQ(imported.comments.size(), 4u);
  std::map<std::string, annotations::Comment> by_text;
  // Keyed by the text after import, so the four comments need different texts.
  for (const auto& c : imported.comments) by_text[c.content] = c;
  TiptapDoc one = imported.content("One");
  // The mark splits the paragraph into "Before ", "marked" and " after"; the middle node is the
  // one with the mark.
  const TiptapNode& marked = one.content[0].content[1];
  ASSERT_EQ(*marked.text, "marked");
  EXPECT_EQ(marked.marks.at(0).attrs.find("commentId")->get<std::string>(), by_text["Look here"].anchor_id);
  EXPECT_EQ(one.content[0].content[0].marks.size(), 0u);
  // A reply shares its parent's anchor, so both hang on the same marked text.
  EXPECT_EQ(by_text["Done."].anchor_id, by_text["Look here"].anchor_id);
  EXPECT_EQ(by_text["Done."].author, "Bob");
  // P1 has done="1" in the extensions, yet the comment is expected to come in open.
  EXPECT_FALSE(by_text["Look here"].is_resolved);
  // A range over text of one paragraph that closes at the start of the next keeps its anchor.
  EXPECT_NE(by_text["Across"].anchor_id, "global");
  EXPECT_EQ(by_text["Across"].author, "");
  EXPECT_NE(by_text["Across"].created_at, "1970-01-01T00:00:00Z");
  // A range that encloses no text has nothing to mark, so its comment is kept under the anchor
  // "global".
  EXPECT_EQ(by_text["Nothing"].anchor_id, "global");
}

TEST(DocxImport, AtMostSixtyFourCommentsMarkARun) {
  std::string starts, ends, comments;
  for (int id = 0; id < 100; ++id) {
    // Every range opens before the single run and closes after it, so all 100 comments compete for
    // the same word.
    starts += "<w:commentRangeStart w:id=\"" + std::to_string(id) + "\"/>";
    ends += "<w:commentRangeEnd w:id=\"" + std::to_string(id) + "\"/>";
    comments += comment(id, "Ann", "2024-01-01T00:00:00Z", "C" + std::to_string(id), "note " + std::to_string(id));
  }
  std::string body = heading(1, "One") + "<w:p>" + starts + "<w:r><w:t>word</w:t></w:r>" + ends + "</w:p>";
  auto imported = import_package(package(body, relationship("rIdC", "comments", "comments.xml"),
                                         {{"word/comments.xml", comments_part(comments)}}));
  ASSERT_EQ(imported.error, "");
  TiptapDoc one = imported.content("One");
  EXPECT_EQ(one.content[0].content[0].marks.size(), 64u);
  size_t global = 0;
  // Adds 1 for each comment without a place in the text. Of 100 comments 64 mark the run, so 100 -
  // 64 = 36 are global and none is lost.
  for (const auto& c : imported.comments) global += c.anchor_id == "global";
  EXPECT_EQ(imported.comments.size(), 100u);
  EXPECT_EQ(global, 36u);
}

TEST(DocxImport, AFailedWriteLeavesNothing) {
  // The refused chapter comes last and holds the picture, so the failure strikes when there are
  // earlier chapters to take back.
  std::string body = heading(1, "First") + para("a") + heading(1, "Second") + para("b") + heading(1, "Third") +
                     "<w:p><w:r><w:drawing><a:blip xmlns:a=\"urn:a\" r:embed=\"rIdP\"/></w:drawing></w:r></w:p>";
  std::string docx = package(body, relationship("rIdP", "image", "media/p.png"), {{"word/media/p.png", png(5, 4)}});
  // The trigger aborts the insert of "Third", and its message must arrive unchanged as the
  // import's error.
  auto imported = import_package(docx,
                                 "CREATE TRIGGER refuse_third BEFORE INSERT ON documents WHEN NEW.name = 'Third' "
                                 "BEGIN SELECT RAISE(ABORT, 'the third chapter is refused'); END;");
  EXPECT_EQ(imported.error, "the third chapter is refused");
  // Not even the import folder may remain under the Draft.
  EXPECT_EQ(imported.draft_children, 0u);
  EXPECT_EQ(imported.pictures, 0u);
  EXPECT_TRUE(imported.comments.empty());
  // The same package without the trigger comes in whole, picture included.
  auto whole = import_package(docx);
  EXPECT_EQ(whole.error, "");
  // The one child is the import folder; the chapters are below it.
  EXPECT_EQ(whole.draft_children, 1u);
  EXPECT_EQ(whole.pictures, 1u);
}

}  // namespace docx_import_test
