// The parsed bodies of one export's sections, found again by their text.
#include "compile/section_bodies.h"

namespace tavlen::compile {

SectionBodies::SectionBodies(const std::vector<Section>& sections) {
  for (const Section& section : sections) of(section.content);
}

const document::TiptapDoc* SectionBodies::find(std::string_view content) const {
  if (auto found = parsed_.find(content); found != parsed_.end()) return &found->second;
  return earlier_ ? earlier_->find(content) : nullptr;
}

const document::TiptapDoc& SectionBodies::of(std::string_view content) {
  if (const document::TiptapDoc* found = find(content)) return *found;
  return parsed_.emplace(std::string(content), document::TiptapDoc::parse(content)).first->second;
}

}  // namespace tavlen::compile
