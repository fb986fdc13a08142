// The import subsystem's commands, registered in one call.
#pragma once

#include "registry/command_registry.h"

namespace tavlen::import {

// Registers the research commands.
void register_commands(registry::Registry& registry);

}  // namespace tavlen::import
