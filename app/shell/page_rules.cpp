// The bridge's checks of pages, labels and paths.
#include "app/shell/page_rules.h"

#include "common/json.h"

namespace tavlen::app::shell {

bool is_app_page(std::string_view uri) {
  constexpr std::string_view origin = "tavlen://app";
  // substr stops at the end of a shorter address, which then simply compares unequal.
  if (uri.substr(0, origin.size()) != origin) return false;
  std::string_view rest = uri.substr(origin.size());
  return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

bool is_local_file_address(std::string_view uri) {
  constexpr std::string_view prefix = "tavlen-asset://localhost/";
  return uri.substr(0, prefix.size()) == prefix;
}

bool is_popout_label(std::string_view label) {
  constexpr std::string_view prefix = "popout-";
  // A bare "popout-" has no document id and is refused.
  if (label.substr(0, prefix.size()) != prefix || label.size() == prefix.size()) return false;
  for (char c : label.substr(prefix.size())) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool is_interface_path(std::string_view path) {
  // A path that begins with "//" would name a host.
  if (path.empty() || path[0] != '/' || path.substr(0, 2) == "//") return false;
  // Only the part before the query or fragment is checked, so "/index.html?doc=.." passes but
  // "/a/../b" does not.
  std::string_view before_query = path.substr(0, path.find_first_of("?#"));
  if (before_query.find("..") != std::string_view::npos) return false;
  if (before_query.find('\\') != std::string_view::npos) return false;
  return true;
}

std::string page_preamble(std::string_view label, bool automation) {
  // Dumped as JSON, the label arrives quoted and escaped, so no character in it can end the string
  // early.
  tavlen::Json name = std::string(label);
  return "Object.defineProperty(window, '__TAVLEN_SHELL__', {value: Object.freeze({label: " +
         name.dump() + (automation ? ", automation: true" : "") + "}), configurable: false, writable: false});";
}

}  // namespace tavlen::app::shell
