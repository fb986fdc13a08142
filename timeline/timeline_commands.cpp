// Registration of the timeline's commands: each decodes its arguments, locks the project database
// for its whole run and hands over to the operation of this folder that does the work.
#include "timeline/timeline_commands.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "project/app_state.h"
#include "timeline/plotlines_markers.h"
#include "timeline/story_dates.h"
#include "timeline/timeline_events.h"
#include "timeline/timeline_settings.h"
#include "timeline/timeline_shift.h"

namespace tavlen::timeline {

using project::AppState;
using registry::app_state;
using registry::arg;
using registry::opt;
using registry::Runs;

namespace {

using Text = std::string;
using OptText = std::optional<std::string>;
using OptNumber = std::optional<double>;
using Ids = std::vector<std::string>;

// Registers the timeline's commands in four groups, with handlers that capture nothing and get the
// state through a parameter. An entry gives the name, the thread, the handler and then one
// descriptor per handler parameter, matched by position. The decoded values reach the handler,
// which takes db_mutex before it calls the operation. A Result holding a record or a list passes
// through this helper, which hands an error on and otherwise picks the to_json overload for the
// type; a bare status or plain value is returned directly.
template <class Record>
Result<Json> answer(Result<Record> value) {
  if (!value) return value.take_error();
  return to_json(*value);
}

// Descriptors and handler parameters have to be changed together. Neighbours of the same type,
// such as title and description, would swap without a compile error if only one side were
// reordered.
void register_events(registry::Registry& r) {
  r.add("get_timeline_events", Runs::main,
        [](AppState& state) {
          // The guard is released after the return expression has been evaluated, so the JSON is
          // also built under the lock.
          std::lock_guard lock(state.db_mutex);
          return answer(get_timeline_events(state.db));
        },
        app_state());
  // The texts are taken by value and moved into EventFields, whose members are filled by position:
  // title, description, label, start, plotline, document, end, linked ids. The answer is the new
  // record, so the caller learns its id and timestamps without a second read.
  r.add("create_timeline_event", Runs::main,
        [](AppState& state, Text title, Text description, Text label, double start, OptText plotline,
           OptText document, OptNumber end, Text linked) {
          std::lock_guard lock(state.db_mutex);
          return answer(create_timeline_event(
              state.db, EventFields{std::move(title), std::move(description), std::move(label), start,
                                    std::move(plotline), std::move(document), end, std::move(linked)}));
        },
        app_state(), arg<Text>("title"), arg<Text>("description"), arg<Text>("storyDateLabel"),
        arg<double>("storySortKey"), opt<Text>("plotlineId"), opt<Text>("documentId"), opt<double>("endSortKey"),
        arg<Text>("linkedEntryIds"));
  // This replaces the whole event. A plotline, document or end that arrives empty is stored as
  // NULL, so a caller that changes one field has to send the others back as well.
  r.add("update_timeline_event", Runs::main,
        [](AppState& state, const Text& id, Text title, Text description, Text label, double start,
           OptText plotline, OptText document, OptNumber end, Text linked) {
          std::lock_guard lock(state.db_mutex);
          return update_timeline_event(
              state.db, id,
              EventFields{std::move(title), std::move(description), std::move(label), start, std::move(plotline),
                          std::move(document), end, std::move(linked)});
        },
        app_state(), arg<Text>("id"), arg<Text>("title"), arg<Text>("description"), arg<Text>("storyDateLabel"),
        arg<double>("storySortKey"), opt<Text>("plotlineId"), opt<Text>("documentId"), opt<double>("endSortKey"),
        arg<Text>("linkedEntryIds"));
  // Moves an event without touching its texts, links or title flag. Both ends are written, so an
  // empty endSortKey removes a stored end.
  r.add("update_timeline_event_sort_key", Runs::main,
        [](AppState& state, const Text& id, double start, OptNumber end) {
          std::lock_guard lock(state.db_mutex);
          return update_timeline_event_sort_key(state.db, id, start, end);
        },
        app_state(), arg<Text>("id"), arg<double>("storySortKey"), opt<double>("endSortKey"));
  // An id that matches no event still succeeds, unlike the two updates above, which report the
  // event as gone.
  r.add("delete_timeline_event", Runs::main,
        [](AppState& state, const Text& id) {
          std::lock_guard lock(state.db_mutex);
          return delete_timeline_event(state.db, id);
        },
        app_state(), arg<Text>("id"));
  // Answers with the number of events whose title was changed, 0 when all were up to date.
  r.add("sync_timeline_event_titles", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return sync_timeline_event_titles(state.db);
        },
        app_state());
  // read_new_events is the decoder for the list, so a malformed item is refused before the handler
  // runs and before the lock is taken. The keys inside the items are in snake case
  // (story_sort_key), while the arguments of the single-event commands are in camel case
  // (storySortKey).
  r.add("create_timeline_events_batch", Runs::main,
        [](AppState& state, const std::vector<NewTimelineEvent>& events) {
          std::lock_guard lock(state.db_mutex);
          return answer(create_timeline_events_batch(state.db, events));
        },
        app_state(), arg<std::vector<NewTimelineEvent>>("events", &read_new_events));
}

// Both kinds follow one pattern: reads and creates go through answer because they carry records,
// while updates and deletes return the operation's status as it is.
void register_plotlines_and_markers(registry::Registry& r) {
  r.add("get_timeline_markers", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return answer(get_timeline_markers(state.db));
        },
        app_state());
  r.add("create_timeline_marker", Runs::main,
        [](AppState& state, const Text& label, double start, OptNumber end, const Text& color) {
          std::lock_guard lock(state.db_mutex);
          return answer(create_timeline_marker(state.db, label, start, end, color));
        },
        app_state(), arg<Text>("label"), arg<double>("startKey"), opt<double>("endKey"), arg<Text>("color"));
  // Label, both keys and color are passed together, so a caller changing only the color sends the
  // current keys along with it.
  r.add("update_timeline_marker", Runs::main,
        [](AppState& state, const Text& id, const Text& label, double start, OptNumber end, const Text& color) {
          std::lock_guard lock(state.db_mutex);
          return update_timeline_marker(state.db, id, label, start, end, color);
        },
        app_state(), arg<Text>("id"), arg<Text>("label"), arg<double>("startKey"), opt<double>("endKey"),
        arg<Text>("color"));
  r.add("delete_timeline_marker", Runs::main,
        [](AppState& state, const Text& id) {
          std::lock_guard lock(state.db_mutex);
          return delete_timeline_marker(state.db, id);
        },
        app_state(), arg<Text>("id"));
  r.add("get_timeline_plotlines", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return answer(get_timeline_plotlines(state.db));
        },
        app_state());
  // No position is accepted here; a plotline's position is an argument of the update command only.
  r.add("create_timeline_plotline", Runs::main,
        [](AppState& state, const Text& name, const Text& color, const OptText& entry) {
          std::lock_guard lock(state.db_mutex);
          return answer(create_timeline_plotline(state.db, name, color, entry));
        },
        app_state(), arg<Text>("name"), arg<Text>("color"), opt<Text>("codexEntryId"));
  r.add("update_timeline_plotline", Runs::main,
        [](AppState& state, const Text& id, const Text& name, const Text& color, std::int32_t position,
           const OptText& entry) {
          std::lock_guard lock(state.db_mutex);
          return update_timeline_plotline(state.db, id, name, color, position, entry);
        },
        app_state(), arg<Text>("id"), arg<Text>("name"), arg<Text>("color"), arg<std::int32_t>("position"),
        opt<Text>("codexEntryId"));
  r.add("delete_timeline_plotline", Runs::main,
        [](AppState& state, const Text& id) {
          std::lock_guard lock(state.db_mutex);
          return delete_timeline_plotline(state.db, id);
        },
        app_state(), arg<Text>("id"));
}

