// The style preset library: saved book designs shared by every project and every window process,
// kept as one pretty JSON array "style_presets.json" in the application data folder. Each change
// reads the file afresh under an exclusive lock, keeps a safety copy of entries this version
// cannot read, and replaces the file whole.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "style/field_table.h"
#include "style/project_style.h"

namespace tavlen::style {

inline constexpr const char* kPresetLibraryName = "style_presets.json";

// One saved style. Its book metadata is always the default: a preset carries a design, not a book.
struct StylePreset {
  std::string id;          // random UUID version 4, lower-case and hyphenated; never changes
  std::string name;        // any text, not necessarily unique
  ProjectStyleConfig config;
  std::string created_at;  // UTC, RFC 3339 with "+00:00"; never changes
  bool operator==(const StylePreset&) const = default;
};

const RecordTable<StylePreset>& record_table(const StylePreset*);

// The strict list reader: the whole text is one JSON array whose every element reads as a preset;
// one bad element fails the read, and only white space may follow the array.
Result<std::vector<StylePreset>> read_preset_list(std::string_view text);
// The pretty list writer, the library file's form: "[]" when empty, no line break at the end.
std::string write_preset_list(const std::vector<StylePreset>& presets);
// The list as a command answers it (numbers as the styler shows them).
Json preset_list_reply(const std::vector<StylePreset>& presets);

// "style_presets.json" in `data_dir`, which is created with its parents when missing, or
// "Cannot create app data dir: {}".
Result<std::filesystem::path> presets_path(const std::filesystem::path& data_dir);

// The presets that read, in file order. A file that is missing or unreadable, or is not a JSON
// array, reads as no presets; elements that do not read as a preset are left out. Fails only when
// the folder cannot be made. Never writes the library.
Result<std::vector<StylePreset>> read_presets(const std::filesystem::path& data_dir);

// Replaces the library by `presets`, first keeping a safety copy when the current file holds
// anything this version would drop.
Status write_presets(const std::filesystem::path& data_dir, const std::vector<StylePreset>& presets);

// Appends a new preset with a new id, the current time and the default book metadata; answers it.
Result<StylePreset> create_preset(const std::filesystem::path& data_dir, std::string name,
                                  ProjectStyleConfig config);
// Renames the first preset with `id` and replaces its style (book metadata cleared);
// "Preset not found." when none has it, and the file is left alone.
Status update_preset(const std::filesystem::path& data_dir, std::string_view id, std::string name,
                     ProjectStyleConfig config);
// Removes every preset with `id`; an id that is not there is no error, and the file is rewritten.
Status delete_preset(const std::filesystem::path& data_dir, std::string_view id);

}  // namespace tavlen::style
