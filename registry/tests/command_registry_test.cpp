// The command registry: name lookup, argument decoding with its exact refusal texts, answers,
// and task commands that answer from the worker pool.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "registry/command_registry.h"

using namespace tavlen::registry;
using tavlen::Json;

// The registry hands a command the record registered with it; what the record holds is the
// business of the folder that defines it, so a stand-in does here.
namespace tavlen::project {
// Empty but complete, since a test makes one on its stack and gives the handle its address;
// `save_the_thing` takes it by reference and reads nothing from it.
struct AppState {};
}  // namespace tavlen::project

namespace {

// What `save_the_thing` receives once its argument is decoded. `title` must be present in the
// JSON, while `count` may be left out and is then 0.
struct Thing {
  std::string title;
  int count = 0;
};

// A record reader of the kind subsystems hand in: its own error text becomes the reason.
tavlen::Result<Thing> read_thing(const Json& j) {
  // The order of the checks matters: `[]` on a const value cannot add a missing key, so `contains`
  // has to come before `j["title"]`. Anything that is not an object, lacks a title or has a title
  // that is not text gets the same error, as with {"count": 2}.
  if (!j.is_object() || !j.contains("title") || !j["title"].is_string()) {
    return tavlen::err("missing field `title`");
  }
  return Thing{j["title"].get<std::string>(), j.value("count", 0)};
}

// Commands of a test table, shaped like the real ones: required and optional keys of each type.
Registry test_registry() {
  // The bodies mostly echo what they were given, so that a test can compare the decoded values
  // with the JSON it sent. The descriptors after each lambda match its parameters by position, not
  // by name: the key `parentId` fills the second parameter, `parent_id`.
  Registry r;
  r.add("create_document", Runs::main,
        [](const std::string& name, std::optional<std::string> parent_id, std::int32_t position) {
          // An absent parent is answered as null rather than left out, so the tests can read
          // `parentId` from each successful answer.
          return Json{{"name", name},
                      {"parentId", parent_id ? Json(*parent_id) : Json(nullptr)},
                      {"position", position}};
        },
        arg<std::string>("name"), opt<std::string>("parentId"), arg<std::int32_t>("position"));
  // One parameter for each remaining kind of value. The key `paperThickness`, the parameter
  // `thickness` and the answer's `thick` differ, so what the caller must send is settled by the
  // descriptor alone.
  r.add("set_numbers_of_kinds", Runs::main,
        [](std::int64_t big, std::uint32_t count, double ratio, float thickness, bool on,
           std::vector<std::string> ids) {
          return Json{{"big", big},     {"count", count}, {"ratio", ratio},
                      {"thick", thickness}, {"on", on},   {"ids", ids}};
        },
        arg<std::int64_t>("big"), arg<std::uint32_t>("count"), arg<double>("ratio"),
        arg<float>("paperThickness"), arg<bool>("on"), arg<std::vector<std::string>>("ids"));
  // The state comes from the handle and not from the caller's JSON, so `thing` is the one key to
  // send. `read_thing` decodes it, and its error text ends up behind the "invalid args" prefix.
  r.add("save_the_thing", Runs::main,
        [](tavlen::project::AppState&, Thing thing) { return Json{{"title", thing.title}}; },
        app_state(), arg<Thing>("thing", &read_thing));
  r.add("read_the_settings", Runs::main, [](tavlen::settings::ConfigState&) { return Json(true); },
        config_state());
  // The return type has to be spelled out: one branch returns an error and the other `{}`, from
  // which no type can be deduced. `{}` stands for success and is answered as null.
  r.add("answer_forms_status", Runs::main,
        [](bool fail) -> tavlen::Status {
          if (fail) return tavlen::err("It did not work.");
          return {};
        },
        arg<bool>("fail"));
  // Both branches are successes. An empty optional is a value of its own, answered as null, and
  // must not be mistaken for a failure.
  r.add("answer_forms_optional", Runs::main,
        [](bool some) -> tavlen::Result<std::optional<std::string>> {
          if (some) return std::optional<std::string>("here");
          return std::optional<std::string>();
        },
        arg<bool>("some"));
  // With no return statement the lambda would be deduced to return void, so `Json` is named to
  // make this a command that should have answered with a value.
  r.add("throws_an_exception", Runs::main,
        []() -> Json { throw std::runtime_error("boom"); });
  // The label comes from the invocation, not from its arguments, so the command is called with an
  // empty object.
  r.add("which_window_calls", Runs::main, [](const std::string& label) { return label; },
        window());
  return r;
}

// Keeps apart whether a command of that name was found (`handled`) and whether the responder was
// called (`answered`). A refused call has both set and a reply that is not ok; an unknown name has
// neither.
struct Outcome {
  bool handled = false;
  bool answered = false;
  Reply reply;
};

// Dispatches one call from the window "main" and returns what came of it. The responder writes
// into the local `out` by reference, so use this just for commands that answer before `dispatch`
// returns. A task command could answer after `out` is gone, and those tests therefore build their
// own invocations with promises.
Outcome call(const Registry& r, AppHandle& app, const std::string& name, Json args,
             bool bytes = false) {
  Outcome out;
  Invocation inv{name, std::move(args), bytes, "main", [&out](Reply reply) {
                   out.answered = true;
                   out.reply = std::move(reply);
                 }};
  out.handled = r.dispatch(std::move(inv), app);
  return out;
}

}  // namespace

