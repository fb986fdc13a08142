// The files a book owns on disk and the check of a writer's destination against them.
#include "project/book_files.h"

#include <system_error>

namespace tavlen::project {

namespace fs = std::filesystem;

tavlen::OwnedPaths book_owned_paths(const std::optional<fs::path>& book_file) {
  tavlen::OwnedPaths owned;
  if (!book_file || book_file->empty()) return owned;
  // A book opened through a link keeps its side files beside the file the link names, and its
  // folders beside the link: both places are the book's.
  std::error_code ec;
  fs::path real = fs::weakly_canonical(*book_file, ec);
  if (ec) real = *book_file;
  for (const fs::path& book : {*book_file, real}) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      fs::path file = book;
      file += suffix;
      owned.files.push_back(std::move(file));
    }
    for (const char* folder : {".tavlen-assets", "Images", "images", "research"}) {
      owned.folders.push_back(book.parent_path() / folder);
    }
  }
  return owned;
}

Status check_export_destination(const std::optional<fs::path>& book_file, const fs::path& target,
                                tavlen::Destination kind) {
  return tavlen::check_destination(target, book_owned_paths(book_file), kind);
}

}  // namespace tavlen::project
