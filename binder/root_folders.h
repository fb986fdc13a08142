// The four root folders of every project (Draft, Notes, Research, Trash), told apart only by
// their `system_role`, and the repair of loops in the binder's parent links.
#pragma once

#include <cstdint>
#include <string>

#include "common/json.h"
#include "project/database.h"

namespace tavlen::binder {

// The ids of the four root folders; on the wire {"draftId", "notesId", "researchId", "trashId"}.
struct SystemFolderIds {
  std::string draft_id;
  std::string notes_id;
  std::string research_id;
  std::string trash_id;
};

void to_json(Json& json, const SystemFolderIds& ids);
void from_json(const Json& json, SystemFolderIds& ids);

// Makes sure the four root folders exist and answers their ids. A folder counts as the root folder
// of a role when its `system_role` is exactly that role, wherever it sits; a missing one is made at
// its fixed position (Draft 0, Notes 1, Research 2, Trash 3). Nothing is ever renamed, moved or
// removed, so once the folders exist this only reads. Folders made before a failed insert stay.
Result<SystemFolderIds> seed_system_folders(project::Database& db);

// Breaks every loop in the parent links, which would cut its documents off from the root folders:
// one member of each loop is moved to the end of the fallback folder (the Draft folder), keeping
// its own children. When the fallback folder's own chain of parents runs into a loop, moving a
// member into it cannot break that loop, so the fallback folder is first put back at the root
// (its parent cleared); that counts as one document moved. Answers the number of documents moved.
Result<std::uint64_t> repair_parent_cycles(project::Database& db, const std::string& fallback_id);

// The repair as every open of a project runs it, right after the root folders are ensured, with
// the Draft folder as the fallback: a failure is written to standard error and to the application
// log (tag "db-migrate") as "repair_parent_cycles failed: {error}" and does not stop the open.
void repair_parent_cycles_at_open(project::Database& db, const std::string& draft_id);

}  // namespace tavlen::binder
