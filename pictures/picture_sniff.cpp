// libmagic's verdict on a buffer. A magic cookie is not safe to share between threads, so each
// thread opens its own once and keeps it.
#include "pictures/picture_sniff.h"

#include <magic.h>

#include <cctype>
#include <charconv>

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

// A number as SVG writes a length or a viewBox entry, read the same under every locale.
std::optional<double> svg_number(std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

std::optional<double> svg_length(std::string_view text) {
  text = tavlen::trim_white_space(text);
  if (text.ends_with("px")) text.remove_suffix(2);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::pair<double, double>> svg_declared_size(std::string_view bytes) {
  std::size_t at = bytes.find("<svg");
  while (at != std::string_view::npos && at + 4 < bytes.size() && !xml_space(bytes[at + 4]) && bytes[at + 4] != '>' &&
         bytes[at + 4] != '/')
    at = bytes.find("<svg", at + 4);
  if (at == std::string_view::npos) return std::nullopt;
  std::optional<std::string_view> width, height, view_box;
  std::size_t i = at + 4;
  const std::size_t n = bytes.size();
  while (i < n) {
    while (i < n && xml_space(bytes[i])) ++i;
    if (i >= n || bytes[i] == '>' || bytes[i] == '/') break;
    std::size_t name = i;
    while (i < n && bytes[i] != '=' && !xml_space(bytes[i]) && bytes[i] != '>') ++i;
    std::string_view attribute = bytes.substr(name, i - name);
    while (i < n && xml_space(bytes[i])) ++i;
    if (i >= n || bytes[i] != '=') return std::nullopt;
    ++i;
    while (i < n && xml_space(bytes[i])) ++i;
    if (i >= n || (bytes[i] != '"' && bytes[i] != '\'')) return std::nullopt;
    std::size_t close = bytes.find(bytes[i], i + 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view value = bytes.substr(i + 1, close - i - 1);
    i = close + 1;
    if (attribute == "width") width = value;
    else if (attribute == "height") height = value;
    else if (attribute == "viewBox") view_box = value;
  }
  if (width && height) {
    auto w = svg_length(*width), h = svg_length(*height);
    if (w && h) return std::pair{*w, *h};
    return std::nullopt;
  }
  if (width || height || !view_box) return std::nullopt;
  double numbers[4];
  std::string_view rest = *view_box;
  for (double& number : numbers) {
    while (!rest.empty() && (xml_space(rest.front()) || rest.front() == ',')) rest.remove_prefix(1);
    auto value = svg_number(rest);
    if (!value) return std::nullopt;
    number = *value;
    while (!rest.empty() && !xml_space(rest.front()) && rest.front() != ',') rest.remove_prefix(1);
  }
  return std::pair{numbers[2], numbers[3]};
}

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
