// The font files of a package: those the style sheet's @font-face rules name, found among the
// built-in families or the custom fonts, and the sheet cut to the files that were found.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fonts/font_cache.h"

namespace tavlen::epub {

struct EmbeddedFont {
  std::string id;         // manifest id
  std::string file;       // "{stem}-{variant}.ttf"
  std::string bytes;
};

struct PackageFonts {
  std::vector<EmbeddedFont> fonts;  // in the order the sheet names them
  std::string sheet;                // the sheet without a reference to a file it lacks
};

// Looks up every "../fonts/{file}" the sheet names; a rule whose files are all missing is left
// out, and a missing file is left out of a rule that has others.
PackageFonts gather_package_fonts(const std::string& sheet, const fonts::FontCache* cache,
                                  const std::optional<std::filesystem::path>& custom_dir);

}  // namespace tavlen::epub
