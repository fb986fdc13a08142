// Registration of the settings commands with their keys; the bodies are in config.h and theme.h.
#include "settings/settings_commands.h"

#include "settings/config.h"
#include "settings/custom_dictionary.h"
#include "settings/theme.h"

namespace tavlen::settings {

using registry::arg;
using registry::Runs;

// Fills the registry with the settings commands: each entry ties a name to a lambda and to one
// reader per lambda parameter, listed in the parameters' order. The lambdas hold no settings
// rules; they pass the shared ConfigState or a path to the settings functions and turn a value
// into Json, while an error goes back unchanged. The two commands that write to a path from the
// caller first check it against the paths of the open book.
void register_commands(registry::Registry& r, OpenBookPaths open_book) {
  r.add("get_global_config", Runs::main,
        [](ConfigState& state) { return tavlen::Json(get_global_config(state)); },
        registry::config_state());
  r.add("update_global_config", Runs::main,
        [](Config new_config, const std::optional<Config>& base, ConfigState& state) {
          return update_global_config(state, std::move(new_config), base);
        },
        arg<Config>("newConfig", &config_from_json), registry::opt<Config>("baseConfig", &config_from_json),
        registry::config_state());
  r.add("export_custom_theme", Runs::main,
        [open_book](registry::AppHandle& app, const CustomTheme& theme, const std::string& dest_path) {
          // The open book's paths are asked for on each call, not at registration, so the check
          // follows the book open at that moment. It must come before the export: a refusal
          // returns here with nothing written.
          if (tavlen::Status sound = tavlen::check_destination(dest_path, open_book(app)); !sound) return sound;
          return export_theme_to_path(theme, dest_path);
        },
        registry::app(), arg<CustomTheme>("theme", &custom_theme_from_json), arg<std::string>("destPath"));
  r.add("import_custom_theme", Runs::main,
        [](const std::string& path) -> tavlen::Result<tavlen::Json> {
          auto theme = import_theme_from_path(path);
          if (!theme) return theme.take_error();
          return tavlen::Json(*theme);
        },
        arg<std::string>("path"));

  // The personal dictionary.
  using Words = std::vector<std::string>;
  // The word-list commands below capture this helper by copy, because they can be called after
  // this function has returned and a reference to the local would then dangle.
  const auto as_json = [](tavlen::Result<Words> list) -> tavlen::Result<tavlen::Json> {
    // The error has to be taken out first; the value may be read only on success.
    if (!list) return list.take_error();
    return tavlen::Json(*list);
  };
  r.add("add_to_dictionary", Runs::main,
        [as_json](const std::string& word, ConfigState& state) { return as_json(add_to_dictionary(state, word)); },
        arg<std::string>("word"), registry::config_state());
  r.add("add_words_to_dictionary", Runs::main,
        [as_json](const Words& words, ConfigState& state) { return as_json(add_words_to_dictionary(state, words)); },
        arg<Words>("words"), registry::config_state());
  r.add("remove_words_from_dictionary", Runs::main,
        [as_json](const Words& words, ConfigState& state) {
          return as_json(remove_words_from_dictionary(state, words));
        },
        arg<Words>("words"), registry::config_state());
  r.add("read_dictionary_file", Runs::main,
        [](const std::string& path) -> tavlen::Result<tavlen::Json> {
          auto text = read_dictionary_file(path);
          if (!text) return text.take_error();
          return tavlen::Json(*text);
        },
        arg<std::string>("path"));
  r.add("write_dictionary_file", Runs::main,
        [open_book](registry::AppHandle& app, const std::string& path, const std::string& contents) {
          // Same order as for the theme export: a refused path returns before the file is touched.
          if (tavlen::Status sound = tavlen::check_destination(path, open_book(app)); !sound) return sound;
          return write_dictionary_file(path, contents);
        },
        registry::app(), arg<std::string>("path"), arg<std::string>("contents"));
}

}  // namespace tavlen::settings
