// The DOCX package: relationships, content types, document properties and the ZIP around them.
#include "docx/package.h"

#include <set>

#include <pugixml.hpp>

#include "common/clock.h"
#include "common/text.h"
#include "common/zip_archive.h"

namespace tavlen::docx {

namespace {

// Builds the fixed XML parts of a DOCX and zips them with the caller's files. The control path
// runs through pack_files: it puts the two property parts before the caller's files, derives the
// content types from that joined list, and writes those types and the package relationships ahead
// of the rest. The XML builders each fill a pugixml tree and finish in xml_part_text, so they
// share one declaration and one encoding. No state outlives a call.
constexpr const char* kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";

// A dot counts only after the last slash: "word/media.d/image" gives "", while "_rels/.rels" gives
// "rels". The case is kept, so "A.PNG" gives "PNG".
std::string extension_of(std::string_view name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  return std::string(name.substr(dot + 1));
}

}  // namespace

// pugixml hands its output over in pieces, which the sink joins. Its own declaration is switched
// off because the line put in front also states the encoding and standalone; a declaration node
// inside the tree would still be written, so callers must not add one.
std::string xml_part_text(const pugi::xml_document& doc) {
  struct Sink : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
  } sink;
  doc.save(sink, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + sink.out;
}

// Core properties belong to the packaging standard and so have another base address than the
// office types. The kind is appended unchecked: a misspelt one gives an address that readers do
// not know.
std::string relationship_type(std::string_view kind) {
  if (kind == "core-properties") {
    return "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
  }
  return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + std::string(kind);
}

std::string relationships_xml(const std::vector<Relationship>& rels) {
  pugi::xml_document doc;
  auto root = doc.append_child("Relationships");
  root.append_attribute("xmlns") = kRelsNs;
  // Ids are written as given, without a check for duplicates, and must be unique within one part.
  for (const Relationship& rel : rels) {
    auto node = root.append_child("Relationship");
    node.append_attribute("Id") = rel.id.c_str();
    node.append_attribute("Type") = rel.type.c_str();
    node.append_attribute("Target") = rel.target.c_str();
    // A relationship without TargetMode counts as internal, so only outside addresses need the
    // attribute.
    if (rel.external) node.append_attribute("TargetMode") = "External";
  }
  return xml_part_text(doc);
}

// The comparison is case-sensitive, so "PNG" gives "". pack_files also uses the answer to tell
// pictures from other files.
std::string media_content_type(std::string_view extension) {
  if (extension == "png") return "image/png";
  if (extension == "jpeg" || extension == "jpg") return "image/jpeg";
  if (extension == "gif") return "image/gif";
  if (extension == "bmp") return "image/bmp";
  return "";
}

std::string content_types_xml(const std::vector<PackageFile>& files) {
  pugi::xml_document doc;
  auto root = doc.append_child("Types");
  root.append_attribute("xmlns") = kTypesNs;
  auto add_default = [&](const std::string& ext, const std::string& type) {
    auto node = root.append_child("Default");
    node.append_attribute("Extension") = ext.c_str();
    node.append_attribute("ContentType") = type.c_str();
  };
  add_default("rels", "application/vnd.openxmlformats-package.relationships+xml");
  add_default("xml", "application/xml");
  // An extension may have only one Default. The set lets the first of several PNG files write it
  // and the others pass; rels and xml are skipped in the loop because their entries are already
  // written.
  std::set<std::string> media;
  for (const PackageFile& file : files) {
    if (!file.content_type.empty()) continue;
    const std::string ext = extension_of(file.name);
    if (ext == "rels" || ext == "xml") continue;
    if (media.insert(ext).second) add_default(ext, media_content_type(ext));
  }
  for (const PackageFile& file : files) {
    if (file.content_type.empty()) continue;
    auto node = root.append_child("Override");
    // Part names here start at the package root, so "word/document.xml" becomes
    // "/word/document.xml". pugixml copies the value, so the temporary string may end with the
    // statement.
    node.append_attribute("PartName") = ("/" + file.name).c_str();
    node.append_attribute("ContentType") = file.content_type.c_str();
  }
  return xml_part_text(doc);
}

std::string core_properties_xml(const PackageProperties& props) {
  pugi::xml_document doc;
  auto root = doc.append_child("cp:coreProperties");
  root.append_attribute("xmlns:cp") =
      "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
  root.append_attribute("xmlns:dc") = "http://purl.org/dc/elements/1.1/";
  root.append_attribute("xmlns:dcterms") = "http://purl.org/dc/terms/";
  root.append_attribute("xmlns:dcmitype") = "http://purl.org/dc/dcmitype/";
  root.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
  // The serializer writes a control character as a character reference, which XML 1.0 forbids
  // as much as the character itself.
  const std::string title = tavlen::xml_characters(props.title);
  const std::string creator = tavlen::xml_characters(props.creator);
  const std::string language = tavlen::xml_characters(props.language);
  // An empty field is left out instead of being written as an empty element. The test looks at the
  // filtered text, not at the raw property.
  if (!title.empty()) root.append_child("dc:title").text() = title.c_str();
  if (!creator.empty()) {
    root.append_child("dc:creator").text() = creator.c_str();
    root.append_child("cp:lastModifiedBy").text() = creator.c_str();
  }
  if (!language.empty()) root.append_child("dc:language").text() = language.c_str();
  // The time is taken once, before the loop, so created and modified carry the same stamp even
  // when the clock supplies it.
  const std::string when = props.created.empty() ? tavlen::utc_stamp_now() : props.created;
  for (const char* name : {"dcterms:created", "dcterms:modified"}) {
    auto node = root.append_child(name);
    // The schema for core properties requires this type on both dates.
    node.append_attribute("xsi:type") = "dcterms:W3CDTF";
    node.text() = when.c_str();
  }
  return xml_part_text(doc);
}

std::string app_properties_xml() {
  pugi::xml_document doc;
  auto root = doc.append_child("Properties");
  root.append_attribute("xmlns") =
      "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
  root.append_attribute("xmlns:vt") =
      "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
  root.append_child("Application").text() = "Tavlen";
  root.append_child("DocSecurity").text() = "0";
  return xml_part_text(doc);
}

// The caller must supply "word/document.xml", since the package relationships point to it without
// a check. The first entry that cannot be added ends the packing, and its error is returned
// instead of an archive.
Result<std::string> pack_files(const std::vector<PackageFile>& files, const PackageProperties& props) {
  std::vector<PackageFile> all;
  all.push_back({"docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml",
                 core_properties_xml(props)});
  all.push_back({"docProps/app.xml",
                 "application/vnd.openxmlformats-officedocument.extended-properties+xml",
                 app_properties_xml()});
  // The list has to be complete before the content types are built from it: a file added later
  // would have no entry there.
  for (const PackageFile& file : files) all.push_back(file);

  ZipWriter zip;
  // Readers look for the content types and the package relationships first.
  if (auto added = zip.add_file("[Content_Types].xml", content_types_xml(all)); !added) {
    return added.take_error();
  }
  const std::vector<Relationship> package_rels = {
      {"rId1", relationship_type("officeDocument"), "word/document.xml", false},
      {"rId2", relationship_type("core-properties"), "docProps/core.xml", false},
      {"rId3", relationship_type("extended-properties"), "docProps/app.xml", false},
  };
  if (auto added = zip.add_file("_rels/.rels", relationships_xml(package_rels)); !added) {
    return added.take_error();
  }
  for (const PackageFile& file : all) {
    // Pictures are compressed already.
    ZipAddOptions options;
    // PNG, JPEG and GIF data would hardly shrink again and is stored as it is. BMP is a known
    // picture type too but usually uncompressed, so it keeps the default method, as does every
    // file that is no picture.
    if (!media_content_type(extension_of(file.name)).empty() && extension_of(file.name) != "bmp") {
      options.method = ZipMethod::stored;
    }
    if (auto added = zip.add_file(file.name, file.bytes, options); !added) return added.take_error();
  }
  return zip.to_bytes();
}

}  // namespace tavlen::docx
