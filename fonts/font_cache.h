// The shared catalogue of the book fonts: the built-in families of the fonts folder and the user's
// custom families, their files, bytes and style-sheet substitutions. Building it only looks at the
// folders; each family's bytes are read the first time someone asks for them. Custom families
// installed after start-up get font sets and substitutions of their own, built once on request
// and kept under the cache's lock.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "style/font_refs.h"

namespace tavlen::fonts {

enum class Variant { regular, italic, bold, bold_italic };
// The print face of the generic "sans" font reference, whose files sit beside the body families'.
inline constexpr style::FontFamilyNames kSansFamily{"arimo", style::kSansTypstName,
                                                    style::kSansCssStack};

inline constexpr std::array<Variant, 4> kVariants = {Variant::regular, Variant::italic,
                                                     Variant::bold, Variant::bold_italic};

// "regular", "italic", "bold" or "bold-italic".
std::string_view variant_name(Variant variant);
// "{stem}-{variant}.ttf", the name of a family's file in the fonts folder.
std::string font_file_name(std::string_view stem, Variant variant);

// Whether font bytes start as a single TrueType or OpenType font does (TrueType or CFF outlines),
// which is what the font files of a family must be: no web font, no collection.
bool starts_like_font(std::string_view bytes);

// One font file of a family with its bytes.
struct FontFile {
  std::string stem;
  std::string variant;  // variant_name()
  std::shared_ptr<const std::string> bytes;
};

// A text to find in a book style sheet and what replaces it: a family file's relative address
// "url('../fonts/{stem}-{variant}.ttf')" and the same file by another address (see FontAddress).
struct CssSubstitution {
  std::string find;
  std::string replace;
};

// How a style sheet of its own names a family file: inline as a data address
// ("url('data:font/truetype;base64,…')"), which needs nothing beside the sheet, or by the
// window's address of the file on disk (`local_file_address` with "?v={change time}"), which the
// window loads once and keeps.
enum class FontAddress { data, local_file };

// The fonts a typesetting world is given when a style names custom fonts added after start-up:
// every file of the start-up cache and the files of those families.
struct CustomFontSet {
  std::vector<std::filesystem::path> font_paths;
  std::vector<std::string> family_names;
};

class FontPreparer;

class FontCache {
 public:
  // The families found in `builtin_dir`, then the custom families that the manifest of
  // `custom_dir` lists (the start-up custom stems). Never fails: a family whose regular file is
  // missing or is no font is reported on standard error and in the log and left out, and so is
  // any other file of a family that is no font; a custom family needs any one of its files.
  static std::shared_ptr<const FontCache> build_with_dir(
      const std::filesystem::path& builtin_dir,
      const std::optional<std::filesystem::path>& custom_dir = std::nullopt);

  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  const std::filesystem::path& builtin_dir() const { return dir_; }
  // Body families found (at most 29).
  std::size_t body_family_count() const { return body_count_; }
  // Font files the typesetting engine is given: every file of every family found, the "sans"
  // face's included.
  std::size_t typst_slot_count() const { return font_paths_.size(); }
  // Those files, family by family in the interface's order, the "sans" face last.
  const std::vector<std::filesystem::path>& font_paths() const { return font_paths_; }
  // The family names of the families found, in the same order.
  const std::vector<std::string>& family_names() const { return family_names_; }

  // The variants found of a built-in family (the "sans" face's stem included), in the order of
  // kVariants; empty when the family was left out or the stem is unknown.
  std::vector<Variant> variants_of(std::string_view stem) const;
  // The family's files with their bytes, regular first; read on the first call. A file that can
  // no longer be read is logged and left out. Empty for an unknown stem.
  std::vector<FontFile> files_for(std::string_view stem) const;
  std::vector<FontFile> files_for(style::BodyFont family) const;
  // The files of the heading font choice: "none" (headings in the body font) gives none.
  std::vector<FontFile> header_files_for(style::HeaderFont choice) const;
  // The style-sheet substitutions of the family's files, built on the first call.
  std::vector<CssSubstitution> css_substitutions(std::string_view stem,
                                                 FontAddress address = FontAddress::data) const;

  // The custom families loaded at start-up, by stem.
  const std::set<std::string>& startup_custom_stems() const { return startup_custom_; }
  // Whether a custom family is ready: loaded at start-up or built since for a font set or for
  // style-sheet substitutions.
  bool knows_custom(std::string_view stem) const;
  // The font set of the start-up fonts and these custom families (each stem once, in this order),
  // built once for each list of stems. Families without files add nothing.
  std::shared_ptr<const CustomFontSet> get_or_build_custom_world(
      const std::optional<style::CustomFontSpec>& body,
      const std::optional<style::CustomFontSpec>& heading,
      const std::vector<style::CustomFontSpec>& others,
      const std::filesystem::path& custom_dir) const;
  // The style-sheet substitutions of the body and heading custom families' files; a family
  // without files is logged as "[custom_fonts] No font files for {} for CSS embed" and gives none.
  std::vector<CssSubstitution> get_or_build_custom_css_subs(
      const std::optional<style::CustomFontSpec>& body,
      const std::optional<style::CustomFontSpec>& heading,
      const std::filesystem::path& custom_dir, FontAddress address = FontAddress::data) const;
  // Drops what was built since start-up for this family, after its files changed.
  void forget_custom(std::string_view stem) const;

  // The one preparation worker of this cache (see font_preparation.h).
  FontPreparer& preparer() const { return *preparer_; }

 private:
  struct Family;
  explicit FontCache(std::filesystem::path dir);
  const Family* find(std::string_view stem) const;
  // A start-up family or one read from `custom_dir` now (kept), or none for an unsafe stem.
  std::shared_ptr<const Family> custom_family(const style::CustomFontSpec& font,
                                              const std::filesystem::path& custom_dir) const;

  std::filesystem::path dir_;
  std::vector<std::shared_ptr<Family>> families_;
  std::size_t body_count_ = 0;
  std::vector<std::filesystem::path> font_paths_;
  std::vector<std::string> family_names_;
  std::set<std::string> startup_custom_;

  // Custom families read after start-up and what was built of them.
  mutable std::mutex later_mutex_;
  mutable std::map<std::string, std::shared_ptr<const Family>, std::less<>> later_;
  mutable std::map<std::string, std::shared_ptr<const CustomFontSet>> worlds_;
  // Last: stopped before the rest goes.
  std::unique_ptr<FontPreparer> preparer_;
};

// The font id of a built-in family: its stem, the key it has in the cache.
std::string font_enum_id(style::BodyFont family);

// The built-in font folder of this executable (see fonts_dir_beside).
std::filesystem::path fonts_dir();
// The built-in font folder for an executable in `exe_dir`: "assets/fonts" in it when that exists,
// else "../share/tavlen/fonts" from it (an installed layout) when that exists, made canonical,
// else "fonts" in it.
std::filesystem::path fonts_dir_beside(const std::filesystem::path& exe_dir);

// A built-in family as the interface's font pickers list it.
struct FontMeta {
  std::string id;         // the stem
  std::string display;    // the family name
  std::string asset_url;  // "/fonts/{stem}-regular.ttf" among the embedded interface files
  std::string css_stack;
  std::vector<std::string> variants;  // the variant names found
};

void to_json(tavlen::Json& json, const FontMeta& meta);

// The 29 body families in the interface's order, each with the variants the cache found.
std::vector<FontMeta> available_fonts(const FontCache& cache);

}  // namespace tavlen::fonts
