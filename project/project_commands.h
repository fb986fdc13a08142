// The project-setting commands, as the command registry calls them.
#pragma once

#include "command_registry.h"

namespace tavlen {

// Registers "get_project_mode", "set_project_mode", "get_project_title", "set_project_title",
// "get_binder_expansion", "set_binder_expansion", "get_last_open_doc_id" and
// "set_last_open_doc_id".
void register_project_commands(registry::Registry& registry);

}  // namespace tavlen
