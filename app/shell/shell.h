// The desktop shell: the GTK window process that shows the interface in a WebKitGTK web view,
// carries the page's commands to the back end and the back end's events to the pages, and owns
// the windows, the menu and quitting.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "registry/app_handle.h"

namespace tavlen::app::shell {

// One command call from a page.
struct CommandCall {
  std::string name;
  tavlen::Json args;    // the arguments object as the page sent it
  std::string window;   // label of the calling window
  // Answers the page exactly once, from any thread: the value, or the error text.
  std::function<void(bool ok, tavlen::Json value)> respond;
};

// A file of the embedded interface.
struct AppAsset {
  std::string bytes;
  std::string content_type;
};

// What the application plugs into the shell. Everything here is called on the main thread.
struct Hooks {
  // Hands a call to the command registry; false when no command has that name (the shell then
  // answers "Command {name} not found").
  std::function<bool(CommandCall)> dispatch;
  // The embedded interface file at a URL path ("/index.html"), or nothing.
  std::function<std::optional<AppAsset>(std::string_view path)> app_asset;
  // The application's part of the set-up step, run after the log has started and the main
  // window has its frame, before the menu is built: registers the shared records and keeps the
  // project path the process was asked to open (nothing when none). An error ends start-up.
  std::function<tavlen::Status(const std::optional<std::string>& requested_path)> setup;
  // Runs once the event loop has ended, before the process exits.
  std::function<void()> shutdown;
};

struct Options {
  std::vector<std::string> args;  // every argument, element 0 the program path
  bool fixed_window = false;      // TAVLEN_FIXED_WINDOW present: no saved frame, no restore
};

// Runs the windowed application until it quits; answers the process's exit status (0 after a
// normal quit, 101 when start-up fails).
int run_application(const Options& options, const Hooks& hooks);

// The project path the process was asked to open from its arguments: argument 1 when it ends in
// ".tavlen" (case-sensitive), otherwise nothing.
std::optional<std::string> requested_project_path(const std::vector<std::string>& args);

// Services the back end calls while the application runs; each may be called from any thread
// unless it says otherwise.

// Sends an event to every window (`window` empty) or to the window with that label.
void emit(const std::string& window, const std::string& name, const tavlen::Json& payload);

// Lets the page load files below `folder` through the local-file route (every depth when
// `recursive`, else the files directly in it).
void allow_asset_folder(const std::filesystem::path& folder, bool recursive);

// Adds a file to the desktop's recent documents.
void note_recent_document(const std::filesystem::path& file);

// Starts this executable again as a new window process beside the main window ("New Window").
// Main thread only.
tavlen::Status open_new_window();

// Brings the main window on screen and, unless TAVLEN_WINDOW_NO_FOCUS is set, gives it the focus.
void show_main_window();

// The clipboard's picture as 8-bit RGBA pixels; the error sentence when it holds none. Main
// thread only (the commands that call it run there).
tavlen::Result<registry::ClipboardPicture> read_clipboard_picture();

// The clipboard's text exactly as the system gives it (line ends and all; empty when the system
// reports empty text), or an error sentence when there is no display, no text (a picture or
// other data only) or the text cannot be converted. Main thread only.
tavlen::Result<std::string> read_clipboard_text();

// The display scale factor of the window with that label; none when no such window is open.
// Main thread only.
std::optional<double> window_scale_factor(const std::string& label);

// Pastes the clipboard as plain text into the web view of the window with that label.
tavlen::Status paste_as_plain_text(const std::string& window);

// Asks every window to close (floating windows first, then the main window) and exits the
// process at the latest 20 seconds later.
void quit_through_windows();

}  // namespace tavlen::app::shell
