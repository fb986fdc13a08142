// Installing font files as custom families: each file is checked with FreeType, named by the
// family inside it, and a variable font becomes static instances. The files are written first and
// the manifest last, so that a failure never lists a family whose files are missing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tavlen::fonts {

// Installs the families of the files into `dir`; answers the stems written. A family already
// installed under the same name gets the new files under its stem. Refuses the whole upload,
// writing nothing, when a file is no font, is a CFF2 variable font or is named like a built-in
// family, and when two files would be the same variant of one family.
Result<std::vector<std::string>> upload_custom_fonts(
    const std::filesystem::path& dir, const std::vector<std::filesystem::path>& paths);

// Installs one file as the `variant` of the family `stem`, creating the entry as {stem, display}
// when it is missing. The file's family must be `display`.
Status upload_custom_font_variant(const std::filesystem::path& dir, std::string_view stem,
                                  std::string_view display, std::string_view variant,
                                  const std::filesystem::path& source);

// The family name of a font file, as the upload would name it.
Result<std::string> read_font_name_from_binary(const std::filesystem::path& file);

}  // namespace tavlen::fonts
