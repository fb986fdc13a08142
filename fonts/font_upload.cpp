/*
 * Checks chosen font files, makes static files out of variable ones and stores them with a
 * manifest in the custom-font folder. Each source passes open_source and then files_of, which
 * yields one Pending per variant; no font or manifest is written until all sources have passed.
 * Only then is the list locked, the manifest loaded and changed, and everything written by
 * install, fonts first and manifest last. The upload of a single variant takes the same steps for
 * a stem given by the caller.
 */
#include "fonts/font_upload.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "common/atomic_file.h"
#include "common/text.h"
#include "fonts/custom_fonts.h"
#include "fonts/font_cache.h"
#include "fonts/font_face_info.h"
#include "fonts/font_instance.h"
#include "style/font_refs.h"

namespace tavlen::fonts {

namespace fs = std::filesystem;

namespace {

// Letter case does not count, so a family that differs from a built-in one only in case is refused
// too.
bool is_builtin_family(std::string_view family) {
  const std::string name = ascii_lower(family);
  if (name == ascii_lower(kSansFamily.typst)) return true;
  return std::any_of(style::body_font_families().begin(), style::body_font_families().end(),
                     [&](const style::FontFamilyNames& f) { return ascii_lower(f.typst) == name; });
}

// A checked font file: its bytes and what FreeType read of it.
struct SourceFont {
  std::string label;
  std::string bytes;
  FontFaceInfo info;
};

Result<SourceFont> open_source(const fs::path& path) {
  SourceFont font{tavlen::path_text(path), {}, {}};
  auto bytes = tavlen::read_chosen_file(path, kFontFileLimit);
  if (!bytes) return bytes.take_error();
  font.bytes = std::move(*bytes);
  // The checks that follow need what FreeType read, so this comes before them.
  auto info = read_font_face_info(font.bytes, font.label);
  if (!info) return info.take_error();
  // Reading with FreeType is not enough, as it can open web fonts and collections too.
  if (!starts_like_font(font.bytes)) {
    return tavlen::err(font.label + " is a web font or a font collection; install its TrueType or "
                       "OpenType file instead.");
  }
  font.info = std::move(*info);
  // Only a variable font has to go through make_static_instance; a static one is stored byte for
  // byte, so its outlines do not matter here.
  if (font.info.variable() && font.info.cff2) {
    return tavlen::err(font.label +
                       " is a variable font with CFF2 outlines, which cannot be made "
                       "static here; install its static fonts instead.");
  }
  // Comes before the built-in check, whose message quotes the family name as it stands.
  if (!is_safe_family_name(font.info.family)) return tavlen::err(unsafe_family_sentence(font.label, font.info.family));
  if (is_builtin_family(font.info.family)) {
    return tavlen::err(font.label + " holds the family " + font.info.family +
                       ", which is a built-in font already.");
  }
  return font;
}

// The weight is split at 600: 500 counts as regular, 600 and 700 as bold.
Variant static_variant(const FontFaceInfo& info) {
  const bool bold = info.weight >= 600;
  if (info.italic) return bold ? Variant::bold_italic : Variant::italic;
  return bold ? Variant::bold : Variant::regular;
}

// The variants a variable font gives: an italic file its italic ones, another file its upright
// ones and, with an ital or slnt axis, its italic ones too; the bold ones only with a wght axis.
std::vector<Variant> variable_variants(const FontFaceInfo& info) {
  auto has = [&](const char(&tag)[5]) {
    return std::any_of(info.axes.begin(), info.axes.end(),
                       [&](const FontAxis& a) { return a.tag == axis_tag(tag); });
  };
  const bool weights = has("wght");
  std::vector<Variant> variants;
  // The list is never empty, since a file that is not italic gives regular and an italic one gives
  // italic. An upright file with wght and slnt gives all four, one with wght alone gives regular
  // and bold, and an italic file without wght gives italic only.
  if (!info.italic) {
    variants.push_back(Variant::regular);
    if (weights) variants.push_back(Variant::bold);
  }
  if (info.italic || has("ital") || has("slnt")) {
    variants.push_back(Variant::italic);
    if (weights) variants.push_back(Variant::bold_italic);
  }
  return variants;
}

// One file to write: a family's variant.
struct Pending {
  std::string label;  // the source file
  std::string family;
  Variant variant;
  std::string bytes;
  // The family name when the bytes were made from a variable font, none for a file that was static
  // already.
  std::optional<std::string> parent;
};

// A static font yields its own bytes under the variant its weight and slant give; a variable font
// yields one instance per variant. A single failed instance fails the whole source.
Result<std::vector<Pending>> files_of(const SourceFont& font) {
  if (!font.info.variable()) {
    return std::vector<Pending>{
        {font.label, font.info.family, static_variant(font.info), font.bytes, std::nullopt}};
  }
  std::vector<Pending> out;
  for (Variant variant : variable_variants(font.info)) {
    auto instance =
        make_static_instance(font.bytes, font.label, font.info.axes, font.info.family, variant);
    if (!instance) return instance.take_error();
    out.push_back(
        Pending{font.label, font.info.family, variant, std::move(*instance), font.info.family});
  }
  return out;
}

void add_variant(CustomFontEntry& entry, Variant variant) {
  std::string name(variant_name(variant));
  // Uploading a variant again replaces its file, so its name must not be listed twice.
  if (std::find(entry.variants.begin(), entry.variants.end(), name) == entry.variants.end()) {
    entry.variants.push_back(name);
  }
  // Kept in the order regular, italic, bold, bold-italic.
  std::sort(entry.variants.begin(), entry.variants.end(),
            [](const std::string& a, const std::string& b) {
              // Sorting needs every name in the list, also those loaded from the manifest, to be
              // one variant_from_name knows.
              return *variant_from_name(a) < *variant_from_name(b);
            });
}

// Writes the files and then the manifest; on a failure removes the files this run created.
Status install(const fs::path& dir, const std::vector<std::pair<fs::path, std::string>>& files,
               const std::vector<CustomFontEntry>& manifest) {
  // Holds only files that were not there before, so undoing does not delete a font that the
  // manifest on disk may still name.
  std::vector<fs::path> created;
  auto undo = [&] {
    for (const fs::path& file : created) {
      // The error goes into `ec` and is ignored, so the caller gets the failure that led here and
      // not one from the clean-up.
      std::error_code ec;
      fs::remove(file, ec);
    }
  };
  for (const auto& [file, bytes] : files) {
    std::error_code ec;
    // Has to be asked before the write, after which the file exists either way.
    const bool existed = fs::exists(file, ec);
    if (auto written = tavlen::write_file_atomic(file, bytes); !written) {
      undo();
      return written;
    }
    if (!existed) created.push_back(file);
  }
  // Written last, so that the manifest does not name a font before its file is in place.
  if (auto written = write_manifest(dir / kManifestName, manifest); !written) {
    undo();
    return written;
  }
  return {};
}

}  // namespace

Result<std::vector<std::string>> upload_custom_fonts(const fs::path& dir,
                                                     const std::vector<fs::path>& paths) {
  if (paths.empty()) return tavlen::err("No font files were given.");
  std::vector<Pending> pending;
  for (const fs::path& path : paths) {
    auto font = open_source(path);
    if (!font) return font.take_error();
    auto files = files_of(*font);
    if (!files) return files.take_error();
    for (auto& file : *files) pending.push_back(std::move(file));
  }
  // Two files for one face would silently replace each other (a condensed width shares its
  // family's name and weight, for one).
  for (std::size_t i = 0; i < pending.size(); ++i) {
    for (std::size_t k = 0; k < i; ++k) {
      // A variable font with a wght axis and a static bold file of the same family meet here at
      // bold.
      if (pending[k].family == pending[i].family && pending[k].variant == pending[i].variant) {
        return tavlen::err(pending[k].label + " and " + pending[i].label + " are both the " +
                           std::string(variant_name(pending[i].variant)) + " of " +
                           pending[i].family + "; upload one of them.");
      }
    }
  }
  // The list is read once the files are ready, under the lock it is written under.
  auto lock = lock_font_list(dir);
  if (!lock) return lock.take_error();
  auto manifest = load_manifest(dir / kManifestName);
  if (!manifest) return manifest.take_error();
  std::vector<std::pair<fs::path, std::string>> writes;
  std::vector<std::string> stems;
  for (Pending& file : pending) {
    // Families are matched by their exact display name, so several variants of one family end up
    // in one entry.
    auto same = std::find_if(manifest->begin(), manifest->end(),
                             [&](const CustomFontEntry& e) { return e.display == file.family; });
    if (same == manifest->end()) {
      // new_stem gets the list with the entries this loop has already added, so it can take
      // earlier new families into account.
      manifest->push_back(
          CustomFontEntry{new_stem(file.family, *manifest), file.family, {}, file.parent});
      // Adding an entry may move the vector's storage, so the iterator is fetched again.
      same = manifest->end() - 1;
    }
    // A static file leaves the parent of an existing entry as it was.
    if (file.parent) same->parent = file.parent;
    add_variant(*same, file.variant);
    // Each stem is returned once, in the order its family first came up, however many variants
    // were written.
    if (std::find(stems.begin(), stems.end(), same->stem) == stems.end())
      stems.push_back(same->stem);
    writes.emplace_back(dir / font_file_name(same->stem, file.variant), std::move(file.bytes));
  }
  // `lock` is still in scope, so the fonts and the manifest are both written under it.
  if (auto done = install(dir, writes, *manifest); !done) return done.take_error();
  return stems;
}

Status upload_custom_font_variant(const fs::path& dir, std::string_view stem,
                                  std::string_view display, std::string_view variant,
                                  const fs::path& source) {
  // Settled before the source is opened, so a stem or variant that names no file costs no font
  // reading.
  auto target = custom_font_file(dir, stem, variant);
  if (!target) {
    return tavlen::err("\"" + std::string(stem) + "\" with \"" + std::string(variant) +
                       "\" names no font file.");
  }
  auto font = open_source(source);
  if (!font) return font.take_error();
  // The family inside the file must match exactly, because the stem's files are listed under that
  // display name.
  if (font->info.family != display) {
    return tavlen::err(font->label + " holds the family " + font->info.family + ", not " +
                       std::string(display) + ".");
  }
  const Variant wanted = *variant_from_name(variant);
  std::string bytes = font->bytes;
  std::optional<std::string> parent;
  // Only the wanted variant is made from a variable font, unlike in upload_custom_fonts, which
  // makes all it can give.
  if (font->info.variable()) {
    auto instance =
        make_static_instance(font->bytes, font->label, font->info.axes, display, wanted);
    if (!instance) return instance.take_error();
    bytes = std::move(*instance);
    parent = font->info.family;
  }
  auto lock = lock_font_list(dir);
  if (!lock) return lock.take_error();
  auto manifest = load_manifest(dir / kManifestName);
  if (!manifest) return manifest.take_error();
  // Looked up by stem here, because the caller chose the stem; the display name is compared
  // afterwards.
  auto entry = std::find_if(manifest->begin(), manifest->end(),
                            [&](const CustomFontEntry& e) { return e.stem == stem; });
  if (entry == manifest->end()) {
    manifest->push_back(CustomFontEntry{std::string(stem), std::string(display), {}, parent});
    entry = manifest->end() - 1;
  } else if (entry->display != display) {
    // A stem stands for one family, so a second family must not add its variant to this entry.
    return tavlen::err("The custom font " + std::string(stem) + " is " + entry->display + ", not " +
                       std::string(display) + ".");
  }
  add_variant(*entry, wanted);
  return install(dir, {{*target, std::move(bytes)}}, *manifest);
}

// Gives the name without the further checks of open_source, so a file that is read here may still
// be refused on upload.
Result<std::string> read_font_name_from_binary(const fs::path& file) {
  auto info = read_font_face_info(file);
  if (!info) return info.take_error();
  return info->family;
}

}  // namespace tavlen::fonts
