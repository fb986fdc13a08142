// The writing log: the hashed bytes of a row, recording, the verification finding each kind of
// tampering by its row, and the listing's pages.
#include <gtest/gtest.h>

#include "common/digest.h"
#include "stats/chronicle.h"
#include "stats/tests/book.h"

using book::Book;
using tavlen::stats::chronicle::NewBurst;

namespace {

// Pins the byte layout of a burst's digest, then works on a chain of rows in an in-memory project.
// Log builds that chain through record_burst, which links each row to the hash before it, and
// first_broken_link walks it and answers the id of the first row that does not fit, or nothing.
// The tampering tests change rows by plain SQL behind the recorder's back. Row ids follow the
// order of recording, so the expected ids below depend on the order in which Log adds its rows.
constexpr const char* kVersion = "1.8.5";

// Fields not set here keep NewBurst's defaults: nothing removed, nothing pasted, place "draft".
// Characters are five per word, so a burst of 8 words has 40, a figure that the hand-written row
// and the listing's JSON below rely on.
NewBurst burst(const std::string& at, const std::string& doc_id, std::int64_t words_added, const std::string& name = "One") {
  NewBurst b;
  b.at = at;
  b.doc_id = doc_id;
  b.doc_name = name;
  b.kind = "edit";
  b.words_added = words_added;
  b.chars_added = words_added * 5;
  return b;
}

// A count as the digest sees it: eight bytes, lowest first, here for values up to 255. The zeros
// are built by length because a "\0" literal would end at its first byte and add nothing.
std::string le(std::uint8_t low) { return std::string(1, static_cast<char>(low)) + std::string(7, '\0'); }

TEST(Chronicle, HashedBytesOfTheWorkedExample) {
  NewBurst b = burst("2025-01-02T09:30:00+01:00", "abc", 5);
  b.chars_added = 27;
  const std::string base = "2025-01-02T09:30:00+01:00" + std::string("abc") + "edit" + le(5) + le(0) + le(0x1B) + le(0);
  // The name is preceded by its length and comes last. Sizes: 25 (at) + 3 (doc_id) + 4 (kind) + 4
  // × 8 (counts) = 64, plus 5 for the version = 69, plus 8 + 3 for the name = 80.
  const std::string named = base + "1.8.5" + le(3) + "One";
  const std::string unnamed = base + "1.8.5";
  ASSERT_EQ(named.size(), 80u);
  ASSERT_EQ(unnamed.size(), 69u);
  EXPECT_EQ(tavlen::stats::chronicle::digest("", b, kVersion, true), tavlen::sha256_hex(named));
  EXPECT_EQ(tavlen::stats::chronicle::digest("", b, kVersion, false), tavlen::sha256_hex(unnamed));

  // Pasted counts and a place other than "draft" enter the bytes between the counts and the
  // version, adding 16 + 6 + 5 to the 80 and giving 107. With their default values they add
  // nothing at all, as the 80 bytes above show, so a change to these defaults would change
  // existing hashes.
  b.pasted_words = 2;
  b.pasted_chars = 9;
  b.place = "notes";
  const std::string placed = base + le(2) + le(9) + "place:" + "notes" + "1.8.5" + le(3) + "One";
  ASSERT_EQ(placed.size(), 107u);
  EXPECT_EQ(tavlen::stats::chronicle::digest("", b, kVersion, true), tavlen::sha256_hex(placed));
  // The previous row's hash goes in front of everything else, which is what ties a row to its
  // predecessor.
  EXPECT_EQ(tavlen::stats::chronicle::digest("prev", b, kVersion, true), tavlen::sha256_hex("prev" + placed));
}

TEST(Chronicle, ReadingABurst) {
  // The pasted counts and the place may be absent and take their defaults, and an unknown key is
  // ignored. The other eight fields are given here; the cases below show a missing one refused by
  // name, and 1.5 refused instead of being cut to 1.
  auto read = tavlen::stats::chronicle::new_burst_from_json(tavlen::Json::parse(
      R"({"at":"a","doc_id":"d","doc_name":"n","kind":"edit","words_added":1,"words_removed":2,"chars_added":3,"chars_removed":4,"extra":true})"));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->pasted_words, 0);
  EXPECT_EQ(read->place, "draft");
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"doc_id":"d","doc_name":"n","kind":"edit","words_added":1,"words_removed":2,"chars_added":3,"chars_removed":4})",
       "The writing burst is missing the field “at”."},
      {R"({"at":"a","doc_id":"d","doc_name":"n","kind":"edit","words_added":1.5,"words_removed":2,"chars_added":3,"chars_removed":4})",
       "The writing burst's field “words_added” must be a whole number."},
      {R"({"at":1,"doc_id":"d","doc_name":"n","kind":"edit","words_added":1,"words_removed":2,"chars_added":3,"chars_removed":4})",
       "The writing burst's field “at” must be a text."},
      {"[]", "The writing burst must be a JSON object."},
  };
  for (const Case& c : cases) {
    auto bad = tavlen::stats::chronicle::new_burst_from_json(tavlen::Json::parse(c.json));
    ASSERT_FALSE(bad) << c.json;
    EXPECT_EQ(bad.error(), c.error);
  }
}

