// The project folder's commands, as the command registry calls them: project settings and backups.
#pragma once

#include "registry/command_registry.h"

namespace tavlen::project {

// Registers "get_project_mode", "set_project_mode", "get_project_title", "set_project_title",
// "get_binder_expansion", "set_binder_expansion", "get_last_open_doc_id" and
// "set_last_open_doc_id"; and the backup commands "backup_project_now", "check_wordcount_backup"
// and "get_effective_backup_dir" (backup_triggers.h).
void register_project_commands(registry::Registry& registry);

}  // namespace tavlen::project
