// The global settings file "config.json": the `Config` record, its strict read, its atomic save, and the two settings commands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "settings/theme.h"

namespace tavlen::settings {

// One user's settings, shared by every project. The member initialisers are the defaults of a
// new settings file. Keys of the JSON form are the field names, in this order.
struct Config {
  std::optional<std::string> last_project_path;  // folder of the book created or opened last
  std::vector<std::string> recent_projects;      // book folders, newest first, at most 10
  std::string theme = "ink-quill";               // required; built-in id or "custom:" + id
  std::optional<std::string> bg_image_path;      // application-wide background picture
  std::string editor_font = "Crimson Pro";       // required; interface font
  std::string writing_font;                      // writing area font; empty = interface font
  std::string ui_font_scale = "N";               // kept and written back only
  double ui_zoom = 1.0;                          // zoom factor of the whole interface
  std::string editor_font_scale = "17";          // size name or pixels
  uint32_t drag_threshold = 6;                   // required; pixels before a press drags
  uint32_t autosave_interval_ms = 300;           // required; delay of the editor's autosave
  std::vector<CustomTheme> custom_themes;        // the user's interface themes
  bool typewriter_scrolling = false;             // keep the typed line centred
  bool auto_capitalise = true;                   // capitalise sentence starts while typing
  std::optional<bool> setup_done;                // first-run set-up completed; null = never recorded
  double editor_line_height = 1.85;              // multiple of the text size
  std::string editor_content_width = "N";        // "S", "N", "W" or "F"
  std::string editor_text_align = "left";        // "left", "center", "right" or "justify"
  uint32_t focus_width_pct = 60;                 // focus-mode column, percent of the window
  std::string focus_dimming = "off";             // "off", "paragraph" or "sentence"
  std::string focus_exit = "both";               // "both", "button" or "escape"
  std::vector<std::string> custom_dictionary;    // personal dictionary of every project
  // Dictionaries used, the main one first. Unlike the other keys, an absent key reads as the
  // empty list, on which the interface falls back to `spellcheck_locale`.
  std::vector<std::string> spellcheck_locales = {"en-us"};
  std::string spellcheck_locale = "en-us";       // the main dictionary
  bool spellcheck_enabled = true;
  bool show_invisibles = false;                  // show spaces and paragraph ends
  bool flag_whitespace_issues = true;            // underline spacing errors
  bool codex_mentions = true;                    // underline names of codex entries
  bool codex_at_link = true;                     // "@" at a word start lists codex entries
  bool world_suggestions = true;                 // sharing service's suggestions section
  std::optional<std::string> backup_dir;         // chosen backup folder; null = the default
  uint32_t backup_max_count = 20;                // backups of a book to retain
  uint32_t backup_word_threshold = 500;          // words written that start a backup
  std::string ui_density = "comfortable";        // "comfortable" or "compact"
  uint32_t binder_width = 0;                     // pixels; 0 = not set
  uint32_t inspector_width = 0;                  // pixels; 0 = not set

  bool operator==(const Config&) const = default;
};

// The process's one settings record: what this process last read from the settings file or wrote
// to it. Lock it only to copy or replace the record; every change goes through `change_config`.
struct ConfigState {
  explicit ConfigState(Config initial) : config(initial), shown(std::move(initial)) {}

  std::mutex mutex;
  Config config;
  // The record as this process's window last had it: loaded at the start, answered by
  // "get_global_config", or sent by "update_global_config". A save that does not say what it
  // started from is compared with this.
  Config shown;
};

void to_json(tavlen::Json& json, const Config& config);

// Reads a record from JSON: the four required keys must be present, unknown keys are ignored,
// other absent keys take their defaults, a value of the wrong type is an error naming the key.
// The reader of the "newConfig" argument of "update_global_config".
tavlen::Result<Config> config_from_json(const tavlen::Json& json);

// Reads the text of a settings file: `config_from_json` over the strict parse (no repeated key,
// nothing after the object).
tavlen::Result<Config> parse_config_text(std::string_view text);

// The file form: two-space indentation, keys in order, no newline at the end.
tavlen::Result<std::string> config_file_text(const Config& config);

// "config.json" in the settings folder (TAVLEN_CONFIG_DIR, else "Tavlen" under the XDG
// configuration folder), or "Cannot resolve config directory".
tavlen::Result<std::filesystem::path> config_path();

// Loads the settings file at `config_path()`:
// - missing: the defaults are written and answered (or the write's error);
// - not a readable record (not JSON, not UTF-8, a required key missing, a wrong type, a repeated
//   key, text after the object): the bytes are copied unchanged to "config.corrupt.{unix
//   seconds}.json" beside it and the defaults are answered; "config.json" is left as it is;
// - cannot be read at all: the reader's error.
tavlen::Result<Config> load_config();
tavlen::Result<Config> load_config_from_path(const std::filesystem::path& path);

// Saves the record atomically (temporary "{name}.tmp.{pid}" beside it, then a rename), creating
// missing folders; readers see the old file or the new one, never a part.
tavlen::Status save_config(const Config& config);
tavlen::Status save_config_to_path(const Config& config, const std::filesystem::path& path);

// Edits a record read from the settings file; answers false when it changed nothing.
using ConfigEdit = std::function<bool(Config&)>;

// One change of the settings file as a single step among all the processes of the user (every
// window is one, and each keeps a record of its own): under an exclusive lock on "config.json.lock"
// beside the file, the file is read again, `edit` applies this one change to what it holds, a
// changed record is saved atomically, and the lock is released. The process's record becomes what
// the file then holds, so no process writes back another's stale copy. A file that is missing,
// cannot be read or is damaged (copied aside first, as at loading) is edited from this process's
// own record. Answers the record now in effect, or the error; after an error the record in memory
// is left as it was.
tavlen::Result<Config> change_config(ConfigState& state, const ConfigEdit& edit);

// "{book name} Backups", or "Tavlen Backups" without a name, in the first of the home folder's
// "Downloads", "Desktop" and "Documents" that exists. Does not create it.
tavlen::Result<std::filesystem::path> default_backup_dir(
    const std::optional<std::string>& book_name);

// Command "get_global_config" (no arguments): a copy of the record in memory, which the window
// then has.
Config get_global_config(ConfigState& state);

// Command "update_global_config" {"newConfig": Config, "baseConfig"?: Config}: the interface sends
// its whole record, but only what it changed is saved, so that a window never puts back the values
// it loaded over what another window saved since. A key changed is one whose value in `new_config`
// differs from `base`, the record the interface last loaded or saved (without it, from
// `ConfigState::shown`); each such key takes the sent value in the file's current record, and the
// custom themes are compared theme by theme (by id: added, changed and removed ones). The recent
// projects, last project path and custom dictionary are never taken from the interface: only the
// project lifecycle and the dictionary commands change them. Replaces the record in memory only
// when the save succeeded. Answers nothing or the error sentence.
tavlen::Status update_global_config(ConfigState& state, Config new_config,
                                    const std::optional<Config>& base = std::nullopt);

}  // namespace tavlen::settings
