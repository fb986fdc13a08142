// The DOCX reader: a WordprocessingML package's bytes read into the plain `DocxPackage` record
// (body, comments, comment extensions, notes, relationships and the pictures the body shows)
// and its styles and numbering into a `DocxOutline`, bounded on any bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"
#include "import/docx_model.h"
#include "import/docx_outline.h"
#include "import/internal/import_limits.h"

namespace tavlen::import {

// A manuscript is read whole into memory: larger files are refused before they are read.
inline constexpr std::uint64_t kMaxDocxFileSize = kImportLimits.docx_file_bytes;
// No part of a real manuscript comes near this; a larger entry is refused before it is unpacked
// (a ZIP bomb claims gigabytes in a few kilobytes).
inline constexpr std::uint64_t kMaxDocxEntrySize = kImportLimits.docx.member_bytes;
// Parts are read until this much has been unpacked in all; the rest count as missing.
inline constexpr std::uint64_t kMaxDocxUnpacked = kImportLimits.docx.unpacked_bytes;

// What one package holds: the document as read, and its styles and numbering.
struct DocxRead {
  DocxPackage package;
  DocxOutline outline;
};

// Reads a package from its bytes. A file that is no ZIP archive, has no readable main document
// part, whose main part is no well-formed XML, or that is too large fails with "docx parse
// error: " and a reason (naming the damaged part and the place of its fault); damaged or missing
// side parts (styles, numbering, comments, notes, pictures) contribute what could be read, an XML
// error ending a side part's reading keeping what came before it.
Result<DocxRead> read_docx(std::string bytes);

// A Word document saved with a password is no ZIP package but an OLE compound file that holds the
// encrypted package ("EncryptionInfo", "EncryptedPackage"), which nothing can read without it.
bool is_password_protected_docx(std::string_view bytes);

}  // namespace tavlen::import
