// The global settings file: reading it strictly, keeping a copy of a damaged one, and saving it atomically.
#include "settings/config.h"

#include <chrono>

#include "common/app_paths.h"
#include "common/atomic_file.h"
#include "common/chosen_file.h"
#include "common/file_lock.h"
#include "common/text.h"
#include "settings/internal/strict_json.h"

namespace tavlen::settings {

namespace fs = std::filesystem;

void to_json(Json& json, const Config& c) {
  auto optional = [](const auto& value) { return value ? Json(*value) : Json(nullptr); };
  json = Json::object();
  json["last_project_path"] = optional(c.last_project_path);
  json["recent_projects"] = c.recent_projects;
  json["theme"] = c.theme;
  json["bg_image_path"] = optional(c.bg_image_path);
  json["editor_font"] = c.editor_font;
  json["writing_font"] = c.writing_font;
  json["ui_font_scale"] = c.ui_font_scale;
  json["ui_zoom"] = c.ui_zoom;
  json["editor_font_scale"] = c.editor_font_scale;
  json["drag_threshold"] = c.drag_threshold;
  json["autosave_interval_ms"] = c.autosave_interval_ms;
  json["custom_themes"] = Json::array();
  for (const auto& theme : c.custom_themes) json["custom_themes"].push_back(theme);
  json["typewriter_scrolling"] = c.typewriter_scrolling;
  json["auto_capitalise"] = c.auto_capitalise;
  json["setup_done"] = optional(c.setup_done);
  json["editor_line_height"] = c.editor_line_height;
  json["editor_content_width"] = c.editor_content_width;
  json["editor_text_align"] = c.editor_text_align;
  json["focus_width_pct"] = c.focus_width_pct;
  json["focus_dimming"] = c.focus_dimming;
  json["focus_exit"] = c.focus_exit;
  json["custom_dictionary"] = c.custom_dictionary;
  json["spellcheck_locales"] = c.spellcheck_locales;
  json["spellcheck_locale"] = c.spellcheck_locale;
  json["spellcheck_enabled"] = c.spellcheck_enabled;
  json["show_invisibles"] = c.show_invisibles;
  json["flag_whitespace_issues"] = c.flag_whitespace_issues;
  json["codex_mentions"] = c.codex_mentions;
  json["codex_at_link"] = c.codex_at_link;
  json["world_suggestions"] = c.world_suggestions;
  json["backup_dir"] = optional(c.backup_dir);
  json["backup_max_count"] = c.backup_max_count;
  json["backup_word_threshold"] = c.backup_word_threshold;
  json["ui_density"] = c.ui_density;
  json["binder_width"] = c.binder_width;
  json["inspector_width"] = c.inspector_width;
}

Result<Config> config_from_json(const Json& json) {
  if (!json.is_object()) return err("the settings must be a JSON object");
  Config c;
  c.spellcheck_locales.clear();
  auto read = first_failure({
      read_optional(json, "last_project_path", c.last_project_path),
      read_defaulted(json, "recent_projects", c.recent_projects),
      read_required(json, "theme", c.theme),
      read_optional(json, "bg_image_path", c.bg_image_path),
      read_required(json, "editor_font", c.editor_font),
      read_defaulted(json, "writing_font", c.writing_font),
      read_defaulted(json, "ui_font_scale", c.ui_font_scale),
      read_defaulted(json, "ui_zoom", c.ui_zoom),
      read_defaulted(json, "editor_font_scale", c.editor_font_scale),
      read_required(json, "drag_threshold", c.drag_threshold),
      read_required(json, "autosave_interval_ms", c.autosave_interval_ms),
      read_defaulted(json, "custom_themes", c.custom_themes),
      read_defaulted(json, "typewriter_scrolling", c.typewriter_scrolling),
      read_defaulted(json, "auto_capitalise", c.auto_capitalise),
      read_optional(json, "setup_done", c.setup_done),
      read_defaulted(json, "editor_line_height", c.editor_line_height),
      read_defaulted(json, "editor_content_width", c.editor_content_width),
      read_defaulted(json, "editor_text_align", c.editor_text_align),
      read_defaulted(json, "focus_width_pct", c.focus_width_pct),
      read_defaulted(json, "focus_dimming", c.focus_dimming),
      read_defaulted(json, "focus_exit", c.focus_exit),
      read_defaulted(json, "custom_dictionary", c.custom_dictionary),
      read_defaulted(json, "spellcheck_locales", c.spellcheck_locales),
      read_defaulted(json, "spellcheck_locale", c.spellcheck_locale),
      read_defaulted(json, "spellcheck_enabled", c.spellcheck_enabled),
      read_defaulted(json, "show_invisibles", c.show_invisibles),
      read_defaulted(json, "flag_whitespace_issues", c.flag_whitespace_issues),
      read_defaulted(json, "codex_mentions", c.codex_mentions),
      read_defaulted(json, "codex_at_link", c.codex_at_link),
      read_defaulted(json, "world_suggestions", c.world_suggestions),
      read_optional(json, "backup_dir", c.backup_dir),
      read_defaulted(json, "backup_max_count", c.backup_max_count),
      read_defaulted(json, "backup_word_threshold", c.backup_word_threshold),
      read_defaulted(json, "ui_density", c.ui_density),
      read_defaulted(json, "binder_width", c.binder_width),
      read_defaulted(json, "inspector_width", c.inspector_width),
  });
  if (!read) return read.take_error();
  return c;
}

Result<Config> parse_config_text(std::string_view text) {
  auto json = parse_strict_json(text);
  if (!json) return json.take_error();
  return config_from_json(*json);
}

Result<std::string> config_file_text(const Config& config) {
  Json json = config;
  try {
    return json.dump(2);
  } catch (const Json::exception&) {
    // Texts come from parsed JSON or from paths made lossless; this guards the rest.
    return err("The settings could not be written: one of their texts is not valid UTF-8.");
  }
}

Result<fs::path> config_path() {
  auto folder = app_paths::settings_dir();
  if (!folder) return err("Cannot resolve config directory");
  return *folder / "config.json";
}

namespace {

// Far more than any settings file takes, custom themes and a large dictionary included.
constexpr tavlen::FileLimit kSettingsLimit{"the settings file", 64ull * 1024 * 1024, true};

// The file's bytes when it is a regular file within the limit: a pipe in its place held the start
// of every window for good, and a link to a device filled the memory.
Result<std::string> read_settings_bytes(const fs::path& path) { return tavlen::read_chosen_file(path, kSettingsLimit); }

// Keeps the bytes of a settings file that cannot be read as a record, so that the next save of
// the defaults does not throw away the user's themes, dictionary and recent projects.
void keep_corrupt_copy(const fs::path& path, std::string_view bytes) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  if (seconds < 0) seconds = 0;
  fs::path copy = path.parent_path() / ("config.corrupt." + std::to_string(seconds) + ".json");
  (void)tavlen::write_file_atomic(copy, bytes);  // a failed copy must not stop start-up
}

// The record the file holds now, or none when it is missing, cannot be read or is damaged (then
// copied aside, as at loading).
std::optional<Config> stored_record(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec) || ec) return std::nullopt;
  auto bytes = read_settings_bytes(path);
  if (!bytes) return std::nullopt;
  if (tavlen::is_valid_utf8(*bytes)) {
    if (auto parsed = parse_config_text(*bytes)) return std::move(*parsed);
  }
  keep_corrupt_copy(path, *bytes);
  return std::nullopt;
}

