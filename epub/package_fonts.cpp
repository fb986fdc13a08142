#include "epub/package_fonts.h"

#include <map>
#include <regex>

#include "common/atomic_file.h"
#include "epub/section_files.h"
#include "fonts/custom_fonts.h"

namespace tavlen::epub {

namespace {

const std::regex& font_url_pattern() {
  static const std::regex pattern(R"(url\('\.\./fonts/([^'/\\]+\.ttf)'\)( format\('truetype'\))?)");
  return pattern;
}

std::optional<std::string> font_bytes(const std::string& file, const fonts::FontCache* cache,
                                      const std::optional<std::filesystem::path>& custom_dir) {
  const std::string name = file.substr(0, file.size() - 4);
  for (const char* variant : {"bold-italic", "regular", "italic", "bold"}) {
    const std::string suffix = std::string("-") + variant;
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    const std::string stem = name.substr(0, name.size() - suffix.size());
    if (cache) {
      for (const fonts::FontFile& font : cache->files_for(stem)) {
        if (font.variant == variant && font.bytes) return *font.bytes;
      }
    }
    if (custom_dir) {
      if (auto path = fonts::custom_font_file(*custom_dir, stem, variant)) {
        if (auto bytes = read_file(*path)) return std::move(*bytes);
      }
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

PackageFonts gather_package_fonts(const std::string& sheet, const fonts::FontCache* cache,
                                  const std::optional<std::filesystem::path>& custom_dir) {
  PackageFonts out;
  std::map<std::string, bool> found;
  auto present = [&](const std::string& file) {
    auto known = found.find(file);
    if (known != found.end()) return known->second;
    auto bytes = font_bytes(file, cache, custom_dir);
    if (bytes) out.fonts.push_back({"font-" + sanitize_id(file.substr(0, file.size() - 4)), file, std::move(*bytes)});
    return found[file] = bytes.has_value();
  };
  // Rebuild the sheet rule by rule: @font-face rules keep the sources that exist.
  std::size_t at = 0;
  while (at < sheet.size()) {
    const std::size_t rule = sheet.find("@font-face", at);
    if (rule == std::string::npos) {
      out.sheet += sheet.substr(at);
      break;
    }
    out.sheet += sheet.substr(at, rule - at);
    const std::size_t close = sheet.find('}', rule);
    const std::size_t end = close == std::string::npos ? sheet.size() : close + 1;
    const std::string block = sheet.substr(rule, end - rule);
    std::vector<std::string> kept;
    bool any_url = false;
    for (std::sregex_iterator it(block.begin(), block.end(), font_url_pattern()), last; it != last; ++it) {
      any_url = true;
      if (present((*it)[1].str())) kept.push_back(it->str());
    }
    if (!any_url) {
      out.sheet += block;
    } else if (!kept.empty()) {
      const std::size_t src = block.find("src:");
      const std::size_t semi = src == std::string::npos ? std::string::npos : block.find(';', src);
      if (semi == std::string::npos) {
        out.sheet += block;
      } else {
        std::string list;
        for (const std::string& url : kept) list += (list.empty() ? "" : ",\n       ") + url;
        out.sheet += block.substr(0, src) + "src: " + list + block.substr(semi);
      }
    }
    at = end;
    // A dropped rule takes its line end with it.
    if (!any_url || !kept.empty()) continue;
    if (at < sheet.size() && sheet[at] == '\n') ++at;
  }
  return out;
}

}  // namespace tavlen::epub
