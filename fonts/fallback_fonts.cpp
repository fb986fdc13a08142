#include "fonts/fallback_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/text.h"

namespace tavlen::fonts {

namespace fs = std::filesystem;

namespace {

// The characters a font file maps, sorted.
using Coverage = std::vector<char32_t>;

bool is_font_file(const fs::path& path) {
  const std::string ext = tavlen::ascii_lower(path.extension().string());
  return ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc";
}

Coverage read_coverage(const fs::path& file) {
  Coverage out;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return out;
  FT_Long faces = 1;
  for (FT_Long index = 0; index < faces; ++index) {
    FT_Face face = nullptr;
    if (FT_New_Face(lib, file.c_str(), index, &face) != 0) break;
    faces = face->num_faces;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
      FT_UInt glyph = 0;
      for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph)) {
        out.push_back(static_cast<char32_t>(c));
      }
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::shared_ptr<const Coverage> coverage_of(const fs::path& file) {
  static std::mutex mutex;
  static std::map<fs::path, std::shared_ptr<const Coverage>> kept;
  {
    std::lock_guard lock(mutex);
    if (auto it = kept.find(file); it != kept.end()) return it->second;
  }
  // Read unlocked: a collection of CJK faces takes a moment, and another thread may want another
  // file meanwhile.
  auto read = std::make_shared<const Coverage>(read_coverage(file));
  std::lock_guard lock(mutex);
  return kept.emplace(file, std::move(read)).first->second;
}

bool covers(const Coverage& coverage, char32_t c) { return std::binary_search(coverage.begin(), coverage.end(), c); }

// The font files of a path: itself, or those inside a folder, sorted.
std::vector<fs::path> font_files_of(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return {path};
  std::vector<fs::path> out;
  for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file(ec) && is_font_file(it->path())) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A family of a fallback folder: the files named "{family}-{style}.{ext}".
struct Family {
  std::string name;
  std::vector<fs::path> files;
  // The file whose characters stand for the family's: its regular face, else its first file.
  fs::path sample() const {
    for (const auto& file : files) {
      if (file.stem().string().ends_with("-Regular")) return file;
    }
    return files.front();
  }
};

std::vector<Family> families_in(const std::vector<fs::path>& dirs) {
  std::vector<Family> serif, other;
  for (const auto& dir : dirs) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) continue;
    std::map<std::string, std::vector<fs::path>> by_name;
    for (const auto& file : font_files_of(dir)) {
      const std::string stem = file.stem().string();
      const auto dash = stem.rfind('-');
      by_name[dash == std::string::npos ? stem : stem.substr(0, dash)].push_back(file);
    }
    for (auto& [name, files] : by_name) {
      (name.find("Serif") != std::string::npos ? serif : other).push_back(Family{name, std::move(files)});
    }
  }
  serif.insert(serif.end(), std::make_move_iterator(other.begin()), std::make_move_iterator(other.end()));
  return serif;
}

}  // namespace

std::vector<fs::path> fallback_font_dirs() {
  return {"/usr/share/fonts/opentype/noto", "/usr/share/fonts/truetype/noto"};
}

bool font_has_character(const fs::path& font, char32_t c) {
  for (const auto& file : font_files_of(font)) {
    if (covers(*coverage_of(file), c)) return true;
  }
  return false;
}

bool needs_no_glyph(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (tavlen::is_white_space(c)) return true;
  switch (c) {
    case 0x00AD: case 0x034F: case 0x061C: case 0x180E: case 0xFEFF:
      return true;
    default:
      break;
  }
  return (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFFF0 && c <= 0xFFF8) ||
         (c >= 0xE0000 && c <= 0xE0FFF) || (c >= 0xD800 && c <= 0xDFFF);
}

FallbackFonts fallback_fonts_for(const std::set<char32_t>& needed, const std::vector<fs::path>& book_fonts,
                                 const std::vector<fs::path>& dirs) {
  FallbackFonts out;
  std::set<char32_t> lacking;
  std::vector<fs::path> book;
  for (const auto& path : book_fonts) {
    for (auto& file : font_files_of(path)) book.push_back(std::move(file));
  }
  // A book font's characters are read when a character is not in the fonts before it: most are
  // in the first.
  for (char32_t c : needed) {
    if (needs_no_glyph(c)) continue;
    if (std::none_of(book.begin(), book.end(), [&](const fs::path& file) { return covers(*coverage_of(file), c); })) {
      lacking.insert(c);
    }
  }
  if (lacking.empty()) return out;
  // Families are read one after another only while characters still lack a font, so that a book
  // with a few Greek words reads a few files, not the whole set.
  for (const Family& family : families_in(dirs)) {
    if (lacking.empty()) break;
    auto coverage = coverage_of(family.sample());
    bool used = false;
    for (auto it = lacking.begin(); it != lacking.end();) {
      if (covers(*coverage, *it)) {
        used = true;
        it = lacking.erase(it);
      } else {
        ++it;
      }
    }
    if (used) out.files.insert(out.files.end(), family.files.begin(), family.files.end());
  }
  out.missing = std::move(lacking);
  return out;
}

}  // namespace tavlen::fonts
