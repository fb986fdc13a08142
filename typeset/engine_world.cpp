/*
 * Turns the markup and records of a writer's run into what the engine host compiles: the source,
 * the picture files it may open, the font files and the section names for its errors. Pictures
 * come first: while the markup is written, resolve_title_image_path records each file it accepts
 * in the BuildState, and a world built afterwards from that state holds those files.
 * build_proof_world then picks the font files, and the warm-ups send small sources of their own
 * through the same host, dropping the output. The choice of fonts is shared with
 * ready_engine_for_book, so the engine is readied with the font list that the book will bring.
 */
#include "typeset/engine_world.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "common/app_paths.h"
#include "common/applog.h"
#include "common/atomic_file.h"
#include "common/text.h"
#include "typeset/picture_checks.h"
#include "typeset/picture_copies.h"
#include "pictures/picture_lookup.h"
#include "style/effective_fonts.h"
#include "typeset/typst_text.h"
#include "typeset/build_state.h"

namespace tavlen::typeset {

namespace fs = std::filesystem;

namespace {

// The sections' first lines in `source` and the sections of the pictures, in the engine's terms.
engine::ErrorPlaces recorded_places(const BuildState& state, const std::string& source) {
  engine::ErrorPlaces places;
  std::size_t line = 1, at = 0;
  for (const auto& [offset, title] : state.section_starts) {
    // An offset past the end of the source stops at the end instead of reading beyond it.
    const std::size_t until = std::min(offset, source.size());
    for (; at < until; ++at) line += source[at] == '\n';
    places.from_line.emplace_back(line, title.empty() ? std::string() : "“" + title + "”");
  }
  // Keyed by the path as the engine sees it, the same form resolve_title_image_path returns for
  // the markup.
  for (const auto& [file, title] : state.picture_sections) {
    places.by_file.emplace(engine_picture_path(file), "“" + title + "”");
  }
  return places;
}

// True as soon as one custom font of the style (body, heading or one of the further Typst fonts)
// is not among the stems loaded at start-up. Without a cache the start-up set is empty, so any
// custom font counts as missing.
bool uses_fonts_missing_from(const style::ProjectStyleConfig& style, const fonts::FontCache* cache) {
  const auto& startup = cache ? cache->startup_custom_stems() : std::set<std::string>{};
  auto missing = [&](const std::string& stem) { return startup.find(stem) == startup.end(); };
  if (style.custom_body_font && missing(style.custom_body_font->stem)) return true;
  if (style.custom_header_font && missing(style.custom_header_font->stem)) return true;
  for (const auto* font : style::typst_custom_fonts(style)) {
    if (missing(font->stem)) return true;
  }
  return false;
}

// Logs a picture the writer leaves out.
void report_missing(const fs::path& path) {
  std::string text = tavlen::path_text(path);
  std::cerr << "[typst] image not found or undecodable (skipping): " << text << "\n";
  applog::log("compile", "image not found or undecodable (skipping): " + text);
}

bool file_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace

ProofWorld ProofWorld::make(std::string markup, const BuildState& build,
                            const fonts::FontCache* font_cache) {
  ProofWorld out;
  // Taken before the markup is moved into the world, because the line numbers are counted in its
  // text.
  out.places = recorded_places(build, markup);
  out.world.source = std::move(markup);
  out.world.files = engine_picture_files(build.picture_files, build.picture_side);
  if (font_cache) out.world.font_paths = font_cache->font_paths();
  return out;
}

ProofWorld ProofWorld::with_custom_world(std::string markup, const BuildState& build,
                                         const fonts::CustomFontSet& fonts) {
  ProofWorld out;
  out.places = recorded_places(build, markup);
  out.world.source = std::move(markup);
  out.world.files = engine_picture_files(build.picture_files, build.picture_side);
  out.world.font_paths = fonts.font_paths;
  return out;
}

ProofWorld build_proof_world(std::string markup, const BuildState& build,
                             const style::ProjectStyleConfig& style,
                             const fonts::FontCache* font_cache,
                             const std::optional<std::string>& custom_fonts_dir) {
  // The cases run from cheapest to dearest: no custom font, then custom fonts the cache already
  // holds, and only then a set built for this style. Each return moves the markup, so exactly one
  // of them may be reached with it.
  bool uses_custom = style.custom_body_font || style.custom_header_font || !style::typst_custom_fonts(style).empty();
  if (!uses_custom) {
    std::cerr << "[preview] path=main_book (no custom fonts)\n";
    return ProofWorld::make(std::move(markup), build, font_cache);
  }
  if (!uses_fonts_missing_from(style, font_cache)) {
    std::cerr << "[preview] path=main_book (custom fonts in startup book)\n";
    return ProofWorld::make(std::move(markup), build, font_cache);
  }
  // A custom set needs both the folder to read from and the cache that builds it; with either
  // absent the book is set with what the cache has, or with the engine's own fonts when there is
  // none.
  if (!custom_fonts_dir || !font_cache) {
    std::cerr << "[preview] path=main_book (no custom fonts)\n";
    return ProofWorld::make(std::move(markup), build, font_cache);
  }
  std::cerr << "[preview] path=custom_world (mid-session font, not in startup book)\n";
  auto set = font_cache->get_or_build_custom_world(style.custom_body_font, style.custom_header_font,
                                                   style::owned_font_copies(style::typst_custom_fonts(style)),
                                                   *custom_fonts_dir);
  // A set that cannot be built does not stop the book: it falls back to the cache's fonts.
  if (!set) return ProofWorld::make(std::move(markup), build, font_cache);
  return ProofWorld::with_custom_world(std::move(markup), build, *set);
}

std::optional<std::string> resolve_title_image_path(BuildState& build, std::string_view reference,
                                                    const std::optional<std::string>& pictures_folder) {
  std::string ref(reference);
  // With no pictures folder, a relative reference is looked up from the process's working
  // directory.
  if (!pictures_folder) {
    if (file_exists(ref) && looks_like_decodable_image(ref)) {
      note_image_fs_root(build, fs::path(ref));
      return engine_picture_path(fs::path(ref));
    }
    return std::nullopt;
  }
  fs::path folder(*pictures_folder);
  // Either kind of slash marks a path: "img/a.png" is joined to the folder, while a bare "a.png"
  // goes to the picture lookup below.
  if (ref.find('/') != std::string::npos || ref.find('\\') != std::string::npos) {
    fs::path candidate = folder / fs::path(ref);  // an absolute reference stays as it is
    if (file_exists(candidate) && looks_like_decodable_image(candidate)) {
      // Recording must accompany the returned path: the world gets its files from this record, so
      // a path missing from it would name a picture the engine has not been given.
      note_image_fs_root(build, candidate);
      return engine_picture_path(candidate);
    }
    report_missing(candidate);
    return std::nullopt;
  }
  auto found = pictures::resolve(folder, ref);
  if (found && looks_like_decodable_image(*found)) {
    note_image_fs_root(build, *found);
    return engine_picture_path(*found);
  }
  report_missing(folder / ".tavlen-assets" / ref);
  return std::nullopt;
}

// One pass over the bytes, so an added backslash is not escaped again: a"b\c becomes a\"b\\c.
// Bytes of multi-byte UTF-8 characters match neither case and pass through.
std::string typst_escape_path(std::string_view path) {
  std::string out;
  for (char c : path) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else out += c;
  }
  return out;
}

tavlen::Result<fs::path> private_folder() {
  fs::path folder;
  // An unset, empty or relative value is passed over in favour of the application data folder.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && fs::path(runtime).is_absolute()) {
    folder = fs::path(runtime) / "tavlen";
  } else {
    auto data = tavlen::app_paths::app_data_dir();
    if (!data) return data.take_error();
    folder = *data / "typeset";
  }
  std::error_code ec;
  // The error is not read here, since the check that follows decides: a folder that could not be
  // made fails lstat, and one that already existed is accepted on its own merits.
  fs::create_directories(folder, ec);
  // The folder must be ours and closed to others, whoever made it first.
  struct stat info {};
  // lstat looks at the entry itself, so a symbolic link is refused even when it points to a folder
  // of this user.
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
    return tavlen::err("The private folder \"" + tavlen::path_text(folder) + "\" is not a folder of this user.");
  }
  // Any other mode, such as 0755, is changed to 0700; a folder already at 0700 is left untouched.
  if ((info.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0) {
    return tavlen::err("The private folder \"" + tavlen::path_text(folder) + "\" cannot be closed to other users.");
  }
  return folder;
}

