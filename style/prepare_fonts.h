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
// Decides from the font cache's start-up fonts whether the body, heading and element fonts need
// preparing and, if so, starts that work without waiting for it. It must not fail or block the
// save's answer. For now it does nothing: the custom-font work fills it in.
void prepare_custom_fonts(const std::shared_ptr<const fonts::FontCache>& cache, const ProjectStyleConfig& saved);

}  // namespace tavlen::style
