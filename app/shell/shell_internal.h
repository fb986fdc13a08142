// What the shell's source files share: the process's one shell record, its windows, and running
// work on the main thread.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/asset_scope.h"
#include "app/shell/shell.h"
#include "app/shell/window_state.h"

namespace tavlen::app::shell::detail {

inline constexpr const char* kAppScheme = "tavlen";
inline constexpr const char* kAppOrigin = "tavlen://app";
inline constexpr const char* kMainLabel = "main";
inline constexpr const char* kPopoutPrefix = "popout-";

// A key event as handed to a web view: its kind, time and key code.
struct KeySeen {
  int type = 0;
  guint32 time = 0;
  guint16 keycode = 0;
  bool operator==(const KeySeen&) const = default;
};

// One window of the process: a GTK toplevel holding one web view.
struct Window {
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool closing = false;  // the page is running its close handling
  // The key events handed to the web view so far. The web view passes them to its page one at a
  // time, so keys typed just before a close or a save may still wait here; the page compares this
  // count with the keys that have reached it. The last few are kept to count each event once: a
  // key the page leaves unhandled comes back through the window as a copy.
  std::uint64_t keys_forwarded = 0;
  std::array<KeySeen, 64> recent_keys{};
  std::size_t next_recent = 0;
  // A click hides the page's tooltip until the pointer moves on: the button it belonged to may
  // have opened a menu beneath it, or gone from the page, and the web view only learns of the
  // element under a pointer that moves.
  bool tooltip_held = false;
  double press_x = 0, press_y = 0;
};

struct Shell {
  Options options;
  Hooks hooks;
  bool automation = false;
  WebKitWebContext* context = nullptr;
  GtkAccelGroup* accel = nullptr;
  std::vector<Window*> windows;  // main thread only
  std::atomic<int> window_count{0};
  AssetScope scope;
  std::filesystem::path state_file;  // empty when the main window's frame is not kept
  // The same file, kept for the choosers' last folders also when the frame is not; empty when
  // the configuration folder is unknown.
  std::filesystem::path choosers_file;
  SavedWindow main_geometry;         // the last normal (not maximised) frame seen
  bool have_geometry = false;
  bool loop_running = false;
};

// The shell of this process, set while `run_application` runs.
Shell* current();

// Runs `work` on the main thread: at once when called there, else queued to the event loop.
void run_on_main(std::function<void()> work);

Window* find_window(const std::string& label);
Window* find_window(WebKitWebView* view);
// The window with the keyboard focus, or nothing.
Window* focused_window();

// Opens a window with its own web view showing `path` of the interface ("/index.html").
Window* open_window(const std::string& label, const std::string& path, const std::string& title,
                    int width, int height);
// The window's close request, as from its close button: the page decides when it goes.
void request_close(Window* window);
// Removes the window at once.
void destroy_window(Window* window);

// Bridge: the page's messages and the back end's events (bridge.cpp).
void attach_bridge(Window* window, WebKitUserContentManager* content, bool automation);
void send_event(Window* window, const std::string& name, const tavlen::Json& payload);
// Asks the page whether it handles its window's close itself; `done(true)` when it does.
void ask_page_to_close(Window* window, std::function<void(bool)> done);

// Schemes: the embedded interface and the local-file route (schemes.cpp).
void register_schemes(WebKitWebContext* context);

// The menu bar and its accelerators (menu_bar.cpp).
GtkWidget* build_menu_bar(GtkAccelGroup* accel);
void handle_menu_event(const std::string& id);

}  // namespace tavlen::app::shell::detail