// The custom themes of the file with this window's changes: the themes it added or changed (by
// id, against the themes it started from) put in, the ones it removed taken out, the others as
// the file has them.
Json merged_themes(const Json& stored, const Json& from, const Json& sent) {
  auto find = [](const Json& list, const Json& id) -> const Json* {
    for (const Json& theme : list) {
      if (theme.at("id") == id) return &theme;
    }
    return nullptr;
  };
  Json merged = Json::array();
  for (const Json& theme : stored) {
    const bool removed_here = find(from, theme.at("id")) && !find(sent, theme.at("id"));
    if (!removed_here) merged.push_back(theme);
  }
  for (const Json& theme : sent) {
    const Json* before = find(from, theme.at("id"));
    if (before && *before == theme) continue;
    bool replaced = false;
    for (Json& kept : merged) {
      if (kept.at("id") == theme.at("id")) {
        kept = theme;
        replaced = true;
      }
    }
    if (!replaced) merged.push_back(theme);
  }
  return merged;
}

}  // namespace

Result<Config> change_config(ConfigState& state, const ConfigEdit& edit) {
  auto path = config_path();
  if (!path) return path.take_error();
  // The lock file lives beside the settings, so their folder is made first.
  std::error_code ec;
  if (path->has_parent_path()) fs::create_directories(path->parent_path(), ec);
  if (ec) return err("Could not write " + path_text(*path) + ": " + ec.message() + ".");
  fs::path lock_file = *path;
  lock_file += ".lock";
  auto lock = tavlen::FileLock::take(lock_file);
  if (!lock) return err("Could not lock the settings " + path_text(lock_file) + ": " + lock.error() + ".");

  std::optional<Config> current = stored_record(*path);
  if (!current) {
    std::lock_guard guard(state.mutex);
    current = state.config;
  }
  if (edit(*current)) {
    if (auto saved = save_config_to_path(*current, *path); !saved) return saved.take_error();
  }
  std::lock_guard guard(state.mutex);
  state.config = *current;
  return std::move(*current);
}

