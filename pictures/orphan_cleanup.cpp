// The clean-up of unused pictures.
#include "pictures/orphan_cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "binder/document_record.h"
#include "common/text.h"
#include "pictures/image_names.h"
#include "pictures/picture_refs.h"
#include "pictures/picture_store.h"
#include "project/project_settings.h"
#include "project/stored_style.h"

namespace tavlen::pictures {

namespace fs = std::filesystem;
using tavlen::Json;
using tavlen::Result;
using tavlen::Status;

namespace {

using Names = std::unordered_set<std::string>;

void add(Names& names, const std::optional<std::string>& name) {
  if (name && !name->empty()) names.insert(*name);
}

void add_body(Names& names, const std::string& body) {
  for_each_picture_src(body, [&](const std::string& src) { add(names, src); });
}

// Every text anywhere inside a JSON value.
void add_all_texts(Names& names, const Json& value) {
  if (value.is_string()) add(names, value.get<std::string>());
  else if (value.is_structured())
    for (const Json& child : value) add_all_texts(names, child);
}

// A codex entry's gallery under "media": the interface stores it as text holding a JSON list of
// names (or, from older books, one name); a list stored as JSON itself is read too. Text that is
// not JSON counts as one name, so that nothing in doubt is deleted.
void add_gallery(Names& names, const Json& media) {
  if (!media.is_string()) return add_all_texts(names, media);
  const std::string& text = media.get_ref<const std::string&>();
  Json parsed = Json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return add(names, text);
  add_all_texts(names, parsed);
}

// The six picture keys of the book design.
Status add_style_pictures(Names& names, project::Database& db, const project::Services& services) {
  Json style;
  if (services.style) {
    auto loaded = project::load_project_style(db, services);
    if (!loaded) return loaded.take_error();
    style = std::move(*loaded);
  } else {
    auto text = project::read_project_style_text(db);  // without the style model: the stored text as it is
    if (!text) return text.take_error();
    if (!*text) return {};
    style = Json::parse(**text, nullptr, false);
    if (style.is_discarded()) return tavlen::err("The stored book design is not JSON.");
  }
  static const std::pair<const char*, const char*> kKeys[] = {
      {"scene_break", "custom_path"},      {"chapter_header", "ornament_image"},   {"page_background", "image"},
      {"forced_edge", "image"},            {"book_metadata", "author_photo_path"}, {"book_metadata", "cover_image_path"},
  };
  for (auto [record, field] : kKeys) {
    const Json* part = style.is_object() && style.contains(record) ? &style[record] : nullptr;
    if (part && part->is_object() && part->contains(field) && (*part)[field].is_string())
      add(names, (*part)[field].get<std::string>());
  }
  return {};
}

// A query's text columns, each a picture name or JSON to pass to `use`.
Status each_text(project::Database& db, const char* sql, const std::function<void(const project::Statement&)>& use) {
  auto stmt = db.prepare(sql);
  if (!stmt) return stmt.take_error();
  return stmt->each_row([&] { use(*stmt); });
}

Status add_settings_pictures(Names& names, project::Database& db) {
  auto background = project::read_project_setting(db, "bg_image");
  if (!background) return background.take_error();
  add(names, *background);
  auto view = project::read_project_setting(db, "timeline_view");
  if (!view) return view.take_error();
  if (*view) {
    Json parsed = Json::parse(**view, nullptr, false);
    if (parsed.is_object() && parsed.contains("background") && parsed["background"].is_object()) {
      const Json& file = parsed["background"]["file"];
      if (file.is_string()) add(names, file.get<std::string>());
    }
  }
  return {};
}

}  // namespace

Result<Names> used_picture_names(project::Database& db, const project::Services& services) {
  Names names;
  auto documents = binder::get_all_documents(db);
  if (!documents) return documents.take_error();
  for (const binder::Document& doc : *documents) {
    add(names, doc.title_image_path);
    add_body(names, doc.content);
  }
  if (Status style = add_style_pictures(names, db, services); !style) return style.take_error();
  if (Status settings = add_settings_pictures(names, db); !settings) return settings.take_error();
  Status codex = each_text(db, "SELECT portrait_path, fields FROM codex_entries", [&](const project::Statement& row) {
    add(names, row.optional_text_at(0));
    Json fields = Json::parse(row.text_at(1), nullptr, false);
    if (fields.is_object() && fields.contains("media")) add_gallery(names, fields["media"]);
  });
  if (!codex) return codex.take_error();
  Status snapshots = each_text(db, "SELECT content, title_image FROM snapshots", [&](const project::Statement& row) {
    add_body(names, row.text_at(0));
    add(names, row.optional_text_at(1));
  });
  if (!snapshots) return snapshots.take_error();
  return names;
}

Result<std::int64_t> cleanup_orphaned_images(project::AppState& state) {
  std::lock_guard path_lock(state.project_path_mutex);
  std::optional<fs::path> project_file;
  if (!state.project_path.empty()) project_file = state.project_path;
  auto images_dir = get_images_dir(project_file);
  if (!images_dir) return images_dir.take_error();
  std::lock_guard db_lock(state.db_mutex);
  auto used = used_picture_names(state.db, state.services);
  if (!used) return used.take_error();
  // Opened without following a link: a picture folder that is a link may lead to any folder of
  // the author's (a book folder received or synced so), whose pictures this book does not name
  // and must not delete. Removal goes through this descriptor, so it stays in the folder judged.
  int dir_fd = ::open(images_dir->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) {
      return tavlen::err("The picture folder " + tavlen::path_text(*images_dir) +
                         " is a link to another folder, so no picture is removed from it: the pictures "
                         "there need not be this book's.");
    }
    return tavlen::err(std::strerror(errno));
  }
  DIR* listing = ::fdopendir(dir_fd);
  if (!listing) {
    const int error = errno;
    ::close(dir_fd);
    return tavlen::err(std::strerror(error));
  }
  std::unique_ptr<DIR, int (*)(DIR*)> closed(listing, ::closedir);
  std::vector<std::string> entries;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") entries.push_back(std::move(name));
  }
  if (errno != 0) return tavlen::err(std::strerror(errno));

  std::int64_t deleted = 0;
  for (const std::string& file : entries) {
    std::string name = tavlen::utf8_lossy(file);
    if (!has_picture_ending(name) || used->contains(name)) continue;
    // Only a regular file is a stored picture; a link is left alone, whatever it leads to.
    struct stat st {};
    if (::fstatat(dir_fd, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlinkat(dir_fd, file.c_str(), 0) != 0) continue;
    (void)delete_image_name(state.db, name);
    ++deleted;
  }
  return deleted;
}

}  // namespace tavlen::pictures
