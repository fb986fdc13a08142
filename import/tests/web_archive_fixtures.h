// Web archives for the tests: property lists built with libplist and written in its binary or
// XML form.
#pragma once

#include <plist/plist.h>

#include <cstdlib>
#include <string>

namespace web_archive_fixture {

// A resource dictionary; `skip` leaves one key out.
inline plist_t resource(const std::string& data, const std::string& url, const std::string& skip = "") {
  plist_t dict = plist_new_dict();
  if (skip != "WebResourceData") plist_dict_set_item(dict, "WebResourceData", plist_new_data(data.data(), data.size()));
  if (skip != "WebResourceURL") plist_dict_set_item(dict, "WebResourceURL", plist_new_string(url.c_str()));
  if (skip != "WebResourceMIMEType") plist_dict_set_item(dict, "WebResourceMIMEType", plist_new_string("text/html"));
  return dict;
}

// An archive of a page and one subresource, the subresource missing `skip_in_subresource`.
inline plist_t archive(const std::string& html, const std::string& url, const std::string& skip_in_subresource = "") {
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "WebMainResource", resource(html, url));
  plist_t subresources = plist_new_array();
  plist_array_append_item(subresources, resource("png", "https://example.com/p.png", skip_in_subresource));
  plist_dict_set_item(root, "WebSubresources", subresources);
  return root;
}

// The list written out, and freed.
inline std::string written(plist_t root, bool binary) {
  char* bytes = nullptr;
  uint32_t length = 0;
  if (binary) plist_to_bin(root, &bytes, &length);
  else plist_to_xml(root, &bytes, &length);
  std::string out(bytes, length);
  std::free(bytes);
  plist_free(root);
  return out;
}
inline std::string binary(plist_t root) { return written(root, true); }
inline std::string xml(plist_t root) { return written(root, false); }

}  // namespace web_archive_fixture
