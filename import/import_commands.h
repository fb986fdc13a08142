// Registration of the import commands (tasks; each answers when its import has finished).
//
//   "import_manuscript" {path}  -> ingest_file: the new folder's id as a JSON string
#pragma once

#include "registry/command_registry.h"

namespace tavlen::import {

void register_commands(registry::Registry& registry);

}  // namespace tavlen::import
