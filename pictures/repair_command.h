// The repair of web pictures as the compile dialog asks for it before an export.
#pragma once

#include "common/http_client.h"
#include "common/json.h"
#include "common/result.h"
#include "pictures/web_repair.h"
#include "project/app_state.h"

namespace tavlen::pictures {

// One repair of the Draft's web pictures: what was found and what the downloads gave.
struct WebRepairRun {
  std::vector<WebPictureUse> uses;
  WebDownloads downloads;
  bool same_project = true;  // false: another book was opened meanwhile and nothing was rewritten
};

// Finds the Draft's web pictures under both locks, downloads them within `limits` with no lock
// held, and rewrites under the locks again the documents that still name them, provided the same
// project is still open. Errors: "Cannot resolve project folder", the picture folder's or the
// database's error.
tavlen::Result<WebRepairRun> repair_web_pictures(project::AppState& state, const WebRepairLimits& limits = {});

// "repair_external_images_cmd": finds the Draft's web pictures under both locks, downloads them
// with no lock held, and rewrites under the locks again the documents that still name them,
// provided the same project is still open. Answers one warning {kind "image", message, doc_id}
// per document and picture that failed. Errors: "No project open", "Cannot resolve project
// folder", the picture folder's or the database's error.
tavlen::Result<tavlen::Json> repair_external_images(project::AppState& state);

}  // namespace tavlen::pictures
