// Saving a document's content: the stored form of its body, its row of counts, the day step
// that turns a change in the manuscript into today's writing, and the answer the editor shows.
// Beside it the other writes and reads of a body that the rest of the program shares.
//
// Command (locks the open project's database for the whole save):
//   "update_document_content" {id, content, wordCount?, charCount?, pastedWords?}
//       -> save_document, answered as the SaveResult; the three numbers are decoded and not
//          used: every count comes from the content.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "clock.h"
#include "database.h"
#include "day_activity.h"
#include "json.h"

namespace stats {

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

// Saves a body given in editor form at `now`: stores it (an unchanged body leaves updated_at
// alone), writes the document's counts, runs the day step (counting only for a document of a
// counting type inside the Draft tree) and answers the new counts with today's activity and the
// manuscript's totals. A document that does not exist answers an error and nothing is written.
// The body's UPDATE commits first; the counts, the day step and the answer's reads then run in
// one transaction, so a failure there keeps the text, leaves the counts as they were and answers
// the database's message (the next save repairs the counts).
tavlen::Result<SaveResult> save_document(tavlen::Database& db, std::string_view id, std::string_view content,
                                         tavlen::SystemTime now);

// Stores a body given in editor form without touching any statistics (compile's picture repair,
// the import's chapter marking). An unchanged body or an unknown id changes nothing.
tavlen::Status update_document_content(tavlen::Database& db, std::string_view id, std::string_view content);

// A document's body in editor form; "Query returned no rows" when the document does not exist.
tavlen::Result<std::string> get_document_content(tavlen::Database& db, std::string_view id);

// Replaces a body so that the change is not writing (a snapshot restore): stores it, writes the
// new counts and shifts the document's baseline of the day of `now` by the change. A document
// that does not exist answers an error.
tavlen::Status replace_document_text(tavlen::Database& db, std::string_view id, std::string_view content,
                                     tavlen::SystemTime now);

// The root folder a document lies in: "notes", "research" or "trash" from the nearest ancestor
// with a role, else "draft" (also for a root folder itself, an unknown id or a failed query).
std::string document_place(tavlen::Database& db, std::string_view id);

// The document types that never count toward the manuscript, as an SQL list.
inline constexpr const char* kUncountedTypes = "('folder', 'system_folder', 'imported', 'note', 'part')";

}  // namespace stats
