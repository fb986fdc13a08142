// The window shell as a module of its own (tavlen-window.so), loaded only when a window opens, so
// that the command-line modes start without loading GTK and WebKitGTK. The executable reaches the
// shell through this table alone; the module takes the rest of the application from the executable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/shell/shell.h"
#include "common/json.h"
#include "common/result.h"
#include "registry/app_handle.h"
#include "registry/command_registry.h"

namespace tavlen::app::shell {

// The shell's services the application calls, as declared in shell.h and window_commands.h.
struct WindowModule {
  int (*run_application)(const Options& options, const Hooks& hooks);
  void (*emit)(const std::string& window, const std::string& name, const tavlen::Json& payload);
  void (*allow_asset_folder)(const std::filesystem::path& folder, bool recursive);
  void (*note_recent_document)(const std::filesystem::path& file);
  tavlen::Result<registry::ClipboardPicture> (*read_clipboard_picture)();
  tavlen::Result<std::string> (*read_clipboard_text)();
  std::optional<double> (*window_scale_factor)(const std::string& label);
  void (*register_window_commands)(registry::Registry& registry);
  void (*route_service_request)(tavlen::HttpOptions& options);
};

// The module's file name, and the symbol of its one entry: a function answering the table.
inline constexpr const char* kWindowModuleFile = "tavlen-window.so";
inline constexpr const char* kWindowModuleEntry = "tavlen_window_module";

}  // namespace tavlen::app::shell

extern "C" const tavlen::app::shell::WindowModule* tavlen_window_module();
