// Custom interface themes: the theme records kept in the settings, and the ".tavlentheme" files that pass a theme on.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>
#include <string>

#include "common/json.h"
#include "common/result.h"

namespace tavlen::settings {

// The seed colour and mode of one surface of a theme. The back end stores colours as given;
// the interface validates them when it derives the theme's colours.
struct SurfaceSpec {
  std::string seed;  // "#rrggbb"
  std::string mode;  // "light" or "dark"

  bool operator==(const SurfaceSpec&) const = default;
};

// One custom interface theme; the settings name it as "custom:" + id.
struct CustomTheme {
  std::string id;                     // chosen by the interface (a UUID)
  std::string name;                   // shown to the user
  std::string seed;                   // main seed colour, stands in for a surface without one
  std::string mode;                   // "light" or "dark", for a surface without its own
  std::optional<SurfaceSpec> chrome;  // sidebar and window surface
  std::optional<SurfaceSpec> page;    // the writing page
  std::optional<std::string> accent;  // "#rrggbb"
  // Colour slots set one by one: slot identifier to "#rrggbb". Written even when empty.
  std::optional<std::map<std::string, std::string>> overrides;

  bool operator==(const CustomTheme&) const = default;
};

// The envelope of a theme file.
struct ThemeFile {
  std::string format;  // "tavlen-theme"
  uint32_t version = 0;
  CustomTheme theme;
};

inline constexpr const char* kThemeFormat = "tavlen-theme";
// The theme-file format this build reads and writes.
inline constexpr uint32_t kThemeFormatVersion = 1;
// A theme file is a few hundred bytes; anything much larger is not one.
inline constexpr uintmax_t kThemeFileMaxBytes = 1024 * 1024;

// JSON form: fields in declaration order; absent optional fields are left out.
void to_json(tavlen::Json& json, const SurfaceSpec& surface);
void to_json(tavlen::Json& json, const CustomTheme& theme);
void to_json(tavlen::Json& json, const ThemeFile& file);

// Readers of the JSON form: unknown keys are ignored, null reads as an absent optional field, a
// missing required key or a value of the wrong type is an error naming the key.
tavlen::Result<SurfaceSpec> surface_spec_from_json(const tavlen::Json& json);
tavlen::Result<CustomTheme> custom_theme_from_json(const tavlen::Json& json);
tavlen::Status read_value(const tavlen::Json& value, SurfaceSpec& out);
tavlen::Status read_value(const tavlen::Json& value, CustomTheme& out);
tavlen::Status read_value(const tavlen::Json& value, std::vector<CustomTheme>& out);

// Writes the theme as a theme file (format "tavlen-theme", version 1, pretty JSON) at `path`,
// replacing the file whole or not at all. The folder must exist.
// Body of the command "export_custom_theme" {"theme", "destPath"}.
tavlen::Status export_theme_to_path(const CustomTheme& theme, const std::string& path);

// Reads the theme out of a theme file, its id included; an error sentence for each kind of bad
// file. Body of the command "import_custom_theme" {"path"}.
tavlen::Result<CustomTheme> import_theme_from_path(const std::string& path);

}  // namespace tavlen::settings
