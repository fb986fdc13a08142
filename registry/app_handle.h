// The application handle that every command can ask for: events, worker pools and the two
// records the set-up step registers (`AppState`, `ConfigState`).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "common/result.h"

#include "registry/event_emitter.h"
#include "registry/task_runtime.h"

namespace tavlen {
struct HttpOptions;
}
namespace tavlen::project {
struct AppState;
}
namespace tavlen::settings {
struct ConfigState;
}

namespace tavlen::registry {

// A picture taken from the system clipboard: width x height pixels of 8-bit RGBA, row by row.
struct ClipboardPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string rgba;
};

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
  // Reads the clipboard's picture; called on the thread that runs the window's loop. The error
  // is the clipboard's sentence (no picture on it, for one).
  std::function<tavlen::Result<ClipboardPicture>()> read_clipboard_picture;
  // Reads the clipboard's plain text exactly as the system gives it (line ends and all); called on
  // the thread that runs the window's loop. The error is the clipboard's sentence.
  std::function<tavlen::Result<std::string>()> read_clipboard_text;
  // Sends a request to the sharing and report service along the route the page's own requests
  // take (a test's, under the end-to-end harness); left as it is without one.
  std::function<void(tavlen::HttpOptions& options)> route_service_request;
};

}  // namespace tavlen::registry
