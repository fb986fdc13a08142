// The book's own data inside the style (key "book_metadata"): title, author, language and the rest.
#pragma once

#include <string>

#include "style/field_table.h"

namespace tavlen::style {

// The missing-key language of a present book_metadata object.
inline std::string default_language() { return "en"; }

// The default (every text empty, is_fiction false) is what a new style and an absent
// "book_metadata" key hold; a present object that lacks keys reads language "en" and is_fiction
// true instead, so {} and an absent key differ on purpose.
struct BookMetadata {
  std::string title;
  std::string subtitle;
  std::string author;
  std::string publisher;
  std::string language;           // a language tag ("en", "en-GB"); the preamble splits off the region
  std::string year;               // free text
  bool is_fiction = false;
  std::string author_photo_path;  // stored name of a project picture; empty for none
  std::string cover_image_path;   // stored name of a project picture; empty for none
  std::string contact_info;
  std::string isbn;               // as typed
  bool operator==(const BookMetadata&) const = default;
};

const RecordTable<BookMetadata>& record_table(const BookMetadata*);

}  // namespace tavlen::style
