// The recent-entry key: the entry's text with its slashes and project file evened out.
#include "app/commands/same_book_path.h"

#include <algorithm>
#include <cctype>

namespace tavlen::app::same_book_path {

namespace {

bool ends_with_tavlen(std::string_view text) {
  constexpr std::string_view suffix = ".tavlen";
  if (text.size() < suffix.size()) return false;
  std::string_view tail = text.substr(text.size() - suffix.size());
  return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

}  // namespace

std::string key(std::string_view entry) {
  std::string text(entry);
  std::replace(text.begin(), text.end(), '\\', '/');
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  if (ends_with_tavlen(text)) {
    std::size_t slash = text.rfind('/');
    if (slash != std::string::npos) text.resize(slash);
  }
  // Letter case stays: names that differ in it are two folders on this system, and two books.
  return text;
}

bool same(std::string_view a, std::string_view b) { return key(a) == key(b); }

}  // namespace tavlen::app::same_book_path
