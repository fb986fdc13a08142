// Registration of the commands of snapshots, note templates, comments, labels, statuses and
// custom fields; the bodies are in the headers beside this one.
#pragma once

#include "registry/command_registry.h"

namespace tavlen::annotations {

void register_commands(registry::Registry& registry);

}  // namespace tavlen::annotations
