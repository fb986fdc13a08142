// What FreeType reads of a font file (family, style, axes) and the check of a family name.
#include "fonts/font_face_info.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <memory>
#include <optional>

#include "common/atomic_file.h"
#include "common/text.h"
#include "style/font_refs.h"

namespace tavlen::fonts {

namespace {

// Owns one FreeType instance; a `lib` that is still null tells the reader that starting it failed.
struct Library {
  FT_Library lib = nullptr;
  Library() { FT_Init_FreeType(&lib); }
  ~Library() {
    if (lib) FT_Done_FreeType(lib);
  }
};

// Closes the face on every way out. It has to be declared after the Library it came from: locals
// are destroyed in reverse order, and FT_Done_FreeType closes faces that are still open, so the
// other order would release the face twice.
struct Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

// A name record as UTF-8: Windows Unicode records are UTF-16BE; Macintosh Roman is taken as
// ASCII, other bytes replaced.
std::string decode_name(const FT_SfntName& name) {
  std::string out;
  if (name.platform_id == TT_PLATFORM_MICROSOFT || name.platform_id == TT_PLATFORM_APPLE_UNICODE) {
    // Steps by one 16-bit unit; the `i + 1` bound leaves out an odd byte at the end.
    for (FT_UInt i = 0; i + 1 < name.string_len; i += 2) {
      char32_t unit = (char32_t(name.string[i]) << 8) | name.string[i + 1];
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < name.string_len) {
        char32_t low = (char32_t(name.string[i + 2]) << 8) | name.string[i + 3];
        if (low >= 0xDC00 && low <= 0xDFFF) {
          // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The
          // extra step below, with the loop's own, moves past all four bytes.
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
      tavlen::append_utf8(out, unit);
    }
  } else {
    for (FT_UInt i = 0; i < name.string_len; ++i) {
      unsigned char c = name.string[i];
      out += c < 0x80 ? static_cast<char>(c) : '?';
    }
  }
  return out;
}

// The best record of a name id: Windows English (United States), then any Windows or Unicode
// record, then Macintosh English.
std::optional<std::string> font_name(FT_Face face, FT_UShort id) {
  // `windows` also takes records of the Unicode platform, `other` only Macintosh English ones.
  // Each keeps the first match in table order.
  std::optional<std::string> windows, other;
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != id || name.string_len == 0)
      continue;
    if (name.platform_id == TT_PLATFORM_MICROSOFT &&
        name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES) {
      return decode_name(name);
    }
    if (name.platform_id == TT_PLATFORM_MICROSOFT ||
        name.platform_id == TT_PLATFORM_APPLE_UNICODE) {
      if (!windows) windows = decode_name(name);
    } else if (name.platform_id == TT_PLATFORM_MACINTOSH &&
               name.language_id == TT_MAC_LANGID_ENGLISH) {
      if (!other) other = decode_name(name);
    }
  }
  return windows ? windows : other;
}

}  // namespace

Result<FontFaceInfo> read_font_face_info(std::string_view bytes, std::string_view label) {
  const std::string refused = std::string(label) + " is not a font file FreeType can read.";
  Library library;
  if (!library.lib) return tavlen::err("FreeType could not be started.");
  Face handle;
  // FreeType reads from `bytes` without copying them, so they have to outlive the face, which is
  // closed before this function returns. The sfnt test turns down formats FreeType opens that do
  // not have the sfnt tables read below.
  if (FT_New_Memory_Face(library.lib, reinterpret_cast<const FT_Byte*>(bytes.data()),
                         static_cast<FT_Long>(bytes.size()), 0, &handle.face) != 0 ||
      !FT_IS_SFNT(handle.face)) {
    return tavlen::err(refused);
  }
  FT_Face face = handle.face;
  FontFaceInfo info;
  auto family = font_name(face, TT_NAME_ID_TYPOGRAPHIC_FAMILY);
  // The typographic name comes first because name 1 may carry a weight, as in "Foo Light" for a
  // face of the family "Foo".
  if (!family || family->empty()) family = font_name(face, TT_NAME_ID_FONT_FAMILY);
  if (!family || family->empty()) {
    return tavlen::err(std::string(label) + " has no family name.");
  }
  info.family = *family;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks an absent OS/2 table with version 0xFFFF. Without a usable weight there, the
  // bold style bit decides between 700 and 400.
  if (os2 && os2->version != 0xFFFF && os2->usWeightClass != 0) {
    info.weight = os2->usWeightClass;
  } else {
    info.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  }
  info.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  FT_ULong length = 0;
  // With no buffer and a length of 0 the call only asks for the table's size, so success means
  // that the table exists.
  info.cff2 = FT_Load_Sfnt_Table(face, FT_MAKE_TAG('C', 'F', 'F', '2'), 0, nullptr, &length) == 0;
  if (FT_HAS_MULTIPLE_MASTERS(face)) {
    FT_MM_Var* mm = nullptr;
    if (FT_Get_MM_Var(face, &mm) == 0) {
      for (FT_UInt i = 0; i < mm->num_axis; ++i) {
        const FT_Var_Axis& axis = mm->axis[i];
        // Axis values are 16.16 fixed point: 26214400 / 65536 = 400.
        info.axes.push_back(FontAxis{static_cast<std::uint32_t>(axis.tag), axis.minimum / 65536.0,
                                     axis.def / 65536.0, axis.maximum / 65536.0});
      }
      // FreeType allocated `mm`, so it is given back through the same library, which is still open
      // here.
      FT_Done_MM_Var(library.lib, mm);
    }
  }
  return info;
}

bool is_safe_family_name(std::string_view family) { return style::is_plain_css_value(family); }

std::string unsafe_family_sentence(std::string_view label, std::string_view family) {
  constexpr std::size_t kShown = 60;
  // The cut counts bytes, not characters, so it may fall inside a character before utf8_lossy gets
  // the text.
  std::string shown(family.substr(0, kShown));
  if (family.size() > kShown) shown += "…";
  return std::string(label) + " names its family \"" + tavlen::utf8_lossy(shown) +
         "\", which holds characters a style sheet cannot carry safely (a quote, a backslash, a brace, "
         "\";\", \"<\", \">\", \"@\" or a control character). Rename the font first.";
}

Result<FontFaceInfo> read_font_face_info(const std::filesystem::path& file) {
  auto bytes = tavlen::read_chosen_file(file, kFontFileLimit);
  if (!bytes) return bytes.take_error();
  return read_font_face_info(*bytes, tavlen::path_text(file));
}

}  // namespace tavlen::fonts
