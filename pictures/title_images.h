// A document's title picture (the column `title_image_path`): a chapter's opening picture, or the
// page picture of a title page, a part page or a full-page picture. Each change writes
// `updated_at` only when the stored value changes.
#pragma once

#include <string>

#include "common/result.h"
#include "project/app_state.h"

namespace tavlen::pictures {

// The answer of all three when `document_id` names no document: nothing is stored or changed.
inline constexpr const char* kNoSuchDocument = "That document no longer exists.";

// "upload_document_title_image": stores the picture file (no extension counts as "jpg"; HEIC and
// HEIF become JPEG) and makes it the document's title picture; answers the stored name. A refused
// type answers "Unsupported image type: {ext}" before the file is read; read and write failures
// answer the bare I/O error. No display name is recorded.
tavlen::Result<std::string> upload_document_title_image(project::AppState& state, const std::string& document_id,
                                                        const std::string& source_path);

// "set_document_title_image": stores `filename` as it is (neither the picture nor its name is checked).
tavlen::Status set_document_title_image(project::AppState& state, const std::string& document_id,
                                        const std::string& filename);

// "clear_document_title_image": no title picture; the picture file stays.
tavlen::Status clear_document_title_image(project::AppState& state, const std::string& document_id);

}  // namespace tavlen::pictures
