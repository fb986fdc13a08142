// The binder's commands, as the command registry calls them. Each locks the open project's
// database for its whole run; the bodies are in the headers of this folder, which list them.
#pragma once

#include "registry/command_registry.h"

namespace tavlen::binder {

// Registers the document reads, creation, moves, trash and deletion, properties, type conversion,
// the root-folder ids and duplication.
void register_binder_commands(registry::Registry& registry);

}  // namespace tavlen::binder
