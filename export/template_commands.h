// The template export's command (registered by export_commands.h).
//
//   "export_project_as_template" {destPath, templateName, description, creatorName} -> null:
//       the open book as a ".tavlentemplate" with its custom fonts (template_export.h)
#pragma once

#include "registry/command_registry.h"

namespace tavlen::exports {

void register_template_command(registry::Registry& registry);

}  // namespace tavlen::exports
