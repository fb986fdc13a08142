// The guarded copy of a book's own folders.
#include "project/owned_folders.h"

#include "common/text.h"
#include "project/backup_archive.h"
#include "project/book_entries.h"

namespace tavlen::project {

namespace {

// The refusal of a copy that meets a link or a pipe, a socket or a device in the book's folder.
Status refused(const fs::path& path, EntryKind kind) {
  if (kind == EntryKind::link) {
    return err("The book's folder holds a link, " + tavlen::path_text(path) +
               ", and a copy of the book takes only the files and folders that lie in it. Put the file "
               "or folder itself in the link's place, or remove the link, then try again.");
  }
  return err("The book's folder holds " + tavlen::path_text(path) +
             ", which is not a regular file (a pipe, a socket or a device) and cannot be copied. Remove "
             "it from the book's folder, then try again.");
}

// The first link, pipe, socket or device below `folder`, looked for before anything is copied, so
// that a refused copy leaves nothing behind. Folders deeper than the copy goes, and what the
// deadline leaves unseen, are the copy's own to report.
Status check_folder(const fs::path& folder, int depth, std::chrono::steady_clock::time_point deadline) {
  if (depth > kMaxCopyDepth || std::chrono::steady_clock::now() > deadline) return {};
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return {};
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return {};
    const fs::path entry = it->path();
    const EntryKind kind = entry_kind(entry);
    if (kind == EntryKind::folder) {
      if (Status checked = check_folder(entry, depth + 1, deadline); !checked) return checked;
    } else if (kind != EntryKind::file) {
      return refused(entry, kind);
    }
  }
  return {};
}

}  // namespace

Status copy_owned_content(const fs::path& old_project_file, const fs::path& old_folder,
                          const fs::path& new_folder, const fs::path& destination) {
  std::vector<backup::OwnedDir> links;
  const auto owned = backup::existing_owned_dirs(old_folder, old_project_file, &links);
  if (!links.empty()) return refused(links.front().path, EntryKind::link);
  for (const auto& dir : owned) {
    if (Status checked = check_folder(dir.path, 0, std::chrono::steady_clock::now() + kCopyBudget); !checked) {
      return checked;
    }
  }
  for (const auto& dir : owned) {
    const fs::path target = new_folder / dir.name;
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return err(ec.message());
    auto copied = copy_dir_filtered_inner(dir.path, target, 0, std::chrono::steady_clock::now() + kCopyBudget,
                                          dir.path, destination.empty() ? new_folder : destination);
    if (!copied) return copied;
  }
  return {};
}

Status copy_dir_filtered_inner(const fs::path& source, const fs::path& target, int depth,
                               std::chrono::steady_clock::time_point deadline, const fs::path& base,
                               const fs::path& destination) {
  if (depth > kMaxCopyDepth) {
    const std::string runaway = runaway_folder_name(base, source);
    return err("The folder \"" + runaway + "\" contains folders nested inside each other more "
               "than " + std::to_string(kMaxCopyDepth) + " levels deep. That isn't real project "
               "content — it's a damaged folder left behind by an older version of Tavlen "
               "copying a project into itself. Move \"" + runaway + "\" out of \"" +
               tavlen::path_text(base) + "\" (to your Desktop, say) or delete it, then try "
               "again. Your actual project isn't affected.");
  }
  if (std::chrono::steady_clock::now() > deadline) {
    return err("Gave up after " +
               std::to_string(std::chrono::duration_cast<std::chrono::minutes>(kCopyBudget).count()) +
               " minutes while still copying \"" + runaway_folder_name(base, source) +
               "\". There is far more in \"" + tavlen::path_text(base) +
               "\" than a project folder should hold — check that this project's .tavlen file "
               "lives in its own folder, alongside only its own Images/research folders.");
  }

  std::error_code ec;
  fs::directory_iterator it(source, ec);
  if (ec) return err(ec.message());
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return err(ec.message());
    const fs::path entry = it->path();
    const fs::path entry_target = target / entry.filename();
    // Links are not followed: one could lead the copy to a private file or a system folder
    // outside the book. A pipe would hold it for good. Both are refused, naming the entry.
    const EntryKind kind = entry_kind(entry);
    if (kind == EntryKind::folder) {
      fs::create_directories(entry_target, ec);
      if (ec) return err(ec.message());
      auto copied = copy_dir_filtered_inner(entry, entry_target, depth + 1, deadline, base, destination);
      if (!copied) return copied;
    } else if (kind == EntryKind::file) {
      bool writing = false;
      if (Status copied = copy_book_file(entry, entry_target, &writing); !copied) {
        if (copied.error() == not_taken_reason(EntryKind::link)) return refused(entry, EntryKind::link);
        if (copied.error() == not_taken_reason(EntryKind::other)) return refused(entry, EntryKind::other);
        // A copy that cannot be written is the destination's fault (its disk is full): that is the
        // place the sentence names.
        if (writing) {
          return err("Could not write the copy into " + tavlen::path_text(destination.empty() ? entry_target : destination) +
                     ": " + copied.error() + ".");
        }
        return err("Could not copy " + tavlen::path_text(entry) + ": " + copied.error() + ".");
      }
    } else {
      return refused(entry, kind);
    }
  }
  return {};
}

std::string runaway_folder_name(const fs::path& base, const fs::path& path) {
  const fs::path relative = path.lexically_relative(base);
  if (relative.empty() || relative == "." || *relative.begin() == "..") {
    return tavlen::path_text(path);
  }
  return tavlen::path_text(*relative.begin());
}

}  // namespace tavlen::project