// Each case breaks one rule of decoding and compares the whole text, since the wording is part of
// what callers see. Arguments are judged in the order they were registered: with an empty object
// both `name` and `position` are missing, and `name` is the one reported.
TEST(Registry, RefusesBadCallsWithExactTexts) {
  Registry r = test_registry();
  tavlen::project::AppState state;
  AppHandle app;
  // With the state in place, the `save_the_thing` cases can fail on nothing but their `thing`
  // argument. The handle keeps a plain pointer, so `state` has to outlive the calls.
  app.app_state = &state;

  // The integer cases mark the borders: 2147483648 is 2^31, one more than a signed 32-bit integer
  // can hold, and 2.0 is refused although it is whole, because JSON number type counts and not
  // just value. List entries are numbered from 0, so the 2 in ["a", 2] is entry 1.
  struct Case {
    const char* what;
    std::string name;
    Json args;
    std::string error;
  } cases[] = {
      {"missing required key", "create_document", {{"position", 1}},
       "invalid args `name` for command `create_document`: command create_document missing "
       "required key name"},
      {"first missing key only", "create_document", Json::object(),
       "invalid args `name` for command `create_document`: command create_document missing "
       "required key name"},
      {"arguments not an object", "create_document", Json::array({"x"}),
       "invalid args `name` for command `create_document`: command create_document missing "
       "required key name"},
      {"snake_case spelling of a required key", "save_the_thing", {{"the_thing", {}}},
       "invalid args `thing` for command `save_the_thing`: command save_the_thing missing "
       "required key thing"},
      {"null for a required text", "create_document", {{"name", nullptr}, {"position", 1}},
       "invalid args `name` for command `create_document`: expected text, found null"},
      {"number for a text", "create_document", {{"name", 7}, {"position", 1}},
       "invalid args `name` for command `create_document`: expected text, found the number 7"},
      {"fraction for an integer", "create_document", {{"name", "a"}, {"position", 2.5}},
       "invalid args `position` for command `create_document`: expected a 32-bit integer, "
       "found the number 2.5"},
      {"whole fraction for an integer", "create_document", {{"name", "a"}, {"position", 2.0}},
       "invalid args `position` for command `create_document`: expected a 32-bit integer, "
       "found the number 2.0"},
      {"text for an integer", "create_document", {{"name", "a"}, {"position", "2"}},
       "invalid args `position` for command `create_document`: expected a 32-bit integer, "
       "found a text"},
      {"integer above the range", "create_document", {{"name", "a"}, {"position", 2147483648LL}},
       "invalid args `position` for command `create_document`: expected a 32-bit integer, "
       "found the number 2147483648, which is out of range"},
      {"wrong type of an optional key", "create_document",
       {{"name", "a"}, {"parentId", false}, {"position", 1}},
       "invalid args `parentId` for command `create_document`: expected text, found the "
       "boolean false"},
      {"negative for unsigned", "set_numbers_of_kinds",
       {{"big", 1}, {"count", -1}, {"ratio", 1}, {"paperThickness", 1}, {"on", true},
        {"ids", Json::array()}},
       "invalid args `count` for command `set_numbers_of_kinds`: expected an unsigned 32-bit "
       "integer, found the number -1, which is out of range"},
      {"list entry of the wrong type", "set_numbers_of_kinds",
       {{"big", 1}, {"count", 1}, {"ratio", 1}, {"paperThickness", 1}, {"on", true},
        {"ids", {"a", 2}}},
       "invalid args `ids` for command `set_numbers_of_kinds`: entry 1 of the list: expected "
       "text, found the number 2"},
      {"object for a list", "set_numbers_of_kinds",
       {{"big", 1}, {"count", 1}, {"ratio", 1}, {"paperThickness", 1}, {"on", 1},
        {"ids", Json::object()}},
       "invalid args `on` for command `set_numbers_of_kinds`: expected true or false, found "
       "the number 1"},
      {"record reader's own error", "save_the_thing", {{"thing", {{"count", 2}}}},
       "invalid args `thing` for command `save_the_thing`: missing field `title`"},
  };
  for (const auto& c : cases) {
    Outcome out = call(r, app, c.name, c.args);
    // A refusal still counts as handled: the name was found, and the caller must not report the
    // command as unknown as well.
    EXPECT_TRUE(out.handled) << c.what;
    // Stops the test here, since without an answer `out.reply` would be a default value and the
    // checks below would say nothing about the registry.
    ASSERT_TRUE(out.answered) << c.what;
    EXPECT_FALSE(out.reply.ok) << c.what;
    EXPECT_EQ(out.reply.value, Json(c.error)) << c.what;
  }
}

