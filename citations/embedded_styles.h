// The embedded CSL files, in the order of the built-in style ids (apa to ama).
#pragma once

#include <string_view>

namespace tavlen::citations::detail {

struct EmbeddedText {
  std::string_view file;
  std::string_view text;
};

extern const EmbeddedText kEmbeddedStyles[8];
extern const EmbeddedText kEmbeddedLocale;

}  // namespace tavlen::citations::detail
