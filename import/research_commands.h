// The research commands: research items are documents under the Research root folder; these read,
// move, rename, delete and create them, import files into them, and turn a stored relative path
// into a full one.
//
// Commands:
//   "get_research_items" {parentId}             -> the children of the parent, by position
//   "get_all_research_items"                    -> every document of the project, by position
//   "move_research_item" {id, newParentId, position} -> binder::move_document
//   "rename_research_item" {id, name}           -> binder::update_document_name
//   "delete_research_item" {id}                 -> binder::delete_document_recursive (files stay)
//   "create_research_folder" {parentId, name}   -> the new folder, the parent's last child
//   "import_research_file" {sourcePath}         -> the new document, last in the Research folder
//   "import_research_file_to" {sourcePath, parentId} -> the new document, last in the parent
//   "get_research_file_url" {relativePath}      -> the full path of a file in the project folder
// The database commands lock the database; the imports lock the project path and, inside it, the
// database for the whole copy and insert; the path command locks the project path only.
#pragma once

#include <filesystem>
#include <string>

#include "binder/document_record.h"
#include "common/result.h"
#include "project/app_state.h"
#include "registry/command_registry.h"

namespace tavlen::import {

// A new empty folder as the last child of the parent; the name is stored as sent.
Result<binder::Document> create_research_folder(project::Database& db, const std::string& parent_id,
                                                const std::string& name);

// The full path of `relative_path` in the folder of the open project, whether or not a file is
// there. Refused when the path is absolute or has a ".." part: "That file lies outside the
// project."
Result<std::string> research_file_path(project::AppState& state, const std::string& relative_path);

void register_research_commands(registry::Registry& registry);

}  // namespace tavlen::import
