// A document's title picture: uploading, assigning and clearing it.
#include "pictures/title_images.h"

#include <mutex>
#include <optional>

#include "binder/document_properties.h"
#include "binder/document_record.h"
#include "common/atomic_file.h"
#include "pictures/backgrounds.h"
#include "pictures/picture_store.h"

namespace tavlen::pictures {

namespace fs = std::filesystem;
using tavlen::err;
using tavlen::Result;
using tavlen::Status;

namespace {

// The document must still exist: an update of no row would otherwise pass for a success. The
// caller holds the database lock.
Status check_document(project::Database& db, const std::string& document_id) {
  // The lookup has two ways to come back without a document: a failed query, whose error goes on
  // unchanged, and a query that worked but found no row, which becomes kNoSuchDocument.
  auto doc = binder::get_document_by_id(db, document_id);
  if (!doc) return doc.take_error();
  if (!*doc) return err(kNoSuchDocument);
  return {};
}

// Check and update run under one hold of the database lock, so no other holder of that lock can
// remove the document between them. An empty `picture` clears the title picture.
Status assign(project::AppState& state, const std::string& document_id, const std::optional<std::string>& picture) {
  std::lock_guard db_lock(state.db_mutex);
  if (auto exists = check_document(state.db, document_id); !exists) return exists;
  return binder::update_document_title_image(state.db, document_id, picture);
}

}  // namespace

Result<std::string> upload_document_title_image(project::AppState& state, const std::string& document_id,
                                                const std::string& source_path) {
  // Held until the return, so the project path read here, and the images directory derived from
  // it, still belong together when the name is assigned.
  std::lock_guard path_lock(state.project_path_mutex);
  std::optional<fs::path> project_file;
  if (!state.project_path.empty()) project_file = state.project_path;
  auto images_dir = get_images_dir(project_file);
  if (!images_dir) return images_dir.take_error();
  std::string ext = source_extension(source_path, "jpg");
  if (!is_accepted_source_extension(ext)) return err("Unsupported image type: " + ext);
  {
    // This early check spares reading and converting a file for a document that is gone. The block
    // ends the lock before that slow work, and because assign locks the same mutex again. The
    // document may vanish in between, which is why assign repeats the check.
    std::lock_guard db_lock(state.db_mutex);
    if (auto exists = check_document(state.db, document_id); !exists) return exists.take_error();
  }
  auto bytes = tavlen::read_chosen_file(source_path, kPictureFileLimit);
  if (!bytes) return bytes.take_error();
  auto picture = image_for_project(ext, std::move(*bytes));
  if (!picture) return picture.take_error();
  auto stored = store_picture(*images_dir, *picture);
  if (!stored) return stored.take_error();
  // The database lock is taken inside the path lock, the order of every picture command.
  if (auto updated = assign(state, document_id, *stored); !updated) return updated.take_error();
  return stored;
}

Status set_document_title_image(project::AppState& state, const std::string& document_id,
                                const std::string& filename) {
  return assign(state, document_id, filename);
}

Status clear_document_title_image(project::AppState& state, const std::string& document_id) {
  return assign(state, document_id, std::nullopt);
}

}  // namespace tavlen::pictures
