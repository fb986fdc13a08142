// The sample book's writing history: the daily figures of a year and the bursts behind them.
#include "tools/internal/seed_history.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "binder/document_record.h"
#include "common/clock.h"
#include "stats/chronicle.h"
#include "stats/day_activity.h"
#include "stats/document_save.h"

namespace tavlen::tools::seed_demo {

namespace chr = std::chrono;

namespace {

// The two seeds are fixed, so the sample shows the same pattern of days and bursts on each run,
// shifted to the current date. The bursts have a seed of their own, so a change to how they are
// drawn leaves the daily figures alone. An xorshift generator needs a start other than zero, since
// zero only ever yields zero.
constexpr std::uint32_t kActivitySeed = 0x9E3779B9;
constexpr std::uint32_t kSessionSeed = 0x1B54A9D3;
constexpr const char* kVersion = "1.8.5";

// Answers nothing when the three numbers are not there or do not form a calendar day, so
// "2023-02-30" is refused by ok() although sscanf reads it.
std::optional<chr::sys_days> parse_date(const std::string& text) {
  int y = 0;
  unsigned m = 0, d = 0;
  if (std::sscanf(text.c_str(), "%d-%u-%u", &y, &m, &d) != 3) return std::nullopt;
  const chr::year_month_day date{chr::year{y}, chr::month{m}, chr::day{d}};
  if (!date.ok()) return std::nullopt;
  return chr::sys_days{date};
}

std::string date_text(chr::sys_days day) {
  const chr::year_month_day date{day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return text;
}

// The machine's UTC offset now, as "+hh:mm" or "-hh:mm".
std::string local_offset() {
  // strftime's %z has no colon, so "+0100" is cut after the hour into "+01" and "00". Text of
  // another length counts as UTC.
  std::string z = local_format(chr::system_clock::now(), "%z");  // "+0100"
  if (z.size() != 5) return "+00:00";
  return z.substr(0, 3) + ":" + z.substr(3);
}

struct SessionDoc {
  std::string id;
  std::string name;
};

}  // namespace

// Walks from 364 days back to today, so the days come out oldest first, and seed_writing_sessions
// relies on that order to move through the draft. A date that does not parse gives an empty list.
// The order of the draws is part of the result: one draw more or less changes the days after it.
std::vector<WrittenDay> history_days(const std::string& today_text) {
  std::vector<WrittenDay> days;
  const auto today = parse_date(today_text);
  if (!today) return days;
  XorShift32 rng{kActivitySeed};
  for (int back = 364; back >= 0; --back) {
    // The last 14 days, today included, are always written. Each earlier day is kept when its draw
    // falls below 62 of 100, and a skipped day uses up just that one draw.
    if (back >= 14 && rng.draw() % 100 >= 62) continue;
    WrittenDay day;
    day.date = date_text(*today - chr::days{back});
    // Gives 150 to 1599 words. About one day in ten has a quarter of them pasted.
    day.words = rng.draw() % 1450 + 150;
    day.pasted = rng.draw() % 10 == 0 ? day.words / 4 : 0;
    const std::uint32_t x = rng.draw();
    // 3641/65536 is close to 1/18, so this is about 18 words a minute in whole numbers: 1000 words
    // give 55 minutes, plus 0 to 14 from the draw.
    day.minutes = day.words * 3641 / 65536 + x % 15;
    days.push_back(std::move(day));
  }
  return days;
}

// Answers only the days whose figures were stored, so that the bursts written from them never
// belong to a day without a daily total.
std::vector<WrittenDay> seed_writing_activity(project::Database& db, std::size_t& failed_steps, std::FILE* out) {
  say(out, "\u2500\u2500 Backfilling a year of writing activity ");
  for (int i = 0; i < 19; ++i) say(out, "\u2500");
  say(out, "\n");
  std::vector<WrittenDay> stored;
  std::int64_t words = 0;
  for (WrittenDay& day : history_days(local_date_today())) {
    if (Status set = stats::set_day_history(db, day.date, day.words, day.pasted, day.minutes); !set) {
      std::fprintf(stderr, "seed writing_activity failed for %s: %s\n", day.date.c_str(), set.error().c_str());
      ++failed_steps;
      continue;
    }
    words += day.words;
    stored.push_back(std::move(day));
  }
  say(out, "  %zu writing days over the last year, ~%lld total words logged\n", stored.size(),
              static_cast<long long>(words));
  return stored;
}

// Splits each day's words into one to three bursts and spreads them over the draft's documents.
// The first burst that fails ends the work and counts as one failed step, however many bursts were
// still to come.
void seed_writing_sessions(project::Database& db, const std::vector<WrittenDay>& days, std::size_t& failed_steps,
                           std::FILE* out) {
  auto fail = [&](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    ++failed_steps;
  };
  auto all = binder::get_all_documents(db);
  if (!all) {
    fail("seed_writing_sessions: could not read the draft: " + all.error());
    return;
  }
  std::vector<SessionDoc> docs;
  for (const auto& doc : *all) {
    if ((doc.doc_type == "scene" || doc.doc_type == "chapter") && !doc.content.empty() &&
        stats::document_place(db, doc.id) == "draft") {
      docs.push_back({doc.id, doc.name});
    }
  }
  // Also guards the arithmetic below: the day count is a divisor, and the document count less one
  // is the upper bound of a clamp.
  if (days.empty() || docs.empty()) return;

  // One transaction makes the year's bursts one write; without one they are written one by one.
  auto transaction = project::Transaction::begin(db);
  XorShift32 rng{kSessionSeed};
  const std::int64_t doc_count = static_cast<std::int64_t>(docs.size());
  const std::int64_t day_count = static_cast<std::int64_t>(days.size());
  std::size_t sessions_written = 0;
  for (std::int64_t i = 0; i < day_count; ++i) {
    const WrittenDay& day = days[static_cast<std::size_t>(i)];
    // Moves through the documents in step with the year: with 200 days and 40 documents, day 100
    // centres on document 20 and day 199 on document 39.
    const std::int64_t centre = i * doc_count / day_count;
    const std::int64_t sessions = rng.draw() % 3 + 1;
    std::int64_t hour = rng.draw() % 6 + 8;
    std::int64_t remaining = day.words, pasted_left = day.pasted;
    for (std::int64_t k = 1; k <= sessions; ++k) {
      const bool last = k == sessions;
      std::int64_t words;
      if (!last) {
        // A burst before the last takes an even share plus 0 to 59 words, never more than is left,
        // and the last takes the rest. For 900 words in three bursts the base is 300, so 320 and
        // 340 would leave 240.
        const std::int64_t base = std::max<std::int64_t>(day.words / sessions, 1);
        words = std::min<std::int64_t>(rng.draw() % 60 + base, remaining);
      } else {
        words = remaining;
      }
      words = std::max<std::int64_t>(words, 1);
      std::int64_t removed;
      // One burst in four is a heavier revision that removes a third of its words plus up to 39.
      // The others remove at most 24.
      if (rng.draw() % 4 == 0) {
        removed = words / 3 + rng.draw() % 40;
      } else {
        removed = rng.draw() % 25;
      }
      std::int64_t pasted = 0;
      if (pasted_left > 0) {
        // A burst before the last passes the paste on half of the time. The part taken never
        // exceeds the burst's own words, so pasted words stay a subset of the added ones.
        const bool skip = !last && rng.draw() % 2 == 1;
        if (!skip) {
          pasted = std::min(pasted_left, words);
          pasted_left -= pasted;
        }
      }
      // Picks the centre or one of the three documents before it. Near the start of the draft the
      // clamp holds the index at 0.
      const std::int64_t index = std::clamp<std::int64_t>(centre - rng.draw() % 4, 0, doc_count - 1);
      const std::int64_t minute = rng.draw() % 60;
      char time[32];
      // A day starts between 8 and 13, and two gaps of up to 4 hours reach 21 at the latest, so
      // the cap of 22 matters only if those ranges grow.
      std::snprintf(time, sizeof time, "T%02d:%02d:00", static_cast<int>(std::min<std::int64_t>(hour, 22)),
                    static_cast<int>(minute));
      const SessionDoc& doc = docs[static_cast<std::size_t>(index)];
      stats::chronicle::NewBurst burst;
      burst.at = day.date + time + local_offset();
      burst.doc_id = doc.id;
      burst.doc_name = doc.name;
      burst.kind = "edit";
      burst.words_added = words;
      burst.words_removed = removed;
      burst.chars_added = 6 * words;
      burst.chars_removed = 6 * removed;
      burst.pasted_words = pasted;
      burst.pasted_chars = 6 * pasted;
      if (Status recorded = stats::chronicle::record_burst(db, burst, kVersion); !recorded) {
        // Dropping the transaction rolls the year's bursts back.
        fail("seed_writing_sessions: " + recorded.error());
        return;
      }
      ++sessions_written;
      remaining -= words;
      const std::uint32_t x = rng.draw();
      // Early bursts can use up the day's words, in which case the day has fewer bursts than were
      // drawn.
      if (remaining <= 0) break;
      hour += x % 4 + 1;
    }
  }
  if (transaction) {
    if (Status committed = transaction->commit(); !committed) {
      fail("seed_writing_sessions: could not commit: " + committed.error());
      return;
    }
  }
  say(out, "  %zu writing sessions behind those days\n", sessions_written);
}

}  // namespace tavlen::tools::seed_demo
