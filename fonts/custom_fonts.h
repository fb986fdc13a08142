// The user's installed font families: the folder "custom_fonts" in the application data folder,
// which holds "{stem}-{variant}.ttf" and "manifest.json", the list of families installed.
// Stems and variants come from styles, presets and templates as well as from the manifest, so
// every file name is built through custom_font_file, which refuses anything but a plain name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_lock.h"
#include "common/json.h"
#include "common/result.h"
#include "fonts/font_cache.h"

namespace tavlen::fonts {

inline constexpr std::string_view kManifestName = "manifest.json";

// One installed family as the manifest lists it.
struct CustomFontEntry {
  std::string stem;                   // the key, and the stem of its files
  std::string display;                // the family name inside its files
  std::vector<std::string> variants;  // variant names, each once
  std::optional<std::string> parent;  // the variable family its instances came from
  bool operator==(const CustomFontEntry&) const = default;
};

void to_json(tavlen::Json& json, const CustomFontEntry& entry);

// 1 to 64 ASCII letters, digits, "-" and "_".
bool is_safe_stem(std::string_view stem);
// The variant of a variant name ("regular", "italic", "bold", "bold-italic"), else none.
std::optional<Variant> variant_from_name(std::string_view name);
// "{dir}/{stem}-{variant}.ttf", or none when the stem is unsafe or the variant is not one of the
// four names: such a reference names no font.
std::optional<std::filesystem::path> custom_font_file(const std::filesystem::path& dir,
                                                      std::string_view stem,
                                                      std::string_view variant);

// The manifest's entries. A missing file is an empty list; a file that cannot be read or is not a
// list of entries is an error sentence, so that no writer replaces it with a shorter list.
// Entries with an unsafe stem, and variants that are not one of the four names, are dropped.
Result<std::vector<CustomFontEntry>> load_manifest(const std::filesystem::path& file);
// The same for readers that only look: anything unreadable reads as no entries.
std::vector<CustomFontEntry> read_manifest_or_empty(const std::filesystem::path& file);
// Writes the entries as a pretty JSON array, whole or not at all.
Status write_manifest(const std::filesystem::path& file,
                      const std::vector<CustomFontEntry>& entries);

// Every change of the list takes this lock, shared by the window processes, from its reading of
// the manifest to its writing: three windows uploading at once each keep their family. An
// exclusive lock on "manifest.json.lock" beside the list; the error is a sentence.
Result<FileLock> lock_font_list(const std::filesystem::path& dir);

// The first entry with this stem, or none.
const CustomFontEntry* find_entry(const std::vector<CustomFontEntry>& entries,
                                  std::string_view stem);

// "custom_fonts" in `data_dir`, created with its parents when missing, or
// "Cannot create custom_fonts dir: {}".
Result<std::filesystem::path> custom_fonts_dir_in(const std::filesystem::path& data_dir);
// The same in the application data folder (or that folder's own error).
Result<std::filesystem::path> custom_fonts_dir();
// Where the custom-font folder is, without creating it; none when the data folder is unknown.
std::optional<std::filesystem::path> custom_fonts_dir_path();

// A new stem for a family: its name in lower-case ASCII letters and digits ("font" when none is
// left), with "-2", "-3"... when an installed family or a built-in one has it already.
std::string new_stem(std::string_view family, const std::vector<CustomFontEntry>& installed);

// An installed family as the interface lists it.
struct CustomFontInfo {
  std::string stem;
  std::string display;
  std::vector<std::string> variants;
  std::string asset_url;  // the page's local-file address of its regular file (else its first)
};

void to_json(tavlen::Json& json, const CustomFontInfo& info);

// The manifest's families in its order.
std::vector<CustomFontInfo> list_custom_fonts(const std::filesystem::path& dir);
// Removes the family's files and then its entry; "No custom font {stem}." when none has it.
Status delete_custom_font(const std::filesystem::path& dir, std::string_view stem);

}  // namespace tavlen::fonts
