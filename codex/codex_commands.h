// Registration of the codex's commands.
#pragma once

#include "registry/command_registry.h"

namespace tavlen::codex {

// Registers every codex command; all run on the thread that delivers them and hold the project
// database's lock for their whole run.
void register_commands(registry::Registry& r);

}  // namespace tavlen::codex
