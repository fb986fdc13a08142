// Events from the back end to the interface: the one way any subsystem notifies the windows.
#pragma once

#include <functional>
#include <string>

#include "common/json.h"

namespace tavlen::registry {

// The window shell routes events to its windows; tavlen-cmd prints them. Back-end code only ever
// calls `emit` or `emit_to`, from any thread.
struct EventEmitter {
  // Receives every event: the target window's label (empty for every window), the event's name
  // and its payload. Left empty, events go nowhere.
  std::function<void(const std::string& window, const std::string& name,
                     const tavlen::Json& payload)>
      sink;

  // Sends the event to every window of the process.
  void emit(const std::string& name, const tavlen::Json& payload = nullptr) const {
    if (sink) sink(std::string(), name, payload);
  }
  // Sends the event to the window with this label only.
  void emit_to(const std::string& window, const std::string& name,
               const tavlen::Json& payload = nullptr) const {
    if (sink) sink(window, name, payload);
  }
};

}  // namespace tavlen::registry