// The view and the unit label travel as plain text, while the calendar is a structured value with
// a decoder and a to_json of its own.
void register_settings(registry::Registry& r) {
  r.add("get_timeline_calendar", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          // The calendar is handed straight to to_json and not to answer: this read yields a
          // calendar, not a Result, so there is no error to pass on.
          return to_json(get_timeline_calendar(state.db));
        },
        app_state());
  // calendar_from_json decodes the argument, so the handler receives a complete TimelineCalendar
  // and a refused one never reaches the database.
  r.add("set_timeline_calendar", Runs::main,
        [](AppState& state, const TimelineCalendar& calendar) {
          std::lock_guard lock(state.db_mutex);
          return set_timeline_calendar(state.db, calendar);
        },
        app_state(), arg<TimelineCalendar>("calendar", &calendar_from_json));
  r.add("get_timeline_view", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return get_timeline_view(state.db);
        },
        app_state());
  r.add("set_timeline_view", Runs::main,
        [](AppState& state, const Text& view) {
          std::lock_guard lock(state.db_mutex);
          return set_timeline_view(state.db, view);
        },
        app_state(), arg<Text>("view"));
  r.add("get_timeline_unit_label", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return get_timeline_unit_label(state.db);
        },
        app_state());
  r.add("set_timeline_unit_label", Runs::main,
        [](AppState& state, const Text& label) {
          std::lock_guard lock(state.db_mutex);
          return set_timeline_unit_label(state.db, label);
        },
        app_state(), arg<Text>("label"));
}

void register_shift_and_story_dates(registry::Registry& r) {
  // The three selectors are optional and go on unchanged, which keeps an absent id list distinct
  // from an empty one. Any default has to be applied in shift_timeline, not here.
  r.add("shift_timeline_events", Runs::main,
        [](AppState& state, double delta, OptNumber from_key, const std::optional<Ids>& ids,
           const std::optional<Ids>& marker_ids) {
          std::lock_guard lock(state.db_mutex);
          return shift_timeline(state.db, delta, from_key, ids, marker_ids);
        },
        app_state(), arg<double>("delta"), opt<double>("fromKey"), opt<Ids>("ids"), opt<Ids>("markerIds"));
  r.add("story_date_label_count", Runs::main,
        [](AppState& state) {
          std::lock_guard lock(state.db_mutex);
          return story_date_label_count(state.db);
        },
        app_state());
  // One command serves both directions, chosen by intoPeriods; palette is a required argument in
  // either.
  r.add("convert_story_dates", Runs::main,
        [](AppState& state, bool into_periods, const Ids& palette) {
          std::lock_guard lock(state.db_mutex);
          return convert_story_dates(state.db, into_periods, palette);
        },
        app_state(), arg<bool>("intoPeriods"), arg<Ids>("palette"));
}

}  // namespace

// The groups share nothing but the registry and no entry refers to another, so a new command can
// go into whichever group fits its subject.
void register_commands(registry::Registry& r) {
  register_events(r);
  register_plotlines_and_markers(r);
  register_settings(r);
  register_shift_and_story_dates(r);
}

}  // namespace tavlen::timeline
