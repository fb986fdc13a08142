#include "typeset/typeset_commands.h"

#include <mutex>

#include "compile/manuscript_walk.h"
#include "compile/run_compile.h"
#include "project/app_state.h"
#include "typeset/page_estimates.h"

namespace tavlen::typeset {

tavlen::Result<tavlen::Json> estimated_page_counts(project::Database& db) {
  auto sections = compile::walk_draft_with_config(db);
  if (!sections) return sections.take_error();
  style::ProjectStyleConfig style = compile::style_for_export(compile::CompileRequest{}, db);
  return tavlen::Json{{"printPages", estimate_page_count(*sections, style)},
                      {"docxPages", estimate_docx_page_count(*sections)}};
}

void register_commands(registry::Registry& registry) {
  using registry::Runs;
  registry.add("get_estimated_page_counts", Runs::task,
               [](project::AppState& state) {
                 std::lock_guard lock(state.db_mutex);
                 return estimated_page_counts(state.db);
               },
               registry::app_state());
}

}  // namespace tavlen::typeset
