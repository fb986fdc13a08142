// The sample book's year of writing history: the daily figures and the writing bursts behind
// them, both drawn from fixed xorshift sequences so that every run of one day writes the same
// history, counted back from the local date of the run.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "project/database.h"

namespace tavlen::tools::seed_demo {

// Marsaglia's 32-bit xorshift (13, 17, 5); each draw answers the new state.
struct XorShift32 {
  std::uint32_t x;
  std::uint32_t draw() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  }
};

// One day of the history as stored.
struct WrittenDay {
  std::string date;  // local calendar date, "%Y-%m-%d"
  std::int64_t words = 0;
  std::int64_t pasted = 0;
  std::int64_t minutes = 0;
};

// Prints a progress line to `out`; nothing when `out` is null (a seeding inside the application,
// whose standard output may be a protocol).
[[gnu::format(printf, 2, 3)]] inline void say(std::FILE* out, const char* format, ...) {
  if (!out) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(out, format, args);
  va_end(args);
}

// The days of the year up to `today` ("%Y-%m-%d") that the history writes, oldest first: the last
// fourteen always, older ones when the draw allows.
std::vector<WrittenDay> history_days(const std::string& today);

// Writes the days' figures for the year up to today under the header "Backfilling a year of
// writing activity"; answers the days stored. A day that fails is printed and counted.
std::vector<WrittenDay> seed_writing_activity(project::Database& db, std::size_t& failed_steps, std::FILE* out);

// Writes one to three bursts per stored day into the writing log, in one transaction, spread over
// the Draft's chapters and scenes that have text; a day's bursts add up to its words.
void seed_writing_sessions(project::Database& db, const std::vector<WrittenDay>& days, std::size_t& failed_steps,
                           std::FILE* out);

}  // namespace tavlen::tools::seed_demo
