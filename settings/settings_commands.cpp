// Registration of the settings commands with their keys; the bodies are in config.h and theme.h.
#include "settings/settings_commands.h"

#include "settings/config.h"
#include "settings/theme.h"

namespace tavlen::settings {

using registry::arg;
using registry::Runs;

void register_commands(registry::Registry& r) {
  r.add("get_global_config", Runs::main,
        [](ConfigState& state) { return tavlen::Json(get_global_config(state)); },
        registry::config_state());
  r.add("update_global_config", Runs::main,
        [](Config new_config, ConfigState& state) {
          return update_global_config(state, std::move(new_config));
        },
        arg<Config>("newConfig", &config_from_json), registry::config_state());
  r.add("export_custom_theme", Runs::main,
        [](const CustomTheme& theme, const std::string& dest_path) {
          return export_theme_to_path(theme, dest_path);
        },
        arg<CustomTheme>("theme", &custom_theme_from_json), arg<std::string>("destPath"));
  r.add("import_custom_theme", Runs::main,
        [](const std::string& path) -> tavlen::Result<tavlen::Json> {
          auto theme = import_theme_from_path(path);
          if (!theme) return theme.take_error();
          return tavlen::Json(*theme);
        },
        arg<std::string>("path"));
}

}  // namespace tavlen::settings
