// Day baselines, the day step of a save, the reckoning of a day and the writing minutes.
#include "stats/day_activity.h"

#include <chrono>

#include "project/sql_params.h"

namespace tavlen::stats {

namespace sql = project::sql;
using project::Database;
using tavlen::Result;
using tavlen::Status;

void to_json(tavlen::Json& json, const DailyActivity& activity) {
  json = tavlen::Json::object();
  json["words"] = activity.words;
  json["pasted_words"] = activity.pasted_words;
}

std::string day_key(tavlen::SystemTime when) { return tavlen::local_format(when, "%Y-%m-%d"); }

namespace {

constexpr std::chrono::seconds kBaselineKeep{604800};  // seven days

// Whether the query's single integer answer is non-zero; false when it gives no row.
Result<bool> ask(Database& db, std::string_view query, std::initializer_list<sql::Param> params) {
  auto value = sql::first_int(db, query, params);
  if (!value) return value.take_error();
  return value->value_or(0) != 0;
}

// The first counting save of a day, or one after the day's row was written by something else:
// what the day holds so far is carried, every baseline of the day restarts from its document's
// stored count, and baselines older than seven days go.
Status reset_day(Database& db, std::string_view day, tavlen::SystemTime now) {
  Status done = sql::run(db,
                         "UPDATE writing_activity SET words_carried = words_written,"
                         " pasted_carried = pasted_words_written WHERE date = ?1",
                         {day});
  if (!done) return done;
  done = sql::run(db,
                  "UPDATE doc_day_baseline SET words = COALESCE((SELECT s.word_count FROM document_stats s"
                  " WHERE s.doc_id = doc_day_baseline.doc_id), words), pasted_start = pasted_now"
                  " WHERE date = ?1",
                  {day});
  if (!done) return done;
  const std::string oldest_kept = day_key(now - kBaselineKeep);
  return sql::run(db, "DELETE FROM doc_day_baseline WHERE date < ?1", {oldest_kept});
}

}  // namespace

Status shift_baseline(Database& db, std::string_view doc_id, std::int64_t words_delta, std::int64_t pasted_delta) {
  return shift_baselines_except(db, "", doc_id, words_delta, pasted_delta);
}

Status shift_baselines_except(Database& db, std::string_view day, std::string_view doc_id, std::int64_t words_delta,
                              std::int64_t pasted_delta) {
  if (words_delta == 0 && pasted_delta == 0) return {};
  return sql::run(db,
                  "UPDATE doc_day_baseline SET words = words + ?3, pasted_start = pasted_start + ?4,"
                  " pasted_now = pasted_now + ?4 WHERE doc_id = ?2 AND date != ?1",
                  {day, doc_id, words_delta, pasted_delta});
}

Status apply_day_step(Database& db, tavlen::SystemTime now, std::string_view doc_id, const DayChange& change) {
  const std::string day = day_key(now);
  auto has_baseline =
      ask(db, "SELECT EXISTS(SELECT 1 FROM doc_day_baseline WHERE date = ?1 AND doc_id = ?2)", {day, doc_id});
  if (!has_baseline) return has_baseline.take_error();
  auto needs_reset = ask(db,
                         "SELECT words_reckoned IS NULL OR words_reckoned != words_written"
                         " FROM writing_activity WHERE date = ?1",
                         {day});
  if (!needs_reset) return needs_reset.take_error();

  const std::int64_t words_delta = change.new_words - change.old_words;
  const std::int64_t pasted_delta = change.new_pasted - change.old_pasted;
  if (!change.counts) {
    // What the document gained while it counted stays in the day; what it gains now does not.
    return shift_baseline(db, doc_id, words_delta, pasted_delta);
  }
  // The save's words are today's alone. The document's baselines of other days move with it, so
  // that a date that comes round again (the clock set back, a time zone to the west) does not
  // count the words written since its first count once more.
  if (Status others = shift_baselines_except(db, day, doc_id, words_delta, pasted_delta); !others) return others;

  if (!*has_baseline || *needs_reset) {
    auto any_baseline = ask(db, "SELECT EXISTS(SELECT 1 FROM doc_day_baseline WHERE date = ?1)", {day});
    if (!any_baseline) return any_baseline.take_error();
    if (*needs_reset || !*any_baseline) {
      if (Status reset = reset_day(db, day, now); !reset) return reset;
    }
    // The reset may have moved this document's baseline to its new count; its start goes back
    // to the count before this save, so that the save itself counts.
    Status placed = sql::run(db,
                             "INSERT INTO doc_day_baseline (date, doc_id, words, pasted_start, pasted_now)"
                             " VALUES (?1, ?2, ?3, ?4, ?4) ON CONFLICT(date, doc_id) DO UPDATE SET"
                             " words = excluded.words, pasted_start = excluded.pasted_start,"
                             " pasted_now = excluded.pasted_now",
                             {day, doc_id, change.old_words, change.old_pasted});
    if (!placed) return placed;
  }

  // Guarded so that a save whose pasted words did not move writes nothing here.
  Status latest = sql::run(db,
                           "UPDATE doc_day_baseline SET pasted_now = ?3"
                           " WHERE date = ?1 AND doc_id = ?2 AND pasted_now IS NOT ?3",
                           {day, doc_id, change.new_pasted});
  if (!latest) return latest;
  return reckon_today(db, day);
}

Status reckon_today(Database& db, std::string_view day) {
  auto deltas = sql::prepare(db,
                             "SELECT COALESCE(SUM(COALESCE(s.word_count, b.words) - b.words), 0),"
                             " COALESCE(SUM(b.pasted_now - b.pasted_start), 0)"
                             " FROM doc_day_baseline b LEFT JOIN document_stats s ON s.doc_id = b.doc_id"
                             " WHERE b.date = ?1",
                             {day});
  if (!deltas) return deltas.take_error();
  auto summed = deltas->step();
  if (!summed) return summed.take_error();
  const std::int64_t words_delta = *summed ? deltas->int_at(0) : 0;
  const std::int64_t pasted_delta = *summed ? deltas->int_at(1) : 0;

  std::int64_t carried_words = 0, carried_pasted = 0;
  if (auto carried = sql::prepare(db, "SELECT words_carried, pasted_carried FROM writing_activity WHERE date = ?1",
                                  {day})) {
    if (auto row = carried->step(); row && *row) {
      carried_words = carried->int_at(0);
      carried_pasted = carried->int_at(1);
    }
  }
  const std::int64_t words = carried_words + words_delta;
  const std::int64_t pasted = carried_pasted + pasted_delta;

  auto stored = sql::prepare(db, "SELECT words_written, pasted_words_written FROM writing_activity WHERE date = ?1",
                             {day});
  if (!stored) return stored.take_error();
  auto row = stored->step();
  if (!row) return row.take_error();
  const std::int64_t stored_words = *row ? stored->int_at(0) : 0;
  const std::int64_t stored_pasted = *row ? stored->int_at(1) : 0;
  if (stored_words == words && stored_pasted == pasted) return {};
  return sql::run(db,
                  "INSERT INTO writing_activity (date, words_written, pasted_words_written, words_reckoned)"
                  " VALUES (?1, ?2, ?3, ?2) ON CONFLICT(date) DO UPDATE SET words_written = ?2,"
                  " words_reckoned = ?2, pasted_words_written = ?3",
                  {day, words, pasted});
}

DailyActivity activity_for(Database& db, std::string_view day) {
  DailyActivity activity;
  auto stmt =
      sql::prepare(db, "SELECT words_written, pasted_words_written FROM writing_activity WHERE date = ?1", {day});
  if (!stmt) return activity;
  if (auto row = stmt->step(); row && *row) {
    activity.words = stmt->int_at(0);
    activity.pasted_words = stmt->int_at(1);
  }
  return activity;
}

Result<std::map<std::string, DailyActivity>> get_project_activity(Database& db) {
  auto stmt = db.prepare("SELECT date, words_written, pasted_words_written FROM writing_activity");
  if (!stmt) return stmt.take_error();
  std::map<std::string, DailyActivity> days;
  Status read =
      stmt->each_row([&] { days[stmt->text_at(0)] = DailyActivity{stmt->int_at(1), stmt->int_at(2)}; });
  if (!read) return read.take_error();
  return days;
}

Result<std::map<std::string, std::int64_t>> get_project_time_activity(Database& db) {
  auto stmt = db.prepare("SELECT date, minutes_written FROM writing_time_activity");
  if (!stmt) return stmt.take_error();
  std::map<std::string, std::int64_t> days;
  Status read = stmt->each_row([&] { days[stmt->text_at(0)] = stmt->int_at(1); });
  if (!read) return read.take_error();
  return days;
}

Status set_day_history(Database& db, std::string_view day, std::int64_t words, std::int64_t pasted,
                       std::int64_t minutes) {
  Status done = sql::run(db,
                         "INSERT INTO writing_activity (date, words_written, pasted_words_written) VALUES (?1, ?2, ?3)"
                         " ON CONFLICT(date) DO UPDATE SET words_written = ?2, pasted_words_written = ?3,"
                         " words_reckoned = NULL",
                         {day, words, pasted});
  if (!done) return done;
  return sql::run(db,
                  "INSERT INTO writing_time_activity (date, minutes_written) VALUES (?1, ?2)"
                  " ON CONFLICT(date) DO UPDATE SET minutes_written = ?2",
                  {day, minutes});
}

Status record_writing_minutes(Database& db, std::int64_t minutes, tavlen::SystemTime now) {
  return sql::run(db,
                  "INSERT INTO writing_time_activity (date, minutes_written) VALUES (?1, ?2)"
                  " ON CONFLICT(date) DO UPDATE SET minutes_written = minutes_written + excluded.minutes_written",
                  {day_key(now), minutes});
}

}  // namespace tavlen::stats
