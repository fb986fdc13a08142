// What the shell's source files share: the process's one shell record, its windows, and running
// work on the main thread.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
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
  // The page is bringing in and saving what was typed before its close: a Quit under way waits for
  // it however long that takes (see hold_while_saving).
  bool saving = false;
  // The key events handed to the web view so far. The web view passes them to its page one at a
  // time, so keys typed just before a close or a save may still wait here; the page compares this
  // count with the keys that have reached it. The last few are kept to count each event once: a
  // key the page leaves unhandled comes back through the window as a copy.
  std::uint64_t keys_forwarded = 0;
  std::array<KeySeen, 64> recent_keys{};
  std::size_t next_recent = 0;
  // The newest key handed to the web view, until a copy of it comes back or another key comes:
  // a key that the web view passes on without giving it to the page (see key_passed_over).
  std::optional<KeySeen> unclaimed_key{};
  bool handing_again = false;      // such a key is being handed to the web view once more
  bool passed_over_again = false;  // and the web view let it go again
  // Pointer presses wait for the keys handed on before them: the web view passes keys and pointer
  // events to its page on separate queues, so a click could reach the page before keys typed
  // first. A press that comes while keys are on their way waits here, with every key and press
  // after it, until the page has said that it has the keys (see input_order.cpp).
  std::deque<GdkEvent*> held_input{};
  std::uint64_t keys_confirmed = 0;  // the page has had this many of keys_forwarded
  std::uint64_t keys_awaited = 0;    // asked of the page, 0 while nothing is asked
  unsigned held_timeout = 0;         // gives the held events up to the page if it never answers
  bool replaying = false;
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
// Keys and pointer presses handed to a window's web view in the order they came (input_order.cpp):
// the view's key and button handlers answer whether an event waits; the page's answer that it has
// `count` keys lets the waiting ones go on; a window going drops what waits for it.
bool hold_key(Window* window, GdkEventKey* event);
bool key_passed_over(Window* window, GdkEventKey* event);
bool hold_button(Window* window, GdkEventButton* event);
void keys_reached(Window* window, std::uint64_t count);
void drop_held_input(Window* window);
// The keys handed to the page so far and those waiting behind a held press.
std::uint64_t keys_sent_or_held(const Window* window);

// The window's close request, as from its close button: the page decides when it goes.
void request_close(Window* window);
// Removes the window at once.
void destroy_window(Window* window);

// A window's page asks the author before it closes (a save is failing): the Quit under way no
// longer ends the process after its watchdog's time; it ends when the windows have gone.
void hold_quit();
// A window's page says that it is saving what was typed before its close (`saving`), or that it
// has: while any window is, a Quit under way does not end the process, and its watchdog's time
// starts again once none is.
void hold_while_saving(Window* window, bool saving);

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
// Enables or disables the menu items that act on the open book.
void set_book_items_enabled(bool book_open);

}  // namespace tavlen::app::shell::detail
