// The guarded copy of a book's own folders.
#include "project/owned_folders.h"

#include "common/text.h"
#include "project/backup_archive.h"

namespace tavlen::project {

Status copy_owned_content(const fs::path& old_project_file, const fs::path& old_folder,
                          const fs::path& new_folder) {
  for (const auto& owned : backup::existing_owned_dirs(old_folder, old_project_file)) {
    const fs::path target = new_folder / owned.name;
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return err(ec.message());
    auto copied = copy_dir_filtered_inner(owned.path, target, 0,
                                          std::chrono::steady_clock::now() + kCopyBudget,
                                          owned.path);
    if (!copied) return copied;
  }
  return {};
}

Status copy_dir_filtered_inner(const fs::path& source, const fs::path& target, int depth,
                               std::chrono::steady_clock::time_point deadline,
                               const fs::path& base) {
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
    if (fs::is_directory(entry, ec)) {
      fs::create_directories(entry_target, ec);
      if (ec) return err(ec.message());
      auto copied = copy_dir_filtered_inner(entry, entry_target, depth + 1, deadline, base);
      if (!copied) return copied;
    } else {
      fs::copy_file(entry, entry_target, fs::copy_options::overwrite_existing, ec);
      if (ec) return err(ec.message());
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
