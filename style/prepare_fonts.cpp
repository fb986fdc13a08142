/*
 * Collects the body, header and element fonts of a saved style and hands them to the font cache's
 * preparation, or does nothing without a cache.
 */
#include "style/prepare_fonts.h"

#include "fonts/font_bundle.h"
#include "fonts/font_preparation.h"

namespace tavlen::style {

void prepare_custom_fonts(const std::shared_ptr<const fonts::FontCache>& cache,
                          const ProjectStyleConfig& saved) {
  if (!cache) return;
  fonts::prepare_custom_fonts(*cache, saved.custom_body_font, saved.custom_header_font,
                              fonts::font_bundle::element_custom_fonts(saved));
}

}  // namespace tavlen::style
