// The timeline's commands as a black box: one tavlen-cmd process per test, on a new book.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json.h"
#include "project/database.h"
#include "testing/cmd_session.h"

using tavlen::Json;

namespace {

// The order of the bases matters: the sandbox is built first because the command session is
// constructed from it. Each test makes its own Book, so no rows carry over from one test to
// another.
struct Book : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  std::string db_path;
  std::string draft;

  // The cast names the sandbox base, which is already complete at this point although Book itself
  // is not.
  Book() : CmdSandbox("timeline"), CmdSession(static_cast<const CmdSandbox&>(*this)) {
    // The path is kept so that `sql` can open the same database file directly, beside the
    // commands.
    Json created = ok("create_project", {{"name", "Timeline"}, {"parentDir", books}});
    db_path = created["dbPath"].get<std::string>();
    draft = ok("get_system_folder_ids")["draftId"].get<std::string>();
  }

  // Creates a chapter under the draft folder and answers its id, which the tests pass as an
  // event's document.
  std::string chapter(const std::string& name) {
    return ok("create_document", {{"parentId", draft}, {"name", name}, {"docType", "chapter"}, {"position", 0}})["id"]
        .get<std::string>();
  }

  Json event(const std::string& title, double start, Json extra = Json::object()) {
    Json args = {{"title", title},      {"description", ""},     {"storyDateLabel", ""},
                 {"storySortKey", start}, {"linkedEntryIds", "[]"}};
    // Keys in `extra` replace the defaults above or add to them. Optional fields such as
    // `endSortKey` are therefore absent unless a test names them.
    args.update(extra);
    return ok("create_timeline_event", args);
  }

  // Runs SQL on the book through a second connection; answers the first column of each row, joined
  // by " ", "∅" for NULL.
  std::string sql(const std::string& query) {
    // A new connection for each call sees only what the commands have committed, so it shows the
    // stored state and not just what a command answered.
    auto db = tavlen::project::Database::open(db_path, {});
    EXPECT_TRUE(db.ok()) << db.error();
    // EXPECT_TRUE records a failure but does not stop the function, so this return keeps a
    // database that did not open from being used.
    if (!db) return "";
    auto stmt = db->prepare(query);
    EXPECT_TRUE(stmt.ok()) << query << ": " << stmt.error();
    if (!stmt) return "";
    std::string out;
    // A statement that yields no rows, such as an INSERT, leaves the text empty. Tests use that to
    // plant rows the commands would not write.
    EXPECT_TRUE(stmt->each_row([&] {
      if (!out.empty()) out += " ";
      out += stmt->is_null(0) ? "∅" : stmt->text_at(0);
    }).ok());
    return out;
  }

  // "title@start[-end]" of every event in list order.
  std::string events() {
    std::string out;
    for (const Json& e : ok("get_timeline_events")) {
      if (!out.empty()) out += " ";
      // dump() writes a real with its decimal point, so a start sent as 1 is expected as "@1.0".
      out += e["title"].get<std::string>() + "@" + e["story_sort_key"].dump();
      if (!e["end_sort_key"].is_null()) out += "-" + e["end_sort_key"].dump();
    }
    return out;
  }
};

// Gives the keys in the order the object holds them, so comparing the result checks the order of
// the fields as well as their presence.
std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  for (const auto& item : object.items()) out.push_back(item.key());
  return out;
}

}  // namespace

