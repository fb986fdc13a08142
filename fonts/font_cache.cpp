#include "fonts/font_cache.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <system_error>

#include "common/applog.h"
#include "common/atomic_file.h"
#include "common/digest.h"
#include "common/text.h"
#include "platform.h"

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
  return "regular";
}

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
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot be read";
  char tag[4] = {};
  if (!in.read(tag, 4)) return "is too short to be a font";
  const std::string_view start(tag, 4);
  if (start == std::string_view("\0\1\0\0", 4) || start == "OTTO" || start == "true") return "";
  return "is not a TrueType or OpenType font";
}

}  // namespace

struct FontCache::Family {
  const style::FontFamilyNames* info;
  std::vector<std::pair<Variant, fs::path>> files;  // found, in the order of kVariants

  // Read on first use.
  mutable std::once_flag files_once;
  mutable std::vector<FontFile> loaded;
  mutable std::once_flag css_once;
  mutable std::vector<CssSubstitution> css;

  const std::vector<FontFile>& bytes() const {
    std::call_once(files_once, [this] {
      for (const auto& [variant, path] : files) {
        auto read = tavlen::read_file(path);
        if (!read) {
          report("Left out " + tavlen::path_text(path) + ": " + read.error());
          continue;
        }
        loaded.push_back(FontFile{std::string(info->stem), std::string(variant_name(variant)),
                                  std::make_shared<const std::string>(std::move(*read))});
      }
    });
    return loaded;
  }

  const std::vector<CssSubstitution>& substitutions() const {
    std::call_once(css_once, [this] {
      for (const FontFile& file : bytes()) {
        css.push_back(CssSubstitution{
            "url('../fonts/" + file.stem + "-" + file.variant + ".ttf')",
            "url('data:font/truetype;base64," + tavlen::base64_encode(*file.bytes) + "')"});
      }
    });
    return css;
  }
};

FontCache::FontCache(fs::path dir) : dir_(std::move(dir)) {}
FontCache::~FontCache() = default;

std::shared_ptr<const FontCache> FontCache::build_with_dir(const fs::path& builtin_dir) {
  std::shared_ptr<FontCache> cache(new FontCache(builtin_dir));
  auto add = [&](const style::FontFamilyNames& info) -> bool {
    auto family = std::make_unique<Family>();
    family->info = &info;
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
  for (const style::FontFamilyNames& family : style::body_font_families()) {
    if (add(family)) ++cache->body_count_;
  }
  add(kSansFamily);
  return cache;
}

const FontCache::Family* FontCache::find(std::string_view stem) const {
  for (const auto& family : families_) {
    if (family->info->stem == stem) return family.get();
  }
  return nullptr;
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

std::vector<CssSubstitution> FontCache::css_substitutions(std::string_view stem) const {
  const Family* family = find(stem);
  return family ? family->substitutions() : std::vector<CssSubstitution>{};
}

std::string font_enum_id(style::BodyFont family) { return std::string(style::file_stem(family)); }

fs::path fonts_dir_beside(const fs::path& exe_dir) {
  std::error_code ec;
  fs::path beside = exe_dir / "assets" / "fonts";
  if (fs::is_directory(beside, ec)) return beside;
  fs::path installed = exe_dir / ".." / "share" / "tavlen" / "fonts";
  if (fs::is_directory(installed, ec)) {
    fs::path canonical = fs::canonical(installed, ec);
    return ec ? installed : canonical;
  }
  return exe_dir / "fonts";
}

fs::path fonts_dir() {
  auto exe = platform::executable_path();
  std::error_code ec;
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
