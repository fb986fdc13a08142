// The shell's own commands that need no window: external addresses, the application data folder,
// the open file, and the recent projects and books.
#pragma once

#include "registry/command_registry.h"

namespace tavlen::app::commands {

// Registers "get_app_data_dir", "get_current_file", "open_external_url",
// "get_recent_projects", "remove_recent_project" and "get_recent_books".
void register_commands(registry::Registry& registry);

}  // namespace tavlen::app::commands
