// Registration of the background and title-picture commands.
//
//   "set_project_bg_image" {sourcePath?}  -> the stored name, or null after clearing
//   "get_project_bg_image"                -> the stored name, or null
//   "set_bg_image" {sourcePath}           -> the stored copy's full path
//   "upload_document_title_image" {documentId, sourcePath} -> the stored name
//   "set_document_title_image" {documentId, filename}      -> null
//   "clear_document_title_image" {documentId}              -> null
#pragma once

#include "registry/command_registry.h"

namespace tavlen::pictures {

void register_background_commands(registry::Registry& registry);

}  // namespace tavlen::pictures
