// Web page snapshots: a page fetched by its address into the research folders, and reloaded from
// that address over its stored file.
#pragma once

#include <string>

#include "binder/document_record.h"
#include "common/http_client.h"
#include "common/result.h"
#include "project/app_state.h"

namespace tavlen::import {

// "fetch_web_snapshot": the page at `url` (http or https, the scheme in any letter case) stored
// as a web page document, named by its title or else the address, as the last child of
// `parent_id`. No lock is held while the page is fetched.
Result<binder::Document> fetch_web_snapshot(project::AppState& state, const std::string& url,
                                            const std::string& parent_id, const HttpOptions& options);

// "reload_web_snapshot": the page fetched again from the document's address and written whole
// over its file, which must lie inside the project folder; answers the record, unchanged.
Result<binder::Document> reload_web_snapshot(project::AppState& state, const std::string& id,
                                             const HttpOptions& options);

}  // namespace tavlen::import
