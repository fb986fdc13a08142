// The font commands of the built-in families as the command registry calls them:
// "get_available_fonts" and "get_fonts_dir".
#pragma once

#include "command_registry.h"

namespace tavlen::fonts {

void register_commands(registry::Registry& registry);

}  // namespace tavlen::fonts
