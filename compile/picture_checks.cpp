// The picture references of the sections and their checks.
#include "compile/picture_checks.h"

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>

#include "pictures/picture_decode.h"
#include "pictures/picture_lookup.h"
#include "pictures/picture_refs.h"
#include "pictures/picture_sniff.h"
#include "pictures/web_fetch.h"

namespace tavlen::compile {

namespace fs = std::filesystem;

namespace {

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view text) {
  auto white = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && white(text.front())) text.remove_prefix(1);
  while (!text.empty() && white(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool is_absolute_url(std::string_view text) {
  text = trimmed(text);
  if (text.empty() || !ascii_letter(text[0])) return false;
  std::size_t i = 1;
  while (i < text.size() && (ascii_letter(text[i]) || ascii_digit(text[i]) || text[i] == '+' ||
                             text[i] == '-' || text[i] == '.')) {
    ++i;
  }
  return i >= 2 && i < text.size() && text[i] == ':' && i + 1 < text.size();
}

bool is_followable_href(std::string_view href) {
  auto colon = href.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme;
  for (char c : href.substr(0, colon)) scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

std::vector<std::string> picture_sources(const std::string& content) {
  std::vector<std::string> out;
  pictures::for_each_picture_src(content, [&](const std::string& src) { out.push_back(src); });
  return out;
}

bool picture_is_decodable(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) return false;
  const auto modified = fs::last_write_time(file, ec);
  if (ec) return false;
  using Key = std::tuple<std::string, std::uintmax_t, fs::file_time_type::rep>;
  static std::mutex mutex;
  static std::map<Key, bool> known;
  const Key key{file.string(), size, modified.time_since_epoch().count()};
  {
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
    decodable = type == "image/svg+xml";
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
    if (section.title_image_path && !trimmed(*section.title_image_path).empty()) {
      sources.push_back(*section.title_image_path);
    }
    for (std::string& src : picture_sources(section.content)) sources.push_back(std::move(src));
    for (const std::string& src : sources) {
      auto issue = [&](const char* kind) { issues.push_back({kind, section.title, src}); };
      if (pictures::is_web_address(trimmed(src))) {
        issue("external_url");
        continue;
      }
      // Embedded data and other addresses are the writers' to judge; an empty reference names
      // nothing.
      if (trimmed(src).empty() || is_absolute_url(src) || !project_folder) continue;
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
