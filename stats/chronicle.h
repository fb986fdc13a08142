// The writing log: an append-only table of writing bursts (one stretch of work in one document),
// each row carrying a SHA-256 over its content and the hash of the row before it, so that a row
// changed afterwards, or removed from anywhere but the end, is found by the verification.
//
// Commands (each locks the open project's database for its call):
//   "record_writing_burst" {burst} -> record_burst with this build's version (null)
//   "verify_chronicle"             -> first_broken_link: the id of the first row that does not
//                                     fit, or null when the chain is whole
//   "list_bursts" {date?, limit, offset} -> bursts_page; never an error
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "project/database.h"

namespace tavlen::stats::chronicle {

// The place every burst of the manuscript has; its rows hash as if the column did not exist.
inline constexpr const char* draft_place = "draft";

// A burst to append, as the interface sends it (snake_case keys).
struct NewBurst {
  std::string at;                 // local start time with its UTC offset, as sent
  std::string doc_id;
  std::string doc_name;
  std::string kind;               // the interface sends "edit"
  std::int64_t words_added = 0;
  std::int64_t words_removed = 0;
  std::int64_t chars_added = 0;
  std::int64_t chars_removed = 0;
  std::int64_t pasted_words = 0;  // 0 when the key is missing
  std::int64_t pasted_chars = 0;  // 0 when the key is missing
  std::string place = draft_place;  // not read from JSON: recording sets it from the binder
};
// The required keys at, doc_id, doc_name, kind and the four counts; other keys are ignored.
tavlen::Result<NewBurst> new_burst_from_json(const tavlen::Json& json);

// One row as listed (without the version and the hashes).
struct WritingBurst {
  std::int64_t id = 0;
  std::string at;
  std::string doc_id;
  std::string doc_name;
  std::string kind;
  std::int64_t words_added = 0;
  std::int64_t words_removed = 0;
  std::int64_t chars_added = 0;
  std::int64_t chars_removed = 0;
  std::int64_t pasted_words = 0;
  std::int64_t pasted_chars = 0;
  std::string place;
};
void to_json(tavlen::Json& json, const WritingBurst& burst);

// The hash of a row: SHA-256 over the previous hash, at, doc_id, kind, the four counts (8 bytes
// each, little-endian two's complement), the two pasted counts only when either is not 0, a
// fixed label and the place only when the place is not "draft", the version and, with the name,
// the name's byte length (8 bytes) and the name; 64 lower-case hexadecimal digits.
std::string digest(std::string_view prev_hash, const NewBurst& burst, std::string_view app_version, bool with_name);

// Appends a burst, its place taken from the binder; an "edit" burst that changed nothing is not
// written. Relies on the caller's database lock to keep the chain single.
tavlen::Status record_burst(project::Database& db, const NewBurst& burst, std::string_view app_version);

// The id of the first row whose hash or link does not fit, or whose columns were changed to
// values of another type; none when the whole chain fits. An error when the log could not be
// read to its end, so that a failed check never reads as an intact log.
tavlen::Result<std::optional<std::int64_t>> first_broken_link(project::Database& db);

// A page of the log, latest start first; with a date only the bursts that began on that local
// date. The limit is kept within 1 to 500 and a negative offset read as 0; unreadable rows are
// passed over and an unusable statement gives the empty list.
std::vector<WritingBurst> bursts_page(project::Database& db, const std::optional<std::string>& date,
                                      std::int64_t limit, std::int64_t offset);

}  // namespace tavlen::stats::chronicle
