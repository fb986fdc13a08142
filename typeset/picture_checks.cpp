#include "typeset/picture_checks.h"

#include <fstream>
#include <optional>
#include <string>

#include "common/text.h"
#include "compile/picture_checks.h"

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

}  // namespace

bool looks_like_decodable_image(const fs::path& file) {
  auto head = head_of(file, 12);
  if (!head) return false;
  std::string_view h(*head);
  bool png = h.size() >= 8 && h.substr(0, 8) == "\x89PNG\r\n\x1a\n";
  bool jpeg = h.size() >= 3 && h.substr(0, 3) == "\xff\xd8\xff";
  bool webp = h.size() == 12 && h.substr(0, 4) == "RIFF" && h.substr(8, 4) == "WEBP";
  bool gif = h.size() >= 6 && (h.substr(0, 6) == "GIF87a" || h.substr(0, 6) == "GIF89a");
  // The pipeline's whole decode, whose answers are kept per path, length and time; it refuses a
  // header that claims more pixels than the engine takes.
  if (png || jpeg || webp || gif) return compile::picture_is_decodable(file);
  return looks_like_svg(file) && compile::picture_is_decodable(file);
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
