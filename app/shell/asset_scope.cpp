// The granted folders of the local-file route and the containment check after resolving links.
#include "app/shell/asset_scope.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>
#include <utility>

#include "common/text.h"

namespace tavlen::app::shell {

namespace fs = std::filesystem;
using tavlen::err;

// Decides which local files may be shown and under what content type. Grants are kept as given in
// a list guarded by the mutex, and are resolved only when a path is checked. An address is first
// decoded into an absolute path, the one kind that resolve accepts; resolve then follows links on
// both sides before comparing them.
void AssetScope::grant(const fs::path& folder, bool recursive) {
  std::lock_guard lock(mutex_);
  // Compared as written, so two spellings of one folder stay separate grants, as do its two
  // depths; one grant that fits is enough.
  for (const auto& g : grants_) {
    if (g.folder == folder && g.recursive == recursive) return;
  }
  grants_.push_back(Grant{folder, recursive});
}

namespace {

// True when `inner` lies below `outer` (both canonical), at any depth or directly in it.
bool is_inside(const fs::path& outer, const fs::path& inner, bool any_depth) {
  if (!any_depth) return inner.parent_path() == outer;
  // Goes by components, not text: "/data/img" does not hold "/data/img2/a.png", since "img" and
  // "img2" differ.
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *o != *i) return false;
  }
  // Something must remain after the outer path, so a folder is not inside itself.
  return i != inner.end();
}

}  // namespace

tavlen::Result<fs::path> AssetScope::resolve(const fs::path& path) const {
  const std::string refused = "This file is outside the folders Tavlen may show.";
  if (!path.is_absolute()) return err(refused);
  std::error_code ec;
  fs::path target = fs::canonical(path, ec);
  if (ec) return err("This file could not be found.");
  if (!fs::is_regular_file(target, ec)) return err("This file could not be found.");
  // Copied so that the lock is not held during the disk lookups below.
  std::vector<Grant> grants;
  {
    std::lock_guard lock(mutex_);
    grants = grants_;
  }
  for (const auto& g : grants) {
    fs::path folder = fs::canonical(g.folder, ec);
    // A granted folder that does not exist now is passed over and counts once it appears.
    if (ec) continue;
    if (is_inside(folder, target, g.recursive)) return target;
  }
  return err(refused);
}

tavlen::Result<fs::path> asset_path_from_uri_path(std::string_view uri_path) {
  std::string decoded;
  decoded.reserve(uri_path.size());
  for (size_t i = 0; i < uri_path.size(); ++i) {
    char c = uri_path[i];
    // Both digits must exist and be hexadecimal, which also keeps stoi from throwing; any other
    // "%" stays as it is. "%20" gives 32, a space, and "%2541" gives "%41", not "A".
    if (c == '%' && i + 2 < uri_path.size() &&
        is_ascii_xdigit(uri_path[i + 1]) && is_ascii_xdigit(uri_path[i + 2])) {
      decoded.push_back(
          static_cast<char>(std::stoi(std::string(uri_path.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      decoded.push_back(c);
    }
  }
  // The encoded form of an absolute path starts with "/%2F", which decodes to "//".
  if (decoded.rfind("//", 0) == 0) decoded.erase(0, 1);
  // Checked after decoding, so that an encoded NUL, "%00", is caught too; system calls would end
  // the path there.
  if (decoded.empty() || decoded[0] != '/' || decoded.find('\0') != std::string::npos) {
    return err("This address names no local file.");
  }
  return fs::path(decoded);
}

std::string content_type_for(const fs::path& path) {
  // The size must equal the number of rows: a missing row would leave null pointers for the loop
  // to compare.
  static const std::array<std::pair<const char*, const char*>, 24> types = {{
      {".png", "image/png"},        {".jpg", "image/jpeg"},          {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},        {".webp", "image/webp"},         {".avif", "image/avif"},
      {".svg", "image/svg+xml"},    {".bmp", "image/bmp"},           {".tif", "image/tiff"},
      {".tiff", "image/tiff"},      {".heic", "image/heic"},         {".ico", "image/x-icon"},
      {".pdf", "application/pdf"},  {".txt", "text/plain; charset=utf-8"},
      {".md", "text/plain; charset=utf-8"},                          {".html", "text/html"},
      {".htm", "text/html"},        {".json", "application/json"},   {".ttf", "font/ttf"},
      {".otf", "font/otf"},         {".woff", "font/woff"},          {".woff2", "font/woff2"},
      {".mp3", "audio/mpeg"},       {".mp4", "video/mp4"},
  }};
  // Just the last extension counts, in lower case: "Map.PNG" is looked up as ".png".
  const std::string ext = ascii_lower(path.extension().string());
  for (const auto& [e, type] : types) {
    if (ext == e) return type;
  }
  return "application/octet-stream";
}

}  // namespace tavlen::app::shell
