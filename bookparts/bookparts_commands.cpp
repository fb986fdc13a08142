// Registration of the special-page commands; a new page goes through the binder's own creation.
#include "bookparts/bookparts_commands.h"

#include <mutex>

#include "binder/document_create.h"
#include "bookparts/paper_size.h"
#include "bookparts/special_page.h"
#include "platform/platform.h"
#include "project/app_state.h"

namespace tavlen::bookparts {

// Creates special pages and reports the locale's paper size, both offered as registry commands. A
// page type is looked up in the catalogue for its title and content, and the binder's own creation
// call then places and stores the page. The function takes no lock itself; the registered handler
// holds the database mutex around it.
Result<binder::Document> create_special_page(project::Database& db, const std::string& parent_id,
                                             const std::string& doc_type, std::int32_t position) {
  const special_page::SpecialPageMeta meta = special_page::special_page_meta(doc_type);
  return binder::create_document_at(
      db, binder::NewDocument{parent_id, std::string(meta.title), doc_type, position},
      std::string(meta.content));
}

void register_commands(registry::Registry& registry) {
  // The descriptors after the handler supply its parameters in order, so the two lists must change
  // together.
  registry.add("create_special_page", registry::Runs::main,
               [](project::AppState& state, const std::string& parent_id, const std::string& doc_type,
                  std::int32_t position) {
                 // Held until the handler returns, covering the whole creation.
                 std::lock_guard lock(state.db_mutex);
                 return create_special_page(state.db, parent_id, doc_type, position);
               },
               registry::app_state(), registry::arg<std::string>("parentId"),
               registry::arg<std::string>("docType"), registry::arg<std::int32_t>("position"));
  // Needs no lock, as it touches no project state.
  registry.add("default_paper_size", registry::Runs::main,
               [] { return Json(paper_size_for_locale(platform::paper_locale())); });
}

}  // namespace tavlen::bookparts
