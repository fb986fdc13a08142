/*
 * Resolves a picture reference to a file for the engine and, on failure, looks through the build's
 * warnings so that the same owner is not warned twice.
 */
#include "typeset/section_pictures.h"

#include <algorithm>

#include "common/text.h"
#include "typeset/build_state.h"
#include "typeset/engine_world.h"

namespace tavlen::typeset {

std::optional<std::string> resolve_page_picture(TypstRun& run, const std::optional<std::string>& reference,
                                                const std::optional<std::string>& pictures_folder,
                                                PictureOwner owner) {
  if (!reference || tavlen::is_blank(*reference)) return std::nullopt;
  auto found = resolve_title_image_path(run.build, *reference, pictures_folder);
  if (found) return found;
  const BuildState& state = run.build;
  const bool in_section = owner == PictureOwner::section;
  // The book's own pictures carry no section id, which keeps their warnings apart from a
  // section's.
  const std::optional<std::string> doc_id =
      in_section && !state.section_id.empty() ? std::optional<std::string>(state.section_id) : std::nullopt;
  const std::string named = "\"" + *reference + "\"";
  const std::string where = in_section && !state.section_title.empty() ? " in \"" + state.section_title + "\":" : ":";
  const auto& warnings = state.image_warnings;
  // The prefix, such as "map.png" in "One":, has to match the wording push_image_warning writes;
  // if they differ, repeats are no longer recognised.
  bool warned = std::any_of(warnings.begin(), warnings.end(), [&](const compile::ExportWarning& warning) {
    return warning.kind == "image" && warning.doc_id == doc_id && warning.message.rfind(named + where, 0) == 0;
  });
  if (!warned) push_image_warning(run.build, *reference, in_section);
  return std::nullopt;
}

}  // namespace tavlen::typeset
