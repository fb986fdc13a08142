// The starting folders of the file and folder choosers, and remembering where choices ended.
#include "app/shell/chooser_folders.h"

#include "app/shell/window_state.h"

namespace tavlen::app::shell {

namespace fs = std::filesystem;

namespace {

// The error_code form makes a missing or unreachable path answer false instead of throwing.
// Relative paths are refused because they would depend on the working directory.
bool is_folder(const fs::path& path) {
  std::error_code ec;
  return !path.empty() && path.is_absolute() && fs::is_directory(path, ec);
}

}  // namespace

bool is_chooser_kind(std::string_view kind) {
  if (kind.empty() || kind.size() > 40) return false;
  for (char c : kind) {
    // Explicit ranges keep the answer independent of the locale; capitals, dots, slashes and
    // spaces all fail.
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

fs::path chooser_start_folder(const tavlen::Json& state, std::string_view kind,
                              const StartPlaces& places) {
  auto choosers = state.find(kChoosersEntry);
  if (is_chooser_kind(kind) && choosers != state.end() && choosers->is_object()) {
    auto last = choosers->find(std::string(kind));
    // A remembered folder that has since been deleted or replaced by a file falls through to the
    // documents folder.
    if (last != choosers->end() && last->is_string() && is_folder(last->get<std::string>())) {
      return last->get<std::string>();
    }
  }
  return platform::documents_folder(places);
}

fs::path folder_of_choice(const fs::path& chosen, bool chose_folder) {
  fs::path path = chosen;
  // "/books/" names the folder "/books", whose parent is "/".
  if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) {
    path = path.parent_path();
  }
  // As a file, "/books/a.txt" gives "/books"; as a folder, "/books/" has lost its slash above and
  // gives "/books" too.
  return chose_folder ? path : path.parent_path();
}

tavlen::Status remember_chooser_folder(const fs::path& state_file, std::string_view kind,
                                       const fs::path& folder) {
  if (!is_chooser_kind(kind)) return tavlen::err("A chooser's kind must be a short plain name.");
  // The whole entry is read, changed for one kind and written back, so the folders of other kinds
  // survive. An entry that is missing or not an object starts again as an empty one.
  tavlen::Json choosers = read_window_state(state_file).value(kChoosersEntry, tavlen::Json());
  if (!choosers.is_object()) choosers = tavlen::Json::object();
  choosers[std::string(kind)] = folder.string();
  return replace_window_state_entry(state_file, kChoosersEntry, std::move(choosers));
}

}  // namespace tavlen::app::shell
