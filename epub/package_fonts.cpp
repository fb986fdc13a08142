/*
 * Collects the font files of a package, with their bytes, in a fixed order: body, headings,
 * advanced elements, custom fonts, then the right-to-left fallback. Each step appends to one
 * shared list, and steps after the body check it by file name, so the first step to add a file
 * also decides its manifest id. Along the way the stems with a real bold face are gathered in the
 * same result.
 */
#include "epub/package_fonts.h"

#include <algorithm>

#include "common/atomic_file.h"
#include "fonts/custom_fonts.h"
#include "style/effective_fonts.h"

namespace tavlen::epub {

namespace {

// Turns "bold-italic" into "bold_italic", so that hyphens in a manifest id separate its parts.
std::string underscored(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '-', '_');
  return out;
}

// Holds a reference to the result and appends to it directly, so the result must outlive this
// object.
class Embedder {
 public:
  explicit Embedder(PackageFonts& out) : out_(out) {}

  bool listed(const std::string& file) const {
    return std::any_of(out_.fonts.begin(), out_.fonts.end(), [&](const EmbeddedFont& f) { return f.file == file; });
  }

  // The files of a built-in family; `id` makes the manifest id of a variant.
  template <class Id>
  void family(const std::vector<fonts::FontFile>& files, bool check_listed, Id id) {
    // A variant without bytes is skipped. With the check on, a heading family equal to the body
    // family adds nothing, because its files are already listed.
    for (const fonts::FontFile& font : files) {
      if (!font.bytes) continue;
      const std::string file = font.stem + "-" + font.variant + ".ttf";
      if (check_listed && listed(file)) continue;
      out_.fonts.push_back({id(font.variant), file, *font.bytes});
    }
  }

  // The four files "{stem}-{variant}.ttf" of an installed font that can be read.
  template <class Id>
  void custom(const std::filesystem::path& dir, const std::string& stem, Id id) {
    for (const char* variant : {"regular", "italic", "bold", "bold-italic"}) {
      const auto path = fonts::custom_font_file(dir, stem, variant);
      // The stem is the same for all four variants, so a refusal ends the whole family instead of
      // moving on to the next variant.
      if (!path) return;  // not a plain file name: it could name a file outside the folder
      const std::string file = path->filename().string();
      if (listed(file)) continue;
      auto bytes = read_file(*path);
      if (!bytes) continue;
      // Recorded after the read succeeded, so an unreadable bold file does not claim a bold face.
      if (std::string_view(variant) == "bold") out_.bold_stems.insert(stem);
      out_.fonts.push_back({id(variant), file, std::move(*bytes)});
    }
  }

 private:
  PackageFonts& out_;
};

}  // namespace

std::set<std::string, std::less<>> PackageFonts::file_names() const {
  std::set<std::string, std::less<>> out;
  for (const EmbeddedFont& font : fonts) out.insert(font.file);
  return out;
}

bool has_distinct_bold(const std::vector<fonts::FontFile>& files) {
  auto first = [&](std::string_view variant) {
    return std::find_if(files.begin(), files.end(), [&](const fonts::FontFile& f) { return f.variant == variant; });
  };
  const auto regular = first("regular");
  const auto bold = first("bold");
  // Both iterators are tested before they are dereferenced, and missing bytes on either side count
  // as no distinct bold. The last comparison is of the contents, not of the pointers.
  if (regular == files.end() || bold == files.end() || !regular->bytes || !bold->bytes) return false;
  return *regular->bytes != *bold->bytes;
}

PackageFonts embed_package_fonts(const style::ProjectStyleConfig& style, const fonts::FontCache* cache,
                                 const std::optional<std::filesystem::path>& custom_dir, bool rtl_book) {
  PackageFonts out;
  Embedder embed(out);
  const std::string body_stem(style::file_stem(style.body_font));
  const std::string heading_stem(style::file_stem(style.header_font));
  if (cache) {
    const auto body = cache->files_for(style.body_font);
    if (has_distinct_bold(body)) out.bold_stems.insert(body_stem);
    // The list is still empty at this point, so the body needs no check for listed files.
    embed.family(body, false, [](std::string_view v) { return "font-body-" + underscored(v); });

    const auto heading = cache->header_files_for(style.header_font);
    if (has_distinct_bold(heading)) out.bold_stems.insert(heading_stem);
    embed.family(heading, true, [](std::string_view v) { return "font-hdr-" + underscored(v); });

    // Seeded with the families done above; inserting a stem that is already there fails and skips
    // it, so a block quote and a verse in the same family load it once. The stem for "no heading
    // font" is not seeded, as it stands for no heading family.
    std::set<std::string, std::less<>> handled{body_stem};
    if (style.header_font != style::HeaderFont::none) handled.insert(heading_stem);
    const style::AdvancedElementStyles& e = style.advanced_elements;
    for (const std::string* family : {&e.subheading.font_family, &e.blockquote.font_family, &e.attribution.font_family,
                                      &e.verse.font_family, &e.written_note.font_family,
                                      &e.conversation.font_family, &e.inset_block.font_family}) {
      const std::string& stem = *family;
      // These values are not looked up as families; a stem that matches no built-in font is
      // skipped a few lines below.
      if (stem.empty() || stem == "body" || stem == "sans" || stem == "display") continue;
      if (!handled.insert(stem).second) continue;
      const auto builtin = style::body_font_from_stem(stem);
      if (!builtin) continue;
      const auto files = cache->files_for(*builtin);
      if (has_distinct_bold(files)) out.bold_stems.insert(stem);
      embed.family(files, true, [&](std::string_view v) { return "font-elem-" + stem + "-" + underscored(v); });
    }
  }

  // Independent of the cache. Since it runs after the built-in families, a custom file with a name
  // already listed is not added.
  if (custom_dir) {
    if (style.custom_body_font) {
      embed.custom(*custom_dir, style.custom_body_font->stem,
                   [](std::string_view v) { return "font-custom-body-" + underscored(v); });
    }
    if (style.custom_header_font) {
      embed.custom(*custom_dir, style.custom_header_font->stem,
                   [](std::string_view v) { return "font-custom-hdr-" + underscored(v); });
    }
    // Fonts already embedded for the body or the headings are passed over. Example id: stem
    // "my-font" in bold italic becomes "font-custom-block-my_font-bold_italic".
    for (const style::CustomFontSpec* font : style::all_elem_custom_fonts(style)) {
      if (style.custom_body_font && font->stem == style.custom_body_font->stem) continue;
      if (style.custom_header_font && font->stem == style.custom_header_font->stem) continue;
      const std::string stem = underscored(font->stem);
      embed.custom(*custom_dir, font->stem,
                   [&](std::string_view v) { return "font-custom-block-" + stem + "-" + underscored(v); });
    }
  }

  // Comes last and checks the list, so a book already set in Amiri does not get the same files
  // twice. The two variants kept have no hyphen, so their ids need no underscores.
  if (rtl_book && cache) {
    std::vector<fonts::FontFile> amiri;
    for (fonts::FontFile& font : cache->files_for(style::BodyFont::amiri)) {
      if (font.variant == "regular" || font.variant == "bold") amiri.push_back(std::move(font));
    }
    embed.family(amiri, true, [](std::string_view v) { return "font-rtl-" + std::string(v); });
  }
  return out;
}

}  // namespace tavlen::epub
