// A section as the manuscript walk would hand it to the print writer, for the markup tests.
#pragma once

#include <string>
#include <utility>

#include "compile/section.h"

namespace tavlen::typeset::testing {

// Titled by its id.
inline compile::Section section(std::string id, std::string kind, bool opens = false,
                                compile::SectionRole role = compile::SectionRole::body_chapter) {
  compile::Section s;
  s.id = std::move(id);
  s.title = s.id;
  s.kind = std::move(kind);
  s.opens_chapter = opens;
  s.role = role;
  return s;
}

}  // namespace tavlen::typeset::testing
