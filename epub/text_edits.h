// Replacements of ranges of a text, applied in one pass: the CSS and XHTML rewrites keep every
// byte they do not mean to change.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavlen::epub {

struct TextEdit {
  size_t begin = 0;  // first byte replaced
  size_t end = 0;    // one past the last byte replaced; begin for an insertion
  std::string text;
};

// The text with the edits applied; edits must not overlap.
inline std::string apply_edits(std::string_view text, std::vector<TextEdit> edits) {
  std::stable_sort(edits.begin(), edits.end(),
                   [](const TextEdit& a, const TextEdit& b) { return a.begin < b.begin; });
  std::string out;
  size_t at = 0;
  for (const TextEdit& e : edits) {
    out.append(text.substr(at, e.begin - at)).append(e.text);
    at = e.end;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace tavlen::epub
