// The font commands as the command registry calls them: the built-in families
// ("get_available_fonts", "get_fonts_dir") and the custom ones ("get_custom_fonts",
// "get_custom_fonts_dir", "upload_custom_fonts", "upload_custom_font_variant",
// "read_font_name_from_binary", "delete_custom_font").
#pragma once

#include "registry/command_registry.h"

namespace tavlen::fonts {

void register_commands(registry::Registry& registry);

}  // namespace tavlen::fonts
