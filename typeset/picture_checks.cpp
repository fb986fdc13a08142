#include "typeset/picture_checks.h"

#include <vips/vips.h>

#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "common/text.h"

namespace tavlen::typeset {

namespace fs = std::filesystem;

namespace {

// One read of up to `limit` bytes from the start of the file; none when it cannot be read.
std::optional<std::string> head_of(const fs::path& file, size_t limit) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

bool decodes_whole(const fs::path& file) {
  static std::once_flag once;
  std::call_once(once, [] { VIPS_INIT("tavlen"); });
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // From memory, not by name: libvips would read "[...]" in a file name as loader options.
  // A picture cut short is refused, not padded out with grey.
  VipsImage* image = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "fail_on", VIPS_FAIL_ON_TRUNCATED,
                                                nullptr);
  if (!image) {
    vips_error_clear();
    return false;
  }
  // A header can read while the pixels after it are cut short: every pixel is visited once.
  double average = 0;
  bool ok = vips_avg(image, &average, nullptr) == 0;
  if (!ok) vips_error_clear();
  g_object_unref(image);
  return ok;
}

bool decodes_whole_cached(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  if (ec) return false;
  std::optional<fs::file_time_type::rep> modified;
  if (auto time = fs::last_write_time(file, ec); !ec) modified = time.time_since_epoch().count();
  using Key = std::tuple<std::string, std::uintmax_t, std::optional<fs::file_time_type::rep>>;
  static std::mutex mutex;
  static std::map<Key, bool> known;
  Key key{file.string(), size, modified};
  {
    std::lock_guard lock(mutex);
    if (auto it = known.find(key); it != known.end()) return it->second;
  }
  bool answer = decodes_whole(file);
  std::lock_guard lock(mutex);
  known[key] = answer;
  return answer;
}

}  // namespace

bool looks_like_decodable_image(const fs::path& file) {
  auto head = head_of(file, 12);
  if (!head) return false;
  std::string_view h(*head);
  bool png = h.size() >= 8 && h.substr(0, 8) == "\x89PNG\r\n\x1a\n";
  bool jpeg = h.size() >= 3 && h.substr(0, 3) == "\xff\xd8\xff";
  bool webp = h.size() == 12 && h.substr(0, 4) == "RIFF" && h.substr(8, 4) == "WEBP";
  if (png || jpeg || webp) return decodes_whole_cached(file);
  if (h.size() >= 6 && (h.substr(0, 6) == "GIF87a" || h.substr(0, 6) == "GIF89a")) return true;
  return looks_like_svg(file);
}

bool looks_like_svg(const fs::path& file) {
  auto head = head_of(file, 1024);
  if (!head) return false;
  std::string text = tavlen::utf8_lossy(*head);
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  size_t at = 0;
  while (text.compare(at, 3, "\xEF\xBB\xBF") == 0) at += 3;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r' ||
                              text[at] == '\f' || text[at] == '\v')) {
    ++at;
  }
  return at < text.size() && text[at] == '<' && text.find("<svg", at) != std::string::npos;
}

}  // namespace tavlen::typeset