// A log of five rows in the Draft and one in Notes.
struct Log {
  Book b;
  std::string scene, note;
  Log() {
    scene = b.add(b.roots.draft_id, "scene");
    note = b.add(b.roots.notes_id, "note");
    for (int i = 1; i <= 5; ++i) record(burst("2025-01-0" + std::to_string(i) + "T09:00:00+01:00", scene, i));
    NewBurst in_notes = burst("2025-01-06T09:00:00+01:00", note, 6);
    in_notes.pasted_words = 2;
    record(in_notes);
  }
  // A void member because ASSERT_TRUE returns from its function, which a constructor does not
  // allow. A failure ends this call alone; the test goes on.
  void record(const NewBurst& burst) {
    auto done = tavlen::stats::chronicle::record_burst(b.db, burst, kVersion);
    ASSERT_TRUE(done) << done.error();
  }
  // A check that could not run answers -1, which is no row's id, so it cannot pass for an intact
  // log or for an expected broken row.
  std::optional<std::int64_t> verify() {
    auto result = tavlen::stats::chronicle::first_broken_link(b.db);
    EXPECT_TRUE(result) << result.error();
    return result ? *result : std::optional<std::int64_t>(-1);
  }
};

TEST(Chronicle, RecordsChainedRowsWithTheirPlace) {
  Log log;
  EXPECT_EQ(log.b.value("SELECT prev_hash FROM writing_events WHERE id = 1"), "");
  EXPECT_EQ(log.b.value("SELECT prev_hash = (SELECT hash FROM writing_events WHERE id = 1) FROM writing_events WHERE id = 2"), "1");
  // The sixth burst was handed over with the default place, yet its row says "notes": the recorder
  // takes the place from where the document lies.
  EXPECT_EQ(log.b.value("SELECT group_concat(place) FROM writing_events"), "draft,draft,draft,draft,draft,notes");
  EXPECT_EQ(log.b.value("SELECT app_version FROM writing_events WHERE id = 6"), "1.8.5");
  EXPECT_EQ(log.verify(), std::nullopt);

  // An edit that changed nothing is not written; another kind is.
  NewBurst nothing = burst("2025-01-07T09:00:00+01:00", log.scene, 0);
  // Pasted words alone do not make an edit a change: with no words or characters added or removed,
  // the burst is dropped without an error.
  nothing.pasted_words = 3;
  log.record(nothing);
  EXPECT_EQ(log.b.value("SELECT COUNT(*) FROM writing_events"), "6");
  nothing.kind = "sprint";
  log.record(nothing);
  EXPECT_EQ(log.b.value("SELECT COUNT(*) FROM writing_events"), "7");
  EXPECT_EQ(log.verify(), std::nullopt);
}

TEST(Chronicle, VerificationFindsTheTamperedRow) {
  // A changed value breaks its own row, since the hash no longer fits. A deleted row shows at its
  // successor: without row 3, row 4 still names row 3's hash, and without row 1, row 2 stands
  // first with a prev_hash that is not empty. Rows cut from the end leave a shorter chain that is
  // whole in itself, so nothing is reported.
  struct Case {
    const char* sql;
    std::optional<std::int64_t> broken;
  } cases[] = {
      {"UPDATE writing_events SET at = '2025-01-03T10:00:00+01:00' WHERE id = 3", 3},
      {"UPDATE writing_events SET doc_id = 'other' WHERE id = 2", 2},
      {"UPDATE writing_events SET kind = 'paste' WHERE id = 4", 4},
      {"UPDATE writing_events SET words_added = 500 WHERE id = 1", 1},
      {"UPDATE writing_events SET chars_removed = 1 WHERE id = 5", 5},
      {"UPDATE writing_events SET pasted_words = 0 WHERE id = 6", 6},
      {"UPDATE writing_events SET doc_name = 'Renamed' WHERE id = 2", 2},
      {"UPDATE writing_events SET place = 'draft' WHERE id = 6", 6},
      {"UPDATE writing_events SET app_version = '9.9.9' WHERE id = 3", 3},
      {"UPDATE writing_events SET prev_hash = '' WHERE id = 4", 4},
      {"UPDATE writing_events SET hash = upper(hash) WHERE id = 5", 5},
      {"UPDATE writing_events SET words_added = 'lots' WHERE id = 3", 3},  // a value of another type
      {"DELETE FROM writing_events WHERE id = 3", 4},
      {"DELETE FROM writing_events WHERE id = 1", 2},
      {"DELETE FROM writing_events WHERE id >= 5", std::nullopt},
  };
  for (const Case& c : cases) {
    // A fresh log for each case, because the answer is the first broken row and earlier damage
    // would hide later damage.
    Log log;
    book::exec(log.b.db, c.sql);
    EXPECT_EQ(log.verify(), c.broken) << c.sql;
  }
}

