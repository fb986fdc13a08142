// The six commands of the style preset library and preset files: list, create, update, delete,
// export and import. The library lives in the application data folder, resolved at every call.
#pragma once

#include "registry/command_registry.h"
#include "style/preset_files.h"

namespace tavlen::style {

void register_preset_commands(registry::Registry& registry, PresetFonts fonts);

}  // namespace tavlen::style
