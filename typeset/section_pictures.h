// The pictures a page of the book names outside its text: a chapter's or part's picture, the
// chapter ornament, a full-page picture, the author photo. One that cannot be shown leaves its page
// to the variant without it and is reported once per build with the export's picture warnings.
#pragma once

#include <optional>
#include <string>

namespace tavlen::typeset {

// The file the engine may read for `reference`, or none: none for an absent or empty reference
// (nothing was asked for); none and a picture warning naming the reference when it does not
// resolve. A reference already warned about in this build is not warned about again, so a style's
// ornament missing from forty chapters gives one warning.
std::optional<std::string> resolve_page_picture(const std::optional<std::string>& reference,
                                                const std::optional<std::string>& pictures_folder);

}  // namespace tavlen::typeset
