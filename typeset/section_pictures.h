// The pictures a page of the book names outside its text: a chapter's or part's picture, the
// chapter ornament, a full-page picture, the author photo. One that cannot be shown leaves its page
// to the variant without it and is reported once per build with the export's picture warnings.
#pragma once

#include <optional>
#include <string>

#include "typeset/build_state.h"

namespace tavlen::typeset {

// Who names a picture: a section (its chapter picture, a full-page picture) or the book itself
// (the style's ornament, the author photo of the book's details), which no section can mend.
enum class PictureOwner { section, book };

// The file the engine may read for `reference`, or none: none for an absent or empty reference
// (nothing was asked for); none and a picture warning naming the reference when it does not
// resolve, with the section being written when the section owns it. Each owner hears of a
// reference once per build: a style's ornament missing from forty chapters gives one warning that
// names no chapter, and a section that names the same missing file is still told.
std::optional<std::string> resolve_page_picture(TypstRun& run, const std::optional<std::string>& reference,
                                                const std::optional<std::string>& pictures_folder,
                                                PictureOwner owner = PictureOwner::section);

}  // namespace tavlen::typeset
