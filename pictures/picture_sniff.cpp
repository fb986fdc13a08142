// libmagic's verdict on a buffer. A magic cookie is not safe to share between threads, so each
// thread opens its own once and keeps it.
#include "pictures/picture_sniff.h"

#include <magic.h>

#include <cctype>

#include "common/text.h"

namespace tavlen::pictures {

namespace {

struct Cookie {
  magic_t cookie = nullptr;
  Cookie() {
    cookie = magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR);
    if (cookie && magic_load(cookie, nullptr) != 0) {
      magic_close(cookie);
      cookie = nullptr;
    }
  }
  ~Cookie() {
    if (cookie) magic_close(cookie);
  }
};

}  // namespace

std::string sniff_mime_type(std::string_view bytes) {
  thread_local Cookie magic;
  const char* type = magic.cookie ? magic_buffer(magic.cookie, bytes.data(), bytes.size()) : nullptr;
  std::string mime = type ? type : "application/octet-stream";
  return tavlen::ascii_lower(mime);
}

bool svg_is_self_contained(std::string_view bytes) {
  const std::string lower = tavlen::ascii_lower(bytes);
  return lower.find("<!doctype") == std::string::npos && lower.find("<!entity") == std::string::npos;
}

}  // namespace tavlen::pictures

namespace tavlen::pictures {

namespace {

bool xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<std::string> svg_without_doctype(std::string_view bytes) {
  const std::string lower = tavlen::ascii_lower(bytes);
  if (lower.find("<!entity") != std::string::npos) return std::nullopt;
  const std::size_t at = lower.find("<!doctype");
  if (at == std::string::npos) return std::string(bytes);
  if (lower.find("<!doctype", at + 1) != std::string::npos || lower.find("<svg") < at) return std::nullopt;
  // <!DOCTYPE name (SYSTEM "uri" | PUBLIC "id" "uri")? S? '>' and nothing else: no "[" subset.
  std::size_t i = at + 9;
  const std::size_t n = bytes.size();
  auto skip_space = [&] {
    std::size_t from = i;
    while (i < n && xml_space(bytes[i])) ++i;
    return i > from;
  };
  auto literal = [&] {
    if (i >= n || (bytes[i] != '"' && bytes[i] != '\'')) return false;
    std::size_t close = bytes.find(bytes[i], i + 1);
    if (close == std::string_view::npos) return false;
    i = close + 1;
    return true;
  };
  if (!skip_space()) return std::nullopt;
  std::size_t name = i;
  while (i < n && !xml_space(bytes[i]) && bytes[i] != '>' && bytes[i] != '[') ++i;
  if (i == name) return std::nullopt;
  skip_space();
  if (bytes.substr(i, 6) == "PUBLIC") {
    i += 6;
    if (!skip_space() || !literal()) return std::nullopt;
    skip_space();
    if (i < n && bytes[i] != '>' && !literal()) return std::nullopt;
  } else if (bytes.substr(i, 6) == "SYSTEM") {
    i += 6;
    if (!skip_space() || !literal()) return std::nullopt;
  }
  skip_space();
  if (i >= n || bytes[i] != '>') return std::nullopt;
  std::string out(bytes.substr(0, at));
  out.append(bytes.substr(i + 1));
  return out;
}

}  // namespace tavlen::pictures
