// Clean-up of unused pictures: every picture of ".tavlen-assets" that nothing in the project names
// is deleted together with its display name.
//
// Named pictures, gathered fresh on every run: each document's title image and the image nodes of
// its body (footnote bodies included), whatever its folder; the six picture keys of the book
// design; the project background ("bg_image"); the timeline view's background; codex portraits and
// the pictures of each entry's "media" list; snapshots' bodies and title images.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "common/result.h"
#include "project/app_state.h"
#include "project/database.h"
#include "project/services.h"

namespace tavlen::pictures {

// Every picture name the project's records hold, exactly as stored. A read that fails answers
// its error, so that nothing is deleted on a partial picture.
tavlen::Result<std::unordered_set<std::string>> used_picture_names(project::Database& db, const project::Services& services);

// "cleanup_orphaned_images": under both locks (project path first), deletes each picture file of
// the picture folder whose name no record holds and answers how many were deleted. Pictures are
// recognised by their ending without regard to case; only regular files are deleted: folders,
// links and pipes are left. A picture folder that is a link is refused with a sentence naming it,
// since it may lead to a folder of the author's that is not the book's. Everything that can fail
// the command happens before the first file is removed.
tavlen::Result<std::int64_t> cleanup_orphaned_images(project::AppState& state);

}  // namespace tavlen::pictures
