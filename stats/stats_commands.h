// The statistics commands as the command registry calls them.
#pragma once

#include "registry/command_registry.h"

namespace tavlen::stats {

// Registers the counter, activity, goal, target, switch, writing-log and count commands
// (the list is in each subject's header).
void register_commands(registry::Registry& registry);

}  // namespace tavlen::stats
