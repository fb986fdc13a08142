// The figures made from the stored counts: the manuscript's words and characters (the Draft
// tree), each chapter's words in binder order, and every document's counts. Each first gives the
// documents without counts their row (backfill_missing_stats).
//
// Commands (each locks the open project's database for its call):
//   "get_project_stats"        -> get_draft_stats, as {"words", "chars"}
//   "get_chapter_word_counts"  -> get_chapter_word_counts, as [{"id", "name", "words"}]
//   "get_document_word_counts" -> get_document_word_counts, as {id: [words, chars]}
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/json.h"
#include "project/database.h"
#include "stats/word_counter.h"

namespace tavlen::stats {

struct ChapterWords {
  std::string id;
  std::string name;
  std::int64_t words = 0;  // the chapter's own words and those of everything below it
};
void to_json(tavlen::Json& json, const ChapterWords& chapter);

// The summed counts of the Draft tree's documents of counting types.
tavlen::Result<TextCount> get_draft_stats(project::Database& db);

// The same sum of the rows as they are stored, without the backfill: a read that writes nothing,
// for an answer that must stand when the counts cannot be written.
tavlen::Result<TextCount> read_draft_stats(project::Database& db);

// The chapters of the Draft in binder order, walking down through folders and parts only; a
// chapter's words include every document below it, notes and inner chapters too. An empty list
// when the root folders cannot be ensured.
tavlen::Result<std::vector<ChapterWords>> get_chapter_word_counts(project::Database& db);

// Every document of the project: its stored counts, or for a type the backfill leaves out
// (folders, parts, notes, imported documents, root folders) without a row, its body counted now.
tavlen::Result<std::map<std::string, TextCount>> get_document_word_counts(project::Database& db);

}  // namespace tavlen::stats
