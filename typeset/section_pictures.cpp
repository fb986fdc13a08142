#include "typeset/section_pictures.h"

#include <algorithm>

#include "typeset/build_state.h"
#include "typeset/engine_world.h"

namespace tavlen::typeset {

std::optional<std::string> resolve_page_picture(const std::optional<std::string>& reference,
                                                const std::optional<std::string>& pictures_folder) {
  if (!reference || reference->find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  auto found = resolve_title_image_path(*reference, pictures_folder);
  if (found) return found;
  const std::string named = "\"" + *reference + "\"";
  const auto& warnings = build_state().image_warnings;
  bool warned = std::any_of(warnings.begin(), warnings.end(), [&](const compile::ExportWarning& warning) {
    return warning.kind == "image" && warning.message.rfind(named, 0) == 0 &&
           (warning.message.size() == named.size() || warning.message.compare(named.size(), 1, " ") == 0 ||
            warning.message.compare(named.size(), 1, ":") == 0);
  });
  if (!warned) push_image_warning(*reference);
  return std::nullopt;
}

}  // namespace tavlen::typeset
