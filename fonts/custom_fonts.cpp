/*
 * Keeps the list of installed families as JSON beside their font files and turns stems and variant
 * names into file paths. Reading goes through load_manifest, which drops unusable entries, so
 * later code works with checked stems and variants. A change holds lock_font_list while it loads
 * the list, alters it and calls write_manifest, as delete_custom_font does. Listing takes no lock
 * and shows an unreadable list as empty.
 */
#include "fonts/custom_fonts.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "common/app_paths.h"
#include "common/atomic_file.h"
#include "common/chosen_file.h"
#include "common/text.h"
#include "common/web_address.h"

namespace tavlen::fonts {

namespace fs = std::filesystem;

void to_json(tavlen::Json& json, const CustomFontEntry& entry) {
  json = tavlen::Json::object();
  json["stem"] = entry.stem;
  json["display"] = entry.display;
  json["variants"] = entry.variants;
  // A family without a parent is written with null, which entry_from_json reads back as no parent
  // because it is not a string.
  json["parent"] = entry.parent ? tavlen::Json(*entry.parent) : tavlen::Json();
}

bool is_safe_stem(std::string_view stem) { return style::is_safe_font_stem(stem); }

std::optional<Variant> variant_from_name(std::string_view name) {
  for (Variant variant : kVariants) {
    if (variant_name(variant) == name) return variant;
  }
  return std::nullopt;
}

std::optional<fs::path> custom_font_file(const fs::path& dir, std::string_view stem,
                                         std::string_view variant) {
  // The stem is checked before it joins the path, since one such as "../x" would lead out of the
  // folder.
  if (!is_safe_stem(stem)) return std::nullopt;
  auto known = variant_from_name(variant);
  if (!known) return std::nullopt;
  return dir / font_file_name(stem, *known);
}

namespace {

// Far more than any list of installed families takes.
constexpr tavlen::FileLimit kManifestLimit{"the list of custom fonts", 16ull * 1024 * 1024, true};

// One entry of a manifest, or none when it names no font.
std::optional<CustomFontEntry> entry_from_json(const tavlen::Json& json) {
  if (!json.is_object()) return std::nullopt;
  // A missing key and a value of the wrong type both read as none. For the stem or the display
  // name that drops the whole entry; for the parent it only leaves the field empty.
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto stem = text("stem");
  auto display = text("display");
  if (!stem || !display || !is_safe_stem(*stem)) return std::nullopt;
  CustomFontEntry entry{*stem, *display, {}, text("parent")};
  // An entry without a variants array is kept with no variants.
  if (auto it = json.find("variants"); it != json.end() && it->is_array()) {
    for (const auto& item : *it) {
      if (!item.is_string()) continue;
      std::string name = item.get<std::string>();
      // Unknown names and repeats are passed over, so ["bold", "bold", "thin"] becomes ["bold"].
      if (variant_from_name(name) &&
          std::find(entry.variants.begin(), entry.variants.end(), name) == entry.variants.end()) {
        entry.variants.push_back(std::move(name));
      }
    }
  }
  return entry;
}

}  // namespace

Result<std::vector<CustomFontEntry>> load_manifest(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return std::vector<CustomFontEntry>{};
  // Only a regular file of a list's size is read: a pipe in its place held every start for good,
  // and a link to a device filled the memory.
  auto bytes = tavlen::read_chosen_file(file, kManifestLimit);
  if (!bytes) return bytes.take_error();
  // The last argument turns exceptions off: broken or empty text gives a discarded value, which
  // the next check reports.
  tavlen::Json json = tavlen::Json::parse(*bytes, nullptr, false);
  if (json.is_discarded() || !json.is_array()) {
    return tavlen::err("The font list " + tavlen::path_text(file) +
                       " is damaged; it was left as it is.");
  }
  std::vector<CustomFontEntry> entries;
  for (const auto& item : json) {
    // An unusable entry does not make the list damaged. Writers save what they loaded, so such an
    // entry is gone from the file after the next change.
    if (auto entry = entry_from_json(item)) entries.push_back(std::move(*entry));
  }
  return entries;
}

// The result must not be written back: a damaged list would then be replaced by an empty one.
std::vector<CustomFontEntry> read_manifest_or_empty(const fs::path& file) {
  auto entries = load_manifest(file);
  return entries ? std::move(*entries) : std::vector<CustomFontEntry>{};
}

Status write_manifest(const fs::path& file, const std::vector<CustomFontEntry>& entries) {
  tavlen::Json json = tavlen::Json::array();
  for (const auto& entry : entries) json.push_back(entry);
  return tavlen::write_file_atomic(file, json.dump(2));
}

Result<FileLock> lock_font_list(const fs::path& dir) {
  const fs::path lock_file = dir / (std::string(kManifestName) + ".lock");
  // The lock file lives beside the list, so its folder is made first, as a write of the list would.
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return tavlen::err("Could not lock the font list " + tavlen::path_text(lock_file) + ": " + ec.message() + ".");
  auto lock = tavlen::FileLock::take(lock_file);
  if (!lock) return tavlen::err("Could not lock the font list " + tavlen::path_text(lock_file) + ": " + lock.error() + ".");
  // The caller has to keep this lock until its own write is done; letting go earlier would let
  // another process read the list before the change is in it.
  return lock;
}

const CustomFontEntry* find_entry(const std::vector<CustomFontEntry>& entries,
                                  std::string_view stem) {
  for (const auto& entry : entries) {
    // The pointer leads into the caller's vector, so adding or erasing entries there can leave it
    // dangling.
    if (entry.stem == stem) return &entry;
  }
  return nullptr;
}

Result<fs::path> custom_fonts_dir_in(const fs::path& data_dir) {
  fs::path dir = data_dir / "custom_fonts";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return tavlen::err("Cannot create custom_fonts dir: " + ec.message());
  return dir;
}

Result<fs::path> custom_fonts_dir() {
  auto data = app_paths::app_data_dir();
  if (!data) return data.take_error();
  return custom_fonts_dir_in(*data);
}

std::optional<fs::path> custom_fonts_dir_path() {
  auto data = app_paths::app_data_dir();
  if (!data) return std::nullopt;
  return *data / "custom_fonts";
}

// The answer is only as good as the list given: a caller that installs the family should read the
// list under the lock and keep the lock until the entry is written, or two windows could pick the
// same stem.
std::string new_stem(std::string_view family, const std::vector<CustomFontEntry>& installed) {
  std::string base;
  // Other bytes are dropped, those of accented letters included: "Café Noir 2" becomes "cafnoir2".
  for (char c : family) {
    if (c >= 'A' && c <= 'Z')
      base += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      base += c;
  }
  if (base.empty()) base = "font";
  // With 56 characters kept, "-" and up to seven digits still fit in the 64 that a stem may have.
  // The minimum keeps a shorter name from being padded.
  base.resize(std::min<std::size_t>(base.size(), 56));  // room for a counter within 64
  auto taken = [&](const std::string& stem) {
    if (find_entry(installed, stem)) return true;
    if (stem == kSansFamily.stem) return true;
    for (const auto& builtin : style::body_font_families()) {
      if (builtin.stem == stem) return true;
    }
    return false;
  };
  if (!taken(base)) return base;
  // The bare name counts as the first, so numbering starts at 2: if "lora" is taken the answer is
  // "lora-2", and if that is taken too, "lora-3".
  for (int n = 2;; ++n) {
    std::string stem = base + "-" + std::to_string(n);
    if (!taken(stem)) return stem;
  }
}

void to_json(tavlen::Json& json, const CustomFontInfo& info) {
  json = tavlen::Json::object();
  json["stem"] = info.stem;
  json["display"] = info.display;
  json["variants"] = info.variants;
  json["asset_url"] = info.asset_url;
}

std::vector<CustomFontInfo> list_custom_fonts(const fs::path& dir) {
  std::vector<CustomFontInfo> fonts;
  for (const auto& entry : read_manifest_or_empty(dir / kManifestName)) {
    CustomFontInfo info{entry.stem, entry.display, entry.variants, ""};
    auto has = [&](std::string_view v) {
      return std::find(entry.variants.begin(), entry.variants.end(), v) != entry.variants.end();
    };
    // The regular face is preferred; a family with only "bold" and "italic", in that order, shows
    // its bold. With no variants listed the regular file's address is given, without checking that
    // the file exists.
    std::string_view shown = has("regular") || entry.variants.empty() ? std::string_view("regular")
                                                                      : entry.variants.front();
    if (auto file = custom_font_file(dir, entry.stem, shown)) info.asset_url = tavlen::local_file_address(*file);
    fonts.push_back(std::move(info));
  }
  return fonts;
}

Status delete_custom_font(const fs::path& dir, std::string_view stem) {
  // An unsafe stem is refused before any file name is built from it, with the same sentence as an
  // unknown one.
  if (!is_safe_stem(stem)) return tavlen::err("No custom font " + std::string(stem) + ".");
  auto lock = lock_font_list(dir);
  if (!lock) return lock.take_error();
  auto entries = load_manifest(dir / kManifestName);
  if (!entries) return entries.take_error();
  auto it = std::find_if(entries->begin(), entries->end(),
                         [&](const CustomFontEntry& e) { return e.stem == stem; });
  if (it == entries->end()) return tavlen::err("No custom font " + std::string(stem) + ".");
  // Every variant's file, listed or not: a file left behind would come back with the next upload.
  for (Variant variant : kVariants) {
    std::error_code ec;
    fs::path file = dir / font_file_name(stem, variant);
    // A file that does not exist is no error here, so variants that were never installed pass.
    fs::remove(file, ec);
    // Stopping before the entry is erased keeps the family listed, so the deletion can be tried
    // again; files already removed do not come back.
    if (ec) return tavlen::err("Could not remove " + tavlen::path_text(file) + ": " + ec.message());
  }
  entries->erase(it);
  return write_manifest(dir / kManifestName, *entries);
}

}  // namespace tavlen::fonts
