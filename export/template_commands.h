// The commands of exports that are not a book's own writers.
//
//   "export_project_as_template" {destPath, templateName, description, creatorName} -> null:
//       the open book as a ".tavlentemplate" with its custom fonts (template_export.h)
#pragma once

#include "registry/command_registry.h"

namespace tavlen::exports {

void register_commands(registry::Registry& registry);

}  // namespace tavlen::exports
