// The world a book is typeset in: the one source, the pictures the writer resolved (and nothing
// else on the disk) and exactly the fonts of the font cache. Also the picture lookups of the
// writer and the warm-ups that ready the engine before the first real compile.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "common/result.h"
#include "engine/engine_host.h"
#include "fonts/font_cache.h"
#include "style/project_style.h"
#include "typeset/build_state.h"

namespace tavlen::typeset {

// A world ready for the engine host.
struct ProofWorld {
  engine::TypstWorld world;
  // The sections of a book's source and the pictures they show, as the run recorded them, so
  // that an engine error names its section.
  engine::ErrorPlaces places;

  // The source, the picture files the run's build record holds (and no other file) and the font
  // cache's files; no cache gives the engine's own fonts only.
  static ProofWorld make(std::string markup, const BuildState& build,
                         const fonts::FontCache* font_cache);
  // The same with the files of a custom font set in place of the cache's.
  static ProofWorld with_custom_world(std::string markup, const BuildState& build,
                                      const fonts::CustomFontSet& fonts);
};

// Chooses between the two: the custom font set only when the style uses a custom font that the
// cache did not load at start-up and a custom fonts folder is given.
ProofWorld build_proof_world(std::string markup, const BuildState& build,
                             const style::ProjectStyleConfig& style,
                             const fonts::FontCache* font_cache,
                             const std::optional<std::string>& custom_fonts_dir);

// A picture reference of the book as a file the engine may read, or none (logged) when it is
// missing or undecodable. With a pictures folder a bare name is looked up in its picture
// folders and a path is taken from it; without one the reference must name a decodable file.
// A found file is recorded in the run's picture files.
std::optional<std::string> resolve_title_image_path(BuildState& build, std::string_view reference,
                                                    const std::optional<std::string>& pictures_folder);

// A path inside a Typst string literal: backslashes and double quotes escaped, so that a file
// name holding either (an ordinary character on Linux) reaches the engine as it is.
std::string typst_escape_path(std::string_view path);

// A folder only this user can enter (0700) for the writer's own files: $XDG_RUNTIME_DIR/tavlen,
// else "typeset" in the application data folder.
tavlen::Result<std::filesystem::path> private_folder();

// Typesets a throw-away paragraph in every family of the cache on `host`, so that its first real
// compile finds the engine running and the fonts loaded: on the preview host for the first
// preview, on the export host for the first export. Answers how the compile went,
// which the callers, warming up on a thread, may leave unread.
tavlen::Status warmup(engine::EngineHost& host, const fonts::FontCache& font_cache);

// Typesets one word on `host` with the cache's fonts, so that the engine is loaded and has listed
// the fonts when the real compile comes: for a process that exports at once, where typesetting
// every family first would only delay the export. Answers as `warmup` does.
tavlen::Status ready_engine(engine::EngineHost& host, const fonts::FontCache& font_cache);

// The same for a book about to be printed: the word in the book's body and heading families,
// upright, italic and bold, so that the engine has also loaded the faces the book sets (the
// fonts of a custom font set when the style has one).
tavlen::Status ready_engine_for_book(engine::EngineHost& host, const fonts::FontCache& font_cache,
                                     const style::ProjectStyleConfig& style,
                                     const std::optional<std::string>& custom_fonts_dir);

// Builds the custom font set of a saved style and typesets a word with it on `host` (the preview
// host).
void warmup_custom(engine::EngineHost& host, const fonts::FontCache& font_cache,
                   const style::ProjectStyleConfig& style, const std::filesystem::path& custom_fonts_dir);

}  // namespace tavlen::typeset
