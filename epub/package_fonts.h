// The font files a package embeds under "OEBPS/fonts/": the body and heading families, the
// built-in families of the advanced elements, the installed custom fonts and, for a book with
// right-to-left text, the Arabic-script fallback family; each file once, with its manifest id.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fonts/font_cache.h"
#include "style/project_style.h"

namespace tavlen::epub {

struct EmbeddedFont {
  std::string id;    // manifest id: "font-body-bold_italic", "font-rtl-regular" ...
  std::string file;  // "{stem}-{variant}.ttf", the name under "OEBPS/fonts/"
  std::string bytes;
};

struct PackageFonts {
  std::vector<EmbeddedFont> fonts;  // in the order of embedding
  // The stems of the embedded families that have a bold face of their own.
  std::set<std::string, std::less<>> bold_stems;
  // The file names embedded, as the sheet names them after "../fonts/".
  std::set<std::string, std::less<>> file_names() const;
};

// True when the first "regular" and the first "bold" file both exist and their bytes differ: a
// bold file that copies the regular one is no bold face.
bool has_distinct_bold(const std::vector<fonts::FontFile>& files);

// The fonts of a package. Without a cache no built-in family is embedded; without a custom-font
// folder no custom font is. A custom font file that cannot be read, or whose stem is not a plain
// file name, is left out. `rtl_book` adds the regular and bold files of the Amiri family.
PackageFonts embed_package_fonts(const style::ProjectStyleConfig& style, const fonts::FontCache* cache,
                                 const std::optional<std::filesystem::path>& custom_dir, bool rtl_book);

}  // namespace tavlen::epub
