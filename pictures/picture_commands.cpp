// Registration of the picture commands: each decodes its arguments and hands over to the
// operation of this folder; the operations take their own locks.
#include "pictures/picture_commands.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pictures/image_names.h"
#include "pictures/orphan_cleanup.h"
#include "pictures/picture_files.h"
#include "pictures/repair_command.h"
#include "pictures/web_fetch.h"
#include "project/app_state.h"

namespace tavlen::pictures {

using project::AppState;
using registry::app;
using registry::app_state;
using registry::arg;
using registry::opt;
using registry::Runs;
using Text = std::string;

namespace {

// The descriptors after each handler supply its parameters by position: for "upload_image",
// app_state() fills `state` and arg "sourcePath" fills `source`. Reordering one list means
// reordering the other. The quoted keys are what callers send, so they must stay as they are even
// when a lambda's parameter is renamed.
void register_store(registry::Registry& r) {
  r.add("upload_image", Runs::main, [](AppState& state, const Text& source) { return upload_image(state, source); },
        app_state(), arg<Text>("sourcePath"));
  // "bytes" has a reader of its own, read_byte_list, where the other arguments use the default for
  // their type. "originalFilename" may be left out, hence the optional parameter.
  r.add("upload_image_bytes", Runs::main,
        [](AppState& state, const std::string& bytes, const Text& extension, const std::optional<Text>& original) {
          return upload_image_bytes(state, bytes, extension, original);
        },
        app_state(), arg<std::string>("bytes", &registry::read_byte_list), arg<Text>("extension"), opt<Text>("originalFilename"));
  // The clipboard reader is handed over without being called here, so reading happens inside the
  // paste operation.
  r.add("paste_clipboard_image", Runs::main,
        [](AppState& state, registry::AppHandle& handle) { return paste_clipboard_image(state, handle.read_clipboard_picture); },
        app_state(), app());
  // Runs::network, since the download waits on another host; the commands that stay on this
  // machine use Runs::main.
  r.add("fetch_and_upload_image", Runs::network,
        [](AppState& state, const Text& url) { return fetch_and_upload_image(state, url, picture_http_options()); },
        app_state(), arg<Text>("url"));
  r.add("list_images", Runs::main, [](AppState& state) { return list_images(state); }, app_state());
  r.add("delete_image", Runs::main, [](AppState& state, const Text& name) { return delete_image(state, name); },
        app_state(), arg<Text>("filename"));
  r.add("get_image_path", Runs::main, [](AppState& state, const Text& name) { return get_image_path(state, name); },
        app_state(), arg<Text>("filename"));
  r.add("get_images_dir_path", Runs::main, [](AppState& state) { return get_images_dir_path(state); }, app_state());
  r.add("project_images_exist", Runs::main,
        [](AppState& state, const std::vector<Text>& names) { return project_images_exist(state, names); },
        app_state(), arg<std::vector<Text>>("filenames"));
  r.add("open_project_image", Runs::main,
        [](AppState& state, const Text& name, bool reveal) {
          return open_project_image(state, name, reveal, system_picture_opener());
        },
        app_state(), arg<Text>("name"), arg<bool>("reveal"));
}

void register_names_and_upkeep(registry::Registry& r) {
  r.add("get_image_names", Runs::main,
        [](AppState& state) {
          // get_image_names receives the bare database and so cannot reach the mutex: it is locked
          // here, and held until the result has been built.
          std::lock_guard lock(state.db_mutex);
          return get_image_names(state.db);
        },
        app_state());
  r.add("set_image_name", Runs::main,
        [](AppState& state, const Text& filename, const Text& name) {
          // Held across the whole write, for the same reason as in "get_image_names".
          std::lock_guard lock(state.db_mutex);
          return set_image_name(state.db, filename, name);
        },
        app_state(), arg<Text>("filename"), arg<Text>("name"));
  // No lock here: the clean-up takes project_path_mutex and then db_mutex itself, so holding
  // db_mutex around it would lock that mutex twice on one thread.
  r.add("cleanup_orphaned_images", Runs::main, [](AppState& state) { return cleanup_orphaned_images(state); }, app_state());
  r.add("repair_external_images_cmd", Runs::network, [](AppState& state) { return repair_external_images(state); },
        app_state());
}

}  // namespace

// The handlers capture nothing and get the state at each call, so registering touches neither
// project nor database.
void register_commands(registry::Registry& registry) {
  register_store(registry);
  register_names_and_upkeep(registry);
}

}  // namespace tavlen::pictures
