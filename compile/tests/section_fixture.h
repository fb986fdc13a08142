// A section for the tests of the passes over sections: its id is also its title.
#pragma once

#include <string>
#include <utility>

#include "compile/section.h"

namespace tavlen::compile::testing {

inline Section section(std::string id, std::string kind, std::string content = "") {
  Section s;
  s.id = std::move(id);
  s.title = s.id;
  s.kind = std::move(kind);
  s.content = std::move(content);
  return s;
}

}  // namespace tavlen::compile::testing
