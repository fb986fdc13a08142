#include "typeset/build_state.h"

#include <utility>

namespace tavlen::typeset {

BuildState& build_state() {
  thread_local BuildState state;
  return state;
}

FreshBuild::FreshBuild()
    : saved_build_(std::exchange(build_state(), BuildState{})),
      saved_markup_(std::exchange(markup_state(), MarkupState{})) {}

FreshBuild::~FreshBuild() {
  build_state() = std::move(saved_build_);
  markup_state() = std::move(saved_markup_);
}

void note_image_fs_root(const std::filesystem::path& file) {
  if (!file.is_absolute()) return;
  BuildState& state = build_state();
  const std::filesystem::path normal = file.lexically_normal();
  state.picture_files.insert(normal);
  if (!state.section_title.empty()) state.picture_sections.emplace(normal, state.section_title);
}

void push_image_warning(const std::string& reference, bool in_section) {
  BuildState& state = build_state();
  compile::ExportWarning warning;
  warning.kind = "image";
  warning.message = "\"" + reference + "\"";
  if (in_section && !state.section_title.empty()) warning.message += " in \"" + state.section_title + "\"";
  warning.message += ": missing or not a readable image (PNG/JPEG/GIF/WEBP). Delete it and re-insert as PNG or JPG.";
  if (in_section && !state.section_id.empty()) warning.doc_id = state.section_id;
  state.image_warnings.push_back(std::move(warning));
}

}  // namespace tavlen::typeset