TEST(Chronicle, ARowHashedWithoutTheNameVerifiesAndItsNameCanChange) {
  Log log;
  NewBurst old = burst("2025-01-08T09:00:00+01:00", log.scene, 8);
  const std::string prev = log.b.value("SELECT hash FROM writing_events WHERE id = 6");
  // Row 7 is hashed without its name, and verification accepts a hash that fits either form. The
  // insert must carry the same values as the burst, 8 words and 40 characters, and the columns it
  // leaves out must default to what NewBurst holds.
  const std::string hash = tavlen::stats::chronicle::digest(prev, old, kVersion, false);
  book::exec(log.b.db, "INSERT INTO writing_events (at, doc_id, doc_name, kind, words_added, chars_added, app_version,"
                       " prev_hash, hash) VALUES ('" + old.at + "', '" + old.doc_id + "', 'One', 'edit', 8, 40, '1.8.5', '" +
                       prev + "', '" + hash + "')");
  EXPECT_EQ(log.verify(), std::nullopt);
  book::exec(log.b.db, "UPDATE writing_events SET doc_name = 'Anything' WHERE id = 7");
  EXPECT_EQ(log.verify(), std::nullopt);
}

TEST(Chronicle, AVerificationThatCannotRunIsAnError) {
  Log log;
  book::exec(log.b.db, "ALTER TABLE writing_events RENAME TO writing_events_old");
  auto result = tavlen::stats::chronicle::first_broken_link(log.b.db);
  // The failed check must be an error and not an empty answer, which would read as an intact log.
  // The listing has no such channel and answers an empty page.
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().rfind("The writing log could not be checked: ", 0), 0u) << result.error();
  EXPECT_TRUE(tavlen::stats::chronicle::bursts_page(log.b.db, std::nullopt, 10, 0).empty());
}

TEST(Chronicle, ListsPagesLatestFirst) {
  Log log;
  auto ids = [&](const std::optional<std::string>& date, std::int64_t limit, std::int64_t offset) {
    std::string out;
    for (const auto& row : tavlen::stats::chronicle::bursts_page(log.b.db, date, limit, offset)) {
      out += (out.empty() ? "" : ",") + std::to_string(row.id);
    }
    return out;
  };
  // Equal start times are ordered by id, higher first, so row 7 comes before row 6 and pages stay
  // stable.
  log.record(burst("2025-01-06T09:00:00+01:00", log.scene, 7));  // same start as row 6
  // A limit of 0 is raised to 1 and an offset of -5 to 0. No date means every day, while an empty
  // date matches no row.
  struct Case {
    std::optional<std::string> date;
    std::int64_t limit, offset;
    const char* ids;
  } cases[] = {
      {std::nullopt, 10, 0, "7,6,5,4,3,2,1"}, {std::nullopt, 0, 0, "7"},     {std::nullopt, 1000, 0, "7,6,5,4,3,2,1"},
      {std::nullopt, 2, -5, "7,6"},           {std::nullopt, 2, 2, "5,4"},    {std::string("2025-01-06"), 10, 0, "7,6"},
      {std::string(""), 10, 0, ""},           {std::string("2025-01-02"), 10, 0, "2"},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(c.date, c.limit, c.offset), c.ids) << c.date.value_or("all") << c.limit;
  auto first = tavlen::stats::chronicle::bursts_page(log.b.db, std::string("2025-01-06"), 1, 1);
  ASSERT_EQ(first.size(), 1u);
  // The dump fixes the keys and their order as well as the values; the hashes and the version are
  // not part of a listed row.
  EXPECT_EQ(tavlen::Json(first[0]).dump(),
            R"({"id":6,"at":"2025-01-06T09:00:00+01:00","doc_id":")" + log.note +
                R"(","doc_name":"One","kind":"edit","words_added":6,"words_removed":0,"chars_added":30,)"
                R"("chars_removed":0,"pasted_words":2,"pasted_chars":0,"place":"notes"})");
}

}  // namespace
