// Embedded interface assets: the built web page, looked up by URL path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavlen::assets {

// One file of the built interface, decompressed.
struct Asset {
  std::string bytes;              // the file's contents
  std::string_view content_type;  // its MIME type, for example "text/javascript"
};

// The embedded file at a URL path such as "/index.html" or "/assets/index-abc.js"; "/" is
// "/index.html". Nothing for a path the interface build did not produce.
std::optional<Asset> lookup(std::string_view path);

}  // namespace tavlen::assets