TEST(TimelineCommands, TitlesFollowTheirChaptersUntilGivenTheirOwn) {
  Book book;
  const std::string chapter = book.chapter("Arrival");
  // The title equals the chapter's name at creation, which makes this event follow the chapter;
  // "The storm" below differs from it and keeps its own title.
  Json following = book.event("Arrival", 1, {{"documentId", chapter}});
  // The expected order is not alphabetical: it pins the order in which the command writes the
  // fields.
  EXPECT_EQ(keys(following), (std::vector<std::string>{"id", "title", "description", "story_date_label",
                                                       "story_sort_key", "plotline_id", "document_id", "created_at",
                                                       "updated_at", "end_sort_key", "linked_entry_ids"}));
  EXPECT_EQ(following["created_at"], following["updated_at"]);
  book.event("The storm", 2, {{"documentId", chapter}, {"linkedEntryIds", "not json"}});

  book.ok("update_document_name", {{"id", chapter}, {"name", "Landfall"}});
  // The answer counts titles that changed: one the first time, none the second, because the title
  // then already matches.
  EXPECT_EQ(book.ok("sync_timeline_event_titles"), 1);
  EXPECT_EQ(book.ok("sync_timeline_event_titles"), 0);
  EXPECT_EQ(book.events(), "Landfall@1.0 The storm@2.0");
  EXPECT_EQ(book.ok("get_timeline_events")[1]["linked_entry_ids"], "not json");  // stored as sent

  // Deleting the chapter takes its events with it; plotlines and markers stay.
  book.ok("create_timeline_marker", {{"label", "Dawn"}, {"startKey", 1}, {"color", "#fff"}});
  book.ok("delete_document", {{"id", chapter}});
  EXPECT_EQ(book.events(), "");
  EXPECT_EQ(book.ok("get_timeline_markers").size(), 1u);
}

