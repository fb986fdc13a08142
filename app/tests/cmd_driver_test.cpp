// tavlen-cmd's loop in process: answer lines, event lines and lines that are no call.
#include <gtest/gtest.h>

#include <sstream>

#include "app/cmd_driver.h"

using namespace tavlen::registry;
using tavlen::Json;

namespace {

// Json::parse throws on text that is not JSON, so a stray or blank line in the output fails the
// test instead of being skipped.
std::vector<Json> lines_of(const std::string& text) {
  std::vector<Json> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(Json::parse(line));
  return out;
}

}  // namespace

TEST(CmdDriver, PrintsAnswersAndEventsLineByLine) {
  Registry commands;
  // Both events must come out ahead of the returned word. The second has no payload and is
  // expected as null, and its target "main" does not show in the printed line.
  commands.add("emit_then_answer", Runs::main,
               [](AppHandle& app, const std::string& word) {
                 app.events.emit("backup-status", "started");
                 app.events.emit_to("main", "menu:save");
                 return word;
               },
               app(), arg<std::string>("word"));
  // A failed Status becomes an "error" line, and the event emitted before it is still printed.
  commands.add("task_that_emits", Runs::task, [](AppHandle& app) -> tavlen::Status {
    app.events.emit("backup-error", Json{{"reason", "disk full"}});
    return tavlen::err("Backup failed.");
  }, app());

  TaskRuntime runtime(2, 1);
  std::ostringstream out;
  tavlen::app::cmd_driver::LinePrinter printer(out);
  AppHandle app_handle;
  app_handle.runtime = &runtime;
  // Events and answers share one printer, so `out` holds both in a single sequence.
  app_handle.events.sink = printer.event_sink();

  // Nine lines go in. The empty one and the one of spaces and a carriage return get no answer,
  // which leaves seven answers and, with three events, ten lines out.
  std::istringstream script(
      "{\"cmd\":\"emit_then_answer\",\"args\":{\"word\":\"done\"}}\n"
      "\n"
      "   \r\n"
      "{\"cmd\":\"task_that_emits\"}\r\n"
      "{\"cmd\":\"emit_then_answer\",\"args\":{}}\n"
      "{\"cmd\":\"no_such_command\",\"args\":{}}\n"
      "not json at all\n"
      "[\"emit_then_answer\"]\n"
      "{\"cmd\":\"emit_then_answer\",\"args\":{\"word\":\"\xff\"}}\n");
  tavlen::app::cmd_driver::run_script(script, printer, commands, app_handle);
  // Join before reading `out`, since a task may write from a worker thread.
  runtime.join();

  // Order counts here: the task's event and error must precede the answer to the next script line.
  std::vector<Json> expected = {
      {{"event", "backup-status"}, {"payload", "started"}},
      {{"event", "menu:save"}, {"payload", nullptr}},
      {{"ok", "done"}},
      {{"event", "backup-error"}, {"payload", {{"reason", "disk full"}}}},
      {{"error", "Backup failed."}},
      {{"error",
        "invalid args `word` for command `emit_then_answer`: command emit_then_answer missing "
        "required key word"}},
      {{"error", "Command no_such_command not found"}},
      {{"error", "The line is not JSON: not json at all"}},
      {{"error", R"(Each line must be an object {"cmd": name, "args": {...}}.)"}},
      {{"error", "The text “\uFFFD” given as `word` is not valid UTF-8, so Tavlen cannot use it. Send it in UTF-8 "
                 "and try again."}},
  };
  EXPECT_EQ(lines_of(out.str()), expected) << out.str();
}
