// Timeline events: the event record, reading and writing single events and batches, whether an
// event's title follows its linked document's name, and the title synchronisation; with the two
// writes other subsystems need of the table (the events of deleted documents, deleted entries' ids).
//
// The interface reaches them through these commands (each locks the open project's database for
// its whole run; an error answer is the error's text):
//   "get_timeline_events"                                   -> get_timeline_events
//   "create_timeline_event" {title, description, storyDateLabel, storySortKey, plotlineId?,
//                            documentId?, endSortKey?, linkedEntryIds}  -> create_timeline_event
//   "update_timeline_event" {id, the same eight}            -> update_timeline_event
//   "update_timeline_event_sort_key" {id, storySortKey, endSortKey?} -> update_timeline_event_sort_key
//   "delete_timeline_event" {id}                            -> delete_timeline_event
//   "sync_timeline_event_titles"                            -> sync_timeline_event_titles
//   "create_timeline_events_batch" {events}                 -> create_timeline_events_batch
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::timeline {

// One event on the timeline's axis, in its answered key order.
struct TimelineEvent {
  std::string id;
  std::string title;
  std::string description;
  std::string story_date_label;        // the author's free-text story date; "" for none
  double story_sort_key = 0;           // where it starts on the axis
  std::optional<std::string> plotline_id;
  std::optional<std::string> document_id;
  std::string created_at;
  std::string updated_at;
  std::optional<double> end_sort_key;  // none for a single point
  std::string linked_entry_ids;        // the JSON text of an array of codex entry ids
};

Json to_json(const TimelineEvent& event);
Json to_json(const std::vector<TimelineEvent>& events);

// The values a create or a full update sends. `linked_entry_ids` is stored as sent.
struct EventFields {
  std::string title;
  std::string description;
  std::string story_date_label;
  double story_sort_key = 0;
  std::optional<std::string> plotline_id;
  std::optional<std::string> document_id;
  std::optional<double> end_sort_key;
  std::string linked_entry_ids;
};

// One item of a batch: snake_case keys, keys that are not fields ignored.
struct NewTimelineEvent {
  std::string title;
  std::string description;
  std::string story_date_label;
  double story_sort_key = 0;
  std::optional<std::string> plotline_id;
  std::optional<std::string> document_id;
  std::optional<double> end_sort_key;
  std::optional<std::string> linked_entry_ids;  // compacted; anything but an array of strings is "[]"
};

// The batch's items from the command's "events"; the reason names the item and its field.
Result<std::vector<NewTimelineEvent>> read_new_events(const Json& value);

// The sentence for an update of an event that is no longer stored.
inline constexpr const char* kEventGone = "That timeline event no longer exists.";

// Every event, by start key, then creation time. Rows that cannot be read are left out (and
// logged); a failed step ends the list with the rows read so far.
Result<std::vector<TimelineEvent>> get_timeline_events(project::Database& db);

// Whether an event's title follows its document: true without a document, or when the document's
// name equals the title; otherwise, for a stored event (`stored_id`) whose title and document both
// stay, what it had; false for anything else. Byte-wise comparisons.
Result<bool> title_follows_for(project::Database& db, const std::optional<std::string>& stored_id,
                               std::string_view title, const std::optional<std::string>& document_id);

Result<TimelineEvent> create_timeline_event(project::Database& db, const EventFields& fields);
// Replaces every field and decides the title's flag anew; an id that names no event is kEventGone.
// An end before the start is refused unless the event is stored with these very places.
Status update_timeline_event(project::Database& db, std::string_view id, const EventFields& fields);
// Sets both keys (no end removes the end); an id that names no event is kEventGone. An end before
// the start is refused unless the event is stored with these very places.
Status update_timeline_event_sort_key(project::Database& db, std::string_view id, double story_sort_key,
                                      std::optional<double> end_sort_key);
// Deletes the event (and the events under it); a missing id is no error.
Status delete_timeline_event(project::Database& db, std::string_view id);
// Gives every event that follows an existing document the document's current name; answers how
// many changed.
Result<std::int64_t> sync_timeline_event_titles(project::Database& db);

// Creates every item in one transaction, all sharing one time, each following its document's name
// (the batch adds chapters and scenes as they are); whole or nothing. Answers the events in the
// items' order.
Result<std::vector<TimelineEvent>> create_timeline_events_batch(project::Database& db,
                                                                const std::vector<NewTimelineEvent>& items);

// Deletes the events linked to these documents; run before the documents' rows go, inside the
// deletion's transaction.
Status delete_events_of_documents(project::Database& db, const std::vector<std::string>& document_ids);

// Drops the ids from every event's list, rewriting compactly only the lists that change;
// `updated_at` stays. Lists that do not read as arrays of strings are left alone.
Status drop_linked_entry_ids(project::Database& db, const std::unordered_set<std::string>& entry_ids);

}  // namespace tavlen::timeline
