// The application handle that every command can ask for: events, worker pools and the two
// records the set-up step registers (`AppState`, `ConfigState`).
#pragma once

#include <filesystem>
#include <functional>

#include "registry/event_emitter.h"
#include "registry/task_runtime.h"

namespace tavlen::project {
struct AppState;
}
namespace tavlen::settings {
struct ConfigState;
}

namespace tavlen::registry {

// One per process, built by the set-up step (or by tavlen-cmd) before any command runs and kept
// until the worker pools have been joined. The window shell adds its own services beside these.
struct AppHandle {
  EventEmitter events;
  TaskRuntime* runtime = nullptr;
  // The records registered with the shell; a command that needs one that is not registered is
  // refused before its body runs.
  project::AppState* app_state = nullptr;
  settings::ConfigState* config_state = nullptr;

  // The window shell's services, callable from any thread; left empty without a window
  // (tavlen-cmd), where a command skips them.
  // Lets the page load files below `folder` (every depth when `recursive`).
  std::function<void(const std::filesystem::path& folder, bool recursive)> allow_asset_folder;
  // Adds a project file to the desktop's recent documents.
  std::function<void(const std::filesystem::path& file)> note_recent_document;
};

}  // namespace tavlen::registry