namespace {

// Typesets `source` with the given fonts and drops the output.
tavlen::Status typeset_throwaway(engine::EngineHost& host, std::string source, const std::vector<fs::path>& font_paths) {
  engine::CompileOptions options;
  options.world.source = std::move(source);
  options.world.font_paths = font_paths;
  auto done = host.compile(options);
  if (!done) return done.take_error();
  return {};
}

// One word on a page of its own with the given fonts.
tavlen::Status typeset_a_word(engine::EngineHost& host, const std::vector<fs::path>& font_paths) {
  return typeset_throwaway(host, "#set page(width: 1pt, height: 1pt)\nHello", font_paths);
}

}  // namespace

tavlen::Status warmup(engine::EngineHost& host, const fonts::FontCache& font_cache) {
  std::string markup = "#set page(width: 120pt, height: 300pt)\n";
  // Each family sits in a block of its own, so its font setting ends there. The closing "Hello"
  // leaves something to typeset when the cache lists no family.
  for (const auto& family : font_cache.family_names()) {
    markup += "#block[#set text(font: \"" + typeset::typst_string_literal(family) +
              "\", size: 11pt)\nThe quick brown fox jumps over the lazy dog. ABCDEFGHIJKLMNOPQRSTUVWXYZ "
              "abcdefghijklmnopqrstuvwxyz 0123456789.]\n";
  }
  markup += "Hello";
  return typeset_throwaway(host, std::move(markup), font_cache.font_paths());
}

