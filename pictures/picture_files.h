// The picture commands' operations on the open project: adding a picture (from a file, from
// bytes, from the clipboard, from a web address), listing, locating, testing, opening and
// deleting stored pictures. Each takes the locks it needs from `AppState`, always the project path
// first and the database inside it; the web fetch holds none while it downloads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/http_client.h"
#include "common/result.h"
#include "project/app_state.h"
#include "registry/app_handle.h"

namespace tavlen::pictures {

// "upload_image": stores a picture file. The type is judged by the extension before anything is
// read (none counts as "png"); HEIC and HEIF become JPEG. Records the display name derived from
// the file name unless the picture has one. Answers the stored name.
tavlen::Result<std::string> upload_image(project::AppState& state, const std::string& source_path);

// "upload_image_bytes": stores bytes sent by the interface under `extension`; the display name
// is derived from `original_filename` when given.
tavlen::Result<std::string> upload_image_bytes(project::AppState& state, const std::string& bytes,
                                               const std::string& extension,
                                               const std::optional<std::string>& original_filename);

// "paste_clipboard_image": the clipboard's picture as a PNG; `read_clipboard` is the window's
// clipboard (empty without a window: the clipboard counts as empty).
tavlen::Result<std::string> paste_clipboard_image(
    project::AppState& state, const std::function<tavlen::Result<registry::ClipboardPicture>()>& read_clipboard);

// "fetch_and_upload_image": downloads and stores a web picture; the display name comes from the
// address without its query. The picture folder is fixed before the download; the name is
// recorded only when the same project is still open afterwards.
tavlen::Result<std::string> fetch_and_upload_image(project::AppState& state, const std::string& url,
                                                   const tavlen::HttpOptions& options);

// "list_images": the picture names in the three picture folders, each once, in byte order.
tavlen::Result<std::vector<std::string>> list_images(project::AppState& state);

// "delete_image": removes every copy of the name from the picture folders, then its display name.
tavlen::Status delete_image(project::AppState& state, const std::string& filename);

// "get_image_path": the file the lookup finds for a stored name ("Image not found: {name}").
tavlen::Result<std::string> get_image_path(project::AppState& state, const std::string& filename);

// "get_images_dir_path": the picture folder, made when missing.
tavlen::Result<std::string> get_images_dir_path(project::AppState& state);

// "project_images_exist": per name, whether a project is open and the lookup finds the name.
std::vector<bool> project_images_exist(project::AppState& state, const std::vector<std::string>& filenames);

// How a found picture is shown: opened with its application, or revealed in the file manager.
using PictureOpener = std::function<tavlen::Status(const std::filesystem::path& file, bool reveal)>;
// The system's: xdg-open, or the file manager over the session bus.
PictureOpener system_picture_opener();

// "open_project_image": opens (or reveals) a picture of ".tavlen-assets" by its bare name;
// a name that is empty or holds "/", "\" or ".." is refused with "Not an image in this project".
tavlen::Status open_project_image(project::AppState& state, const std::string& name, bool reveal,
                                  const PictureOpener& opener);

}  // namespace tavlen::pictures
