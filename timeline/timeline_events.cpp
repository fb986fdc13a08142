// Reading and writing timeline events, the title-follows decision and the title synchronisation.
#include "timeline/timeline_events.h"

#include "common/applog.h"
#include "common/clock.h"
#include "common/ids.h"
#include "project/sql_params.h"
#include "timeline/internal/json_fields.h"
#include "timeline/linked_entry_ids.h"

namespace tavlen::timeline {

using project::Database;
using project::Statement;
namespace sql = project::sql;

namespace {

// Keeps timeline events in the database and turns rows into records and records into JSON.
// Creates, single or batched, meet in insert_event; updates check the new place against the stored
// one first. title_follows_for decides the flag that sync_timeline_event_titles later acts on, so
// the two have to agree on its meaning. The column order here is a contract with event_from_row,
// which reads by index. Events of one batch share created_at, so those that also share a sort key
// have no defined order among themselves.
constexpr const char* kSelectEvents =
    "SELECT id, title, description, story_date_label, story_sort_key, plotline_id, document_id, created_at,"
    " updated_at, end_sort_key, linked_entry_ids FROM timeline_events ORDER BY story_sort_key, created_at";

// Stops at the first column that cannot be read and returns its error. Only plotline_id,
// document_id and end_sort_key use the optional readers. A column inserted in the middle of the
// SELECT would shift each index after it, so new ones belong at the end.
Result<TimelineEvent> event_from_row(const Statement& row) {
  TimelineEvent event;
  if (Status read = sql::text_columns(row, {{&event.id, "id"},
                                            {&event.title, "title"},
                                            {&event.description, "description"},
                                            {&event.story_date_label, "story_date_label"}});
      !read) {
    return read.take_error();
  }
  auto start = sql::real_column(row, 4, "story_sort_key");
  if (!start) return start.take_error();
  event.story_sort_key = *start;
  auto plotline = sql::optional_text_column(row, 5, "plotline_id");
  if (!plotline) return plotline.take_error();
  event.plotline_id = std::move(*plotline);
  auto document = sql::optional_text_column(row, 6, "document_id");
  if (!document) return document.take_error();
  event.document_id = std::move(*document);
  auto created = sql::text_column(row, 7, "created_at");
  if (!created) return created.take_error();
  event.created_at = std::move(*created);
  auto updated = sql::text_column(row, 8, "updated_at");
  if (!updated) return updated.take_error();
  event.updated_at = std::move(*updated);
  auto end = optional_real_column(row, 9, "end_sort_key");
  if (!end) return end.take_error();
  event.end_sort_key = *end;
  auto linked = sql::text_column(row, 10, "linked_entry_ids");
  if (!linked) return linked.take_error();
  event.linked_entry_ids = std::move(*linked);
  return event;
}

// A stored event's place and a new one: an end before the start is refused only when the change
// brings it. Earlier builds stored such events, and a rename or a move to another lane sends their
// places back as they are; refusing those would leave the event beyond every edit.
Status check_event_span(Database& db, std::string_view id, double start, std::optional<double> end) {
  // The stored row is looked up only for a reversed span. Start 5 with end 8, or with no end, goes
  // straight to check_span; start 5 with end 3 goes on to the query.
  if (!end || !(*end < start)) return check_span(start, end, "event");
  auto stmt = sql::prepare(db, "SELECT story_sort_key, end_sort_key FROM timeline_events WHERE id = ?1", {id});
  if (!stmt) return stmt.take_error();
  auto row = stmt->step();
  if (!row) return row.take_error();
  // Exact comparison of the doubles is intended, since an untouched place comes back with the same
  // values. A stored 5 to 3 sent again as 5 to 3 passes, while 6 to 4 counts as a new place and is
  // checked. The test of *row has to come first, because there are no columns to read without a
  // row.
  const bool as_stored = *row && stmt->type_at(0) != SQLITE_NULL && stmt->type_at(1) != SQLITE_NULL &&
                         stmt->real_at(0) == start && stmt->real_at(1) == *end;
  if (as_stored) return {};
  return check_span(start, end, "event");
}

// Inserts one event with its flag: decided by its title and document, or given (a batch's events
// follow their documents); the record is built from the values, not read back.
Result<TimelineEvent> insert_event(Database& db, const EventFields& fields, const std::string& now,
                                   std::optional<bool> given_follows = std::nullopt) {
  // A new event has no stored place to compare with, so the plain check applies without the
  // exception for old rows.
  if (Status placed = check_span(fields.story_sort_key, fields.end_sort_key, "event"); !placed) {
    return placed.take_error();
  }
  // Passing no stored id marks this as a create, where only a title equal to the document's name
  // makes the event follow. A given flag skips these lookups.
  auto follows = given_follows ? Result<bool>(*given_follows) : title_follows_for(db, std::nullopt, fields.title, fields.document_id);
  if (!follows) return follows.take_error();
  // Members are filled by position; now appears twice, for created_at and updated_at.
  TimelineEvent event{new_uuid(),         fields.title,       fields.description, fields.story_date_label,
                      fields.story_sort_key, fields.plotline_id, fields.document_id, now,
                      now,                fields.end_sort_key, fields.linked_entry_ids};
  // ?8 is used for both timestamps, which is why twelve columns take eleven values. The flag is
  // stored but is not part of the returned record.
  Status inserted = sql::run(
      db,
      "INSERT INTO timeline_events (id, title, description, story_date_label, story_sort_key, plotline_id,"
      " document_id, created_at, updated_at, end_sort_key, linked_entry_ids, title_follows_doc)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8, ?9, ?10, ?11)",
      {event.id, event.title, event.description, event.story_date_label, event.story_sort_key,
       sql::optional_text(event.plotline_id), sql::optional_text(event.document_id), std::string_view(now),
       optional_real(event.end_sort_key), event.linked_entry_ids, std::int64_t{*follows ? 1 : 0}});
  if (!inserted) return inserted.take_error();
  return event;
}

}  // namespace

// Empty optionals are written as null, so the keys are present in each record. linked_entry_ids
// stays a text that contains JSON, for example "[\"a\"]", and the receiver has to parse it
// separately.
Json to_json(const TimelineEvent& event) {
  Json out = Json::object();
  out["id"] = event.id;
  out["title"] = event.title;
  out["description"] = event.description;
  out["story_date_label"] = event.story_date_label;
  out["story_sort_key"] = event.story_sort_key;
  out["plotline_id"] = optional_json(event.plotline_id);
  out["document_id"] = optional_json(event.document_id);
  out["created_at"] = event.created_at;
  out["updated_at"] = event.updated_at;
  out["end_sort_key"] = optional_json(event.end_sort_key);
  out["linked_entry_ids"] = event.linked_entry_ids;
  return out;
}

Json to_json(const std::vector<TimelineEvent>& events) {
  // Starting from an explicit array makes an empty list come out as [] and not as null.
  Json out = Json::array();
  for (const TimelineEvent& event : events) out.push_back(to_json(event));
  return out;
}

// Takes the whole list or nothing: the first bad item ends the reading. Its index counts from
// zero, so "event 2: " points at the third item.
Result<std::vector<NewTimelineEvent>> read_new_events(const Json& value) {
  if (!value.is_array()) return err("expected a list of events, found " + describe(value));
  std::vector<NewTimelineEvent> items;
  items.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const Json& item = value[i];
    const std::string where = "event " + std::to_string(i) + ": ";
    if (!item.is_object()) return err(where + "expected an object, found " + describe(item));
    NewTimelineEvent event;
    // Each later step runs only while read is still good, so the first failure survives to the
    // check below and its message is the one reported.
    Status read = required_text(item, "title", event.title);
    if (read) read = required_text(item, "description", event.description);
    if (read) read = required_text(item, "story_date_label", event.story_date_label);
    if (read) read = required_number(item, "story_sort_key", event.story_sort_key);
    if (read) read = optional_text(item, "plotline_id", event.plotline_id);
    if (read) read = optional_text(item, "document_id", event.document_id);
    if (read) read = optional_number(item, "end_sort_key", event.end_sort_key);
    // The list is taken as raw text here. What it contains is dealt with by compact_entry_ids in
    // the batch create, so a malformed list ends up as "[]" and does not refuse the item.
    if (read) read = optional_text(item, "linked_entry_ids", event.linked_entry_ids);
    if (!read) return err(where + read.error());
    items.push_back(std::move(event));
  }
  return items;
}