Result<Config> load_config_from_path(const fs::path& path) {
  std::error_code ec;
  bool exists = fs::exists(path, ec);
  if (ec || !exists) {
    Config defaults;
    if (auto saved = save_config_to_path(defaults, path); !saved) return saved.take_error();
    return defaults;
  }
  auto bytes = read_settings_bytes(path);
  if (!bytes) return bytes.take_error();
  // Bytes that are not UTF-8 are kept aside like any other damaged file: the defaults will be
  // saved over "config.json" sooner or later.
  if (!tavlen::is_valid_utf8(*bytes)) {
    keep_corrupt_copy(path, *bytes);
    return Config{};
  }
  auto parsed = parse_config_text(*bytes);
  if (!parsed) {
    keep_corrupt_copy(path, *bytes);
    return Config{};
  }
  return parsed;
}

Result<Config> load_config() {
  auto path = config_path();
  if (!path) return path.take_error();
  return load_config_from_path(*path);
}

Status save_config_to_path(const Config& config, const fs::path& path) {
  auto text = config_file_text(config);
  if (!text) return text.take_error();
  return tavlen::write_file_atomic(path, *text);
}

Status save_config(const Config& config) {
  auto path = config_path();
  if (!path) return path.take_error();
  return save_config_to_path(config, *path);
}

Result<fs::path> default_backup_dir(const std::optional<std::string>& book_name) {
  const char* none = "Cannot resolve a default backup directory (no Downloads, Desktop, or "
                     "Documents folder found)";
  auto home = app_paths::home_dir();
  if (!home) return err(none);
  std::string folder = book_name ? *book_name + " Backups" : "Tavlen Backups";
  for (const char* base : {"Downloads", "Desktop", "Documents"}) {
    std::error_code ec;
    if (fs::is_directory(*home / base, ec)) return *home / base / folder;
  }
  return err(none);
}

Config get_global_config(ConfigState& state) {
  std::lock_guard lock(state.mutex);
  state.shown = state.config;
  return state.config;
}

Status update_global_config(ConfigState& state, Config new_config, const std::optional<Config>& base) {
  Json from;
  if (base) {
    from = *base;
  } else {
    std::lock_guard lock(state.mutex);
    from = state.shown;
  }
  const Json sent = new_config;
  auto changed = change_config(state, [&](Config& current) {
    Json merged = current;
    for (const auto& [key, value] : sent.items()) {
      // Only the project lifecycle and the dictionary commands change these three; whatever the
      // interface sent for them is stale.
      if (key == "recent_projects" || key == "last_project_path" || key == "custom_dictionary") continue;
      if (value == from.at(key)) continue;
      merged[key] = key == "custom_themes" ? merged_themes(merged.at(key), from.at(key), value) : value;
    }
    // The merged values each passed the reader once; read back, they make a record again.
    auto record = config_from_json(merged);
    if (!record || *record == current) return false;
    current = std::move(*record);
    return true;
  });
  if (!changed) return changed.take_error();
  std::lock_guard lock(state.mutex);
  state.shown = std::move(new_config);
  return {};
}

}  // namespace tavlen::settings
