#include "fonts/fonts_commands.h"

#include "app_state.h"
#include "common/text.h"
#include "fonts/font_cache.h"

namespace tavlen::fonts {

namespace {

// The cache that the set-up step built and registered.
tavlen::Result<const FontCache*> cache_of(const tavlen::AppState& state) {
  if (!state.font_cache) return tavlen::err("The font catalogue has not been built yet.");
  return state.font_cache.get();
}

}  // namespace

void register_commands(registry::Registry& r) {
  using registry::Runs;
  // The built-in families in the interface's order, for the font pickers.
  r.add("get_available_fonts", Runs::main,
        [](tavlen::AppState& state) -> tavlen::Result<tavlen::Json> {
          auto cache = cache_of(state);
          if (!cache) return cache.take_error();
          return tavlen::Json(available_fonts(**cache));
        },
        registry::app_state());
  // The built-in font folder, from which the start screen loads its display face.
  r.add("get_fonts_dir", Runs::main,
        [](tavlen::AppState& state) -> tavlen::Result<std::string> {
          auto cache = cache_of(state);
          if (!cache) return cache.take_error();
          return tavlen::path_text((*cache)->builtin_dir());
        },
        registry::app_state());
}

}  // namespace tavlen::fonts
