// Custom interface themes: their JSON form, and exporting and importing theme files.
#include "settings/theme.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/atomic_file.h"
#include "common/chosen_file.h"
#include "common/text.h"
#include "settings/internal/strict_json.h"

namespace tavlen::settings {

namespace fs = std::filesystem;

// The JSON library finds this overload when a SurfaceSpec is assigned to a Json, which is how the
// theme writer below nests chrome and page.
void to_json(Json& json, const SurfaceSpec& surface) {
  json = Json::object();
  json["seed"] = surface.seed;
  json["mode"] = surface.mode;
}

void to_json(Json& json, const CustomTheme& theme) {
  json = Json::object();
  json["id"] = theme.id;
  json["name"] = theme.name;
  json["seed"] = theme.seed;
  json["mode"] = theme.mode;
  if (theme.chrome) json["chrome"] = *theme.chrome;
  if (theme.page) json["page"] = *theme.page;
  if (theme.accent) json["accent"] = *theme.accent;
  // Asks whether a map is present, not whether it has entries, so an empty map is written as {}
  // and is still a present map when read back.
  if (theme.overrides) {
    Json overrides = Json::object();
    // std::map iterates in key order, so the same slots give the same bytes in whatever order they
    // were set.
    for (const auto& [slot, colour] : *theme.overrides) overrides[slot] = colour;
    json["overrides"] = std::move(overrides);
  }
}

void to_json(Json& json, const ThemeFile& file) {
  json = Json::object();
  json["format"] = file.format;
  json["version"] = file.version;
  json["theme"] = file.theme;
}

// Reads into a local value and moves it to `out` only when every key was good, so a failure leaves
// `out` as it was. The two readers below keep the same rule.
Status read_value(const Json& value, SurfaceSpec& out) {
  if (!value.is_object()) return err("must be an object");
  SurfaceSpec surface;
  auto read = first_failure({
      read_required(value, "seed", surface.seed),
      read_required(value, "mode", surface.mode),
  });
  if (!read) return read;
  out = std::move(surface);
  return {};
}

Status read_value(const Json& value, CustomTheme& out) {
  if (!value.is_object()) return err("must be an object");
  CustomTheme theme;
  // All eight reads run, even after one has failed, and touch only the local theme. A failure
  // inside a surface comes back with its key in front, as in "chrome": missing key "mode".
  auto read = first_failure({
      read_required(value, "id", theme.id),
      read_required(value, "name", theme.name),
      read_required(value, "seed", theme.seed),
      read_required(value, "mode", theme.mode),
      read_optional(value, "chrome", theme.chrome),
      read_optional(value, "page", theme.page),
      read_optional(value, "accent", theme.accent),
      read_optional(value, "overrides", theme.overrides),
  });
  if (!read) return read;
  out = std::move(theme);
  return {};
}

// One bad entry refuses the whole list.
Status read_value(const Json& value, std::vector<CustomTheme>& out) {
  if (!value.is_array()) return err("must be a list of themes");
  std::vector<CustomTheme> themes;
  themes.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    CustomTheme theme;
    if (auto read = read_value(value[i], theme); !read) {
      // Entries are counted from 1 in the message, so a bad value[0] is reported as "entry 1:
      // ...".
      return err("entry " + std::to_string(i + 1) + ": " + read.error());
    }
    themes.push_back(std::move(theme));
  }
  out = std::move(themes);
  return {};
}

Result<SurfaceSpec> surface_spec_from_json(const Json& json) {
  SurfaceSpec surface;
  if (auto read = read_value(json, surface); !read) return read.take_error();
  return surface;
}

Result<CustomTheme> custom_theme_from_json(const Json& json) {
  CustomTheme theme;
  if (auto read = read_value(json, theme); !read) return read.take_error();
  return theme;
}

