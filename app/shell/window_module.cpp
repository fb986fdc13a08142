/*
 * Exports one function with a C name that answers a constant table of pointers to the shell's
 * functions, through which a caller reaches the shell.
 */
#include "app/shell/window_module.h"

#include "app/shell/service_route.h"
#include "app/shell/window_commands.h"

extern "C" __attribute__((visibility("default"))) const tavlen::app::shell::WindowModule* tavlen_window_module() {
  namespace shell = tavlen::app::shell;
  // Static, so the returned pointer outlives the call. The entries are positional and must keep
  // the field order of WindowModule.
  static const shell::WindowModule module = {
      &shell::run_application,      &shell::emit,
      &shell::allow_asset_folder,   &shell::note_recent_document,
      &shell::read_clipboard_picture, &shell::read_clipboard_text,
      &shell::window_scale_factor,
      &shell::register_window_commands,
      &shell::route_service_request,
  };
  return &module;
}
