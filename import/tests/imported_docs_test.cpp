// Imported documents: typing by title, FAQ content, title stripping, heading downgrades, keyword
// mapping, and the prologue and epilogue marking on a real project file.
#include "import/imported_docs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "binder/document_create.h"
#include "binder/root_folders.h"
#include "common/ids.h"
#include "import/import_commit.h"

namespace imported_docs_test {

using namespace tavlen::import;
using tavlen::document::NodeKind;
using tavlen::document::TiptapDoc;
namespace fs = std::filesystem;

// Shorthand for blocks holding a single text node; head() makes a level 2 heading.
TiptapNode para(const std::string& text) { return TiptapNode::paragraph({TiptapNode::text_node(text)}); }
TiptapNode head(const std::string& text) { return TiptapNode::heading(2, {TiptapNode::text_node(text)}); }

TEST(TitleToDocType, TypesFrontAndBackMatterByTitle) {
  const std::pair<const char*, const char*> cases[] = {
      {"  TITLE PAGE  ", "title_page"}, {"Half-Title", "title_page"},
      {"Table of Contents", "toc"}, {"Contents of the Box", ""},
      {"Prefaces", "preface"}, {"Copyright 2024", "copyright"}, {"Legal Notices", "copyright"},
      {"Glossary of Terms", "glossary"}, {"Glossary", "glossary"}, {"Glossary Terms", ""},
      {"A Note on the Glossary", ""},
      {"FAQ", "book_club"}, {"Faq: shipping", "book_club"}, {"Frequently Asked Questions", "book_club"},
      {"Reader's Guide", "book_club"},
      {"Acknowledgements", "acknowledgments"}, {"Also by Jane Doe", "also_by"},
      {"Other Works by Jane", "also_by"},
      {"About the Author and Acknowledgments", "about_author"}, {"About the Writers", "about_author"},
      {"Chapter One", ""}, {"ÉPIGRAPH", ""}, {"Epigraph", "epigraph"}, {"", ""},
  };
  for (const auto& [title, type] : cases) {
    // An empty type in the table means that no type is expected, which value_or turns into the
    // same empty string.
    EXPECT_EQ(title_to_doc_type(title).value_or(""), type) << title;
  }
}

// Two kinds of evidence have different thresholds. Two question headings are too few and three
// suffice, whereas two blocks opening with a marker such as "Q.", "q:" or "Question:" are enough,
// be they headings or paragraphs.
TEST(IsFaqContent, CountsQuestionHeadingsAndBlocks) {
  EXPECT_TRUE(is_faq_content({head("What is it?"), head("Why?"), head("Q: How")}));
  EXPECT_FALSE(is_faq_content({head("What is it?"), head("Why?"), para("Answer")}));
  EXPECT_TRUE(is_faq_content({para("Q. one"), para("Q. two")}));
  EXPECT_TRUE(is_faq_content({head("Question: when"), para("q: where")}));
  EXPECT_FALSE(is_faq_content({}));
  // Nested blocks are not looked at.
  EXPECT_FALSE(is_faq_content({TiptapNode::blockquote({para("Q: a"), para("Q: b")})}));
}

// The comparison ignores case and outer spaces on both sides, so "CHAPTER ONE " equals " Chapter
// One". A final period or a doubled inner space makes the texts differ, and an image or a list is
// kept whatever it holds.
TEST(StripLeadingTitleMatch, RemovesOnlyAnExactRepeat) {
  struct Case {
    TiptapNode first;
    bool removed;
  };
  const Case cases[] = {
      {TiptapNode::heading(1, {TiptapNode::text_node("CHAPTER ONE ")}), true},
      {para("Chapter One."), false},
      {para("Chapter  One"), false},
      {TiptapNode::image("x.png"), false},
      {TiptapNode::bullet_list(TiptapNode::list_items({{TiptapNode::text_node("Chapter One")}})), false},
      {para(""), false},
  };
  for (const auto& c : cases) {
    // The second paragraph must survive in every case, so a removal leaves one node and a refusal
    // leaves two.
    std::vector<TiptapNode> nodes{c.first, para("Text")};
    EXPECT_EQ(strip_leading_title_match(nodes, " Chapter One"), c.removed);
    EXPECT_EQ(nodes.size(), c.removed ? 1u : 2u);
  }
}

// The level goes away with the change to Subheading, while textAlign stays. The heading inside the
// blockquote keeps its type because the walk does not descend.
TEST(DowngradeHeadings, TopLevelOnlyKeepingOtherAttributes) {
  TiptapNode heading = TiptapNode::heading(1, {TiptapNode::text_node("A")});
  heading.attrs.set("textAlign", "center");
  std::vector<TiptapNode> nodes{heading, TiptapNode::blockquote({TiptapNode::heading(1, {})})};
  downgrade_headings(nodes);
  EXPECT_EQ(nodes[0].type, NodeKind::Subheading);
  EXPECT_FALSE(nodes[0].attrs.contains("level"));
  EXPECT_EQ(*nodes[0].attrs.find("textAlign"), "center");
  EXPECT_EQ(nodes[1].content[0].type, NodeKind::Heading);
}

// Case is ignored, but a leading space makes the keyword unknown, and unknown keywords fall back
// to "paragraph".
TEST(CanonicalNodeType, MapsKeywordsWithoutTrimming) {
  EXPECT_EQ(canonical_node_type("Verse"), "verseBlock");
  EXPECT_EQ(canonical_node_type(" verse"), "paragraph");
  EXPECT_EQ(canonical_node_type("ALIGNMENTBLOCK"), "insetBlock");
  EXPECT_EQ(canonical_node_type("WrittenNote"), "writtenNote");
}

// Only a name made up of spaces is replaced; any other is stored as given, outer spaces included.
// Both timestamps must be equal on a new document.
TEST(MakeDoc, BlankNamesBecomeUntitled) {
  EXPECT_EQ(make_doc("a", "p", "   ", "", "chapter", 0, "", "").name, "Untitled");
  auto doc = make_doc("a", "p", " Chapter 1 ", "", "chapter", 3, "syn", "");
  EXPECT_EQ(doc.name, " Chapter 1 ");
  EXPECT_EQ(doc.position, 3);
  EXPECT_EQ(doc.created_at, doc.updated_at);
  EXPECT_EQ(doc.linked_entry_ids, "[]");
}

// A project file in a scratch folder with its root folders.
struct Project {
  // Must stay declared before db: members are initialized in declaration order, and open() already
  // uses this path while db is being built.
  fs::path folder = fs::temp_directory_path() / ("tavlen-import-" + tavlen::new_uuid());
  tavlen::project::Database db;
  std::string draft;