Status export_theme_to_path(const CustomTheme& theme, const std::string& path) {
  fs::path target(path);
  // filename() is empty for an empty path and for one that ends in a slash, such as "themes/".
  if (target.filename().empty()) return err("Could not write theme file: no file name was given.");
  Json json = ThemeFile{kThemeFormat, kThemeFormatVersion, theme};
  std::string bytes;
  // dump() throws on text that is not valid UTF-8. Catching it here turns that into an error
  // before the target is touched.
  try {
    bytes = json.dump(2);
  } catch (const Json::exception& e) {
    return err(std::string("Could not write theme file: ") + e.what());
  }
  // The shared writer would create missing folders; a theme goes only where the user pointed.
  fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  // With an error code, is_directory does not throw: a folder that cannot be examined gives false
  // and the same answer as a missing one. A bare file name is checked against the current folder,
  // ".".
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    return err("Could not write theme file: the folder " + tavlen::path_text(folder) +
               " does not exist.");
  }
  return tavlen::write_file_atomic(target, bytes);
}

namespace {

// Adds the closing full stop, so callers pass the reason without one.
tavlen::Error not_a_theme(const std::string& why) {
  return err("That file isn't a Tavlen theme: " + why + ".");
}

}  // namespace

Result<CustomTheme> import_theme_from_path(const std::string& path) {
  fs::path source(path);
  if (Status regular = tavlen::check_regular_file(source); !regular) return regular.take_error();
  std::error_code ec;
  // The size first: it refuses folders, devices and pipes before anything is read.
  uintmax_t size = fs::file_size(source, ec);
  if (ec) return err("Could not read theme file: " + ec.message());
  auto too_large = [] {
    return err("That file is too large to be a Tavlen theme (a theme file is at most " +
               std::to_string(kThemeFileMaxBytes / (1024 * 1024)) + " MiB).");
  };
  if (size > kThemeFileMaxBytes) return too_large();
  // Reports a file the user may not read with the system's own reason; errno must be used before
  // another call can change it.
  if (::access(source.c_str(), R_OK) != 0) {
    return err(std::string("Could not read theme file: ") + std::strerror(errno));
  }
  auto bytes = tavlen::read_file(source);
  if (!bytes) return err("Could not read theme file: " + bytes.error());
  // The file may have grown since its size was asked, so the limit is applied again to the bytes
  // actually read.
  if (bytes->size() > kThemeFileMaxBytes) return too_large();
  if (!tavlen::is_valid_utf8(*bytes)) return err("Could not read theme file: it is not UTF-8 text");

  auto parsed = parse_strict_json(*bytes);
  if (!parsed) return not_a_theme(parsed.error());
  const Json& file = *parsed;
  if (!file.is_object()) return not_a_theme("it does not hold a JSON object");

  // The format before the version: a file of another format is refused whatever its version.
  auto format = file.find("format");
  // The order matters: the iterator must be valid before it is used, and get<std::string>() throws
  // on a value that is not text. The comparison is case-sensitive.
  if (format == file.end() || !format->is_string() || format->get<std::string>() != kThemeFormat) {
    return not_a_theme("its \"format\" is not \"tavlen-theme\"");
  }
  uint32_t version = 0;
  // Reading into an unsigned integer refuses -1, 1.5, 1.0 and "1" alike, and all of them get this
  // one sentence.
  if (!read_required(file, "version", version)) {
    return not_a_theme("its \"version\" is missing or not a whole number");
  }
  // Settled before the theme is looked at, so a newer file whose theme has another layout is
  // answered with the advice to update and not called damaged.
  if (version > kThemeFormatVersion) {
    return err("This theme was made with a newer version of Tavlen (theme format " +
               std::to_string(version) + ", this build reads " +
               std::to_string(kThemeFormatVersion) + "). Update Tavlen to use it.");
  }
  auto theme = file.find("theme");
  // Without the null test, "theme": null would be reported as a damaged theme.
  if (theme == file.end() || theme->is_null()) return not_a_theme("it holds no theme");
  auto read = custom_theme_from_json(*theme);
  if (!read) return not_a_theme("its theme is damaged (" + read.error() + ")");
  return read;
}

}  // namespace tavlen::settings
