// Registration of the picture commands.
//
//   "upload_image" {sourcePath}                         -> the stored name
//   "upload_image_bytes" {bytes, extension, originalFilename?} -> the stored name
//   "paste_clipboard_image"                             -> the stored name
//   "fetch_and_upload_image" {url}                      -> the stored name (a task)
//   "list_images"                                       -> the picture names
//   "delete_image" {filename}                           -> null
//   "get_image_path" {filename}, "get_images_dir_path"  -> a path as text
//   "project_images_exist" {filenames}                  -> one flag per name
//   "open_project_image" {name, reveal}                 -> null
//   "get_image_names", "set_image_name" {filename, name} (see image_names.h)
//   "cleanup_orphaned_images"                           -> the number of pictures deleted
//   "repair_external_images_cmd"                        -> the repair's warnings (a task)
#pragma once

#include "registry/command_registry.h"

namespace tavlen::pictures {

void register_commands(registry::Registry& registry);

}  // namespace tavlen::pictures
