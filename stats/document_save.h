// What the statistics make of a document's changed body, once the binder has stored it: its row
// of counts, the day step that turns a change in the manuscript into today's writing, and the
// answer the editor shows of a save. The binder tells them through the services record
// (counting_services.h); the body itself belongs to the binder (document_body.h).
#pragma once

#include <cstdint>
#include <string>

#include "common/clock.h"
#include "common/json.h"
#include "project/database.h"
#include "project/services.h"
#include "stats/day_activity.h"

namespace tavlen::stats {

// The answer of a save; the one record of the statistics written with camelCase keys.
struct SaveResult {
  std::int64_t words = 0;        // of the new body
  std::int64_t chars = 0;        // of the new body
  std::int64_t words_delta = 0;  // new words less those of the body stored before
  std::int64_t chars_delta = 0;
  std::string today;             // the day key of the save
  DailyActivity today_activity;  // that day's figures after the save
  std::int64_t draft_words = 0;  // the manuscript's totals after the save
  std::int64_t draft_chars = 0;
};
// {"words", "chars", "wordsDelta", "charsDelta", "today", "todayActivity", "draftWords", "draftChars"}
void to_json(tavlen::Json& json, const SaveResult& result);

// Counts a body saved from the editor: writes the document's counts, runs the day step (counting
// only for a document of a counting type inside the Draft tree) and answers the new counts with
// today's activity and the manuscript's totals. The text's UPDATE has committed before; these
// steps run in one transaction, so a failure leaves the counts as they were (the next save repairs
// them, and the failure is logged) and the answer is read without them, by reads that write
// nothing: the save itself stands, and no failure is answered for it.
SaveResult count_saved_body(project::Database& db, const project::BodyChange& change);

// Counts a body that was replaced without being writing (a snapshot restore): writes the new
// counts and shifts the document's baseline of the day of the change by it, so that the day's
// activity keeps its value.
tavlen::Status count_replaced_body(project::Database& db, const project::BodyChange& change);

// The root folder a document lies in: "notes", "research" or "trash" from the nearest ancestor
// with a role, else "draft" (also for a root folder itself, an unknown id or a failed query).
std::string document_place(project::Database& db, std::string_view id);

// The document types that never count toward the manuscript, as an SQL list.
inline constexpr const char* kUncountedTypes = "('folder', 'system_folder', 'imported', 'note', 'part')";

}  // namespace tavlen::stats
