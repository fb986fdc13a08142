// A document's saves as the window sends them: off the main thread, stored one at a time in the
// order sent, and seen by every command sent after them.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app_core.h"
#include "project/app_state.h"
#include "registry/command_registry.h"

using tavlen::Json;
using namespace tavlen::registry;

namespace {

// A chapter body of `words` words, as the editor sends it.
std::string body_of(int words) {
  std::string text;
  for (int i = 0; i < words; ++i) text += (i ? " word" : "word");
  Json doc = {{"type", "doc"},
              {"content", Json::array({{{"type", "paragraph"}, {"content", Json::array({{{"type", "text"}, {"text", text}}})}}})}};
  return doc.dump();
}

struct Window {
  Registry commands;
  TaskRuntime runtime{2, 1};
  AppHandle app;
  std::unique_ptr<tavlen::project::AppState> state;

  Window() {
    tavlen::app::register_all_commands(commands);
    auto made = tavlen::project::AppState::create(tavlen::app::build_services());
    EXPECT_TRUE(made.ok()) << made.error();
    state = std::move(*made);
    app.runtime = &runtime;
    app.app_state = state.get();
  }

  // A call answered before `dispatch` returns (main commands), on the caller's thread.
  Reply call(const std::string& name, Json args) {
    std::promise<Reply> answered;
    auto reply = answered.get_future();
    EXPECT_TRUE(commands.dispatch({name, std::move(args), false, "main",
                                   [&](Reply r) { answered.set_value(std::move(r)); }},
                                  app));
    return reply.get();
  }
};

}  // namespace

TEST(SaveOrder, SavesSentWhileOneRunsAreStoredInTheOrderSent) {
  Window window;
  Reply made = window.call("create_document", {{"parentId", nullptr}, {"name", "Chapter"}, {"docType", "chapter"}, {"position", 0}});
  ASSERT_TRUE(made.ok) << made.value.dump();
  const std::string id = made.value["id"].get<std::string>();
  ASSERT_TRUE(window.call("update_document_content", {{"id", id}, {"content", body_of(1)}}).ok);

  // The book stays locked while the saves are sent, so the first one is still at work (waiting for
  // the database) when every later one arrives. Dispatch returns at once for each of them: none
  // runs on the sending thread.
  constexpr int kSaves = 12;
  std::mutex answers_mutex;
  std::vector<int> answered;
  std::vector<Json> results(kSaves + 1);
  std::vector<std::promise<void>> done(kSaves + 1);
  std::future<Reply> read_back;
  {
    std::unique_lock book(window.state->db_mutex);
    for (int words = 2; words <= kSaves; ++words) {
      ASSERT_TRUE(window.commands.dispatch(
          {"update_document_content", {{"id", id}, {"content", body_of(words)}}, false, "main",
           [&, words](Reply reply) {
             {
               std::lock_guard lock(answers_mutex);
               answered.push_back(words);
               results[words] = reply.ok ? reply.value : Json(nullptr);
             }
             done[words].set_value();
           }},
          window.app));
    }
    // A command sent after the saves, from the thread that runs the window's calls, waits for them.
    read_back = std::async(std::launch::async, [&] { return window.call("get_document_content", {{"id", id}}); });
  }
  for (int words = 2; words <= kSaves; ++words) done[words].get_future().wait();

  std::vector<int> in_order;
  for (int words = 2; words <= kSaves; ++words) in_order.push_back(words);
  EXPECT_EQ(answered, in_order);
  // Each save counted the text before it as the one sent just before it.
  for (int words = 2; words <= kSaves; ++words) {
    ASSERT_TRUE(results[words].is_object()) << words;
    EXPECT_EQ(results[words]["words"], words) << results[words].dump();
    EXPECT_EQ(results[words]["wordsDelta"], 1) << results[words].dump();
  }
  Reply stored = read_back.get();
  ASSERT_TRUE(stored.ok) << stored.value.dump();
  EXPECT_EQ(Json::parse(stored.value.get<std::string>()), Json::parse(body_of(kSaves)));
}