  Project() : db(open()) { draft = tavlen::binder::seed_system_folders(db)->draft_id; }
  ~Project() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  tavlen::project::Database open() {
    fs::create_directories(folder);
    auto opened = tavlen::project::Database::open(folder / "book.tavlen", {});
    return std::move(*opened);
  }
  // Appends a document after its parent's existing children and returns its new id, so siblings
  // stand in the order of the calls.
  std::string add(const std::string& parent, const std::string& name, const std::string& type,
                  const std::string& content = "") {
    auto doc = make_doc(new_id(), parent, name, content, type,
                        *tavlen::binder::next_child_position(db, parent), "", "");
    EXPECT_TRUE(tavlen::binder::create_document(db, doc));
    return doc.id;
  }
  // Unwraps both the result and the optional inside it, so the id must belong to an existing
  // document.
  tavlen::binder::Document get(const std::string& id) {
    return **tavlen::binder::get_document_by_id(db, id);
  }
};

TEST(MarkPrologueAndEpilogue, MarksOnlyNewChaptersAndScenesAmongChapters) {
  Project p;
  std::string old_prologue = p.add(p.draft, "Prologue", "chapter");
  // The snapshot separates old from new, so it must be taken after the old prologue is added and
  // before everything else. Its five ids are that prologue and four seeded documents.
  auto before = doc_ids(p.db);
  ASSERT_EQ(before.size(), 5u);
  std::string folder = p.add(p.draft, "Imported", "folder");
  // Capitals and a trailing space still match, whereas the longer title "Prologue: The Storm"
  // below must not.
  std::string prologue = p.add(folder, "PROLOGUE ", "chapter");
  std::string storm = p.add(folder, "Prologue: The Storm", "chapter");
  // The first paragraph repeats the title, so the promotion to chapter should strip it and leave
  // one of the two blocks.
  std::string body = TiptapDoc{"doc", {para("Epilogue"), para("The end.")}}.to_json();
  std::string epilogue = p.add(folder, "Epilogue", "scene", body);
  // The parent here is a chapter, not a folder of chapters, so this scene must stay a scene.
  std::string inner = p.add(storm, "Epilogue", "scene");
  // This folder holds scenes only. Its "Prologue" has no chapter beside it and is not promoted,
  // unlike the "Epilogue" scene in the imported folder.
  std::string scenes = p.add(p.draft, "Scenes", "folder");
  std::string lone = p.add(scenes, "Prologue", "scene");
  p.add(scenes, "Other", "scene");

  mark_prologue_and_epilogue(p.db, before);

  EXPECT_EQ(p.get(prologue).chapter_kind.value_or(""), "prologue");
  EXPECT_FALSE(p.get(storm).chapter_kind);
  auto promoted = p.get(epilogue);
  EXPECT_EQ(promoted.doc_type, "chapter");
  EXPECT_EQ(promoted.chapter_kind.value_or(""), "epilogue");
  EXPECT_EQ(TiptapDoc::parse(promoted.content).content.size(), 1u);
  EXPECT_EQ(p.get(inner).doc_type, "scene");
  EXPECT_EQ(p.get(lone).doc_type, "scene");
  // The title matches, but the id is in the snapshot, so a chapter from before the import stays
  // unmarked.
  EXPECT_FALSE(p.get(old_prologue).chapter_kind);
}

}  // namespace imported_docs_test
