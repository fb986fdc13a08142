// The shared catalogue of the built-in book fonts: which families and files the fonts folder
// holds, their bytes and their style-sheet substitutions. Building it only looks at the folder;
// each family's bytes are read the first time someone asks for them.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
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

// One font file of a family with its bytes.
struct FontFile {
  std::string stem;
  std::string variant;  // variant_name()
  std::shared_ptr<const std::string> bytes;
};

// A text to find in a book style sheet and what replaces it: a family file's relative address
// "url('../fonts/{stem}-{variant}.ttf')" and the same file as a data address.
struct CssSubstitution {
  std::string find;
  std::string replace;
};

class FontCache {
 public:
  // The families found in `builtin_dir`. Never fails: a family whose regular file is missing or is
  // no font is reported on standard error and in the log and left out, and so is any other file
  // of a family that is no font.
  static std::shared_ptr<const FontCache> build_with_dir(const std::filesystem::path& builtin_dir);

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
  std::vector<CssSubstitution> css_substitutions(std::string_view stem) const;

 private:
  struct Family;
  explicit FontCache(std::filesystem::path dir);
  const Family* find(std::string_view stem) const;

  std::filesystem::path dir_;
  std::vector<std::unique_ptr<Family>> families_;
  std::size_t body_count_ = 0;
  std::vector<std::filesystem::path> font_paths_;
  std::vector<std::string> family_names_;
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
