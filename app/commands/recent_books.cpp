// Recent books: a read-only database connection per book for its style and title page, and the
// cover picture scaled into a JPEG data URL.
#include "app/commands/recent_books.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>

#include "app/commands/project_path.h"
#include "common/atomic_file.h"
#include "common/digest.h"
#include "common/json_read.h"
#include "common/text.h"
#include "pictures/picture_convert.h"
#include "pictures/picture_lookup.h"
#include "project/database.h"

namespace tavlen::app::recent_covers {

namespace fs = std::filesystem;
using tavlen::Json;

void to_json(Json& json, const RecentBook& book) {
  json = Json::object();
  json["path"] = book.path;
  json["title"] = book.title;
  json["author"] = book.author;
  json["cover"] = book.cover ? Json(*book.cover) : Json(nullptr);
  json["source"] = book.source;
}

namespace {

// Covers are at most 360 pixels high (and 720 wide when they are scaled at all).
constexpr double kMaxHeight = 360.0;
constexpr double kMaxWidth = 720.0;
constexpr int kJpegQuality = 75;

struct Candidate {
  std::string stored_name;
  const char* source;
};

// The file name without its last extension, of a path that may end in slashes.
std::string default_title(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  fs::path name = fs::path(trimmed).filename();
  if (name.empty() || name == "." || name == ".." || name == "/") return {};
  return tavlen::utf8_lossy(name.stem().string());
}

// The first column of the first row of `sql` as text, or nothing (also for NULL).
std::optional<std::string> first_text(project::Database& db, const char* sql) {
  auto stmt = db.prepare(sql);
  if (!stmt) return std::nullopt;
  auto row = stmt->step();
  if (!row || !*row) return std::nullopt;
  return stmt->optional_text_at(0);
}

// A text member of `object`, trimmed, when it is a text that is not blank.
std::optional<std::string> trimmed_member(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  std::string_view trimmed = tavlen::trim_white_space(it->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// The picture as an opaque JPEG data URL, scaled down to the cover size; nothing when it cannot
// be decoded or encoded.
std::optional<std::string> cover_data_url(const fs::path& file) {
  // Read into memory rather than by name: libvips would read "[...]" in a file name as loader
  // options.
  auto bytes = tavlen::read_file(file);
  if (!bytes || bytes->empty()) return std::nullopt;
  auto jpeg = pictures::cover_jpeg(*bytes, kMaxWidth, kMaxHeight, kJpegQuality);
  if (!jpeg) return std::nullopt;
  return "data:image/jpeg;base64," + tavlen::base64_encode(*jpeg);
}

}  // namespace

RecentBook read_recent_book(const std::string& path) {
  RecentBook book;
  book.path = path;
  book.title = default_title(path);

  auto project_file = app::commands::resolve_project_path(fs::path(path));
  if (!project_file) return book;
  std::error_code ec;
  if (!fs::is_regular_file(*project_file, ec)) return book;

  // Read-only, without creating, upgrading or claiming anything: another window may hold it.
  auto db = project::Database::open_read_only(*project_file);
  if (!db) return book;

  std::vector<Candidate> candidates;
  auto style_text =
      first_text(*db, "SELECT value FROM project_metadata WHERE key = 'project_style'");
  if (style_text) {
    Json style = tavlen::parse_json_text(*style_text).value_or(Json());
    if (style.is_object() && style.contains("book_metadata")) {
      const Json& metadata = style["book_metadata"];
      if (auto title = trimmed_member(metadata, "title")) book.title = *title;
      if (auto author = trimmed_member(metadata, "author")) book.author = *author;
      if (auto cover = trimmed_member(metadata, "cover_image_path")) {
        candidates.push_back({*cover, "cover"});
      }
    }
  }
  // The first title page with a picture that is not directly in the Trash.
  auto title_page = first_text(*db,
                               "SELECT d.title_image_path FROM documents d "
                               "LEFT JOIN documents p ON p.id = d.parent_id "
                               "WHERE d.doc_type = 'title_page' "
                               "AND COALESCE(d.title_image_path, '') <> '' "
                               "AND (p.id IS NULL OR p.system_role IS NOT 'trash') "
                               "ORDER BY d.position LIMIT 1");
  if (title_page) candidates.push_back({*title_page, "title_page"});

  fs::path folder = project_file->parent_path();
  if (folder.empty()) folder = ".";
  for (const auto& candidate : candidates) {
    auto file = pictures::resolve(folder, candidate.stored_name);
    if (!file) continue;
    if (auto url = cover_data_url(*file)) {
      book.cover = std::move(*url);
      book.source = candidate.source;
      break;
    }
  }
  return book;
}

std::vector<RecentBook> get_recent_books(const std::vector<std::string>& paths) {
  try {
    std::vector<RecentBook> books;
    books.reserve(paths.size());
    for (const auto& path : paths) books.push_back(read_recent_book(path));
    return books;
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace tavlen::app::recent_covers
