/*
 * Registers the font commands as small lambdas that fetch what they need, call the function that
 * does the job and hand its error on unchanged. The built-in families are read from the font cache
 * in the app state, while the installed ones live in the folder that custom_fonts_dir answers,
 * asked for anew in each command. A command that changes installed files must tell the cache
 * afterwards, or pages would go on using what was built from the old files.
 */
#include "fonts/fonts_commands.h"

#include "common/text.h"
#include "fonts/custom_fonts.h"
#include "fonts/font_cache.h"
#include "fonts/font_upload.h"
#include "project/app_state.h"

namespace tavlen::fonts {

namespace {

namespace fs = std::filesystem;

// The cache that the set-up step built and registered.
tavlen::Result<const FontCache*> cache_of(const project::AppState& state) {
  // Until the set-up step has stored a cache, the built-in commands answer this sentence instead
  // of following a null pointer. The pointer handed out is borrowed: the state keeps ownership.
  if (!state.font_cache) return tavlen::err("The font catalogue has not been built yet.");
  return state.font_cache.get();
}

// What was built since start-up of these families is stale once their files change.
void forget(const project::AppState& state, const std::vector<std::string>& stems) {
  // Without a cache nothing can be stale, so an upload or a deletion before set-up still succeeds.
  // This is why cache_of, which would answer an error, is not used here.
  if (!state.font_cache) return;
  for (const auto& stem : stems) state.font_cache->forget_custom(stem);
}

}  // namespace

void register_commands(registry::Registry& r) {
  using registry::Runs;
  // The built-in families in the interface's order, for the font pickers.
  r.add("get_available_fonts", Runs::main,
        [](project::AppState& state) -> tavlen::Result<tavlen::Json> {
          auto cache = cache_of(state);
          if (!cache) return cache.take_error();
          return tavlen::Json(available_fonts(**cache));
        },
        registry::app_state());
  // The built-in font folder, from which the start screen loads its display face.
  r.add("get_fonts_dir", Runs::main,
        [](project::AppState& state) -> tavlen::Result<std::string> {
          auto cache = cache_of(state);
          if (!cache) return cache.take_error();
          return tavlen::path_text((*cache)->builtin_dir());
        },
        registry::app_state());

  // The installed families, whose files the page may then load.
  r.add("get_custom_fonts", Runs::main,
        [](registry::AppHandle& app) -> tavlen::Result<tavlen::Json> {
          auto dir = custom_fonts_dir();
          if (!dir) return dir.take_error();
          // The folder is allowed before the list is answered, since the page may load the listed
          // files at once. The hook may be unset, in which case the list is still given.
          if (app.allow_asset_folder) app.allow_asset_folder(*dir, false);
          return tavlen::Json(list_custom_fonts(*dir));
        },
        registry::app());
  r.add("get_custom_fonts_dir", Runs::main,
        []() -> tavlen::Result<std::string> {
          auto dir = custom_fonts_dir();
          if (!dir) return dir.take_error();
          return tavlen::path_text(*dir);
        });
  r.add("upload_custom_fonts", Runs::main,
        [](project::AppState& state, std::vector<std::string> paths) -> tavlen::Status {
          auto dir = custom_fonts_dir();
          if (!dir) return dir.take_error();
          auto stems = upload_custom_fonts(*dir, std::vector<fs::path>(paths.begin(), paths.end()));
          if (!stems) return stems.take_error();
          // Reached only after a successful upload. The caller knows paths, not stems, so the
          // stems to forget come from the upload's own answer.
          forget(state, *stems);
          return {};
        },
        registry::app_state(), registry::arg<std::vector<std::string>>("paths"));
  r.add("upload_custom_font_variant", Runs::main,
        [](project::AppState& state, std::string stem, std::string display, std::string variant,
           std::string source) -> tavlen::Status {
          auto dir = custom_fonts_dir();
          if (!dir) return dir.take_error();
          if (auto done = upload_custom_font_variant(*dir, stem, display, variant, source); !done) {
            return done;
          }
          forget(state, {stem});
          return {};
        },
        registry::app_state(), registry::arg<std::string>("stem"),
        registry::arg<std::string>("display"), registry::arg<std::string>("variant"),
        registry::arg<std::string>("srcPath"));
  r.add("read_font_name_from_binary", Runs::main,
        [](std::string path) { return read_font_name_from_binary(path); },
        registry::arg<std::string>("path"));
  r.add("delete_custom_font", Runs::main,
        [](project::AppState& state, std::string stem) -> tavlen::Status {
          auto dir = custom_fonts_dir();
          if (!dir) return dir.take_error();
          if (auto done = delete_custom_font(*dir, stem); !done) return done;
          // The cache is told only once the deletion has succeeded; a refused one leaves it as it
          // was.
          forget(state, {stem});
          return {};
        },
        registry::app_state(), registry::arg<std::string>("stem"));
}

}  // namespace tavlen::fonts
