// The step after a style is saved that readies the installed fonts it names for typesetting and
// for the e-book's style sheets.
#pragma once

#include <memory>

#include "style/project_style.h"

namespace tavlen::fonts {
class FontCache;
}

namespace tavlen::style {

// Called once after every successful save, with the project lock released and the saved style.
// When the body, heading, element or running-header fonts name an installed font that the font
// cache has neither loaded at start-up nor prepared since, hands them to the cache's preparation
// worker without waiting for it (fonts/font_preparation.h). Never fails or blocks the answer.
void prepare_custom_fonts(const std::shared_ptr<const fonts::FontCache>& cache, const ProjectStyleConfig& saved);

}  // namespace tavlen::style