Result<std::vector<TimelineEvent>> get_timeline_events(Database& db) {
  return read_list(db, kSelectEvents, &event_from_row, "timeline event");
}

// The checks run in order of strength: no document, then a title equal to the document's name,
// then the stored flag if neither title nor document changed. Whatever is left counts as a title
// of its own.
Result<bool> title_follows_for(Database& db, const std::optional<std::string>& stored_id, std::string_view title,
                               const std::optional<std::string>& document_id) {
  // The flag has no effect without a document, as the synchronisation skips such events. Linking
  // one later decides afresh, because the stored document then differs.
  if (!document_id) return true;
  {
    auto stmt = sql::prepare(db, "SELECT name FROM documents WHERE id = ?1", {std::string_view(*document_id)});
    if (!stmt) return stmt.take_error();
    auto row = stmt->step();
    if (!row) return row.take_error();
    // The comparison is exact, so "arrival" does not match "Arrival". A document that does not
    // exist gives no row and falls through to the checks below; it is not an error.
    if (*row && stmt->type_at(0) != SQLITE_NULL && stmt->text_at(0) == title) return true;
  }
  if (!stored_id) return false;
  auto stmt = sql::prepare(db, "SELECT title, document_id, title_follows_doc FROM timeline_events WHERE id = ?1",
                           {std::string_view(*stored_id)});
  if (!stmt) return stmt.take_error();
  auto row = stmt->step();
  if (!row) return row.take_error();
  if (!*row) return false;
  const bool same_title = stmt->type_at(0) != SQLITE_NULL && stmt->text_at(0) == title;
  const bool same_document = !stmt->is_null(1) && stmt->text_at(1) == *document_id;
  // Carrying the flag over matters after a document was renamed but before the titles were
  // synchronised. An event still titled "Old" whose document is now "Arrival" matches no name, yet
  // editing its description must not stop it from following.
  if (same_title && same_document) return stmt->int_at(2) != 0;
  return false;
}

