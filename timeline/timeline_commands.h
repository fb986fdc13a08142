// Registration of the timeline's commands.
#pragma once

#include "registry/command_registry.h"

namespace tavlen::timeline {

// Registers every command of the timeline: events, batches, plotlines, markers, the three
// settings, shifting and the story-date conversion; all run on the thread that delivers them.
void register_commands(registry::Registry& r);

}  // namespace tavlen::timeline