TEST(Registry, UnknownNamesAreNotHandledAndLeaveTheResponderAlone) {
  Registry r = test_registry();
  AppHandle app;
  // Names must match byte for byte: case, spaces at either end, a missing or an added letter all
  // make another name. The last entry is the 15 characters of `create_document` and a zero byte,
  // 16 in all, which a comparison that stops at the zero would wrongly accept.
  const std::string names[] = {
      "Create_document",   "create_document ",  " create_document", "create_documen",
      "create_documents",  "CREATE_DOCUMENT",   "",                 "create",
      "x_very_long_name_that_no_command_has_at_all", std::string("create_document\0", 16),
  };
  for (const auto& name : names) {
    Outcome out = call(r, app, name, Json::object());
    EXPECT_FALSE(out.handled) << name;
    EXPECT_FALSE(out.answered) << name;
  }
  // As `dispatch` leaves the responder uncalled for an unknown name, it falls to the caller to
  // answer; `not_found` gives the text for that and needs no registry object.
  EXPECT_EQ(Registry::not_found("Create_document"), "Command Create_document not found");
}

// Null and absent mean the same for an optional key. A member that no descriptor names is ignored,
// which is why `parent_id` gives no error but also no parent.
TEST(Registry, DecodesOptionalArgumentsAndIgnoresExtraMembers) {
  Registry r = test_registry();
  AppHandle app;
  struct Case {
    const char* what;
    Json args;
    Json parent;
  } cases[] = {
      {"null optional", {{"name", "a"}, {"parentId", nullptr}, {"position", 1}}, nullptr},
      {"absent optional", {{"name", "a"}, {"position", 1}}, nullptr},
      {"snake_case optional is another, absent key",
       {{"name", "a"}, {"parent_id", "p"}, {"position", 1}}, nullptr},
      {"present optional", {{"name", "a"}, {"parentId", "p"}, {"position", 1}}, "p"},
      {"extra members", {{"name", "a"}, {"position", 1}, {"colour", "red"}, {"n", {1, 2}}},
       nullptr},
  };
  for (const auto& c : cases) {
    Outcome out = call(r, app, "create_document", c.args);
    // Must stop on a failure, because the reply's value is then a text and looking up `parentId`
    // in it would throw.
    ASSERT_TRUE(out.reply.ok) << c.what << ": " << out.reply.value.dump();
    EXPECT_EQ(out.reply.value["parentId"], c.parent) << c.what;
    EXPECT_EQ(out.reply.value["position"], 1) << c.what;
  }

  // Values at the edges of their types: 9007199254740993 is 2^53 + 1, which a double cannot hold,
  // so it comes back intact just if it never passes through one. 4294967295 is the largest
  // unsigned 32-bit integer, and 0.5 is exact as a float.
  Outcome kinds = call(r, app, "set_numbers_of_kinds",
                       {{"big", 9007199254740993LL}, {"count", 4294967295U}, {"ratio", 3},
                        {"paperThickness", 0.5}, {"on", false}, {"ids", {"a", "b"}}});
  ASSERT_TRUE(kinds.reply.ok) << kinds.reply.value.dump();
  // Comparing the dumped text also checks what equality of values would hide: `ratio` was sent as
  // the integer 3 and returns as 3.0, having been decoded to a double, and the members keep the
  // order in which the body wrote them.
  EXPECT_EQ(kinds.reply.value.dump(),
            R"({"big":9007199254740993,"count":4294967295,"ratio":3.0,"thick":0.5,"on":false,)"
            R"("ids":["a","b"]})");
}