// linked_entry_ids is stored exactly as given here, whereas the batch create normalises it first.
Result<TimelineEvent> create_timeline_event(Database& db, const EventFields& fields) {
  return insert_event(db, fields, now_rfc3339());
}

Status update_timeline_event(Database& db, std::string_view id, const EventFields& fields) {
  if (Status placed = check_event_span(db, id, fields.story_sort_key, fields.end_sort_key); !placed) return placed;
  const std::string now = now_rfc3339();
  // This has to run before the UPDATE: it compares the new title and document with the stored
  // ones, and afterwards they would always be equal.
  auto follows = title_follows_for(db, std::string(id), fields.title, fields.document_id);
  if (!follows) return follows.take_error();
  Status updated = sql::run(
      db,
      "UPDATE timeline_events SET title=?1, description=?2, story_date_label=?3, story_sort_key=?4,"
      " plotline_id=?5, document_id=?6, updated_at=?7, end_sort_key=?8, linked_entry_ids=?9,"
      " title_follows_doc=?10 WHERE id=?11",
      {fields.title, fields.description, fields.story_date_label, fields.story_sort_key,
       sql::optional_text(fields.plotline_id), sql::optional_text(fields.document_id), std::string_view(now),
       optional_real(fields.end_sort_key), fields.linked_entry_ids, std::int64_t{*follows ? 1 : 0}, id});
  if (!updated) return updated;
  // SQLite counts each row the WHERE clause matched, even if its values stayed the same, so zero
  // means that no event has this id.
  if (db.changes() == 0) return err(kEventGone);
  return {};
}

// Title and document stay as they are, so the follow flag needs no new decision. An empty end is
// written as NULL and turns a span into a point.
Status update_timeline_event_sort_key(Database& db, std::string_view id, double story_sort_key,
                                      std::optional<double> end_sort_key) {
  if (Status placed = check_event_span(db, id, story_sort_key, end_sort_key); !placed) return placed;
  const std::string now = now_rfc3339();
  Status updated =
      sql::run(db, "UPDATE timeline_events SET story_sort_key=?1, end_sort_key=?2, updated_at=?3 WHERE id=?4",
               {story_sort_key, optional_real(end_sort_key), std::string_view(now), id});
  if (!updated) return updated;
  if (db.changes() == 0) return err(kEventGone);
  return {};
}