tavlen::Status ready_engine(engine::EngineHost& host, const fonts::FontCache& font_cache) {
  return typeset_a_word(host, font_cache.font_paths());
}

tavlen::Status ready_engine_for_book(engine::EngineHost& host, const fonts::FontCache& font_cache,
                                     const style::ProjectStyleConfig& style,
                                     const std::optional<std::string>& custom_fonts_dir) {
  std::string markup = "#set page(width: 120pt, height: 120pt)\n";
  for (std::string_view family : {style::effective_body_typst_name(style), style::effective_header_typst_name(style)}) {
    // A family without a name is skipped, as there is no face to load for it.
    if (family.empty()) continue;
    markup += "#text(font: \"" + typeset::typst_string_literal(std::string(family)) + "\")[Word _word_ *word*]\n";
  }
  // The fonts the book's own world will have, so that the engine it readies is the one the book meets.
  ProofWorld world = build_proof_world(std::move(markup), BuildState{}, style, &font_cache, custom_fonts_dir);
  // Only the source and fonts of the world are used; the empty BuildState gave it no pictures or
  // sections.
  return typeset_throwaway(host, std::move(world.world.source), world.world.font_paths);
}

// Asks for the set with the same fonts as build_proof_world, but without first checking whether
// the cache loaded them at start-up. When no set can be built it does nothing, and the outcome of
// the compile is dropped.
void warmup_custom(engine::EngineHost& host, const fonts::FontCache& font_cache,
                   const style::ProjectStyleConfig& style, const fs::path& custom_fonts_dir) {
  auto set = font_cache.get_or_build_custom_world(style.custom_body_font, style.custom_header_font,
                                                  style::owned_font_copies(style::typst_custom_fonts(style)),
                                                  custom_fonts_dir);
  if (!set) return;
  (void)typeset_a_word(host, set->font_paths);
}

}  // namespace tavlen::typeset
