// Embedded interface assets: lookup by URL path and Zstandard decompression.
#include "assets/assets.h"

#include <zstd.h>

#include <algorithm>

#include "assets/embedded_assets.h"
#include "common/applog.h"

namespace tavlen::assets {

std::optional<Asset> lookup(std::string_view path) {
  if (path == "/") path = "/index.html";
  const detail::EmbeddedFile* begin = detail::kFiles;
  const detail::EmbeddedFile* end = detail::kFiles + detail::kFileCount;
  auto found =
      std::lower_bound(begin, end, path, [](const detail::EmbeddedFile& file, std::string_view p) {
        return std::string_view(file.path) < p;
      });
  if (found == end || std::string_view(found->path) != path) return std::nullopt;

  Asset asset{std::string(found->size, '\0'), found->content_type};
  size_t written = ZSTD_decompress(asset.bytes.data(), asset.bytes.size(),
                                   detail::kBlob + found->offset, found->compressed_size);
  // The frames were written by our own build; a mismatch means a damaged executable.
  if (ZSTD_isError(written) || written != found->size) {
    applog::log("assets", "The embedded file " + std::string(path) + " does not decompress.");
    return std::nullopt;
  }
  return asset;
}

}  // namespace tavlen::assets
