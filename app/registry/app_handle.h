// The application handle that every command can ask for: events, worker pools and the two
// records the set-up step registers (`AppState`, `ConfigState`).
#pragma once

#include "event_emitter.h"
#include "task_runtime.h"

namespace tavlen {
struct AppState;
}
namespace config {
struct ConfigState;
}

namespace registry {

// One per process, built by the set-up step (or by tavlen-cmd) before any command runs and kept
// until the worker pools have been joined. The window shell adds its own services beside these.
struct AppHandle {
  EventEmitter events;
  TaskRuntime* runtime = nullptr;
  // The records registered with the shell; a command that needs one that is not registered is
  // refused before its body runs.
  tavlen::AppState* app_state = nullptr;
  config::ConfigState* config_state = nullptr;
};

}  // namespace registry
