// The text one import makes, held to `ImportLimits::document_text_bytes` while it is made: a
// reader counts each document, and each copy of a part it stores once per reference, before it
// keeps it, so that a file whose parts multiply is refused before the copies fill memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/text.h"
#include "import/internal/import_limits.h"

namespace tavlen::import {

class TextBudget {
 public:
  // Counts `bytes` more; false once the import's text passes the limit, and from then on, so that
  // the reader leaves the copy out and the import is refused.
  bool take(std::uint64_t bytes) {
    if (!room_for(bytes)) return false;
    left_ -= bytes;
    return true;
  }
  // Whether `bytes` more would fit, counting nothing: for a reader that can tell beforehand what
  // something would make. When they would not, the import is over as after a `take` that failed.
  bool room_for(std::uint64_t bytes) {
    if (over_ || bytes > left_) over_ = true;
    return !over_;
  }
  std::uint64_t left() const { return over_ ? 0 : left_; }
  bool over() const { return over_; }

 private:
  std::uint64_t left_ = kImportLimits.document_text_bytes;
  bool over_ = false;
};

// The sentence of an import refused for the text it would make, naming the file read (none: a
// reader's own answer, which the import replaces with one naming its file).
inline std::string too_much_text(const std::filesystem::path& file = {}) {
  return (file.empty() ? std::string("This import") : "The import of " + tavlen::path_text(file)) +
         " would make more than " + std::to_string(kImportLimits.document_text_bytes >> 20) +
         " MB of text, the most one import makes (a note, comment, text or file repeated at each of its "
         "references counts each time); nothing was imported.";
}

}  // namespace tavlen::import
