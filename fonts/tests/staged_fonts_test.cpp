// The fonts folder that the build staged, opened with FreeType as the typesetting engine and the
// web view read it: every file is the family and style its name promises.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fonts/font_cache.h"

namespace fs = std::filesystem;
using namespace tavlen::fonts;

namespace {

const fs::path kStaged = TAVLEN_FONTS_DIR;

struct FreeType {
  FT_Library library = nullptr;
  FreeType() { FT_Init_FreeType(&library); }
  ~FreeType() { FT_Done_FreeType(library); }
};

struct Face {
  FT_Face face = nullptr;
  Face(FT_Library library, const fs::path& file) { FT_New_Face(library, file.c_str(), 0, &face); }
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

// The styles the families' packages do not have: Bebas Neue and Marcellus come in one style only,
// Cardo has no bold italic, and BioRhyme, Cinzel, League Spartan and Oswald no italics.
const std::set<std::string> kMissingStyles = {
    "bebasneue-italic",  "bebasneue-bold",        "bebasneue-bold-italic", "marcellus-italic",
    "marcellus-bold",    "marcellus-bold-italic", "cardo-bold-italic",     "biorhyme-italic",
    "biorhyme-bold-italic", "cinzel-italic",      "cinzel-bold-italic",    "leaguespartan-italic",
    "leaguespartan-bold-italic", "oswald-italic", "oswald-bold-italic"};

using Family = tavlen::style::FontFamilyNames;

std::vector<Family> every_family() {
  const auto& body = tavlen::style::body_font_families();
  std::vector<Family> all(body.begin(), body.end());
  all.push_back(kSansFamily);
  return all;
}

}  // namespace

TEST(StagedFonts, EveryFileIsItsFamilyInTheStyleOfItsVariant) {
  FreeType ft;
  ASSERT_NE(ft.library, nullptr);
  std::set<std::string> missing;
  for (const Family& family : every_family()) {
    SCOPED_TRACE(std::string(family.stem));
    EXPECT_TRUE(fs::is_regular_file(kStaged / (std::string(family.stem) + "-LICENSE.txt")));
    for (Variant variant : kVariants) {
      fs::path file = kStaged / font_file_name(family.stem, variant);
      if (!fs::exists(file)) {
        missing.insert(std::string(family.stem) + "-" + std::string(variant_name(variant)));
        continue;
      }
      SCOPED_TRACE(file.filename().string());
      Face face(ft.library, file);
      ASSERT_NE(face.face, nullptr);
      EXPECT_EQ(std::string(face.face->family_name), family.typst);
      const bool italic = variant == Variant::italic || variant == Variant::bold_italic;
      const bool bold = variant == Variant::bold || variant == Variant::bold_italic;
      EXPECT_EQ((face.face->style_flags & FT_STYLE_FLAG_ITALIC) != 0, italic);
      EXPECT_EQ((face.face->style_flags & FT_STYLE_FLAG_BOLD) != 0, bold);
      EXPECT_NE(FT_Get_Char_Index(face.face, 'a'), 0u);
    }
  }
  // The display faces that come without some styles, and no other gap.
  EXPECT_EQ(missing, kMissingStyles);
}

TEST(StagedFonts, IbarraRealNovaHoldsTheLettersOfBothSubsets) {
  FreeType ft;
  for (Variant variant : kVariants) {
    Face face(ft.library, kStaged / font_file_name("ibarrarealnova", variant));
    ASSERT_NE(face.face, nullptr);
    for (FT_ULong letter : {FT_ULong('a'), FT_ULong(U'ł'), FT_ULong(U'ř'), FT_ULong(U'é')}) {
      EXPECT_NE(FT_Get_Char_Index(face.face, letter), 0u)
          << variant_name(variant) << " U+" << std::hex << letter;
    }
  }
}

TEST(StagedFonts, TheCacheFindsEveryStagedFamily) {
  auto cache = FontCache::build_with_dir(kStaged);
  EXPECT_EQ(cache->body_family_count(), 29u);
  // 30 families with four files each, less the styles their packages lack.
  EXPECT_EQ(cache->typst_slot_count(), 30u * 4 - kMissingStyles.size());
  EXPECT_EQ(cache->family_names().back(), "Arimo");
}
