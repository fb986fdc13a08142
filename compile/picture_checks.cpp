// The picture references of the sections and their checks, and the addresses of external links.
#include "compile/picture_checks.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>


#include "common/text.h"
#include "pictures/picture_decode.h"
#include "pictures/picture_lookup.h"
#include "pictures/picture_refs.h"
#include "pictures/picture_sniff.h"
#include "pictures/web_fetch.h"

namespace tavlen::compile {

namespace fs = std::filesystem;

// Collects by appending inside the callback, so the order is that of the visitor and a picture
// used twice is listed twice.
std::vector<std::string> picture_sources(const std::string& content) {
  std::vector<std::string> out;
  pictures::for_each_picture_src(content, [&](const std::string& src) { out.push_back(src); });
  return out;
}

// Works in inches and turns them to dots last: a trim 9 inches on its longer side with a bleed of
// 0.125 gives 9 + 0.25 = 9.25 inches, so 2775 pixels.
std::uint32_t page_picture_side(const style::PrintSpecsConfig& print) {
  constexpr double kDotsPerInch = 300;
  const style::PageTrim trim = style::page_trim(print.page_size);
  // A negative bleed counts as zero, so the side never falls below the trim's own.
  const double bleed = print.has_bleed ? 2.0 * std::max(0.0f, print.bleed_size_in) : 0.0;
  // The two edges together add at most one inch, however large the stored bleed is.
  const double side = std::max(trim.width_in, trim.height_in) + std::min(bleed, 1.0);
  // Rounded up, so a fraction of a dot never leaves the picture a pixel short.
  return static_cast<std::uint32_t>(std::ceil(side * kDotsPerInch));
}

bool picture_is_decodable(const fs::path& file) {
  std::error_code ec;
  // A file whose size or time cannot be read answers false here, before the map is touched, so it
  // is looked at afresh on the next call.
  const auto size = fs::file_size(file, ec);
  if (ec) return false;
  const auto modified = fs::last_write_time(file, ec);
  if (ec) return false;
  using Key = std::tuple<std::string, std::uintmax_t, fs::file_time_type::rep>;
  static std::mutex mutex;
  static std::map<Key, bool> known;
  // Size and time are part of the key, so a changed file misses its old entry and is read again;
  // old entries stay in the map.
  const Key key{file.string(), size, modified.time_since_epoch().count()};
  {
    // The lock covers the lookup alone, and reading and decoding run without it. Two threads may
    // therefore decode the same file at once; both then store their answer under the same key.
    std::lock_guard lock(mutex);
    if (auto it = known.find(key); it != known.end()) return it->second;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();
  bool decodable = false;
  // The types every writer takes, told by content; a drawing is the typesetter's to read.
  const std::string type = pictures::sniff_mime_type(bytes);
  if (type == "image/png" || type == "image/jpeg" || type == "image/gif" || type == "image/webp") {
    decodable = pictures::decodes_whole(bytes);
  } else {
    // A drawing saved with a byte-order mark is still a drawing; the type reader does not see
    // past the mark.
    std::string_view text(bytes);
    while (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Either reading of the type is enough, with the leading marks or without them, but a drawing
    // must also be self-contained, and that check gets the bytes as they stand in the file.
    decodable = (type == "image/svg+xml" || pictures::sniff_mime_type(text) == "image/svg+xml") &&
                pictures::svg_is_self_contained(bytes);
  }
  std::lock_guard lock(mutex);
  known[key] = decodable;
  return decodable;
}

std::vector<PreflightIssue> preflight_issues(const std::vector<Section>& sections,
                                             const std::optional<fs::path>& project_folder) {
  std::vector<PreflightIssue> issues;
  for (const Section& section : sections) {
    std::vector<std::string> sources;
    // A title picture of nothing but white space counts as none; the path itself is kept
    // untrimmed.
    if (section.title_image_path && !tavlen::trim_white_space(*section.title_image_path).empty()) {
      sources.push_back(*section.title_image_path);
    }
    for (std::string& src : picture_sources(section.content)) sources.push_back(std::move(src));
    for (const std::string& src : sources) {
      auto issue = [&](const char* kind) { issues.push_back({kind, section.title, src}); };
      // Tested before the project folder is asked for, so web addresses are reported even without
      // one.
      if (pictures::is_web_address(tavlen::trim_white_space(src))) {
        issue("external_url");
        continue;
      }
      // Embedded data and other addresses are the writers' to judge; an empty reference names
      // nothing.
      if (tavlen::trim_white_space(src).empty() || is_absolute_url(src) || !project_folder) continue;
      // The checks form one chain and the first that fails is the only one reported: a copy with a
      // bad hash is not also tried for decoding.
      auto file = pictures::resolve(*project_folder, src);
      if (!file) {
        issue("missing_file");
      } else if (pictures::hash_named_copy_is_bad(*file)) {
        issue("bad_hash");
      } else if (!picture_is_decodable(*file)) {
        issue("undecodable");
      }
    }
  }
  return issues;
}

}  // namespace tavlen::compile
