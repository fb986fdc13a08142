// Book identity of recent-project entries: a purely textual key under which two entries name
// the same book. It touches no file, so a folder reached through a link counts as another book.
#pragma once

#include <string>
#include <string_view>

namespace tavlen::app::same_book_path {

// Backslashes become "/", trailing "/" are removed (never below one character), and an entry that
// ends in ".tavlen" (ASCII case ignored) is cut back to its folder. Letter case is kept: "Book" and
// "book" are two folders, and two books, as the book lock counts them.
std::string key(std::string_view entry);

// True when both entries have the same key.
bool same(std::string_view a, std::string_view b);

}  // namespace tavlen::app::same_book_path