TEST(Registry, BytesPayloadAndUnregisteredStateAreRefused) {
  Registry r = test_registry();
  AppHandle app;  // nothing registered with the shell

  // A call with a bytes payload has no JSON to look keys up in, so the first argument is refused
  // with a text of its own, different from that for a missing key.
  Outcome bytes = call(r, app, "create_document", nullptr, true);
  EXPECT_EQ(bytes.reply.value,
            "invalid args `name` for command `create_document`: command create_document "
            "expected a value for key name but the IPC call used a bytes payload");

  // The `thing` sent here is valid, so the missing state is the sole reason left for the refusal.
  // The text names the field, `state` here and `configState` below, which tells the two kinds of
  // state apart.
  Outcome no_state = call(r, app, "save_the_thing", {{"thing", {{"title", "t"}}}});
  EXPECT_EQ(no_state.reply.value,
            "state not managed for field `state` on command `save_the_thing`. You must call "
            "`.manage()` before using this command");
  Outcome no_config = call(r, app, "read_the_settings", Json::object());
  EXPECT_EQ(no_config.reply.value,
            "state not managed for field `configState` on command `read_the_settings`. You "
            "must call `.manage()` before using this command");
}

// Shows how each kind of return value becomes a reply: an error turns into a failure holding its
// bare text, and an exception is caught and reported with the command's name instead of leaving
// `dispatch`. The expected label "main" is the one `call` puts into the invocation.
TEST(Registry, AnswerForms) {
  Registry r = test_registry();
  AppHandle app;
  struct Case {
    const char* name;
    Json args;
    bool ok;
    Json value;
  } cases[] = {
      {"answer_forms_status", {{"fail", false}}, true, nullptr},
      {"answer_forms_status", {{"fail", true}}, false, "It did not work."},
      {"answer_forms_optional", {{"some", true}}, true, "here"},
      {"answer_forms_optional", {{"some", false}}, true, nullptr},
      {"throws_an_exception", Json::object(), false,
       "The command throws_an_exception failed unexpectedly: boom"},
      {"which_window_calls", Json::object(), true, "main"},
  };
  for (const auto& c : cases) {
    Outcome out = call(r, app, c.name, c.args);
    EXPECT_EQ(out.reply.ok, c.ok) << c.name;
    EXPECT_EQ(out.reply.value, c.value) << c.name;
  }
}

TEST(Registry, ABodyThatAnswersLaterAnswersOnceThroughItsResponder) {
  Registry r;
  Responder kept;
  // The body takes the responder as an argument, moves it out to `kept` and returns
  // `AnswersLater`, which tells the registry to send no reply of its own. Without that marker the
  // caller could be answered twice.
  r.add("answers_later", Runs::main, [&kept](Responder respond) {
    kept = std::move(respond);
    return AnswersLater{};
  }, responder());
  AppHandle app;
  int answers = 0;
  Reply last;
  Invocation inv{"answers_later", Json::object(), false, "main", [&](Reply reply) {
                   ++answers;
                   last = std::move(reply);
                 }};
  // Stops on a failure, since `kept` would then not have been set and there would be nothing to
  // call below.
  ASSERT_TRUE(r.dispatch(std::move(inv), app));
  EXPECT_EQ(answers, 0) << "answered before the body did";
  kept(Reply::failure("The opener failed."));
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(last.ok);
  EXPECT_EQ(last.value, "The opener failed.");
}

