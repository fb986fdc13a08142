// Research files: classifying an extension and copying a file into the project as a document.
#include "import/research_files.h"

#include <array>
#include <system_error>

#include "binder/document_create.h"
#include "common/atomic_file.h"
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
  return stored_extension_text(std::string_view(ext).substr(1));
}

std::string stored_extension_text(std::string_view extension) {
  if (extension.size() > kMaxExtensionLength) return {};
  std::string ext(extension);
  for (char& c : ext) {
    if (!ascii_alnum(c)) return {};
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

namespace {

// Makes the kind's folder, lets `write` make the file under a new id and builds the record.
template <class Write>
Result<PreparedResearchFile> prepare(const fs::path& project_folder, std::string name, const std::string& ext,
                                     const std::string& parent_id, Write&& write) {
  const FileClass file_class = classify_file(ext);
  const std::string id = new_uuid();
  const std::string stored_name = ext.empty() ? id : id + "." + ext;
  const fs::path folder = project_folder / "research" / file_class.folder;
  const fs::path target = folder / stored_name;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return err(ec.message());
  ec = write(target);
  if (ec) {
    // A write cut short (a full disk) leaves no half file behind.
    std::error_code ignored;
    if (ec != std::errc::file_exists) fs::remove(target, ignored);
    return err(ec.message());
  }
  PreparedResearchFile prepared;
  binder::Document& doc = prepared.doc;
  doc.id = id;
  doc.parent_id = parent_id;
  doc.name = std::move(name);
  doc.doc_type = "imported";
  doc.created_at = now_rfc3339();
  doc.updated_at = doc.created_at;
  doc.file_path = "research/" + file_class.folder + "/" + stored_name;
  doc.file_type = file_class.kind;
  doc.mime_type = file_class.mime_type;
  prepared.file = target;
  return prepared;
}

// Stores the record as the parent's last child; removes the file again when that fails.
Result<binder::Document> insert_last(project::Database& db, PreparedResearchFile prepared) {
  auto remove_file = [&] {
    std::error_code ignored;
    fs::remove(prepared.file, ignored);
  };
  auto position = binder::next_child_position(db, prepared.doc.parent_id.value_or(""));
  if (!position) {
    remove_file();
    return position.take_error();
  }
  prepared.doc.position = *position;
  if (auto created = binder::create_document(db, prepared.doc); !created) {
    remove_file();
    return created.take_error();
  }
  return std::move(prepared.doc);
}

}  // namespace

Result<PreparedResearchFile> prepare_research_copy(const fs::path& project_folder, std::string name,
                                                   const fs::path& source, const std::string& parent_id) {
  return prepare(project_folder, std::move(name), stored_extension(source), parent_id, [&](const fs::path& target) {
    std::error_code ec;
    fs::copy_file(source, target, ec);
    return ec;
  });
}

Result<PreparedResearchFile> prepare_research_bytes(const fs::path& project_folder, std::string name,
                                                    std::string_view extension, std::string_view bytes,
                                                    const std::string& parent_id) {
  return prepare(project_folder, std::move(name), stored_extension_text(extension), parent_id,
                 [&](const fs::path& target) {
                   Status written = tavlen::write_file_atomic(target, bytes);
                   return written ? std::error_code() : std::make_error_code(std::errc::io_error);
                 });
}

Result<binder::Document> import_file_as_document(project::Database& db, const fs::path& project_folder,
                                                 const fs::path& source, const std::string& parent_id) {
  std::string name = source.filename().string();
  if (name.empty() || !is_valid_utf8(name)) name = "file";
  auto prepared = prepare_research_copy(project_folder, std::move(name), source, parent_id);
  if (!prepared) return prepared.take_error();
  return insert_last(db, std::move(*prepared));
}

Result<binder::Document> import_bytes_as_document(project::Database& db, const fs::path& project_folder,
                                                  std::string name, std::string_view extension, std::string_view bytes,
                                                  const std::string& parent_id) {
  auto prepared = prepare_research_bytes(project_folder, std::move(name), extension, bytes, parent_id);
  if (!prepared) return prepared.take_error();
  return insert_last(db, std::move(*prepared));
}

}  // namespace tavlen::import
