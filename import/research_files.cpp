// Research files: classifying an extension and copying a file into the project as a document.
#include "import/research_files.h"

#include <array>
#include <system_error>

#include "binder/document_create.h"
#include "common/clock.h"
#include "common/ids.h"
#include "common/text.h"

namespace tavlen::import {

namespace fs = std::filesystem;

namespace {

// Longer "extensions" are parts of a file name, not a type; they would also make long names.
constexpr std::size_t kMaxExtensionLength = 16;

struct KnownExtension {
  std::string_view extension;
  std::string_view kind;
  std::string_view folder;
  std::string_view mime_type;
};

constexpr std::array<KnownExtension, 11> kKnown = {{
    {"jpg", "image", "images", "image/jpeg"},
    {"jpeg", "image", "images", "image/jpeg"},
    {"png", "image", "images", "image/png"},
    {"gif", "image", "images", "image/gif"},
    {"webp", "image", "images", "image/webp"},
    {"avif", "image", "images", "image/avif"},
    {"svg", "image", "images", "image/svg+xml"},
    {"pdf", "pdf", "files", "application/pdf"},
    {"txt", "text", "files", "text/plain"},
    {"md", "text", "files", "text/markdown"},
    {"docx", "docx", "files", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
}};

bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

FileClass classify_file(std::string_view extension) {
  for (const auto& known : kKnown) {
    if (known.extension == extension) {
      return {std::string(known.kind), std::string(known.folder), std::string(known.mime_type)};
    }
  }
  return {"other", "files", "application/octet-stream"};
}

std::string stored_extension(const fs::path& source) {
  std::string ext = source.extension().string();
  if (ext.size() < 2) return {};
  ext.erase(0, 1);
  if (ext.size() > kMaxExtensionLength) return {};
  for (char& c : ext) {
    if (!ascii_alnum(c)) return {};
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

Result<binder::Document> import_file_as_document(project::Database& db, const fs::path& project_folder,
                                                 const fs::path& source, const std::string& parent_id) {
  const std::string ext = stored_extension(source);
  const FileClass file_class = classify_file(ext);
  std::string name = source.filename().string();
  if (name.empty() || !is_valid_utf8(name)) name = "file";

  const std::string id = new_uuid();
  const std::string stored_name = ext.empty() ? id : id + "." + ext;
  const fs::path folder = project_folder / "research" / file_class.folder;
  const fs::path target = folder / stored_name;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return err(ec.message());
  fs::copy_file(source, target, ec);
  if (ec) {
    // A copy cut short (a full disk) leaves no half file behind.
    std::error_code ignored;
    if (ec != std::errc::file_exists) fs::remove(target, ignored);
    return err(ec.message());
  }
  auto remove_copy = [&] {
    std::error_code ignored;
    fs::remove(target, ignored);
  };

  auto position = binder::next_child_position(db, parent_id);
  if (!position) {
    remove_copy();
    return position.take_error();
  }
  binder::Document doc;
  doc.id = id;
  doc.parent_id = parent_id;
  doc.name = std::move(name);
  doc.doc_type = "imported";
  doc.position = *position;
  doc.created_at = now_rfc3339();
  doc.updated_at = doc.created_at;
  doc.file_path = "research/" + file_class.folder + "/" + stored_name;
  doc.file_type = file_class.kind;
  doc.mime_type = file_class.mime_type;
  if (auto created = binder::create_document(db, doc); !created) {
    remove_copy();
    return created.take_error();
  }
  return doc;
}

}  // namespace tavlen::import
