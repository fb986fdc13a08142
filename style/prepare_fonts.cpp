// The font preparation after a style save: not yet built, so a save prepares nothing.
#include "style/prepare_fonts.h"

namespace tavlen::style {

void prepare_custom_fonts(const std::shared_ptr<const fonts::FontCache>&, const ProjectStyleConfig&) {}

}  // namespace tavlen::style
