// The small commands that reach outside the page: handing a web or mail address to the system,
// the application data folder, the user's documents folder, the open project file; and the
// settings every web fetch uses.
#pragma once

#include <optional>
#include <string>

#include "common/http_client.h"
#include "common/result.h"
#include "project/app_state.h"

namespace tavlen::app::commands {

// The address to hand to the system: `url` without surrounding white space, when it begins with
// "http://", "https://" or "mailto:" (letter case ignored); otherwise "Tavlen only opens web
// links. This one points somewhere else: {}" quoting the first 80 characters of `url` as sent.
tavlen::Result<std::string> check_external_url(const std::string& url);

// Command "open_external_url" {"url"}: the checked, trimmed address goes to the system opener
// as its one argument; answers once the opener has started, or the error that kept it from it.
tavlen::Status open_external_url(const std::string& url);

// Command "get_app_data_dir": the application data folder as text, or "Cannot resolve app data
// dir: {}".
tavlen::Result<std::string> get_app_data_dir();

// Command "get_documents_dir": where the user keeps documents (platform::documents_folder), as
// text; the folder a new book is first offered.
std::string get_documents_dir();

// Command "get_current_file": the open project file as text, or nothing without an open project.
std::optional<std::string> get_current_file(project::AppState& state);

// What every fetch from the web is made with: the application's user agent and time-outs, so
// that a server that never answers cannot hold a command for ever.
tavlen::HttpOptions web_fetch_options();

}  // namespace tavlen::app::commands
