// The markup of one section of the book: the one call that the book source makes per section.
// For now it writes the section's heading when it opens a chapter and its paragraphs as plain
// text; the full block, inline and chapter-opening markup replaces the body of this call.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "compile/section.h"
#include "style/project_style.h"

namespace tavlen::typeset {

struct SectionMarkupInput {
  const compile::Section& section;
  const style::ProjectStyleConfig& style;  // the print form
  bool first = false;                      // the first section written
  const std::string& author;               // the request's texts, unchanged (may be empty)
  const std::string& year;
  const std::string& author_photo_path;
  const std::optional<std::string>& pictures_folder;
  const std::vector<compile::Section>& all_sections;
  const std::string& title;
  const std::string& subtitle;
  bool scenes_on_new_page = false;
};

std::string build_section_content(const SectionMarkupInput& input);

}  // namespace tavlen::typeset
