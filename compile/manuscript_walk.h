// The manuscript walk: the Draft's binder tree turned into the ordered sections every writer and
// preview takes. All its rules live in walk_tree:
//
// - Binder order, depth first. A document excluded from compile is skipped with everything below
//   it, and so are "note" and "imported" documents.
// - A special page is one section of its own: front matter (role 1, is_front_matter), back matter
//   (role 2, is_back_matter) or a full-page picture (role 6).
// - A "part" is one section (role 5); it is the part_id of everything below it. A part marked as a
//   separate book gives its title as the book_scope of itself and everything below it.
// - A "chapter", and a "folder" whose children (those not skipped) are all scenes, make one
//   chapter section (role 0, opens_chapter): the document's own content, then the content of each
//   scene below it (depth first), with a "sceneBreak" block between two pieces that are not
//   empty. Its other children follow as sections of their own. A folder acting as a chapter gets
//   the kind "chapter".
// - Any other folder only holds what is below it. A scene outside a chapter, and a document of a
//   type the walk does not know, is a section of its own (role 3).
// - Chapter numbers count the chapter sections that are not a prologue or an epilogue, from 1 in
//   each book (the main book and every separate one).
// - A leading heading whose text is the section's title (white space, ASCII case and curly
//   quotes aside) is taken out of the content; word counts come from the one counter afterwards;
//   title_changed is always false.
// - A selection walk keeps only chosen documents: a chapter section joins only the chosen
//   scenes, with the chapter's own content only when the chapter is chosen, and is made when
//   either is; folders are still entered.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "binder/document_record.h"
#include "common/result.h"
#include "compile/section.h"
#include "project/database.h"

namespace tavlen::compile {

// Where a walk starts and what it keeps.
struct WalkOptions {
  const std::set<std::string>* selection = nullptr;  // none: every document
  bool count_footnotes = true;                      // the project's counting choice
  bool count_words = true;                          // off where only the shape of the book is read
};

// The sections of the subtree below `root_id` (the root itself not included) among `documents`.
std::vector<Section> walk_tree(const std::vector<binder::Document>& documents,
                               const std::string& root_id, const WalkOptions& options);

// The whole Draft (root folders ensured), or the database's error. An empty Draft gives no
// sections.
Result<std::vector<Section>> walk_draft_with_config(project::Database& db);

// The whole Draft as walk_draft_with_config walks it, without counting its words: what a preview
// reads of the rest of the book (chapter numbers, citations, the index), where counting is most
// of the walk's time.
Result<std::vector<Section>> walk_draft_uncounted(project::Database& db);

// The walk of the whole Draft limited to the documents with these ids.
Result<std::vector<Section>> walk_draft_with_selection(project::Database& db,
                                                       const std::set<std::string>& ids);

// What a preview of a document with everything inside it shows.
struct PreviewSections {
  std::vector<Section> sections;
  bool left_out = false;  // sections were dropped at the word limit
};

// The sections of a document and its descendants in book order, each with the chapter number
// that the section of the same title and kind has in the whole Draft's walk. Sections are taken
// while the words already taken stay below `word_limit` (the first always). None when the
// document has no descendants but notes, or its walk gives no section.
Result<std::optional<PreviewSections>> preview_sections_under(project::Database& db,
                                                              std::string_view doc_id,
                                                              std::uint32_t word_limit);

// Whether the document is a scene under a folder or chapter whose chapter section in the whole
// Draft's walk starts with the scene's first block (empty and break-only paragraphs passed over).
Result<bool> scene_opens_its_chapter(project::Database& db, std::string_view doc_id);

// The document's chapter kind when it is exactly "prologue" or "epilogue".
std::optional<std::string> chapter_kind_of(const binder::Document& doc);

}  // namespace tavlen::compile