TEST(TimelineCommands, UpdatesOfEventsThatAreGone) {
  Book book;
  const std::string id = book.event("Gone", 1)["id"].get<std::string>();
  // Deleting is repeatable: the second call finds no event and still answers null, while the
  // updates below report the missing event.
  EXPECT_EQ(book.ok("delete_timeline_event", {{"id", id}}), nullptr);
  EXPECT_EQ(book.ok("delete_timeline_event", {{"id", id}}), nullptr);
  EXPECT_EQ(book.error("update_timeline_event_sort_key", {{"id", id}, {"storySortKey", 3}}),
            "That timeline event no longer exists.");
  EXPECT_EQ(book.error("update_timeline_event", {{"id", id},
                                                 {"title", "x"},
                                                 {"description", ""},
                                                 {"storyDateLabel", ""},
                                                 {"storySortKey", 1},
                                                 {"linkedEntryIds", "[]"}}),
            "That timeline event no longer exists.");
  // The plotline id exists nowhere, so the database's foreign key refuses the row, and SQLite's
  // own message comes through as the error.
  EXPECT_EQ(book.error("create_timeline_event", {{"title", "x"},
                                                 {"description", ""},
                                                 {"storyDateLabel", ""},
                                                 {"storySortKey", 1},
                                                 {"plotlineId", "nobody"},
                                                 {"linkedEntryIds", "[]"}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(book.events(), "");
}

TEST(TimelineCommands, BatchesAreWholeOrAbsent) {
  Book book;
  const std::string chapter = book.chapter("Harbour");
  // Batch items use snake_case keys such as `story_sort_key`, unlike the camelCase arguments of
  // the single-event command.
  auto item = [&](const std::string& title, double start) {
    return Json{{"title", title}, {"description", "d"}, {"story_date_label", ""}, {"story_sort_key", start}};
  };
  Json bad_plotline = item("b", 2);
  bad_plotline["plotline_id"] = "nobody";
  // The bad item stands in the middle: "a" comes before it and is valid by itself, so the empty
  // list below shows that the whole batch was taken back.
  EXPECT_EQ(book.error("create_timeline_events_batch", {{"events", Json::array({item("a", 1), bad_plotline, item("c", 3)})}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(book.ok("get_timeline_events"), Json::array());

  // Combines three cases: a title that differs from its chapter's name, an id list with spaces in
  // it and an id sent by the caller.
  Json spaced = item("Own title", 5);
  spaced["document_id"] = chapter;
  spaced["linked_entry_ids"] = "[ \"a\", \"b\" ]";
  spaced["id"] = "ignored";
  // Second in the batch but lowest by key: `made` keeps the batch's order, while the later listing
  // goes by key.
  Json named = item("Harbour", 4);
  named["document_id"] = chapter;
  Json odd = item("Numbers", 6);
  odd["linked_entry_ids"] = "[1, 2]";
  Json made = book.ok("create_timeline_events_batch", {{"events", Json::array({spaced, named, odd})}});
  ASSERT_EQ(made.size(), 3u);
  // The caller's id is not used; a new one is made.
  EXPECT_NE(made[0]["id"], "ignored");
  EXPECT_EQ(made[0]["linked_entry_ids"], "[\"a\",\"b\"]");
  EXPECT_EQ(made[2]["linked_entry_ids"], "[]");
  // The first and the last event carry the same time, one as created and the other as updated, so
  // the batch shares one timestamp.
  EXPECT_EQ(made[0]["created_at"], made[2]["updated_at"]);
  // Checks that the compact form is what was stored, not only what was answered.
  EXPECT_EQ(book.sql("SELECT linked_entry_ids FROM timeline_events WHERE title = 'Own title'"), "[\"a\",\"b\"]");

  // Every event of a batch follows its chapter, one with a title of its own as well: the batch
  // adds chapters to the timeline as they are.
  EXPECT_EQ(book.sql("SELECT title_follows_doc FROM timeline_events ORDER BY story_sort_key"), "1 1 1");
  book.ok("update_document_name", {{"id", chapter}, {"name", "Port"}});
  // All three events are marked as following, but "Numbers" has no document, so only the two at
  // the chapter change.
  EXPECT_EQ(book.ok("sync_timeline_event_titles"), 2);
  EXPECT_EQ(book.events(), "Port@4.0 Port@5.0 Numbers@6.0");

  // The message gives the event's index, counted from 0, and the first required field that is
  // missing after the title.
  EXPECT_EQ(book.error("create_timeline_events_batch", {{"events", Json::array({Json{{"title", "t"}}})}}),
            "invalid args `events` for command `create_timeline_events_batch`: event 0: missing field `description`");
}

TEST(TimelineCommands, PlotlinesAppendAndMarkersBandWithTheirEnd) {
  Book book;
  std::vector<std::string> ids;
  for (const char* name : {"Main", "Sub", "Arc"}) {
    Json plotline = book.ok("create_timeline_plotline", {{"name", name}, {"color", "#6b5d4f"}});
    // `ids` still lacks the new lane here, so its size is the expected position: 0, 1, then 2.
    EXPECT_EQ(plotline["position"], ids.size());
    ids.push_back(plotline["id"].get<std::string>());
  }
  const std::string lane_event = book.event("On Sub", 1, {{"plotlineId", ids[1]}})["id"].get<std::string>();
  // Leaves positions 0 and 2. The next lane then gets 3, the maximum plus one, and not the free 1.
  book.ok("delete_timeline_plotline", {{"id", ids[1]}});
  EXPECT_EQ(book.ok("create_timeline_plotline", {{"name", "Next"}, {"color", "#000"}})["position"], 3);
  // The event outlives its lane and loses the link to it.
  EXPECT_EQ(book.ok("get_timeline_events")[0]["plotline_id"], nullptr);
  // Moves Arc from 2 to 0, where Main already is, to force the tie that the name settles.
  book.ok("update_timeline_plotline", {{"id", ids[2]}, {"name", "Arc"}, {"color", "#000"}, {"position", 0}});
  std::string order;
  for (const Json& p : book.ok("get_timeline_plotlines")) order += p["name"].get<std::string>() + " ";
  EXPECT_EQ(order, "Arc Main Next ");  // a shared position orders by name

  Json marker = book.ok("create_timeline_marker", {{"label", "War"}, {"startKey", 4}, {"color", "#c9566b"}});
  EXPECT_EQ(marker["draw_band"], false);
  const Json id = marker["id"];
  // Unlike an event, a marker may end before it starts: start 4 with end 2 is taken and still
  // draws a band.
  book.ok("update_timeline_marker", {{"id", id}, {"label", "War"}, {"startKey", 4}, {"endKey", 2}, {"color", "#c9566b"}});
  EXPECT_EQ(book.ok("get_timeline_markers")[0]["draw_band"], true);
  EXPECT_EQ(book.ok("get_timeline_markers")[0]["end_key"], 2.0);  // stored as sent
  // Sent without `endKey`, so the update removes the end and with it the band.
  book.ok("update_timeline_marker", {{"id", id}, {"label", "War"}, {"startKey", 4}, {"color", "#c9566b"}});
  EXPECT_EQ(book.ok("get_timeline_markers")[0]["draw_band"], false);
  EXPECT_EQ(book.ok("update_timeline_marker", {{"id", "nobody"}, {"label", "x"}, {"startKey", 1}, {"color", "#000"}}),
            nullptr);

  // A row that cannot be read is left out of its list.
  book.sql("INSERT INTO timeline_markers (id, label, start_key, color, created_at) VALUES ('bad', 'B', 'x', '#0', 't')");
  // No keys are given here, so the column defaults apply: the event appears at 0.0 and therefore
  // first in the list.
  book.sql("INSERT INTO timeline_events (id, title, created_at, updated_at) VALUES ('ok', 'Fine', 't', 't')");
  // The title is a blob and not text, which makes the row unreadable for the listing.
  book.sql("INSERT INTO timeline_events (id, title, created_at, updated_at) VALUES ('bad', X'00', 't', 't')");
  // Only "War" is left in the list: the planted marker has the text 'x' as its start key, which
  // cannot be read as a number.
  EXPECT_EQ(book.ok("get_timeline_markers").size(), 1u);
  EXPECT_EQ(book.events(), "Fine@0.0 On Sub@1.0");
}

TEST(TimelineCommands, SettingsReadTheirDefaultsAndStoreWhatTheyAreGiven) {
  Book book;
  // What reading gives before anything has been set, and again later when the stored calendar
  // cannot be used.
  const Json off = Json::parse(R"({"enabled":false,"epoch_date":"","days_per_unit":1.0,"date_field_id":null})");
  EXPECT_EQ(book.ok("get_timeline_calendar"), off);
  EXPECT_EQ(book.ok("get_timeline_view"), "{}");
  EXPECT_EQ(book.ok("get_timeline_unit_label"), "Day");

  book.ok("set_timeline_calendar",
          {{"calendar", {{"enabled", true}, {"epoch_date", "1815-06-18"}, {"days_per_unit", 1}, {"extra", 2}}}});
  // Three things happen on the way in: the unknown key `extra` is dropped, the integer 1 is stored
  // as 1.0 and the absent `date_field_id` is written as null.
  EXPECT_EQ(book.sql("SELECT value FROM project_metadata WHERE key = 'timeline_calendar'"),
            R"({"enabled":true,"epoch_date":"1815-06-18","days_per_unit":1.0,"date_field_id":null})");
  EXPECT_EQ(book.ok("get_timeline_calendar")["epoch_date"], "1815-06-18");
  // A calendar may also come as a list, taken by position: enabled, epoch date, days per unit. The
  // last field may be left off.
  book.ok("set_timeline_calendar", {{"calendar", Json::array({true, "2001-01-01", 0.5})}});
  EXPECT_EQ(book.ok("get_timeline_calendar")["days_per_unit"], 0.5);
  // The number 1 does not stand in for true; the error names the field and what was found.
  EXPECT_EQ(book.error("set_timeline_calendar", {{"calendar", {{"enabled", 1}, {"epoch_date", ""}, {"days_per_unit", 1}}}}),
            "invalid args `calendar` for command `set_timeline_calendar`: field `enabled`: expected true or false, "
            "found the number 1");
  // A value that is neither an object nor a list is refused as a whole, with a message about the
  // type and not about a field.
  EXPECT_EQ(book.error("set_timeline_calendar", {{"calendar", "on"}}),
            "invalid args `calendar` for command `set_timeline_calendar`: invalid type: a text, expected struct "
            "TimelineCalendar");
  // A stored calendar that repeats or lacks a key reads as the calendar switched off.
  book.sql(R"(UPDATE project_metadata SET value = '{"enabled":true,"enabled":true,"epoch_date":"","days_per_unit":1}')"
           " WHERE key = 'timeline_calendar'");
  EXPECT_EQ(book.ok("get_timeline_calendar"), off);
  // Here `days_per_unit` is the missing key, and its default is not filled in on its own: the
  // whole calendar falls back.
  book.sql(R"(UPDATE project_metadata SET value = '{"enabled":true,"epoch_date":""}' WHERE key = 'timeline_calendar')");
  EXPECT_EQ(book.ok("get_timeline_calendar"), off);

  // Covers both kinds of refusal, valid JSON that is not an object and text that is not JSON at
  // all; they share one message.
  for (const char* refused : {"[]", "42", "{", "", "null"}) {
    EXPECT_EQ(book.error("set_timeline_view", {{"view", refused}}),
              "Invalid parameter name: the timeline view must be a JSON object")
        << refused;
  }
  // An accepted view is kept as the text that was sent, spaces included, and not written out
  // again.
  book.ok("set_timeline_view", {{"view", " {} "}});
  EXPECT_EQ(book.ok("get_timeline_view"), " {} ");
  // Written by SQL because the command would refuse a list. Reading checks the shape again and
  // falls back to "{}".
  book.sql("UPDATE project_metadata SET value = '[1]' WHERE key = 'timeline_view'");
  EXPECT_EQ(book.ok("get_timeline_view"), "{}");

  book.ok("set_timeline_unit_label", {{"label", "  Year "}});
  EXPECT_EQ(book.ok("get_timeline_unit_label"), "  Year ");
  // An empty label counts as set: it reads back empty and does not return to "Day".
  book.ok("set_timeline_unit_label", {{"label", ""}});
  EXPECT_EQ(book.ok("get_timeline_unit_label"), "");
}

TEST(TimelineCommands, ShiftingMovesStartsAndEndsTogether) {
  Book book;
  const std::string a = book.event("a", 3)["id"].get<std::string>();
  const std::string b = book.event("b", 5, {{"endSortKey", 9}})["id"].get<std::string>();
  book.event("c", 8);
  const Json period = book.ok("create_timeline_marker", {{"label", "P"}, {"startKey", 4}, {"endKey", 6}, {"color", "#0"}});
  const Json late = book.ok("create_timeline_marker", {{"label", "L"}, {"startKey", 5}, {"color", "#0"}});

  // The cut-off includes its own key: b at 5 and c at 8 move, a at 3 does not. The answer of 2
  // counts those events and leaves out the marker L, which moves too.
  EXPECT_EQ(book.ok("shift_timeline_events", {{"delta", 2}, {"fromKey", 5}}), 2);
  EXPECT_EQ(book.events(), "a@3.0 b@7.0-11.0 c@10.0");
  // A marker moves by its start key: P starts at 4, before the cut-off, so it stays whole although
  // its end at 6 lies past it.
  EXPECT_EQ(book.sql("SELECT label || start_key || '-' || COALESCE(end_key, '') FROM timeline_markers ORDER BY label"),
            "L7.0- P4.0-6.0");

  // Marker ids alone do not say what to shift; a cut-off or a list of events is required, even if
  // that list is empty.
  EXPECT_EQ(book.error("shift_timeline_events", {{"delta", 1}, {"markerIds", Json::array({period["id"]})}}),
            "Nothing to shift: pass either a cut-off point or a list of events.");
  // By id: the cut-off is ignored, an unknown id moves nothing, markers move but do not count.
  EXPECT_EQ(book.ok("shift_timeline_events", {{"delta", -4},
                                              {"fromKey", 100},
                                              {"ids", Json::array({a, "nobody", b})},
                                              {"markerIds", Json::array({period["id"]})}}),
            2);
  // With -4, a goes from 3 to -1 and b from 7-11 to 3-7. c stays at 10 because it was not listed.
  EXPECT_EQ(book.events(), "a@-1.0 b@3.0-7.0 c@10.0");
  // An empty list still counts as a list, so this moves only the marker and answers 0 events.
  EXPECT_EQ(book.ok("shift_timeline_events", {{"delta", 1}, {"ids", Json::array()}, {"markerIds", Json::array({late["id"]})}}),
            0);
  // L went from 7 to 8 in the last call; P went from 4-6 to 0-2 in the one before.
  EXPECT_EQ(book.sql("SELECT label || start_key || '-' || COALESCE(end_key, '') FROM timeline_markers ORDER BY label"),
            "L8.0- P0.0-2.0");

  // Events and markers by id move together or not at all.
  book.sql("CREATE TRIGGER no_markers BEFORE UPDATE ON timeline_markers BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The trigger makes the marker's update fail, and its own text comes back as the error. The next
  // check shows that the event did not move either.
  EXPECT_EQ(book.error("shift_timeline_events", {{"delta", 1}, {"ids", Json::array({a})}, {"markerIds", Json::array({late["id"]})}}),
            "refused");
  EXPECT_EQ(book.events(), "a@-1.0 b@3.0-7.0 c@10.0");
}

TEST(TimelineCommands, StoryDatesBecomePeriodsOrAreCleared) {
  Book book;
  // A book without labels is not an error: nothing is converted and the answer is 0.
  EXPECT_EQ(book.ok("convert_story_dates", {{"intoPeriods", true}, {"palette", Json::array()}}), 0);
  // The spaces around this label are trimmed before grouping, so it joins the plain "Spring" of
  // event three.
  book.event("one", 2, {{"storyDateLabel", " Spring "}});
  book.event("two", 3, {{"storyDateLabel", "Winter"}});
  book.event("three", 5, {{"storyDateLabel", "Spring"}});
  book.event("four", 6, {{"storyDateLabel", "  "}});
  // Four events were made, but the label of spaces alone does not count.
  EXPECT_EQ(book.ok("story_date_label_count"), 3);
  const Json palette = {"#8a7a63", "#d4a853", "#c9566b", "#5a8c6e", "#5a7a94", "#8b7db8", "#b06840"};
  // The answer is the three labels cleared, not the two markers made from them.
  EXPECT_EQ(book.ok("convert_story_dates", {{"intoPeriods", true}, {"palette", palette}}), 3);
  Json markers = book.ok("get_timeline_markers");
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0]["label"], "Spring");
  EXPECT_EQ(markers[0]["start_key"], 2.0);
  // Spring runs from event one at 2 to event three at 5, across the Winter event at 3.
  EXPECT_EQ(markers[0]["end_key"], 5.0);
  EXPECT_EQ(markers[0]["color"], "#8a7a63");
  EXPECT_EQ(markers[0]["draw_band"], true);
  EXPECT_EQ(markers[1]["label"], "Winter");
  EXPECT_EQ(markers[1]["end_key"], nullptr);
  // Colours are taken in the order of the groups, so the second group gets the second colour.
  EXPECT_EQ(markers[1]["color"], "#d4a853");
  EXPECT_EQ(markers[1]["draw_band"], false);
  EXPECT_EQ(markers[0]["created_at"], markers[1]["created_at"]);
  EXPECT_EQ(book.ok("story_date_label_count"), 0);
  // This event was never read for conversion, so its label of two spaces is left as it was.
  EXPECT_EQ(book.sql("SELECT story_date_label FROM timeline_events WHERE title = 'four'"), "  ");

  // Clearing only: no marker is added.
  book.event("five", 7, {{"storyDateLabel", "Autumn"}});
  // The palette is passed but has no effect here, since no markers are made.
  EXPECT_EQ(book.ok("convert_story_dates", {{"intoPeriods", false}, {"palette", palette}}), 1);
  EXPECT_EQ(book.ok("get_timeline_markers").size(), 2u);
  EXPECT_EQ(book.ok("story_date_label_count"), 0);
}

// Places on the axis stay finite numbers: a shift that would carry a key past the largest number
// stored an infinity, which read back as null and lost the event's place for good. Such shifts, an
// event that ends before it starts and a marker's label past the text limit are refused with a
// sentence, and nothing changes.
TEST(TimelineCommands, PlacesStayFiniteAndInOrder) {
  Book book;
  // A double reaches about 1.8e308, so one more shift by 1e308 would carry this event to 2e308,
  // which is infinity.
  const std::string far = book.event("far", 1e308, {{"endSortKey", 1e308}})["id"].get<std::string>();
  const std::string near = book.event("near", 1)["id"].get<std::string>();
  // The mirror case: a shift by -1e308 would take this marker past the lowest finite number.
  const Json marker = book.ok("create_timeline_marker", {{"label", "M"}, {"startKey", -1e308}, {"color", "#0"}});
  const std::string before = book.events();
  const std::string off = "Shifting by that much would carry an event or a marker past the largest number the timeline "
                          "can hold, where it would lose its place. Nothing was moved.";
  const std::string backwards = "The event's end comes before its start. An event cannot end before it begins.";
  // One byte over the limit of 65536.
  const std::string long_label(64 * 1024 + 1, 'x');
  const Json event_args = {{"title", "e"}, {"description", ""}, {"storyDateLabel", ""}, {"linkedEntryIds", "[]"}};
  // Takes the arguments by value, so the shared `event_args` stay unchanged between cases.
  auto with = [](Json args, const Json& more) {
    args.update(more);
    return args;
  };
  struct Case {
    const char* command;
    Json args;
    std::string sentence;
  };
  // Listing `near` twice is refused although a single shift would leave it near 1e308: a repeated
  // id is counted once for each time it occurs. The batch case also shows that its error carries
  // the event's index in front.
  const Case cases[] = {
      {"shift_timeline_events", {{"delta", 1e308}, {"fromKey", 0}}, off},
      {"shift_timeline_events", {{"delta", 1e308}, {"ids", Json::array({near, far})}}, off},
      {"shift_timeline_events", {{"delta", 1e308}, {"ids", Json::array({near, near})}}, off},
      {"shift_timeline_events", {{"delta", -1e308}, {"ids", Json::array()}, {"markerIds", Json::array({marker["id"]})}}, off},
      {"create_timeline_event", with(event_args, {{"storySortKey", 5}, {"endSortKey", 4}}), backwards},
      {"update_timeline_event", with(event_args, {{"id", near}, {"storySortKey", 5}, {"endSortKey", 4}}), backwards},
      {"update_timeline_event_sort_key", {{"id", near}, {"storySortKey", 5}, {"endSortKey", -5}}, backwards},
      {"create_timeline_events_batch",
       {{"events", Json::array({{{"title", "x"}, {"description", ""}, {"story_date_label", ""}, {"story_sort_key", 2},
                                 {"end_sort_key", 1}}})}},
       "event 0: " + backwards},
      {"create_timeline_marker", {{"label", long_label}, {"startKey", 1}, {"color", "#0"}},
       "A marker's label may hold at most 65536 bytes; this one has 65537."},
      {"update_timeline_marker", {{"id", marker["id"]}, {"label", long_label}, {"startKey", 1}, {"color", "#0"}},
       "A marker's label may hold at most 65536 bytes; this one has 65537."},
  };
  for (const Case& c : cases) {
    // The arguments are cut to 200 characters because two cases carry a label of more than 65000.
    EXPECT_EQ(book.error(c.command, c.args), c.sentence) << c.command << " " << c.args.dump().substr(0, 200);
    // Compared after each case and not only at the end, so a refused command that still moved
    // something is caught by name.
    EXPECT_EQ(book.events(), before) << c.command;
  }
  // The marker still has its old label and start, so neither the refused creation nor the refused
  // update reached the table.
  EXPECT_EQ(book.sql("SELECT label || start_key FROM timeline_markers"), "M-1.0e+308");
  EXPECT_EQ(book.sql("SELECT COUNT(*) FROM timeline_events"), "2");
  // A shift that stays within the numbers still moves, and an end equal to the start is a point.
  EXPECT_EQ(book.ok("shift_timeline_events", {{"delta", -1e308}, {"ids", Json::array({far})}}), 1);
  book.ok("update_timeline_event_sort_key", {{"id", near}, {"storySortKey", 2}, {"endSortKey", 2}});
  // For `far`, 1e308 minus 1e308 gives 0 for both start and end.
  EXPECT_EQ(book.events(), "far@0.0-0.0 near@2.0-2.0");
}

// An event stored with its end before its start (earlier builds let the interface store one) can
// still be renamed or moved to another lane: only a change that brings the wrong order is refused,
// and a change that puts it right is taken.
TEST(TimelineCommands, EventsStoredBackwardsStayEditable) {
  Book book;
  const std::string id = book.event("Backwards", 5, {{"endSortKey", 6}})["id"].get<std::string>();
  // Written by SQL because the commands refuse an end of 4 for a start of 5; the event is
  // therefore created in order first.
  book.sql("UPDATE timeline_events SET end_sort_key = 4 WHERE id = '" + id + "'");
  const std::string lane = book.ok("create_timeline_plotline", {{"name", "Lane"}, {"color", "#0"}})["id"];
  const std::string backwards = "The event's end comes before its start. An event cannot end before it begins.";
  // The update command takes the event's whole set of fields, so each case passes only what it
  // varies and gets the rest from here.
  auto fields = [&](const std::string& title, double start, double end, Json more = Json::object()) {
    Json args = {{"id", id},          {"title", title},         {"description", ""}, {"storyDateLabel", ""},
                 {"storySortKey", start}, {"endSortKey", end}, {"linkedEntryIds", "[]"}};
    args.update(more);
    return args;
  };
  struct Case {
    const char* command;
    Json args;
    std::string error;  // empty when the change is taken
    std::string after;
  };
  // The cases build on one another, each starting from what the previous one left. Resending the
  // stored 5 and 4 is taken, but changing either key while the order stays wrong is refused, even
  // 4.5, which lies closer to the start. After 4 and 5 are stored, the same 5 and 4 that passed at
  // first are refused.
  const Case cases[] = {
      {"update_timeline_event", fields("Renamed", 5, 4), "", "Renamed@5.0-4.0"},
      {"update_timeline_event", fields("Renamed", 5, 4, {{"plotlineId", lane}}), "", "Renamed@5.0-4.0"},
      {"update_timeline_event_sort_key", {{"id", id}, {"storySortKey", 5}, {"endSortKey", 4}}, "", "Renamed@5.0-4.0"},
      {"update_timeline_event", fields("Renamed", 5, 3), backwards, "Renamed@5.0-4.0"},
      {"update_timeline_event", fields("Renamed", 6, 4), backwards, "Renamed@5.0-4.0"},
      {"update_timeline_event_sort_key", {{"id", id}, {"storySortKey", 5}, {"endSortKey", 4.5}}, backwards,
       "Renamed@5.0-4.0"},
      {"update_timeline_event_sort_key", {{"id", id}, {"storySortKey", 4}, {"endSortKey", 5}}, "", "Renamed@4.0-5.0"},
      // Put right, it may not go back.
      {"update_timeline_event", fields("Renamed", 5, 4), backwards, "Renamed@4.0-5.0"},
  };
  for (const Case& c : cases) {
    if (c.error.empty()) {
      book.ok(c.command, c.args);
    } else {
      EXPECT_EQ(book.error(c.command, c.args), c.error) << c.command << " " << c.args.dump();
    }
    // After a refusal, `after` repeats the previous state, so this also checks that nothing was
    // written.
    EXPECT_EQ(book.events(), c.after) << c.command << " " << c.args.dump();
  }
  // The lane from the second case is still set: the later full updates were refused, and the
  // updates of the keys alone leave it as it is.
  EXPECT_EQ(book.sql("SELECT plotline_id FROM timeline_events"), lane);
}
