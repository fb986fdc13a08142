// The files a book owns on disk and the refusal of an export that would write onto one of them.
#include "project/book_files.h"

#include <array>
#include <string>
#include <system_error>

namespace tavlen::project {

namespace fs = std::filesystem;

namespace {

// The path with every link and "." or ".." resolved as far as it exists; the rest as written.
fs::path resolved(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) absolute = path;
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : canonical;
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec) && !ec;
}

bool lies_inside(const fs::path& folder, const fs::path& target) {
  auto f = folder.begin();
  auto t = target.begin();
  for (; f != folder.end(); ++f, ++t) {
    if (t == target.end() || *f != *t) return false;
  }
  return true;
}

}  // namespace

bool is_book_owned(const fs::path& book_file, const fs::path& target) {
  const fs::path book = resolved(book_file);
  const fs::path wanted = resolved(target);
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::path owned = book;
    owned += suffix;
    if (wanted == owned || same_file(owned, wanted)) return true;
  }
  for (const char* folder : {".tavlen-assets", "Images", "images", "research"}) {
    if (lies_inside(book.parent_path() / folder, wanted)) return true;
  }
  return false;
}

Status refuse_book_owned(const std::optional<fs::path>& book_file, const fs::path& target) {
  if (target.native().find('\0') != fs::path::string_type::npos) return err(kDestinationHoldsNul);
  if (book_file && !book_file->empty() && is_book_owned(*book_file, target)) return err(kDestinationIsBook);
  return {};
}

}  // namespace tavlen::project
