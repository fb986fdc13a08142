/*
 * Finds the font files of the built-in and custom families on disk and hands out their paths,
 * bytes and style-sheet replacements. build_with_dir fills the catalogue, checking just the first
 * bytes of each file, and after it returns the start-up lists stay unchanged, so they are read
 * without a lock. Contents are read later, once per family, when bytes or replacements are first
 * requested. Custom families asked for after start-up go through custom_family into maps guarded
 * by later_mutex_, and forget_custom drops them again. The closing functions locate the built-in
 * folder and describe the body families for the interface.
 */
#include "fonts/font_cache.h"

#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <system_error>

#include "common/applog.h"
#include "common/atomic_file.h"
#include "common/chosen_file.h"
#include "common/digest.h"
#include "common/text.h"
#include "common/web_address.h"
#include "fonts/custom_fonts.h"
#include "fonts/font_bundle.h"
#include "fonts/font_face_info.h"
#include "fonts/font_preparation.h"
#include "platform/platform.h"

namespace tavlen::fonts {

namespace fs = std::filesystem;

std::string_view variant_name(Variant variant) {
  switch (variant) {
    case Variant::regular:
      return "regular";
    case Variant::italic:
      return "italic";
    case Variant::bold:
      return "bold";
    case Variant::bold_italic:
      return "bold-italic";
  }
  // Reached only by a value outside the four enumerators; the switch has no default, so a compiler
  // can warn when a new variant is not handled.
  return "regular";
}

// For example, "arimo" with bold_italic gives "arimo-bold-italic.ttf".
std::string font_file_name(std::string_view stem, Variant variant) {
  return std::string(stem) + "-" + std::string(variant_name(variant)) + ".ttf";
}

namespace {

void report(const std::string& message) {
  std::fprintf(stderr, "[fonts] %s\n", message.c_str());
  applog::log("fonts", message);
}

// An empty text when `path` is a readable file that starts like a font (TrueType or CFF outlines),
// else why it is not. Only the first four bytes are read, so that the start-up stays quick.
std::string font_file_problem(const fs::path& path) {
  // Opened without blocking and only as a regular file: a pipe in a font's place held the start
  // of every window for good.
  auto file = tavlen::open_regular_file(path);
  // Tells a path that is something other than a regular file apart from one that could not be
  // opened, so that the log names the right cause.
  if (!file) return file.error() == tavlen::kNotRegularFile ? "is not a regular file" : "cannot be read";
  char tag[4] = {};
  // A read may return fewer bytes than asked or be interrupted by a signal, so it repeats until
  // four have arrived. A result of 0 is the end of the file: a three-byte file stops with got at 3
  // and is reported as too short.
  std::size_t got = 0;
  while (got < 4) {
    ssize_t n = ::read(file->fd(), tag + got, 4 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < 4) return "is too short to be a font";
  // The length is given because tag has no terminator and may hold zero bytes.
  if (starts_like_font(std::string_view(tag, 4))) return "";
  return "is not a TrueType or OpenType font";
}

}  // namespace

bool starts_like_font(std::string_view bytes) {
  // Fewer than four bytes are no error here: substr gives what there is, and that equals none of
  // the four-byte tags.
  const std::string_view start = bytes.substr(0, 4);
  // The first tag needs its explicit length, since a view made from the bare literal would end at
  // its leading zero byte.
  return start == std::string_view("\0\1\0\0", 4) || start == "OTTO" || start == "true";
}

// One family, with its files list fixed before the family is shared. The mutable members are
// filled on demand from const methods, each behind its own once_flag, so concurrent callers wait
// for a single fill and then read without a lock. The flags cannot be copied, which is why
// families are held by shared_ptr.
struct FontCache::Family {
  std::string stem;
  std::string typst;  // the family name
  std::vector<std::pair<Variant, fs::path>> files;  // found, in the order of kVariants

  // Read on first use.
  mutable std::once_flag files_once;
  // Unchanged once filled, so the references that bytes() returns stay valid as long as the family
  // does.
  mutable std::vector<FontFile> loaded;
  mutable std::once_flag css_once;
  mutable std::vector<CssSubstitution> css;
  mutable std::once_flag linked_once;
  mutable std::vector<CssSubstitution> linked;

  // A file that fails to read is reported once and stays left out for the life of this Family;
  // later calls do not try it again.
  const std::vector<FontFile>& bytes() const {
    std::call_once(files_once, [this] {
      for (const auto& [variant, path] : files) {
        auto read = tavlen::read_chosen_file(path, kFontFileLimit);
        if (!read) {
          report("Left out " + tavlen::path_text(path) + ": " + read.error());
          continue;
        }
        // The bytes sit behind a shared pointer, so copying a FontFile to a caller does not copy
        // the font itself.
        loaded.push_back(FontFile{stem, std::string(variant_name(variant)),
                                  std::make_shared<const std::string>(std::move(*read))});
      }
    });
    return loaded;
  }

