// Small text helpers the Markdown readers share: lines as Markdown readers see them, and quotes
// trimmed from both ends of a value.
#pragma once

#include <string_view>
#include <vector>

namespace tavlen::import::text {

// Split at "\n", a "\r" just before it dropped; no empty line after a final "\n".
inline std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Straight double quotes and apostrophes removed from both ends.
inline std::string_view strip_quotes(std::string_view text) {
  while (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
  return text;
}

}  // namespace tavlen::import::text
