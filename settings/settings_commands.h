// The global settings and theme-file commands, as the command registry calls them.
#pragma once

#include <functional>

#include "common/chosen_file.h"
#include "registry/command_registry.h"

namespace tavlen::settings {

// The files and folders of the book open in this process (none without one), which the theme and
// word-list exports must never write onto. The assembly answers them: the open book lies in a
// layer above this one.
using OpenBookPaths = std::function<tavlen::OwnedPaths(registry::AppHandle& app)>;

// Registers "get_global_config", "update_global_config", "export_custom_theme",
// "import_custom_theme" and the personal dictionary's commands; the two that write a file the
// author chose check it with `tavlen::check_destination` against `open_book` first.
void register_commands(registry::Registry& registry, OpenBookPaths open_book);

}  // namespace tavlen::settings
