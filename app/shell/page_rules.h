// Rules for what pages may ask of the shell: which pages reach the commands, which window labels
// and interface paths a page may open, and the script that tells a page where it runs.
#pragma once

#include <string>
#include <string_view>

namespace tavlen::app::shell {

// True for a page of the application's own origin ("tavlen://app/…"); every other page (another
// scheme or host, "about:blank", a data address) is refused by the bridge.
bool is_app_page(std::string_view uri);

// True for a local file of the asset route ("tavlen-asset://localhost/…"): the research viewer's
// frame shows saved pages from there. The route itself decides which files are served.
bool is_local_file_address(std::string_view uri);

// True for "popout-" followed by a document id (letters, digits, "-" and "_").
bool is_popout_label(std::string_view label);

// True for an absolute path of the interface ("/index.html?doc=1#x"): no scheme, no host, no "..".
bool is_interface_path(std::string_view path);

// The script run at the start of every page of a window: names the window and marks the page as
// running inside the desktop shell, and as driven by the end-to-end tests when `automation` is set.
std::string page_preamble(std::string_view label, bool automation = false);

}  // namespace tavlen::app::shell
