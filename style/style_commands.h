// The two commands of the interface's styler: "get_project_style" answers the open project's book
// design and "save_project_style" stores a whole new one.
#pragma once

#include "command_registry.h"

namespace tavlen::style {

void register_commands(registry::Registry& registry);

}  // namespace tavlen::style
