// The commands whose bodies are the window shell's: new window processes, showing the main window,
// pasting as plain text and opening a path with the system.
#pragma once

#include "registry/command_registry.h"

namespace tavlen::app::shell {

// Registers "open_new_window", "show_main_window", "paste_as_plain_text" and
// "open_path_in_system".
void register_window_commands(registry::Registry& registry);

}  // namespace tavlen::app::shell