TEST(Registry, TaskCommandsAnswerFromThePoolWithoutBlockingTheCaller) {
  // A gate that the body waits behind; the test opens it only after dispatch has returned, so a
  // dispatcher that ran the body on the caller's thread would never return.
  std::promise<void> gate;
  // A shared future can be copied into the body's lambda, where a plain future could only be
  // moved, and waiting on it does not use up its result.
  std::shared_future<void> opened = gate.get_future().share();
  Registry r;
  r.add("slow_task_command", Runs::task,
        [opened](const std::string& text) -> tavlen::Result<std::string> {
          // The time limit turns a gate that stays shut into a failed answer, so that the test
          // ends with a message instead of hanging.
          if (opened.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            return tavlen::err("gate never opened");
          }
          return text + " done";
        },
        arg<std::string>("text"));

  TaskRuntime runtime(2, 1);
  AppHandle app;
  app.runtime = &runtime;
  // The answer carries the id of the thread that delivered it, which is compared with the test's
  // own thread below to show that the pool answered.
  std::promise<std::pair<Reply, std::thread::id>> answered;
  auto answer = answered.get_future();
  Invocation inv{"slow_task_command", {{"text", "work"}}, false, "main", [&](Reply reply) {
                   answered.set_value({std::move(reply), std::this_thread::get_id()});
                 }};
  EXPECT_TRUE(r.dispatch(std::move(inv), app));
  gate.set_value();
  auto [reply, thread] = answer.get();
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.value, "work done");
  EXPECT_NE(thread, std::this_thread::get_id());

  // Argument errors of a task arrive through the responder too.
  std::promise<Reply> refused;
  // Waiting on a future makes this check hold whichever thread delivers the refusal. The body does
  // not run, as its `text` was never sent.
  auto refusal = refused.get_future();
  r.dispatch(Invocation{"slow_task_command", Json::object(), false, "",
                        [&](Reply reply) { refused.set_value(std::move(reply)); }},
             app);
  EXPECT_EQ(refusal.get().value,
            "invalid args `text` for command `slow_task_command`: command slow_task_command "
            "missing required key text");
}

TEST(Registry, TwoCallsOfATaskCommandRunInParallel) {
  // Each call waits until both have started; run one after the other, they would give up.
  std::mutex m;
  std::condition_variable cv;
  int started = 0;
  Registry r;
  r.add("meet_the_other_call", Runs::task, [&]() {
    std::unique_lock lock(m);
    ++started;
    cv.notify_all();
    // The wait releases the mutex, which lets the other call in to raise `started`. Run in turn,
    // the first call would time out at 1 and answer false, while the second would find 2 and
    // answer true, so the check on `first` is the one that fails.
    return cv.wait_for(lock, std::chrono::seconds(60), [&] { return started == 2; });
  });
  // Two task threads are the fewest this test can work with, as each call holds one while it
  // waits. A count above zero is taken as given, without the usual least number.
  TaskRuntime runtime(2, 1);
  AppHandle app;
  app.runtime = &runtime;
  std::promise<Reply> first, second;
  r.dispatch({"meet_the_other_call", Json::object(), false, "",
              [&](Reply reply) { first.set_value(std::move(reply)); }},
             app);
  r.dispatch({"meet_the_other_call", Json::object(), false, "",
              [&](Reply reply) { second.set_value(std::move(reply)); }},
             app);
  EXPECT_EQ(first.get_future().get().value, true);
  EXPECT_EQ(second.get_future().get().value, true);
}

