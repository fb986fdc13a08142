// Registration of the import subsystem's commands, in one call.
//
//   "import_manuscript" {path}           -> ingest_file: the new folder's id as a JSON string (a
//                                           task that answers when its import has finished)
//   "import_markdown_manuscript" {path}  -> ingest_markdown_manuscript_in, into the Draft
//   "import_markdown_folder" {path}      -> ingest_markdown_folder, into Research
//   the research commands (research_commands.h)
#pragma once

#include "registry/command_registry.h"

namespace tavlen::import {

void register_commands(registry::Registry& registry);

}  // namespace tavlen::import
