// The dispatch of "import_manuscript" by the file's extension.
#include "import/ingest.h"

#include "common/text.h"
#include "import/docx_import.h"
#include "import/epub_import.h"
#include "import/imported_docs.h"
#include "import/scriv_import.h"

namespace tavlen::import {

std::string file_extension(const std::filesystem::path& file) {
  std::string name = file.filename().native();
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  std::string extension = name.substr(dot + 1);
  if (!tavlen::is_valid_utf8(extension)) return {};
  return tavlen::ascii_lower(extension);
}

Result<std::string> ingest_file(const std::filesystem::path& file, const IngestTarget& target) {
  std::string extension = file_extension(file);
  // Read before the type is judged, as every import of a file starts.
  auto before = doc_ids(target.db);
  Result<std::string> imported = tavlen::err("Unsupported file type: ." + extension);
  if (extension == "zip") imported = ingest_scriv_zip(file, target);
  if (extension == "docx") imported = ingest_docx(file, target.db, target.services, target.draft_id, target.images_dir);
  if (extension == "epub") imported = ingest_epub(file, target.db, target.services, target.draft_id, target.images_dir);
  if (!imported) return imported;
  mark_prologue_and_epilogue(target.db, before);
  return imported;
}

}  // namespace tavlen::import
