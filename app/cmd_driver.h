// tavlen-cmd's loop: one JSON call per input line, one JSON answer line per call, and every
// event the back end emits as a line of its own.
#pragma once

#include <functional>
#include <istream>
#include <mutex>
#include <ostream>
#include <string>

#include "common/json.h"
#include "registry/app_handle.h"
#include "registry/command_registry.h"

namespace tavlen::app::cmd_driver {

// Writes whole lines to one stream from any thread. It must outlive every piece of work that may
// still emit events.
class LinePrinter {
 public:
  explicit LinePrinter(std::ostream& out) : out_(out) {}
  // Writes the value as one compact JSON line (bytes that are not UTF-8 replaced).
  void print(const tavlen::Json& line);
  // An event sink for `AppHandle::events` that prints {"event": name, "payload": payload}.
  decltype(registry::EventEmitter::sink) event_sink();
  // Writes nothing more: a print from then on waits until the process ends. For a process about to
  // end whose answers nobody reads.
  void end();

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

// Reads calls {"cmd": name, "args": {...}} (args may be left out) until the input ends. Each call
// is dispatched as the window shell would, its answer awaited (a task's included) and printed as
// {"ok": value} or {"error": "sentence"}; blank lines are skipped.
void run_script(std::istream& in, LinePrinter& printer, const registry::Registry& commands,
                registry::AppHandle& app);

// Ends the process, cancelling what runs, once nobody can read its answers any more: `output` is
// a pipe or socket whose reading end has closed, as when the program driving tavlen-cmd ends.
// `stop_children` runs first (the engine hosts, which would otherwise finish a long compile for
// no one). The end of the input alone ends nothing: every call already sent is still answered,
// as `printf ... | tavlen-cmd` needs. Watches from a thread of its own; nothing for a terminal or
// a file.
void end_when_abandoned(int output, std::function<void()> stop_children);

}  // namespace tavlen::app::cmd_driver
