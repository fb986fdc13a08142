// The rows a new project starts with: default labels and statuses and the built-in note templates
// (used by init_schema inside project/; not part of the folder's interface).
#pragma once

#include <string>
#include <vector>

namespace tavlen::project {

struct LabelSeed {
  const char* name;
  const char* color;
};

struct NoteTemplateSeed {
  std::string name;
  std::string category;
  std::string content;  // HTML lines joined by line feeds
};

// In position order.
const std::vector<LabelSeed>& default_labels();
const std::vector<const char*>& default_statuses();
// In insertion order.
const std::vector<NoteTemplateSeed>& builtin_note_templates();

}  // namespace tavlen::project
