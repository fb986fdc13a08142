// Registration of the background and title-picture commands: each decodes its arguments and hands
// over to the operation, which takes its own locks.
#include "pictures/background_commands.h"

#include <optional>
#include <string>

#include "common/app_paths.h"
#include "pictures/backgrounds.h"
#include "pictures/title_images.h"
#include "project/app_state.h"

namespace tavlen::pictures {

using project::AppState;
using registry::app_state;
using registry::arg;
using registry::opt;
using registry::Runs;
using Text = std::string;

// Adds six commands to the registry, each pairing a name with a lambda and the descriptors that
// supply its parameters. The descriptors stand in the order of the lambda's parameters, so the two
// must be changed together, and the quoted keys are the argument names of the command. Results and
// errors of the operations pass through untouched.
void register_background_commands(registry::Registry& r) {
  // The path is optional because its absence has a meaning: an empty optional makes the operation
  // clear the background.
  r.add("set_project_bg_image", Runs::main,
        [](AppState& state, const std::optional<Text>& source) { return set_project_bg_image(state, source); },
        app_state(), opt<Text>("sourcePath"));
  r.add("get_project_bg_image", Runs::main, [](AppState& state) { return get_project_bg_image(state); }, app_state());
  // Takes no AppState, as this background belongs to no project. The folder is handed over as a
  // Result, so set_bg_image reports its failure.
  r.add("set_bg_image", Runs::main, [](const Text& source) { return set_bg_image(source, app_paths::app_data_dir()); },
        arg<Text>("sourcePath"));
  r.add("upload_document_title_image", Runs::main,
        [](AppState& state, const Text& id, const Text& source) { return upload_document_title_image(state, id, source); },
        app_state(), arg<Text>("documentId"), arg<Text>("sourcePath"));
  r.add("set_document_title_image", Runs::main,
        [](AppState& state, const Text& id, const Text& name) { return set_document_title_image(state, id, name); },
        app_state(), arg<Text>("documentId"), arg<Text>("filename"));
  r.add("clear_document_title_image", Runs::main,
        [](AppState& state, const Text& id) { return clear_document_title_image(state, id); }, app_state(),
        arg<Text>("documentId"));
}

}  // namespace tavlen::pictures
