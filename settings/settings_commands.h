// The global settings and theme-file commands, as the command registry calls them.
#pragma once

#include "registry/command_registry.h"

namespace tavlen::settings {

// Registers "get_global_config", "update_global_config", "export_custom_theme" and
// "import_custom_theme".
void register_commands(registry::Registry& registry);

}  // namespace tavlen::settings
