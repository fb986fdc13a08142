// Research files: classifying an extension and copying a file into the project as a document.
#include "import/research_files.h"

#include "import/import_plan.h"

#include <array>
#include <system_error>

#include "binder/document_create.h"
#include "common/atomic_file.h"
#include "common/clock.h"
#include "common/ids.h"
#include "common/text.h"
#include "project/sql_params.h"

namespace tavlen::import {

namespace fs = std::filesystem;

namespace {

// Longer "extensions" are parts of a file name, not a type; they would also make long names.
constexpr std::size_t kMaxExtensionLength = 16;

// The views point at string literals, which live as long as the program; classify_file copies them
// into strings for its answer.
struct KnownExtension {
  std::string_view extension;
  std::string_view kind;
  std::string_view folder;
  std::string_view mime_type;
};

// Extensions stand here in lower case without a dot, since they are compared exactly. The array
// size must match the number of rows: with a larger one the spare rows have an empty extension,
// and a file without an extension would match them and get an empty kind and folder.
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

// Written out because std::isalnum depends on the locale and is undefined for negative char
// values, which the bytes of non-ASCII names can have.
bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

// "PNG" would come out as "other", so callers pass the extension through clean_extension or
// stored_extension first.
FileClass classify_file(std::string_view extension) {
  for (const auto& known : kKnown) {
    if (known.extension == extension) {
      return {std::string(known.kind), std::string(known.folder), std::string(known.mime_type)};
    }
  }
  return {"other", "files", "application/octet-stream"};
}

namespace {

// An extension as it is stored: lower case, ASCII letters and digits only, else none.
std::string clean_extension(std::string ext) {
  // The length is counted in bytes: 16 still pass, 17 do not.
  if (ext.empty() || ext.size() > kMaxExtensionLength) return {};
  for (char& c : ext) {
    // One unfit character drops the whole extension, not just that character: "JPG" becomes "jpg",
    // but "tar-gz" becomes empty. As the result is put into a file name, no slash or dot can reach
    // the path through it.
    if (!ascii_alnum(c)) return {};
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

// A record for a file stored under "research"; the position is set when it is inserted.
binder::Document research_record(const std::string& id, const std::string& parent_id, std::string name,
                                 const std::string& file_path, const std::string& kind, const std::string& mime_type) {
  // The id is also the stored file's name without its extension, so the caller must pass the same
  // id here and in file_path. The source URL is left unset; only the web page functions fill it
  // in.
  binder::Document doc;
  doc.id = id;
  doc.parent_id = parent_id;
  doc.name = std::move(name);
  doc.doc_type = "imported";
  doc.created_at = now_rfc3339();
  doc.updated_at = doc.created_at;
  doc.file_path = file_path;
  doc.file_type = kind;
  doc.mime_type = mime_type;
  return doc;
}

// Writes bytes as a new file of a research folder, whole or not at all.
Status write_research_file(const fs::path& folder, const fs::path& target, std::string_view bytes) {
  std::error_code ec;
  // A folder that already exists is no error here, so this can run before each write.
  fs::create_directories(folder, ec);
  if (ec) return err(ec.message());
  return write_file_atomic(target, bytes);
}

}  // namespace

// Only the last extension counts, and its dot is cut off: "photo.JPG" gives "jpg", "a.tar.gz"
// gives "gz". A name ending in a dot has the extension ".", which is too short and gives none, and
// a name like ".profile" has none by the rules of std::filesystem.
std::string stored_extension(const fs::path& source) {
  std::string ext = source.extension().string();
  if (ext.size() < 2) return {};
  return clean_extension(ext.substr(1));
}

// The query gathers the folder and all its ancestors, then answers one number: 0 when the id
// matches no document, 1 when Research is among them, 2 otherwise. The folder itself is the first
// row, so Research passes too. A folder two levels below Research gathers three rows and gives 1.
Status check_research_parent(project::Database& db, const std::string& parent_id) {
  // Up the parent links from the folder; UNION keeps a loop of parents from walking for good.
  auto found = project::sql::first_int(db,
                                       "WITH RECURSIVE up(id, parent_id, role) AS ("
                                       " SELECT id, parent_id, system_role FROM documents WHERE id = ?1"
                                       " UNION SELECT d.id, d.parent_id, d.system_role FROM documents d"
                                       " JOIN up ON d.id = up.parent_id)"
                                       " SELECT CASE WHEN NOT EXISTS(SELECT 1 FROM up) THEN 0"
                                       " WHEN EXISTS(SELECT 1 FROM up WHERE role = 'research') THEN 1 ELSE 2 END",
                                       {parent_id});
  if (!found) return found.take_error();
  // A query without a value is treated like a missing folder, so it refuses and does not let the
  // file through.
  switch (found->value_or(0)) {
    case 0:
      return err("The folder chosen for this no longer exists; it may have been deleted in another window. "
                 "Choose a folder in Research.");
    case 1:
      return {};
    default:
      return err("Research files and web pages go into Research or a folder inside it. Choose a folder there.");
  }
}

// Takes over a file that is already on disk: from here on either its row exists or the file is
// removed. The caller holds the database lock, so that no other insert takes the position between
// the count and the insert.
Result<binder::Document> insert_research_file(project::Database& db, PreparedResearchFile prepared) {
  // An error of the removal is dropped, so that the caller sees the database's error, which is the
  // reason for the failure.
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
  // The move is needed: a member of a parameter is not moved on return by itself, and the record
  // would be copied.
  return std::move(prepared.doc);
}

// Needs no database, so an importer can call it before its own transaction; if it then does not
// insert the document, removing the file is up to the importer.
Result<PreparedResearchFile> prepare_research_copy(const fs::path& project_folder, std::string name,
                                                   const fs::path& source, const std::string& parent_id) {
  const std::string ext = stored_extension(source);
  const FileClass file_class = classify_file(ext);
  const std::string id = new_uuid();
  // Naming the file by its id keeps two sources called "scan.pdf" apart; the name the author knows
  // is kept only in the document.
  const std::string stored_name = ext.empty() ? id : id + "." + ext;
  const fs::path folder = project_folder / "research" / file_class.folder;
  const fs::path target = folder / stored_name;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return err(ec.message());
  // Synced before the answer, since the book's row naming the copy is committed after it; a copy
  // cut short (a full disk) leaves no half file behind.
  if (Status copied = copy_file_synced(source, target); !copied) return err(copied.error());
  // The document gets the path relative to the project, with "/" on every platform, as in
  // "research/files/{id}.pdf", so it still holds when the project folder is moved. The full path
  // goes along only for removing the file when the insert fails.
  return PreparedResearchFile{research_record(id, parent_id, std::move(name),
                                              "research/" + file_class.folder + "/" + stored_name, file_class.kind,
                                              file_class.mime_type),
                              target};
}

Result<PreparedResearchFile> prepare_research_bytes(const fs::path& project_folder, std::string name,
                                                    std::string_view extension, std::string_view bytes,
                                                    const std::string& parent_id, std::string id) {
  // This extension comes straight from the caller, so it is cleaned before it chooses the folder
  // and becomes part of the file name: "PNG" is stored as "png" under "images".
  const std::string ext = clean_extension(std::string(extension));
  const FileClass file_class = classify_file(ext);
  if (id.empty()) id = new_uuid();
  const std::string stored_name = ext.empty() ? id : id + "." + ext;
  const fs::path folder = project_folder / "research" / file_class.folder;
  if (Status written = write_research_file(folder, folder / stored_name, bytes); !written) return written.take_error();
  return PreparedResearchFile{research_record(id, parent_id, std::move(name),
                                              "research/" + file_class.folder + "/" + stored_name, file_class.kind,
                                              file_class.mime_type),
                              folder / stored_name};
}

// Does not go through classify_file: ".html" is not in its table and would be filed as "other"
// under "files". Folder, kind and MIME type are fixed here instead.
Result<PreparedResearchFile> prepare_webpage(const fs::path& project_folder, std::string name, std::string_view html,
                                             std::optional<std::string> source_url, const std::string& parent_id,
                                             std::string id) {
  if (id.empty()) id = new_uuid();
  const fs::path folder = project_folder / "research" / "pages";
  const fs::path target = folder / (id + ".html");
  if (Status written = write_research_file(folder, target, html); !written) return written.take_error();
  binder::Document doc =
      research_record(id, parent_id, std::move(name), "research/pages/" + id + ".html", "webpage", "text/html");
  doc.source_url = std::move(source_url);
  return PreparedResearchFile{std::move(doc), target};
}

Result<binder::Document> import_file_as_document(project::Database& db, const fs::path& project_folder,
                                                 const fs::path& source, const std::string& parent_id) {
  std::string name = source.filename().string();
  // A path that ends in a slash has no file name, and a name that is not UTF-8 cannot be kept as
  // text. The extension is read from the source itself, so the stored file keeps it even when the
  // document is called "file".
  if (name.empty() || !is_valid_utf8(name)) name = "file";
  auto prepared = prepare_research_copy(project_folder, std::move(name), source, parent_id);
  if (!prepared) return prepared.take_error();
  return insert_research_file(db, std::move(*prepared));
}

// No id is passed on, so the document gets a new one.
Result<binder::Document> import_bytes_as_document(project::Database& db, const fs::path& project_folder,
                                                  std::string name, std::string_view extension, std::string_view bytes,
                                                  const std::string& parent_id) {
  auto prepared = prepare_research_bytes(project_folder, std::move(name), extension, bytes, parent_id);
  if (!prepared) return prepared.take_error();
  return insert_research_file(db, std::move(*prepared));
}

// The page is on disk before its row is inserted, so a row never names a page that was not
// written.
Result<binder::Document> create_webpage_document(project::Database& db, const fs::path& project_folder,
                                                 std::string name, std::string_view html,
                                                 std::optional<std::string> source_url, const std::string& parent_id) {
  auto prepared = prepare_webpage(project_folder, std::move(name), html, std::move(source_url), parent_id);
  if (!prepared) return prepared.take_error();
  return insert_research_file(db, std::move(*prepared));
}

// Reads and writes no file: the plan holds the record, the relative path to store under and the
// source to take the bytes from. Folder, name and kind are worked out as in prepare_research_copy,
// so a change to one belongs in the other as well.
PlannedDoc plan_research_copy(std::string name, const fs::path& source, const std::string& parent_id) {
  const std::string ext = stored_extension(source);
  const FileClass file_class = classify_file(ext);
  const std::string id = new_uuid();
  const std::string path = "research/" + file_class.folder + "/" + (ext.empty() ? id : id + "." + ext);
  PlannedDoc planned;
  planned.doc = research_record(id, parent_id, std::move(name), path, file_class.kind, file_class.mime_type);
  planned.file = PlannedFile{path, source};
  return planned;
}

// The planned twin of prepare_research_bytes. The bytes are taken by value and moved into the
// plan, so they do not depend on the caller's buffer.
PlannedDoc plan_research_bytes(std::string name, std::string_view extension, std::string bytes,
                               const std::string& parent_id, std::string id) {
  const std::string ext = clean_extension(std::string(extension));
  const FileClass file_class = classify_file(ext);
  if (id.empty()) id = new_uuid();
  const std::string path = "research/" + file_class.folder + "/" + (ext.empty() ? id : id + "." + ext);
  PlannedDoc planned;
  planned.doc = research_record(id, parent_id, std::move(name), path, file_class.kind, file_class.mime_type);
  planned.file = PlannedFile{path, std::move(bytes)};
  return planned;
}

// The same path and record as prepare_webpage gives, with the page's text kept in the plan and not
// written. An importer that passes an id can refer to the page before it is stored.
PlannedDoc plan_webpage(std::string name, std::string html, std::optional<std::string> source_url,
                        const std::string& parent_id, std::string id) {
  if (id.empty()) id = new_uuid();
  const std::string path = "research/pages/" + id + ".html";
  PlannedDoc planned;
  planned.doc = research_record(id, parent_id, std::move(name), path, "webpage", "text/html");
  planned.doc.source_url = std::move(source_url);
  planned.file = PlannedFile{path, std::move(html)};
  return planned;
}

}  // namespace tavlen::import
