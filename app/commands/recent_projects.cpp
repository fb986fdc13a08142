// Recent projects kept in the settings record, compared by the recent-entry key.
#include "app/commands/recent_projects.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "app/commands/same_book_path.h"

namespace tavlen::app::recent_projects {

// Keeps the list of recent books in the settings record, newest first, and treats two entries as
// one book when same_book_path::key gives the same text for both. remember works on a record its
// caller holds, while the two commands work on the shared ConfigState.
std::vector<std::string> unique_by_book(const std::vector<std::string>& entries) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const auto& entry : entries) {
    // "/b/Book/" and "/b/Book/Book.tavlen" both have the key "/b/Book", so the second is dropped
    // and the first keeps its own spelling.
    if (seen.insert(app::same_book_path::key(entry)).second) out.push_back(entry);
  }
  return out;
}

void remember(settings::Config& settings, const std::string& book_folder) {
  settings.last_project_path = book_folder;
  std::string book = app::same_book_path::key(book_folder);
  auto& list = settings.recent_projects;
  // Erasing comes before the insert, which would otherwise lose the new entry too.
  std::erase_if(list, [&](const std::string& entry) { return app::same_book_path::key(entry) == book; });
  list.insert(list.begin(), book_folder);
  if (list.size() > kMaxEntries) list.resize(kMaxEntries);
}

std::vector<std::string> get_recent_projects(settings::ConfigState& state) {
  std::lock_guard lock(state.mutex);
  return unique_by_book(state.config.recent_projects);
}

tavlen::Status remove_recent_project(const std::string& path, settings::ConfigState& state) {
  const std::string book = app::same_book_path::key(path);
  auto forget = [&](settings::Config& config) {
    return std::erase_if(config.recent_projects,
                         [&](const std::string& entry) { return app::same_book_path::key(entry) == book; }) > 0;
  };
  auto changed = settings::change_config(state, forget);
  if (changed) return {};
  // The list in memory stays changed when the file cannot be written.
  std::lock_guard lock(state.mutex);
  // Where the entries are already gone, this second pass removes nothing.
  forget(state.config);
  return changed.take_error();
}

}  // namespace tavlen::app::recent_projects
