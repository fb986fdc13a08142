// The hash-chained writing log: recording, verifying and listing bursts.
#include "stats/chronicle.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <utility>

#include "common/digest.h"
#include "stats/document_save.h"

namespace tavlen::stats::chronicle {

using project::Database;
using tavlen::Json;
using tavlen::Result;
using tavlen::Status;

namespace {

// The six bytes that precede the place in a row's hashed bytes.
constexpr std::string_view kPlaceLabel = "place:";

// Writes eight bytes, lowest first, on any machine, so a log verifies the same wherever it is
// read. The value 258 becomes 02 01 and six zero bytes. The fixed width keeps neighbouring counts
// from running into each other.
void append_le(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An empty text is accepted; only a missing key or a value of another type is an error.
Result<std::string> text_field(const Json& json, const char* key) {
  auto member = json.find(key);
  if (member == json.end()) return tavlen::err(std::string("The writing burst is missing the field “") + key + "”.");
  if (!member->is_string()) return tavlen::err(std::string("The writing burst's field “") + key + "” must be a text.");
  return member->get<std::string>();
}

// A missing optional field reads as 0, but one that is present must still be a whole number, so
// null is refused there too.
Result<std::int64_t> integer_field(const Json& json, const char* key, bool required) {
  auto member = json.find(key);
  if (member == json.end()) {
    if (!required) return std::int64_t{0};
    return tavlen::err(std::string("The writing burst is missing the field “") + key + "”.");
  }
  // The JSON library keeps large positive numbers as unsigned, and converting one above the signed
  // maximum would change its value. So 9223372036854775807 passes and 9223372036854775808 is
  // refused, as is 5.0, which is stored as a floating-point number. Negative whole numbers pass.
  const bool fits = member->is_number_integer() &&
                    (!member->is_number_unsigned() ||
                     member->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
  if (!fits) return tavlen::err(std::string("The writing burst's field “") + key + "” must be a whole number.");
  return member->get<std::int64_t>();
}

// SQLite keeps a type with each value and not just with the column, so the type has to be asked
// row by row.
bool is_int(const project::Statement& q, int column) { return q.type_at(column) == SQLITE_INTEGER; }
bool is_text(const project::Statement& q, int column) { return q.type_at(column) == SQLITE_TEXT; }

// Columns from `first`: at, doc_id, doc_name, kind (texts), the six counts (integers) and place
// (text) at `place_column`; false when any has another stored type, so that a row changed by hand
// to values of another type does not pass as a good row.
bool read_burst_columns(const project::Statement& q, int first, int place_column, NewBurst& burst) {
  // All types are checked before the first assignment, so `burst` is untouched when the answer is
  // false. With `first` = 1, columns 1 to 4 must be texts and 5 to 10 integers.
  for (int c = first; c < first + 4; ++c) {
    if (!is_text(q, c)) return false;
  }
  for (int c = first + 4; c < first + 10; ++c) {
    if (!is_int(q, c)) return false;
  }
  // The place has its own index because the two callers select it at different positions: 14 when
  // checking the chain, 11 when listing.
  if (!is_text(q, place_column)) return false;
  burst.at = q.text_at(first);
  burst.doc_id = q.text_at(first + 1);
  burst.doc_name = q.text_at(first + 2);
  burst.kind = q.text_at(first + 3);
  burst.words_added = q.int_at(first + 4);
  burst.words_removed = q.int_at(first + 5);
  burst.chars_added = q.int_at(first + 6);
  burst.chars_removed = q.int_at(first + 7);
  burst.pasted_words = q.int_at(first + 8);
  burst.pasted_chars = q.int_at(first + 9);
  burst.place = q.text_at(place_column);
  return true;
}

}  // namespace

// Reads no "place" from the JSON, since record_burst looks it up in the database. The first bad
// field, in the order of the two lists below, decides the error.
Result<NewBurst> new_burst_from_json(const Json& json) {
  if (!json.is_object()) return tavlen::err("The writing burst must be a JSON object.");
  NewBurst burst;
  for (auto [key, field] : {std::pair{"at", &burst.at}, std::pair{"doc_id", &burst.doc_id},
                            std::pair{"doc_name", &burst.doc_name}, std::pair{"kind", &burst.kind}}) {
    auto value = text_field(json, key);
    if (!value) return value.take_error();
    *field = std::move(*value);
  }
  // The flag marks required counts. A caller may leave out the pasted counts; they then read as 0,
  // which adds nothing to the hashed bytes.
  for (auto [key, field, required] :
       {std::tuple{"words_added", &burst.words_added, true}, std::tuple{"words_removed", &burst.words_removed, true},
        std::tuple{"chars_added", &burst.chars_added, true}, std::tuple{"chars_removed", &burst.chars_removed, true},
        std::tuple{"pasted_words", &burst.pasted_words, false},
        std::tuple{"pasted_chars", &burst.pasted_chars, false}}) {
    auto value = integer_field(json, key, required);
    if (!value) return value.take_error();
    *field = *value;
  }
  return burst;
}

void to_json(Json& json, const WritingBurst& burst) {
  json = Json::object();
  json["id"] = burst.id;
  json["at"] = burst.at;
  json["doc_id"] = burst.doc_id;
  json["doc_name"] = burst.doc_name;
  json["kind"] = burst.kind;
  json["words_added"] = burst.words_added;
  json["words_removed"] = burst.words_removed;
  json["chars_added"] = burst.chars_added;
  json["chars_removed"] = burst.chars_removed;
  json["pasted_words"] = burst.pasted_words;
  json["pasted_chars"] = burst.pasted_chars;
  json["place"] = burst.place;
}

// The order and width of the pieces joined here are a fixed format: any change gives stored rows
// another hash, and first_broken_link would report them as broken. With `with_name` false the
// result is the older form, which that check still accepts.
std::string digest(std::string_view prev_hash, const NewBurst& burst, std::string_view app_version, bool with_name) {
  std::string bytes;
  // The 64 bytes cover the six counts (48) and the length of the name (8). The label and place may
  // need more, in which case the string simply grows.
  bytes.reserve(prev_hash.size() + burst.at.size() + burst.doc_id.size() + burst.kind.size() + 64 +
                app_version.size() + burst.doc_name.size());
  bytes += prev_hash;
  bytes += burst.at;
  bytes += burst.doc_id;
  bytes += burst.kind;
  for (std::int64_t count : {burst.words_added, burst.words_removed, burst.chars_added, burst.chars_removed}) {
    // The cast keeps the bit pattern of a negative count, so -1 is hashed as eight 0xFF bytes.
    append_le(bytes, static_cast<std::uint64_t>(count));
  }
  // Rows written before these columns existed hash as they did then.
  if (burst.pasted_words != 0 || burst.pasted_chars != 0) {
    // One nonzero count brings in both: 0 words and 3 characters add 16 bytes, so the position of
    // each count stays clear.
    append_le(bytes, static_cast<std::uint64_t>(burst.pasted_words));
    append_le(bytes, static_cast<std::uint64_t>(burst.pasted_chars));
  }
  // A row at draft_place adds neither label nor place. Changing that constant would therefore
  // change the hashes expected of rows already stored.
  if (burst.place != draft_place) {
    bytes += kPlaceLabel;
    bytes += burst.place;
  }
  bytes += app_version;
  if (with_name) {
    // The length goes in front of the name, so the hash also fixes where the name begins.
    append_le(bytes, burst.doc_name.size());
    bytes += burst.doc_name;
  }
  return tavlen::sha256_hex(bytes);
}

Status record_burst(Database& db, const NewBurst& burst, std::string_view app_version) {
  // An edit that changed nothing counts as success and leaves no row. Bursts of any other kind are
  // recorded even when these four counts are zero.
  if (burst.kind == "edit" && burst.words_added == 0 && burst.words_removed == 0 && burst.chars_added == 0 &&
      burst.chars_removed == 0) {
    return {};
  }
  // The place found in the database replaces whatever the caller's burst holds. It must be set
  // before the digest, because the hash covers it.
  NewBurst placed = burst;
  placed.place = document_place(db, burst.doc_id);

  // A row chained to anything but the last hash would read as tampering ever after, so a failed
  // read of the last hash fails the recording instead.
  std::string prev_hash;
  {
    auto last = db.prepare("SELECT hash FROM writing_events ORDER BY id DESC LIMIT 1");
    if (!last) return last.take_error();
    auto row = last->step();
    if (!row) return row.take_error();
    // With no rows yet, prev_hash stays empty, which is also what first_broken_link expects of the
    // first row.
    if (*row) prev_hash = last->text_at(0);
  }
  const std::string hash = digest(prev_hash, placed, app_version, true);

  auto insert = db.prepare(
      "INSERT INTO writing_events (at, doc_id, doc_name, kind, words_added, words_removed, chars_added,"
      " chars_removed, pasted_words, pasted_chars, app_version, prev_hash, hash, place)"
      " VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)");
  if (!insert) return insert.take_error();
  // Binds from `placed`, the same values that were hashed. Storing anything else, such as the
  // caller's own place, would make this row fail its next check.
  insert->bind_text(1, placed.at).bind_text(2, placed.doc_id).bind_text(3, placed.doc_name).bind_text(4, placed.kind);
  insert->bind_int(5, placed.words_added).bind_int(6, placed.words_removed);
  insert->bind_int(7, placed.chars_added).bind_int(8, placed.chars_removed);
  insert->bind_int(9, placed.pasted_words).bind_int(10, placed.pasted_chars);
  insert->bind_text(11, app_version).bind_text(12, prev_hash).bind_text(13, hash).bind_text(14, placed.place);
  return insert->run();
}

// Has three outcomes: an error when the log cannot be read, an empty optional when every row fits
// (an empty log included), or the id of the first row that does not.
Result<std::optional<std::int64_t>> first_broken_link(Database& db) {
  auto query = db.prepare(
      "SELECT id, at, doc_id, doc_name, kind, words_added, words_removed, chars_added, chars_removed,"
      " pasted_words, pasted_chars, app_version, prev_hash, hash, place FROM writing_events ORDER BY id");
  if (!query) return tavlen::err("The writing log could not be checked: " + query.error());
  project::Statement& q = *query;
  // Holds the hash of the row before. It starts empty, so the first row must have an empty
  // prev_hash.
  std::string expected;
  for (;;) {
    auto row = q.step();
    if (!row) return tavlen::err("The writing log could not be checked: " + row.error());
    if (!*row) return std::optional<std::int64_t>{};
    const std::int64_t id = q.int_at(0);
    NewBurst burst;
    // A value of the wrong type is reported as a break at this row and not as a failed check.
    if (!read_burst_columns(q, 1, 14, burst) || !is_text(q, 11) || !is_text(q, 12) || !is_text(q, 13)) {
      return std::optional<std::int64_t>{id};
    }
    const std::string version = q.text_at(11);
    const std::string prev_hash = q.text_at(12);
    const std::string hash = q.text_at(13);
    // Rows written before the name was hashed verify without it.
    const bool fits = hash == digest(prev_hash, burst, version, true) || hash == digest(prev_hash, burst, version, false);
    // Two separate tests: the row must match its own hash, and it must follow the row before it.
    // If row 5 is removed from 4, 5, 6, row 6 still matches its own hash, but its prev_hash names
    // row 5 and not row 4, so 6 is returned.
    if (!fits || prev_hash != expected) return std::optional<std::int64_t>{id};
    expected = hash;
  }
}

// Lists the newest bursts first, with the id deciding between equal times so that pages keep a
// steady order. A date is compared with the first ten characters of `at`.
std::vector<WritingBurst> bursts_page(Database& db, const std::optional<std::string>& date, std::int64_t limit,
                                      std::int64_t offset) {
  // A limit of 0 becomes 1 and 1000 becomes 500. Negative values must not reach SQLite, which
  // takes a negative LIMIT as no limit at all.
  limit = std::clamp<std::int64_t>(limit, 1, 500);
  offset = std::max<std::int64_t>(offset, 0);
  constexpr const char* kColumns =
      "SELECT id, at, doc_id, doc_name, kind, words_added, words_removed, chars_added, chars_removed,"
      " pasted_words, pasted_chars, place";
  const std::string sql =
      std::string(kColumns) + (date ? " FROM writing_events WHERE substr(at, 1, 10) = ?1"
                                      " ORDER BY at DESC, id DESC LIMIT ?2 OFFSET ?3"
                                    : " FROM writing_events ORDER BY at DESC, id DESC LIMIT ?1 OFFSET ?2");
  std::vector<WritingBurst> page;
  auto query = db.prepare(sql);
  if (!query) return page;
  project::Statement& q = *query;
  // The date shifts the numbering: with it, limit and offset are parameters 2 and 3, without it 1
  // and 2.
  int next = 1;
  if (date) q.bind_text(next++, *date);
  q.bind_int(next++, limit);
  q.bind_int(next, offset);
  // A failed bind or step ends the page where it is.
  for (auto row = q.step(); row && *row; row = q.step()) {
    NewBurst burst;
    // Rows with a wrong stored type are skipped after LIMIT has counted them, so a page may hold
    // fewer rows than asked for without being the last.
    if (!is_int(q, 0) || !read_burst_columns(q, 1, 11, burst)) continue;
    // The values go in by position, so two swapped counts would still compile; keep them in the
    // order of the fields of WritingBurst.
    page.push_back(WritingBurst{q.int_at(0), burst.at, burst.doc_id, burst.doc_name, burst.kind, burst.words_added,
                                burst.words_removed, burst.chars_added, burst.chars_removed, burst.pasted_words,
                                burst.pasted_chars, burst.place});
  }
  return page;
}

}  // namespace tavlen::stats::chronicle
