// The field table of the book metadata.
#include "style/book_metadata.h"

namespace tavlen::style {

// The pointer parameter only selects the overload and is never read. Missing keys take the values
// given here, not the struct's initialisers: language and is_fiction differ between the two, so
// changing one place leaves the other as it was.
const RecordTable<BookMetadata>& record_table(const BookMetadata*) {
  using B = BookMetadata;
  static const auto table = make_record_table<B>(
      "BookMetadata",
      field("title", &B::title, ""),
      field("subtitle", &B::subtitle, ""),
      field("author", &B::author, ""),
      field("publisher", &B::publisher, ""),
      field("language", &B::language, default_language()),
      field("year", &B::year, ""),
      field("is_fiction", &B::is_fiction, true),
      field("author_photo_path", &B::author_photo_path, ""),
      field("cover_image_path", &B::cover_image_path, ""),
      field("contact_info", &B::contact_info, ""),
      field("isbn", &B::isbn, ""));
  return table;
}

}  // namespace tavlen::style
