// The print writer's commands: "get_estimated_page_counts" for the statistics views and
// "preview_section_svg" for the preview pane, which read the open book and hand its sections to
// the writer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "compile/compile_records.h"
#include "project/app_state.h"
#include "project/database.h"
#include "registry/command_registry.h"
#include "style/project_style.h"

namespace tavlen::typeset {

// {"printPages", "docxPages"} of the whole Draft with the stored style.
tavlen::Result<tavlen::Json> estimated_page_counts(project::Database& db);

// The command: the document `doc_id` of the open project, alone or (`nested`) with the
// documents below it, typeset with `style` and `meta` (the preview's default when none).
tavlen::Result<std::vector<std::string>> preview_section_svg(project::AppState& state, const std::string& doc_id,
                                                             const style::ProjectStyleConfig& style,
                                                             const std::optional<compile::CompileMeta>& meta,
                                                             bool nested, float screen_scale);

void register_commands(registry::Registry& registry);

}  // namespace tavlen::typeset
