// The window state (".window-state.json" in the application configuration folder): the main
// window's saved frame, what is written when the window closes and how it is given back at the
// next start; the file's other entries (the choosers' last folders) are kept beside it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"

namespace tavlen::app::shell {

inline constexpr const char* kWindowStateFile = ".window-state.json";

// The entry kept for one window label.
struct SavedWindow {
  int x = 0;
  int y = 0;
  int width = 0;   // the inner size, without the window manager's decorations
  int height = 0;
  bool maximized = false;
  bool fullscreen = false;
  bool decorated = true;
};

// What the start gives the main window back.
struct RestorePlan {
  bool centre = false;               // nothing usable: centre the window on its screen
  std::optional<int> x, y;           // the saved position to restore
  std::optional<int> width, height;  // the saved size to restore
  std::optional<bool> decorated;
  bool maximise = false;
};

// Reads the state file's text: a window saved in full screen comes back maximised at its saved
// position; a usable size (both at least 200) comes back with position, decorations and the
// maximised state; an unusable size that was maximised comes back maximised at its position;
// anything else (not JSON, no "main", a small size) is centred.
RestorePlan plan_restore(const std::string& text);

// Replaces the "main" entry of the state file (other entries are kept, a damaged file is
// replaced) through an atomic write.
tavlen::Status save_main_window(const std::filesystem::path& file, const SavedWindow& window);

// The state file's top-level object: empty when the file is missing, unreadable or not an object.
tavlen::Json read_window_state(const std::filesystem::path& file);
// The state file's text when it is a regular file of a sensible size.
tavlen::Result<std::string> read_window_state_text(const std::filesystem::path& file);

// Replaces one top-level entry of the state file, keeping the others (a damaged file is
// replaced), through an atomic write.
tavlen::Status replace_window_state_entry(const std::filesystem::path& file, const std::string& key,
                                          tavlen::Json value);

}  // namespace tavlen::app::shell
