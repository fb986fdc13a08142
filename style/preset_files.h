// Preset files: one library preset as a ZIP archive of stored entries, "preset.json" (name, style
// and the writing version) beside the installed custom fonts its style names ("fonts_manifest.json"
// and "fonts/{stem}-{variant}.ttf"), to carry a design to another installation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "style/field_table.h"
#include "style/presets.h"
#include "style/project_style.h"

namespace tavlen::style {

// The version that export writes into every preset file.
inline constexpr const char* kPresetFileVersion = "1.8.5";

// The content of "preset.json".
struct SharedPresetManifest {
  std::string name;
  ProjectStyleConfig config;         // as the library holds it, with empty book metadata
  std::string created_with_version;  // required, never looked at
};

const RecordTable<SharedPresetManifest>& record_table(const SharedPresetManifest*);

// What preset files need of the custom fonts, handed in by the assembly (the fonts build on the
// style model, so the style cannot reach them itself).
struct PresetFonts {
  // Copies the installed files of the custom fonts that `style` names into "fonts" in `folder`
  // with "fonts_manifest.json" beside it; nothing when none of them is installed.
  std::function<Status(const ProjectStyleConfig& style, const std::filesystem::path& folder)> stage;
  // Installs the font set that an unpacked preset file left in `folder` among the custom fonts,
  // checking each file as a font; a folder without "fonts_manifest.json" installs nothing.
  std::function<Status(const std::filesystem::path& folder)> install;
};

// The limits that an imported archive is held to.
struct PresetArchiveLimits {
  std::uint64_t max_entries = 1000;
  std::uint64_t max_entry_size = 64ull << 20;
  std::uint64_t max_total_size = 256ull << 20;
};

// Writes `preset` with its installed fonts to `destination`, which is replaced only by a whole
// archive: a failure leaves an existing file as it was. An empty destination asks for a place.
Status export_preset_to_file(const PresetFonts& fonts, const StylePreset& preset,
                             const std::filesystem::path& destination);

// Unpacks the archive at `archive`, installs its fonts and adds its style to the library in
// `data_dir` as a new preset, which it answers.
Result<StylePreset> import_preset_from_file(const PresetFonts& fonts, const std::filesystem::path& data_dir,
                                            const std::filesystem::path& archive,
                                            const PresetArchiveLimits& limits = {});

// The path below the unpacking folder that an entry name stands for: "/" and "\" both separate,
// a drive ("C:") or network ("\\server\share") prefix and a leading separator are dropped, "."
// parts are dropped and ".." takes back the part before it. None for a name that holds a NUL or
// climbs above the folder; an empty path for a name that is the folder itself.
std::optional<std::filesystem::path> enclosed_name(std::string_view name);

}  // namespace tavlen::style
