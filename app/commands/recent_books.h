// Recent books: the title, author and cover of each listed book, read straight from its project
// file without opening it as the current project.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/json.h"

namespace tavlen::app::recent_covers {

// One card of the start screen.
struct RecentBook {
  std::string path;                  // the path exactly as it was asked for
  std::string title;                 // the style's book title, else the path's file name
  std::string author;                // the style's author, else empty
  std::optional<std::string> cover;  // "data:image/jpeg;base64,..." or none
  std::string source;                // "cover", "title_page", or empty without a cover
};

void to_json(tavlen::Json& json, const RecentBook& book);

// Reads one book; every failure falls back to the file name, no author and no cover.
RecentBook read_recent_book(const std::string& path);

// Command "get_recent_books" {"paths"}: one card per path, in the given order. Runs as a task.
std::vector<RecentBook> get_recent_books(const std::vector<std::string>& paths);

}  // namespace tavlen::app::recent_covers
