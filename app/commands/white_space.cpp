// Trimming Unicode white space: decodes one scalar value at either end and tests it.
#include "app/commands/white_space.h"

#include <cstdint>

namespace tavlen::app::commands {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The scalar value that starts at `at` and its length in bytes; 0 length when not valid.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t at) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(at);
  if (c < 0x80) return {c, 1};
  std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  if (n == 0 || at + n > s.size()) return {0, 0};
  char32_t value = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(at + k) & 0xC0) != 0x80) return {0, 0};
    value = (value << 6) | (b(at + k) & 0x3F);
  }
  return {value, n};
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto [c, n] = decode_at(text, begin);
    if (n == 0 || !is_white_space(c)) break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the first byte of the last scalar value.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    auto [c, n] = decode_at(text, start);
    if (n == 0 || start + n != end || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace tavlen::app::commands
