// The DOCX package: the parts of an Office Open XML file, their relationships and content types,
// the document properties, and the ZIP that holds them ("[Content_Types].xml" first).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "common/result.h"

namespace tavlen::docx {

// Relationship types, by the last word of their address.
std::string relationship_type(std::string_view kind);  // "styles" -> ".../relationships/styles"

struct Relationship {
  std::string id;      // "rId1"
  std::string type;    // the full type address
  std::string target;  // relative to the part's folder, or an outside address
  bool external = false;
};

// One file of the package.
struct PackageFile {
  std::string name;          // "word/document.xml", without a leading "/"
  std::string content_type;  // for an Override; "" for a file typed by its extension
  std::string bytes;
};

// An XML part as stored: the declaration, then the tree without added white space.
std::string xml_part_text(const pugi::xml_document& doc);

// The XML of a relationships part.
std::string relationships_xml(const std::vector<Relationship>& rels);

// The XML of "[Content_Types].xml": one Default per extension that the files without their own
// type use (rels, xml, png, jpeg, gif, bmp), one Override per file that names its type.
std::string content_types_xml(const std::vector<PackageFile>& files);

// The core and extended properties.
struct PackageProperties {
  std::string title;
  std::string creator;
  std::string language;
  std::string created;  // W3C date-time; also the modification time
};
std::string core_properties_xml(const PackageProperties& props);
std::string app_properties_xml();

// The content type of a picture by its extension ("png" -> "image/png"); "" for one the package
// does not hold.
std::string media_content_type(std::string_view extension);

// The ZIP of the files, "[Content_Types].xml" and the package relationships (to the main document
// "word/document.xml" and the two property parts) added in front; the error names what failed.
Result<std::string> pack_files(const std::vector<PackageFile>& files, const PackageProperties& props);

}  // namespace tavlen::docx
