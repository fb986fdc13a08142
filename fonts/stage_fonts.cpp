// Build tool: gathers the built-in font families from their packages into the fonts folder as
// "{stem}-{variant}.ttf" with each family's licence text beside them, and copies the body
// families' regular files into a second folder for the embedded interface ("fonts/...").
//
// Sources: the static TTFs of the npm packages "@expo-google-fonts/<name>" (the package name is
// the family name in lower case with hyphens for blanks), OpenDyslexic from Debian's package
// (CFF outlines), and Ibarra Real Nova as merged from its two subsets by the build beforehand,
// checked here for letters of both subsets.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/result.h"
#include "common/text.h"
#include "fonts/font_cache.h"
#include "style/font_refs.h"

namespace fs = std::filesystem;
using tavlen::err;
using tavlen::Status;
using Family = tavlen::style::FontFamilyNames;

namespace {

struct Paths {
  fs::path npm;           // fonts/node_modules
  fs::path opendyslexic;  // Debian's OpenDyslexic folder
  fs::path opendyslexic_licence;
  fs::path ibarra;        // the merged Ibarra Real Nova files, "{variant}.ttf"
  fs::path out;           // the fonts folder
  fs::path web;           // the interface's copy of the regular files
};

constexpr const char* kVariants[] = {"regular", "italic", "bold", "bold-italic"};
constexpr const char* kExpoStyles[] = {"400Regular", "400Regular_Italic", "700Bold",
                                       "700Bold_Italic"};
constexpr const char* kOpenDyslexicStyles[] = {"Regular", "Italic", "Bold", "BoldItalic"};

std::string package_name(std::string_view family_name) {
  std::string name;
  for (char c : family_name) {
    name += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

// The first ".ttf" file in `folder`, or nothing.
std::optional<fs::path> ttf_in(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".ttf") return it->path();
  }
  return std::nullopt;
}

// Writes `target` only when its bytes change, so that the steps after this one see no change
// when nothing did.
Status copy_if_changed(const fs::path& source, const fs::path& target) {
  auto bytes = tavlen::read_file(source);
  if (!bytes) return bytes.take_error();
  if (auto old = tavlen::read_file(target); old && *old == *bytes) return {};
  return tavlen::write_file_atomic(target, *bytes);
}

// Merging the two subsets must have kept letters of both.
Status check_merged(FT_Library library, const fs::path& file) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
    return err("FreeType cannot open " + tavlen::path_text(file) + ".");
  }
  std::string missing;
  for (FT_ULong letter : {FT_ULong('a'), FT_ULong(0x142), FT_ULong(0x159)}) {
    if (FT_Get_Char_Index(face, letter) == 0) missing += " U+" + std::to_string(letter);
  }
  FT_Done_Face(face);
  if (!missing.empty()) return err(tavlen::path_text(file) + " lacks" + missing + ".");
  return {};
}

struct Sources {
  std::vector<std::optional<fs::path>> files;  // by variant
  fs::path licence;
};

Sources sources_of(const Family& family, const Paths& paths) {
  Sources found;
  if (family.stem == "opendyslexic") {
    for (const char* style : kOpenDyslexicStyles) {
      fs::path file = paths.opendyslexic / ("OpenDyslexic-" + std::string(style) + ".otf");
      found.files.push_back(fs::exists(file) ? std::optional(file) : std::nullopt);
    }
    found.licence = paths.opendyslexic_licence;
  } else if (family.stem == "ibarrarealnova") {
    for (const char* variant : kVariants) {
      fs::path file = paths.ibarra / (std::string(variant) + ".ttf");
      found.files.push_back(fs::exists(file) ? std::optional(file) : std::nullopt);
    }
    found.licence = paths.npm / "@fontsource" / "ibarra-real-nova" / "LICENSE";
  } else {
    fs::path package = paths.npm / "@expo-google-fonts" / package_name(family.typst);
    for (const char* style : kExpoStyles) found.files.push_back(ttf_in(package / style));
    found.licence = package / "LICENSE_FONT";
  }
  return found;
}

Status stage(const Family& family, bool for_interface, const Paths& paths,
             FT_Library library) {
  Sources sources = sources_of(family, paths);
  if (!sources.files[0]) {
    return err("No regular file of " + std::string(family.typst) + " was found; run " +
               "scripts/install-deps.sh.");
  }
  for (size_t i = 0; i < sources.files.size(); ++i) {
    if (!sources.files[i]) continue;  // display faces lack some styles
    if (family.stem == "ibarrarealnova") {
      if (auto checked = check_merged(library, *sources.files[i]); !checked) return checked;
    }
    std::string name = std::string(family.stem) + "-" + kVariants[i] + ".ttf";
    if (auto copied = copy_if_changed(*sources.files[i], paths.out / name); !copied) return copied;
    if (i == 0 && for_interface) {
      if (auto copied = copy_if_changed(*sources.files[i], paths.web / name); !copied) return copied;
    }
  }
  return copy_if_changed(sources.licence, paths.out / (std::string(family.stem) + "-LICENSE.txt"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr,
                 "Usage: %s <fonts node_modules> <OpenDyslexic folder> <OpenDyslexic licence> "
                 "<merged Ibarra Real Nova folder> <fonts folder> <interface fonts folder>\n",
                 argv[0]);
    return 2;
  }
  Paths paths{argv[1], argv[2], argv[3], argv[4], argv[5], argv[6]};
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "FreeType could not start.\n");
    return 1;
  }
  int status = 0;
  auto run = [&](const Family& family, bool for_interface) {
    if (status != 0) return;
    if (auto staged = stage(family, for_interface, paths, library); !staged) {
      std::fprintf(stderr, "%s\n", staged.error().c_str());
      status = 1;
    }
  };
  for (const Family& family : tavlen::style::body_font_families()) run(family, true);
  run(tavlen::fonts::kSansFamily, false);
  FT_Done_FreeType(library);
  return status;
}
