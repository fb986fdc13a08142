// The folders whose files the page may load through the local-file route
// ("tavlen-asset://localhost/<encoded absolute path>"), and the check every request passes.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/web_address.h"

namespace tavlen::app::shell {

inline constexpr const char* kAssetScheme = tavlen::kLocalFileScheme;

class AssetScope {
 public:
  // Allows the files below `folder` (every depth when `recursive`, else only the files directly
  // in it). The folder need not exist yet; it is resolved when a request is checked.
  void grant(const std::filesystem::path& folder, bool recursive);

  // The file a request for `path` may read: the path with every link resolved, when it is an
  // existing regular file inside a granted folder (the folder's links resolved too); otherwise a
  // sentence saying why it is refused. A "../" or a link that leads outside is refused.
  tavlen::Result<std::filesystem::path> resolve(const std::filesystem::path& path) const;

 private:
  struct Grant {
    std::filesystem::path folder;
    bool recursive;
  };
  mutable std::mutex mutex_;
  std::vector<Grant> grants_;
};

// The absolute path named by the path part of a local-file address ("/%2Fhome%2Fa%20b.png" or
// "/home/a%20b.png"), percent-decoding once; an error when it decodes to no absolute path or
// holds a NUL byte.
tavlen::Result<std::filesystem::path> asset_path_from_uri_path(std::string_view uri_path);

// The content type the route answers for a file, by its extension.
std::string content_type_for(const std::filesystem::path& path);

}  // namespace tavlen::app::shell
