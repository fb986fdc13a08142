// The repair of web pictures as the compile dialog asks for it before an export.
#pragma once

#include "common/http_client.h"
#include "common/json.h"
#include "common/result.h"
#include "project/app_state.h"

namespace tavlen::pictures {

// "repair_external_images_cmd": finds the Draft's web pictures under both locks, downloads them
// with no lock held, and rewrites under the locks again the documents that still name them,
// provided the same project is still open. Answers one warning {kind "image", message, doc_id}
// per document and picture that failed. Errors: "No project open", "Cannot resolve project
// folder", the picture folder's or the database's error.
tavlen::Result<tavlen::Json> repair_external_images(project::AppState& state);

}  // namespace tavlen::pictures