Status delete_timeline_event(Database& db, std::string_view id) {
  return sql::run(db, "DELETE FROM timeline_events WHERE id=?1", {id});
}

// EXISTS does two jobs. It leaves out events whose document is missing, for which the subquery
// would give a NULL title, and it limits the update to titles that differ. Unchanged events
// therefore keep their updated_at, and a second run straight afterwards returns 0.
Result<std::int64_t> sync_timeline_event_titles(Database& db) {
  const std::string now = now_rfc3339();
  Status updated = sql::run(
      db,
      "UPDATE timeline_events SET title = (SELECT name FROM documents WHERE documents.id = timeline_events.document_id),"
      " updated_at = ?1 WHERE document_id IS NOT NULL AND title_follows_doc = 1 AND EXISTS (SELECT 1 FROM documents"
      " WHERE documents.id = timeline_events.document_id AND documents.name IS NOT timeline_events.title)",
      {std::string_view(now)});
  if (!updated) return updated.take_error();
  return db.changes();
}

// All events carry the same timestamp and go into one transaction. The commit comes after the last
// insert, so any earlier return leaves the batch uncommitted.
Result<std::vector<TimelineEvent>> create_timeline_events_batch(Database& db,
                                                                const std::vector<NewTimelineEvent>& items) {
  const std::string now = now_rfc3339();
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  std::vector<TimelineEvent> created;
  created.reserve(items.size());
  for (const NewTimelineEvent& item : items) {
    EventFields fields{item.title,       item.description, item.story_date_label, item.story_sort_key,
                       item.plotline_id, item.document_id, item.end_sort_key,    compact_entry_ids(item.linked_entry_ids)};
    // insert_event makes the same check, but here the message can name the item. created.size()
    // equals the index of the current one: with two events inserted, a bad third is reported as
    // "event 2: ".
    if (Status placed = check_span(item.story_sort_key, item.end_sort_key, "event"); !placed) {
      return err("event " + std::to_string(created.size()) + ": " + placed.error());
    }
    // The flag is forced on even if the title differs from the document's name, so an item titled
    // "Landing" and linked to "Arrival" takes that name at the next synchronisation.
    auto event = insert_event(db, fields, now, true);
    if (!event) return event.take_error();
    created.push_back(std::move(*event));
  }
  if (Status committed = transaction->commit(); !committed) return committed.take_error();
  return created;
}

// Runs one statement per document and opens no transaction. A failure stops at that id with the
// earlier deletions already made, so a caller that needs all or nothing has to wrap the call in
// its own. An empty list succeeds without touching the database.
Status delete_events_of_documents(Database& db, const std::vector<std::string>& document_ids) {
  for (const std::string& id : document_ids) {
    if (Status done = sql::run(db, "DELETE FROM timeline_events WHERE document_id=?1", {std::string_view(id)});
        !done) {
      return done;
    }
  }
  return {};
}

Status drop_linked_entry_ids(Database& db, const std::unordered_set<std::string>& entry_ids) {
  // The rows are collected first and the SELECT ends with the block below, so no event is updated
  // while the same table is still being read.
  std::vector<TaggedRow> rows;
  {
    // Events with an empty list have nothing to drop and are filtered out here; a NULL list fails
    // the comparison too and is not loaded.
    auto stmt = sql::prepare(db, "SELECT id, linked_entry_ids FROM timeline_events WHERE linked_entry_ids != '[]'");
    if (!stmt) return stmt.take_error();
    Status read = stmt->each_row([&]() -> Status {
      TaggedRow row;
      if (Status columns = sql::text_columns(*stmt, {{&row.id, "id"}, {&row.list, "linked_entry_ids"}}); !columns) {
        return columns;
      }
      rows.push_back(std::move(row));
      return {};
    });
    if (!read) return read;
  }
  // The callback is reached only for lists that really change: dropping a from ["b","a"] writes
  // ["b"], while ["b"] is left alone. updated_at is not set, so this cleanup does not show as an
  // edit of the event.
  return sweep_entry_ids(rows, entry_ids, [&](const std::string& id, const std::string& list) {
    return sql::run(db, "UPDATE timeline_events SET linked_entry_ids = ?1 WHERE id = ?2",
                    {std::string_view(list), std::string_view(id)});
  });
}

}  // namespace tavlen::timeline
