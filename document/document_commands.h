// The document model's commands, registered with the application's command registry.
#pragma once

#include "registry/command_registry.h"

namespace tavlen::document {

// "paste_clipboard_text": no arguments; answers the clipboard's plain text or an error sentence.
void register_commands(registry::Registry& registry);

}  // namespace tavlen::document
