// The run record of the Typst writer: the pictures a run may show and its picture warnings.
#include "typeset/build_state.h"

#include <utility>

#include "common/text.h"

namespace tavlen::typeset {

void note_image_fs_root(BuildState& build, const std::filesystem::path& file) {
  if (!file.is_absolute()) return;
  const std::filesystem::path normal = file.lexically_normal();
  build.picture_files.insert(normal);
  if (!build.section_title.empty()) build.picture_sections.emplace(normal, build.section_title);
}

void push_image_warning(BuildState& state, const std::string& reference, bool in_section) {
  compile::ExportWarning warning;
  warning.kind = "image";
  const std::string where = in_section && !state.section_title.empty() ? " in \"" + state.section_title + "\"" : "";
  // A picture inserted without a file has no name to give.
  if (tavlen::trim_white_space(reference).empty()) {
    warning.message = "A picture" + where + " names no file, so the PDF leaves it out. Delete it, or insert the picture again.";
  } else {
    warning.message = "\"" + reference + "\"" + where +
                      ": missing or not a readable image (PNG/JPEG/GIF/WEBP). Delete it and re-insert as PNG or JPG.";
  }
  if (in_section && !state.section_id.empty()) warning.doc_id = state.section_id;
  state.image_warnings.push_back(std::move(warning));
}

}  // namespace tavlen::typeset