TEST(Registry, NetworkCommandsWaitingOnAServerLeaveTheTaskThreadsFree) {
  // More network calls than there are task threads, each held until the task command has
  // answered: on the task pool they would hold every thread and the task would never run.
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  Registry r;
  r.add("wait_on_a_server", Runs::network, [opened] {
    return opened.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  });
  r.add("count_the_pages", Runs::task, [] { return 7; });
  TaskRuntime runtime(2, 1);
  AppHandle app;
  app.runtime = &runtime;
  // Six is more than the 2 task threads and fewer than the network pool's 8, so all the calls can
  // wait at the same time.
  constexpr int kWaiting = 6;
  // Sized in full before the first call, because each responder keeps a reference to its element
  // and a growing vector would move them.
  std::vector<std::promise<Reply>> waited(kWaiting);
  for (auto& answer : waited) {
    r.dispatch({"wait_on_a_server", Json::object(), false, "", [&answer](Reply reply) { answer.set_value(std::move(reply)); }},
               app);
  }
  std::promise<Reply> counted;
  r.dispatch({"count_the_pages", Json::object(), false, "", [&](Reply reply) { counted.set_value(std::move(reply)); }},
             app);
  // Comes before the gate is opened, so the task has to answer while the network calls are still
  // held.
  EXPECT_EQ(counted.get_future().get().value, 7);
  gate.set_value();
  // True means that the call saw the gate open within its 60 seconds. Had the calls blocked the
  // task, they would have run out of time and answered false.
  for (auto& answer : waited) EXPECT_EQ(answer.get_future().get().value, true);
}

TEST(Registry, InOrderCommandsRunOneAfterAnotherAndLaterCommandsSeeTheirWork) {
  // The first call waits behind a gate that opens only after every call is sent; the calls after
  // it must neither overtake it nor read what they were sent after before it is there.
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::mutex m;
  std::vector<int> stored;
  Registry r;
  r.add("store_in_order", Runs::in_order,
        [&, opened](std::int32_t n) {
          // Just the first call waits, so a lane that let the others pass would store 2 or 3
          // first.
          if (n == 1) opened.wait();
          std::lock_guard lock(m);
          stored.push_back(n);
        },
        arg<std::int32_t>("n"));
  r.add("count_stored_task", Runs::task, [&]() {
    std::lock_guard lock(m);
    return static_cast<int>(stored.size());
  });
  r.add("count_stored_main", Runs::main, [&]() {
    std::lock_guard lock(m);
    return static_cast<int>(stored.size());
  });
  TaskRuntime runtime(2, 1);
  AppHandle app;
  app.runtime = &runtime;
  std::vector<std::promise<Reply>> answers(3);
  for (int n = 1; n <= 3; ++n) {
    // Leaving the test at this point would hang it: the first call would wait for a gate nobody
    // opens, and the destructor of `runtime` waits for that call.
    EXPECT_TRUE(r.dispatch({"store_in_order", {{"n", n}}, false, "",
                            [&, n](Reply reply) { answers[n - 1].set_value(std::move(reply)); }},
                           app));
  }
  std::promise<Reply> task_count;
  r.dispatch({"count_stored_task", Json::object(), false, "",
              [&](Reply reply) { task_count.set_value(std::move(reply)); }},
             app);
  // A main command answers before `dispatch` returns, and this one has to wait for the three
  // stores. Sent from the test's own thread, it would wait for the gate that this same thread
  // opens just below.
  std::future<Reply> main_count = std::async(std::launch::async, [&] {
    std::promise<Reply> answered;
    r.dispatch({"count_stored_main", Json::object(), false, "",
                [&](Reply reply) { answered.set_value(std::move(reply)); }},
               app);
    return answered.get_future().get();
  });
  gate.set_value();
  for (auto& answer : answers) EXPECT_TRUE(answer.get_future().get().ok);
  // Read without the mutex, which is sound because the three answers are in, each sent after its
  // value was stored, and the counting commands do not change the list.
  EXPECT_EQ(stored, (std::vector<int>{1, 2, 3}));
  // Sent while the gate was shut and a task thread was free, so a command that did not wait for
  // the earlier stores could have counted 0.
  EXPECT_EQ(task_count.get_future().get().value, 3);
  EXPECT_EQ(main_count.get().value, 3);
}
