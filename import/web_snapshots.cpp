// Web page snapshots: the address checked, the page fetched without a lock, stored or written
// over its file under the locks in the order the saved-page import keeps (database, then path).
#include "import/web_snapshots.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "common/atomic_file.h"
#include "common/text.h"
#include "import/internal/html_title.h"
#include "import/research_files.h"
#include "import/web_page.h"

namespace tavlen::import {

namespace {

namespace fs = std::filesystem;

// The file a stored relative path names inside the project folder; none when the path is
// absolute, climbs with "..", or leads out of the folder through a link.
std::optional<fs::path> inside_project(const fs::path& folder, const std::string& stored) {
  const fs::path relative(stored);
  if (stored.empty() || relative.is_absolute() || relative.has_root_path()) return std::nullopt;
  for (const auto& part : relative)
    if (part == "..") return std::nullopt;
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(folder, ec);
  if (ec) return std::nullopt;
  const fs::path target = fs::weakly_canonical(folder / relative, ec);
  if (ec) return std::nullopt;
  auto [root_end, unused] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  if (root_end != root.end()) return std::nullopt;
  return target;
}

}  // namespace

Result<binder::Document> fetch_web_snapshot(project::AppState& state, const std::string& url,
                                            const std::string& parent_id, const HttpOptions& options) {
  // The scheme in any letter case: the dialog sends "HTTPS://…" as the author typed it.
  const std::string head = tavlen::ascii_lower(url.substr(0, 8));
  bool looks_right = (head.starts_with("http://") && url.size() >= 7) || (head.starts_with("https://") && url.size() >= 8);
  if (!looks_right) return tavlen::err("That link doesn't look right. Copy it from your browser's address bar and try again.");
  auto page = fetch_page_html(url, options);
  if (!page) return page.take_error();
  std::string name = epub_extract_html_title(*page).value_or(url);
  auto folder = state.project_folder();
  if (!folder) return folder.take_error();
  std::lock_guard db_lock(state.db_mutex);
  // The folder may have gone while the page was fetched.
  if (Status placed = check_research_parent(state.db, parent_id); !placed) return placed.take_error();
  return create_webpage_document(state.db, *folder, std::move(name), *page, url, parent_id);
}

Result<binder::Document> reload_web_snapshot(project::AppState& state, const std::string& id,
                                             const HttpOptions& options) {
  binder::Document doc;
  fs::path folder;
  {
    std::lock_guard db_lock(state.db_mutex);
    auto found = binder::get_document_by_id(state.db, id);
    if (!found) return found.take_error();
    if (!*found) return tavlen::err("Document not found");
    doc = std::move(**found);
    auto resolved = state.project_folder();
    if (!resolved) return resolved.take_error();
    folder = std::move(*resolved);
  }
  if (!doc.source_url) return tavlen::err("Document has no source URL");
  auto page = fetch_page_html(*doc.source_url, options);
  if (!page) return page.take_error();
  auto target = inside_project(folder, doc.file_path);
  if (!target) return tavlen::err("That file lies outside the project.");
  if (Status written = tavlen::write_file_atomic(*target, *page); !written) return written.take_error();
  std::lock_guard db_lock(state.db_mutex);
  auto again = binder::get_document_by_id(state.db, id);
  if (!again) return again.take_error();
  if (!*again) return tavlen::err("Document not found");
  return std::move(**again);
}

}  // namespace tavlen::import
