// The line and trimming rules every kit reader shares: lines split at LF with a trailing CR
// dropped (no empty line after a final LF), and white space as Unicode defines it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace tavlen::tools::genre_kits {

inline std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return out;
}

// The pieces between every `separator`, each trimmed (empty pieces kept).
inline std::vector<std::string> split_trimmed(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  for (;;) {
    const auto at = text.find(separator);
    pieces.emplace_back(tavlen::trim_white_space(text.substr(0, at)));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

}  // namespace tavlen::tools::genre_kits
