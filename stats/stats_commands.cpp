// Registration of the statistics commands with their argument keys; the bodies live in the
// subject headers. Every command that works on the project holds the database lock for its run.
#include "stats/stats_commands.h"

#include <chrono>
#include <mutex>

#include "project/app_state.h"
#include "stats/chronicle.h"
#include "stats/counting_switches.h"
#include "stats/day_activity.h"
#include "stats/document_targets.h"
#include "stats/goals.h"
#include "stats/manuscript_counts.h"
#include "stats/word_counter.h"

namespace tavlen::stats {

using registry::arg;
using registry::opt;
using registry::Runs;
using project::AppState;
using tavlen::Json;
using tavlen::Result;
using tavlen::Status;

namespace {

// The version written into every row of the writing log.
constexpr const char* kAppVersion = TAVLEN_APP_VERSION;

// The clock for commands that need the time; it is passed on as an argument, so the functions that
// do the work do not read it themselves.
tavlen::SystemTime now() { return std::chrono::system_clock::now(); }

// Runs `body` on the open project's database under its lock.
template <class Body>
auto with_db(AppState& state, Body body) {
  // The guard lives until the return value has been made, so the body's whole run and its result
  // fall under the lock. The plain auto return type drops references, so the caller gets a value
  // of its own; a body must still not return a pointer or view into the database.
  std::lock_guard lock(state.db_mutex);
  return body(state.db);
}

template <class T>
Result<Json> as_json(Result<T> value) {
  // An error passes through unchanged; only a value is converted, by the to_json of its type.
  // Callers wrap with_db in this, so the conversion runs after the lock has been released.
  if (!value) return value.take_error();
  return Json(*value);
}

void register_counter(registry::Registry& r) {
  // Works on the given text alone, so it takes neither the application state nor the lock.
  r.add("count_words", Runs::main, [](const std::string& text) { return Json(count_plain_text(text)); },
        arg<std::string>("text"));
  r.add("count_documents", Runs::main,
        [](const std::vector<std::string>& contents, AppState& state) {
          // Only the open project's choice is read under the lock; the counting runs without it.
          const bool footnotes = with_db(state, [](project::Database& db) { return get_count_footnotes(db).value_or(true); });
          Json words = Json::array();
          // One number per body, in the order given, so the caller can match them by index; an
          // empty list answers an empty array.
          for (const std::string& content : contents) words.push_back(count_tiptap_stats_and_pasted(content, footnotes).words);
          return words;
        },
        arg<std::vector<std::string>>("contents"), registry::app_state());
}

void register_activity(registry::Registry& r) {
  // Both activity readers go through as_json, so a failed query reaches the caller as an error and
  // not as an empty history.
  r.add("get_project_activity", Runs::main,
        [](AppState& state) { return as_json(with_db(state, [](project::Database& db) { return get_project_activity(db); })); },
        registry::app_state());
  r.add("get_project_time_activity", Runs::main,
        [](AppState& state) {
          return as_json(with_db(state, [](project::Database& db) { return get_project_time_activity(db); }));
        },
        registry::app_state());
  r.add("record_writing_minutes", Runs::main,
        [](std::int64_t minutes, AppState& state) {
          // Capturing by reference is sound because with_db runs the body before it returns. The
          // time is taken inside the body, after any wait for the lock, so minutes recorded around
          // midnight carry the moment of the write.
          return with_db(state, [&](project::Database& db) { return record_writing_minutes(db, minutes, now()); });
        },
        arg<std::int64_t>("minutes"), registry::app_state());
}

void register_goals_and_targets(registry::Registry& r) {
  // The getter answers a plain value and cannot fail, so it is converted directly without as_json.
  r.add("get_goal_settings", Runs::main,
        [](AppState& state) { return Json(with_db(state, [](project::Database& db) { return get_goal_settings(db); })); },
        registry::app_state());
  // The argument keys are matched to the lambda's parameters by position. Four neighbouring
  // parameters share the type std::int64_t, so swapping two keys would still compile and would
  // store, for example, the minutes as words.
  r.add("set_goal_settings", Runs::main,
        [](std::string mode, std::int64_t words_per_day, std::int64_t minutes_per_day, std::int64_t words_per_week,
           std::int64_t minutes_per_week, std::string period, AppState& state) {
          // Aggregate initialisation follows the declaration order of GoalSettings, so a field
          // moved there must be moved here too.
          GoalSettings goal{std::move(mode), words_per_day, minutes_per_day, words_per_week, minutes_per_week,
                            std::move(period)};
          return with_db(state, [&](project::Database& db) { return set_goal_settings(db, goal); });
        },
        arg<std::string>("mode"), arg<std::int64_t>("wordsPerDay"), arg<std::int64_t>("minutesPerDay"),
        arg<std::int64_t>("wordsPerWeek"), arg<std::int64_t>("minutesPerWeek"), arg<std::string>("period"),
        registry::app_state());
  // Like the goal, the target falls back to defaults and has no error to pass on.
  r.add("get_manuscript_target_settings", Runs::main,
        [](AppState& state) {
          return Json(with_db(state, [](project::Database& db) { return get_manuscript_target_settings(db); }));
        },
        registry::app_state());
  // The deadline is the one optional argument: left out, it arrives as none and clears the stored
  // date.
  r.add("set_manuscript_target_settings", Runs::main,
        [](std::int64_t target_words, std::optional<std::string> deadline, std::string writing_days, AppState& state) {
          ManuscriptTarget target{target_words, std::move(deadline), std::move(writing_days)};
          return with_db(state, [&](project::Database& db) { return set_manuscript_target_settings(db, target); });
        },
        arg<std::int64_t>("targetWords"), opt<std::string>("deadline"), arg<std::string>("writingDaysCsv"),
        registry::app_state());
  r.add("get_manuscript_target_celebrated", Runs::main,
        [](AppState& state) {
          return with_db(state, [](project::Database& db) { return get_manuscript_target_celebrated(db); });
        },
        registry::app_state());
  // Sets the flag either way; storing a new target does not touch it, so the caller has to send
  // false to have it cleared.
  r.add("set_manuscript_target_celebrated", Runs::main,
        [](bool celebrated, AppState& state) {
          return with_db(state, [&](project::Database& db) { return set_manuscript_target_celebrated(db, celebrated); });
        },
        arg<bool>("celebrated"), registry::app_state());
  r.add("get_document_targets", Runs::main,
        [](AppState& state) { return as_json(with_db(state, [](project::Database& db) { return get_document_targets(db); })); },
        registry::app_state());
  // Leaving out the words is the way to remove the targets of the listed documents, so a missing
  // value is no error here.
  r.add("set_document_targets", Runs::main,
        [](const std::vector<std::string>& ids, std::optional<std::int64_t> words, AppState& state) {
          return with_db(state, [&](project::Database& db) { return set_document_targets(db, ids, words); });
        },
        arg<std::vector<std::string>>("ids"), opt<std::int64_t>("words"), registry::app_state());
}

void register_switches(registry::Registry& r) {
  // Passes the Result on as it is, so an unreadable switch is reported as an error here, whereas
  // count_documents falls back to true.
  r.add("get_count_footnotes", Runs::main,
        [](AppState& state) { return with_db(state, [](project::Database& db) { return get_count_footnotes(db); }); },
        registry::app_state());
  // This setter is given the current time, unlike the one for pasted text below, which only needs
  // the new value.
  r.add("set_count_footnotes", Runs::main,
        [](bool enabled, AppState& state) {
          return with_db(state, [&](project::Database& db) { return set_count_footnotes(db, enabled, now()); });
        },
        arg<bool>("enabled"), registry::app_state());
  r.add("get_count_pasted_toward_goals", Runs::main,
        [](AppState& state) {
          return with_db(state, [](project::Database& db) { return get_count_pasted_toward_goals(db); });
        },
        registry::app_state());
  r.add("set_count_pasted_toward_goals", Runs::main,
        [](bool enabled, AppState& state) {
          return with_db(state, [&](project::Database& db) { return set_count_pasted_toward_goals(db, enabled); });
        },
        arg<bool>("enabled"), registry::app_state());
  // Keeps the name registered but always answers with an error. It takes no application state, so
  // it cannot reach the project, and the number sent is ignored.
  r.add("debug_set_clock_offset", Runs::main,
        [](std::int64_t) -> Status { return tavlen::err("not available in a release build"); },
        arg<std::int64_t>("seconds"));
}

void register_writing_log(registry::Registry& r) {
  // The argument is an object, so its key comes with the function that turns the JSON into a
  // NewBurst. The version is added here and not taken from the caller.
  r.add("record_writing_burst", Runs::main,
        [](const stats::chronicle::NewBurst& burst, AppState& state) {
          return with_db(state, [&](project::Database& db) { return stats::chronicle::record_burst(db, burst, kAppVersion); });
        },
        arg<stats::chronicle::NewBurst>("burst", &stats::chronicle::new_burst_from_json), registry::app_state());
  r.add("verify_chronicle", Runs::main,
        [](AppState& state) {
          return with_db(state, [](project::Database& db) { return stats::chronicle::first_broken_link(db); });
        },
        registry::app_state());
  // Only the date may be left out; limit and offset are required. All three are handed on
  // unchecked, so their bounds are a matter for bursts_page.
  r.add("list_bursts", Runs::main,
        [](const std::optional<std::string>& date, std::int64_t limit, std::int64_t offset, AppState& state) {
          return Json(with_db(state, [&](project::Database& db) { return stats::chronicle::bursts_page(db, date, limit, offset); }));
        },
        opt<std::string>("date"), arg<std::int64_t>("limit"), arg<std::int64_t>("offset"), registry::app_state());
}

void register_counts(registry::Registry& r) {
  // This goes through the variant with the backfill, so a command that looks like a pure read may
  // write rows, which is one more reason to hold the lock.
  r.add("get_project_stats", Runs::main,
        [](AppState& state) { return as_json(with_db(state, [](project::Database& db) { return get_draft_stats(db); })); },
        registry::app_state());
  r.add("get_chapter_word_counts", Runs::main,
        [](AppState& state) {
          return as_json(with_db(state, [](project::Database& db) { return get_chapter_word_counts(db); }));
        },
        registry::app_state());
  // The return type is spelled out because the lambda returns an error in one place and Json in
  // another, which cannot be deduced.
  r.add("get_document_word_counts", Runs::main,
        [](AppState& state) -> Result<Json> {
          auto counts = with_db(state, [](project::Database& db) { return get_document_word_counts(db); });
          if (!counts) return counts.take_error();
          // Starting from an object makes a project without documents answer {} and not null.
          Json answer = Json::object();
          // Built by hand because the wire form of each entry is a bare pair: a document of 120
          // words and 640 characters becomes [120, 640] under its id.
          for (const auto& [id, count] : *counts) answer[id] = Json::array({count.words, count.chars});
          return answer;
        },
        registry::app_state());
}

}  // namespace

// The entry point for the whole group: a new register function takes effect only once it is called
// here.
void register_commands(registry::Registry& r) {
  register_counter(r);
  register_activity(r);
  register_goals_and_targets(r);
  register_switches(r);
  register_writing_log(r);
  register_counts(r);
}

}  // namespace tavlen::stats