  // Must match the style sheet's text character for character to be found there: "arimo" and
  // "bold" give url('../fonts/arimo-bold.ttf').
  static std::string relative_url(std::string_view stem, std::string_view variant) {
    return "url('../fonts/" + std::string(stem) + "-" + std::string(variant) + ".ttf')";
  }

  // By data address the files that can be read; by the window's address every file found, with
  // the file's change time as a query the local-file route ignores, so that a family built anew
  // after its files were replaced is loaded anew rather than from the web view's cache.
  const std::vector<CssSubstitution>& substitutions(FontAddress address) const {
    // This branch works from paths alone and never calls bytes(), so no font is loaded into memory
    // for it.
    if (address == FontAddress::local_file) {
      std::call_once(linked_once, [this] {
        for (const auto& [variant, path] : files) {
          std::error_code ec;
          const fs::path absolute = fs::absolute(path, ec);
          // When no absolute path can be formed, the path is used as it was given.
          std::string address = tavlen::local_file_address(ec ? path : absolute);
          const auto changed = fs::last_write_time(path, ec);
          // Without a readable change time the address simply goes without its query.
          if (!ec) address += "?v=" + std::to_string(changed.time_since_epoch().count());
          linked.push_back(CssSubstitution{relative_url(stem, variant_name(variant)), "url('" + address + "')"});
        }
      });
      return linked;
    }
    std::call_once(css_once, [this] {
      // Calls bytes() while css_once is running. That is sound because bytes() uses a different
      // flag and never comes back here; a call in the other direction would deadlock.
      for (const FontFile& file : bytes()) {
        css.push_back(CssSubstitution{
            relative_url(file.stem, file.variant),
            "url('data:font/truetype;base64," + tavlen::base64_encode(*file.bytes) + "')"});
      }
    });
    return css;
  }
};

// The preparer receives a reference to this cache while it is still being constructed. preparer_
// is declared last, so all other members exist by then, though the font lists are still empty.
FontCache::FontCache(fs::path dir)
    : dir_(std::move(dir)), preparer_(std::make_unique<FontPreparer>(*this)) {}
// Defined here, where font_preparation.h is included, because the header only forward-declares
// FontPreparer and unique_ptr needs the complete type to delete it.
FontCache::~FontCache() = default;

namespace {

// The custom family's files that are there and start like fonts, in the order of kVariants;
// none for an unsafe stem.
std::vector<std::pair<Variant, fs::path>> custom_files(const fs::path& dir, std::string_view stem) {
  std::vector<std::pair<Variant, fs::path>> files;
  for (Variant variant : kVariants) {
    auto path = custom_font_file(dir, stem, variant_name(variant));
    if (!path) return {};
    std::error_code ec;
    // A missing variant is skipped silently, as is one whose existence cannot be determined.
    if (!fs::exists(*path, ec)) continue;
    if (std::string problem = font_file_problem(*path); !problem.empty()) {
      report("Left out " + tavlen::path_text(*path) + " " + problem + ".");
      continue;
    }
    files.emplace_back(variant, std::move(*path));
  }
  return files;
}

}  // namespace

std::shared_ptr<const FontCache> FontCache::build_with_dir(const fs::path& builtin_dir,
                                                           const std::optional<fs::path>& custom_dir) {
  // The constructor is private, so make_shared cannot be used. The pointer is non-const only
  // during the build and is returned as const.
  std::shared_ptr<FontCache> cache(new FontCache(builtin_dir));
  // Adds one built-in family and tells whether it was kept. The cache is touched only after all
  // variants are checked, so a rejected family leaves no paths or names behind. kVariants begins
  // with regular, so a missing regular file ends the work on its first round.
  auto add = [&](const style::FontFamilyNames& info) -> bool {
    auto family = std::make_shared<Family>();
    family->stem = info.stem;
    family->typst = info.typst;
    for (Variant variant : kVariants) {
      fs::path path = builtin_dir / font_file_name(info.stem, variant);
      std::error_code ec;
      if (!fs::exists(path, ec)) {
        if (variant == Variant::regular) {
          report("Left out " + std::string(info.typst) + ": its regular file " +
                 tavlen::path_text(path) + " is missing.");
          return false;
        }
        continue;  // display faces lack some styles
      }
      if (std::string problem = font_file_problem(path); !problem.empty()) {
        report((variant == Variant::regular ? "Left out " + std::string(info.typst) + ": "
                                            : "Left out ") +
               tavlen::path_text(path) + " " + problem + ".");
        if (variant == Variant::regular) return false;
        continue;
      }
      family->files.emplace_back(variant, std::move(path));
    }
    for (const auto& file : family->files) cache->font_paths_.push_back(file.second);
    cache->family_names_.emplace_back(info.typst);
    cache->families_.push_back(std::move(family));
    return true;
  };
  // Only these families raise body_count_; the "sans" face added next is in the lists but not in
  // the count.
  for (const style::FontFamilyNames& family : style::body_font_families()) {
    if (add(family)) ++cache->body_count_;
  }
  add(kSansFamily);
  if (custom_dir) {
    auto listed = load_manifest(*custom_dir / kManifestName);
    // An unreadable manifest does not stop the build: it is reported and treated as an empty list,
    // and the built-in families remain available.
    if (!listed) report(listed.error() + " No custom font is offered until it is mended or removed.");
    for (const CustomFontEntry& entry : listed ? *listed : std::vector<CustomFontEntry>{}) {
      // Of several entries with one stem the first that has usable files wins. An entry without
      // any never enters startup_custom_, so a later one with the same stem still gets its chance.
      if (cache->startup_custom_.count(entry.stem)) continue;
      auto family = std::make_shared<Family>();
      family->stem = entry.stem;
      family->typst = entry.display;
      family->files = custom_files(*custom_dir, entry.stem);
      if (family->files.empty()) {
        report("Left out the custom font " + entry.display + ": none of its files is there.");
        continue;
      }
      for (const auto& file : family->files) cache->font_paths_.push_back(file.second);
      cache->family_names_.push_back(entry.display);
      cache->startup_custom_.insert(entry.stem);
      cache->families_.push_back(std::move(family));
    }
  }
  return cache;
}

// Passes over start-up custom stems, which share families_ with the built-in ones, so the lookups
// built on it answer for built-in families only. The pointer stays valid as long as the cache,
// since families_ does not change after the build.
const FontCache::Family* FontCache::find(std::string_view stem) const {
  for (const auto& family : families_) {
    if (family->stem == stem && !startup_custom_.count(family->stem)) return family.get();
  }
  return nullptr;
}

bool FontCache::knows_custom(std::string_view stem) const {
  if (startup_custom_.count(std::string(stem))) return true;
  // Only later_ needs the lock; startup_custom_ is fixed once the cache is built.
  std::lock_guard lock(later_mutex_);
  return later_.find(stem) != later_.end();
}

std::shared_ptr<const FontCache::Family> FontCache::custom_family(
    const style::CustomFontSpec& font, const fs::path& custom_dir) const {
  if (!is_safe_stem(font.stem)) return nullptr;
  if (startup_custom_.count(font.stem)) {
    for (const auto& family : families_) {
      if (family->stem == font.stem && startup_custom_.count(family->stem)) return family;
    }
  }
  // Held across the file checks too, so two threads asking for the same new stem receive the same
  // Family. Callers must not already hold this mutex, which is not recursive.
  std::lock_guard lock(later_mutex_);
  if (auto it = later_.find(font.stem); it != later_.end()) return it->second;
  auto family = std::make_shared<Family>();
  family->stem = font.stem;
  family->typst = font.display;
  family->files = custom_files(custom_dir, font.stem);
  // Kept even when no files were found, so the folder is not searched again for this stem until
  // forget_custom drops it. The display name is that of the first request.
  later_.emplace(font.stem, family);
  return family;
}

std::shared_ptr<const CustomFontSet> FontCache::get_or_build_custom_world(
    const std::optional<style::CustomFontSpec>& body,
    const std::optional<style::CustomFontSpec>& heading,
    const std::vector<style::CustomFontSpec>& others, const fs::path& custom_dir) const {
  const auto fonts = font_bundle::fonts_referenced_by(body, heading, others);
  std::string key;
  // Ends each stem with a newline, so "a" then "b" gives "a\nb\n", while "ab" alone gives "ab\n".
  // The order counts: "b" then "a" is a separate set.
  for (const auto& font : fonts) key += font.stem + "\n";
  {
    // Released before the set is built, because custom_family locks the same mutex and would
    // otherwise deadlock.
    std::lock_guard lock(later_mutex_);
    if (auto it = worlds_.find(key); it != worlds_.end()) return it->second;
  }
  auto set = std::make_shared<CustomFontSet>(CustomFontSet{font_paths_, family_names_});
  for (const auto& font : fonts) {
    if (startup_custom_.count(font.stem)) continue;  // in the start-up files already
    auto family = custom_family(font, custom_dir);
    if (!family || family->files.empty()) continue;
    for (const auto& file : family->files) set->font_paths.push_back(file.second);
    set->family_names.push_back(family->typst);
  }
  std::lock_guard lock(later_mutex_);
  // emplace keeps an entry that is already there, so threads that built the same key at once all
  // return the one stored set.
  return worlds_.emplace(key, std::move(set)).first->second;  // a concurrent build may have won
}

std::vector<CssSubstitution> FontCache::get_or_build_custom_css_subs(
    const std::optional<style::CustomFontSpec>& body,
    const std::optional<style::CustomFontSpec>& heading, const fs::path& custom_dir,
    FontAddress address) const {
  std::vector<CssSubstitution> subs;
  for (const auto& font : font_bundle::fonts_referenced_by(body, heading, {})) {
    auto family = custom_family(font, custom_dir);
    if (!family || family->files.empty()) {
      applog::log("custom_fonts", "No font files for " + font.display + " for CSS embed");
      continue;
    }
    // The reference is good because the local shared_ptr keeps the family alive, even if
    // forget_custom drops it meanwhile. The lock is no longer held here, so reading and encoding
    // fonts does not hold up other lookups.
    const auto& own = family->substitutions(address);
    subs.insert(subs.end(), own.begin(), own.end());
  }
  return subs;
}

// Start-up families are not touched. Sets and families already handed out live on with their
// holders; only later requests look at the files again.
void FontCache::forget_custom(std::string_view stem) const {
  std::lock_guard lock(later_mutex_);
  if (auto it = later_.find(stem); it != later_.end()) later_.erase(it);
  for (auto it = worlds_.begin(); it != worlds_.end();) {
    // Matches a whole stem in the key, at its start or right after a newline. For the stem "ab",
    // the key "cab\n" is kept, while "cab\nab\n" is erased through "\nab\n".
    const std::string needle = std::string(stem) + "\n";
    const bool names = it->first.rfind(needle, 0) == 0 || it->first.find("\n" + needle) != std::string::npos;
    // Continues from the iterator erase returns, since the erased one is no longer valid.
    it = names ? worlds_.erase(it) : std::next(it);
  }
}

std::vector<Variant> FontCache::variants_of(std::string_view stem) const {
  std::vector<Variant> variants;
  if (const Family* family = find(stem)) {
    for (const auto& file : family->files) variants.push_back(file.first);
  }
  return variants;
}

std::vector<FontFile> FontCache::files_for(std::string_view stem) const {
  const Family* family = find(stem);
  return family ? family->bytes() : std::vector<FontFile>{};
}

std::vector<FontFile> FontCache::files_for(style::BodyFont family) const {
  return files_for(style::file_stem(family));
}

std::vector<FontFile> FontCache::header_files_for(style::HeaderFont choice) const {
  auto family = style::header_family(choice);
  return family ? files_for(*family) : std::vector<FontFile>{};
}

std::vector<CssSubstitution> FontCache::css_substitutions(std::string_view stem, FontAddress address) const {
  const Family* family = find(stem);
  return family ? family->substitutions(address) : std::vector<CssSubstitution>{};
}

std::string font_enum_id(style::BodyFont family) { return std::string(style::file_stem(family)); }

fs::path fonts_dir_beside(const fs::path& exe_dir) {
  std::error_code ec;
  fs::path beside = exe_dir / "assets" / "fonts";
  if (fs::is_directory(beside, ec)) return beside;
  fs::path installed = exe_dir / ".." / "share" / "tavlen" / "fonts";
  if (fs::is_directory(installed, ec)) {
    // Resolves the ".." so that the paths built from this folder are plain; if that fails, the
    // unresolved path still serves.
    fs::path canonical = fs::canonical(installed, ec);
    return ec ? installed : canonical;
  }
  // Returned without checking that it exists; build_with_dir then reports each built-in family as
  // missing.
  return exe_dir / "fonts";
}

fs::path fonts_dir() {
  auto exe = platform::executable_path();
  std::error_code ec;
  // When the executable's own path is unknown, the search starts from the current directory.
  return fonts_dir_beside(exe ? exe->parent_path() : fs::current_path(ec));
}

void to_json(tavlen::Json& json, const FontMeta& meta) {
  json = tavlen::Json::object();
  json["id"] = meta.id;
  json["display"] = meta.display;
  json["asset_url"] = meta.asset_url;
  json["css_stack"] = meta.css_stack;
  json["variants"] = meta.variants;
}

// Lists the families that the cache left out as well; those have an empty variants list, though
// asset_url still names a regular file.
std::vector<FontMeta> available_fonts(const FontCache& cache) {
  std::vector<FontMeta> fonts;
  for (const style::FontFamilyNames& family : style::body_font_families()) {
    FontMeta meta{std::string(family.stem), std::string(family.typst),
                  "/fonts/" + font_file_name(family.stem, Variant::regular),
                  std::string(family.css), {}};
    for (Variant variant : cache.variants_of(family.stem)) {
      meta.variants.emplace_back(variant_name(variant));
    }
    fonts.push_back(std::move(meta));
  }
  return fonts;
}

}  // namespace tavlen::fonts
