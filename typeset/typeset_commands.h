// The print writer's commands: "get_estimated_page_counts" for the statistics views and
// "preview_section_svg" for the preview pane.
#pragma once

#include "common/json.h"
#include "common/result.h"
#include "project/database.h"
#include "registry/command_registry.h"

namespace tavlen::typeset {

// {"printPages", "docxPages"} of the whole Draft with the stored style.
tavlen::Result<tavlen::Json> estimated_page_counts(project::Database& db);

void register_commands(registry::Registry& registry);

}  // namespace tavlen::typeset
