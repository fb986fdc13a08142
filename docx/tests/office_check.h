// What the DOCX tests ask of a finished file: the package checked part by part, and the file
// converted to PDF by LibreOffice headless, read back with pdftotext and pdfimages.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "common/atomic_file.h"
#include "common/zip_archive.h"
#include "testing/outside_program.h"

namespace tavlen::docx::testing {

namespace fs = std::filesystem;

// The parts of a package by name.
inline std::map<std::string, std::string> unpack(const std::string& bytes) {
  std::map<std::string, std::string> parts;
  auto zip = ZipReader::open_memory(bytes);
  EXPECT_TRUE(zip.ok()) << (zip ? "" : zip.error());
  if (!zip) return parts;
  for (const auto& entry : zip->entries()) parts[entry.name] = zip->read(entry.name).value_or("");
  return parts;
}

// Every problem of the package: the first entry is not the content types, an XML part does not
// parse, a part has no content type, a relationship points at no part.
inline std::vector<std::string> package_problems(const std::string& bytes) {
  std::vector<std::string> problems;
  auto zip = ZipReader::open_memory(bytes);
  if (!zip) return {"not a ZIP: " + zip.error()};
  if (zip->entries().empty() || zip->entries()[0].name != "[Content_Types].xml") {
    problems.push_back("[Content_Types].xml is not the first entry");
  }
  const auto parts = unpack(bytes);
  std::map<std::string, pugi::xml_document> xml;
  for (const auto& [name, text] : parts) {
    const std::string ext = name.substr(name.rfind('.') + 1);
    if (ext != "xml" && ext != "rels") continue;
    auto result = xml[name].load_string(text.c_str());
    if (!result) problems.push_back(name + " does not parse: " + result.description());
  }
  std::set<std::string> defaults, overrides;
  for (auto node : xml["[Content_Types].xml"].document_element().children()) {
    if (std::string(node.name()) == "Default") defaults.insert(node.attribute("Extension").value());
    if (std::string(node.name()) == "Override") overrides.insert(node.attribute("PartName").value());
  }
  for (const std::string& over : overrides) {
    if (!parts.count(over.substr(1))) problems.push_back("override for a missing part " + over);
  }
  for (const auto& [name, text] : parts) {
    if (name == "[Content_Types].xml") continue;
    const std::string ext = name.substr(name.rfind('.') + 1);
    if (!overrides.count("/" + name) && !defaults.count(ext)) problems.push_back(name + " has no content type");
    if (ext != "rels") continue;
    // "word/_rels/document.xml.rels" speaks of targets relative to "word/".
    const std::string folder = name.substr(0, name.find("_rels/"));
    for (auto rel : xml[name].document_element().children("Relationship")) {
      if (std::string(rel.attribute("TargetMode").value()) == "External") continue;
      const std::string target = folder + rel.attribute("Target").value();
      if (!parts.count(target)) problems.push_back(name + " points at a missing " + target);
    }
  }
  return problems;
}

// The document as LibreOffice prints it.
struct Printed {
  bool converted = false;
  std::string text;    // pdftotext of the PDF
  std::string images;  // pdfimages -list of the PDF
  std::string words;   // pdftotext -bbox of the PDF: each word with its box
};

// A private LibreOffice profile for the test process, made on first use (its set-up is the slow
// part of a conversion) and removed when the process ends.
struct OfficeProfile {
  fs::path dir = fs::temp_directory_path() / ("tavlen-docx-profile-" + std::to_string(getpid()));
  ~OfficeProfile() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Converts with the private profile, so that nothing of the user's LibreOffice is read or changed.
inline Printed print_with_office(const std::string& docx_bytes, const std::string& stem = "book") {
  static OfficeProfile profile;
  Printed printed;
  const fs::path dir = fs::temp_directory_path() / ("tavlen-docx-" + std::to_string(getpid()) + "-" + stem);
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path docx = dir / (stem + ".docx");
  EXPECT_TRUE(write_file_atomic(docx, docx_bytes).ok());
  const fs::path pdf = dir / (stem + ".pdf");
  const auto office = tavlen::testing::run_converter("soffice -env:UserInstallation=file://" + profile.dir.string() +
                                                         " --headless --convert-to pdf --outdir '" + dir.string() +
                                                         "' '" + docx.string() + "'",
                                                     pdf, profile.dir);
  EXPECT_EQ(office.status, 0) << office.output;
  if (!office.ok() || !fs::exists(pdf)) {
    ADD_FAILURE() << "LibreOffice made no PDF: " << office.output;
    return printed;
  }
  printed.converted = true;
  printed.text = tavlen::testing::run_reader("pdftotext -enc UTF-8 '" + pdf.string() + "' -").output;
  printed.images = tavlen::testing::run_reader("pdfimages -list '" + pdf.string() + "'").output;
  printed.words = tavlen::testing::run_reader("pdftotext -bbox '" + pdf.string() + "' -").output;
  // TAVLEN_DOCX_KEEP names a folder that keeps each file and its PDF, to look at by eye.
  if (const char* keep = std::getenv("TAVLEN_DOCX_KEEP")) {
    std::error_code ec;
    fs::copy(docx, fs::path(keep) / docx.filename(), fs::copy_options::overwrite_existing, ec);
    fs::copy(pdf, fs::path(keep) / pdf.filename(), fs::copy_options::overwrite_existing, ec);
  }
  fs::remove_all(dir);
  return printed;
}

// The left edge of the first word `word` in pdftotext -bbox output, or -1 without one.
inline double word_left(const std::string& words, const std::string& word) {
  const size_t at = words.find(">" + word + "</word>");
  if (at == std::string::npos) return -1;
  const size_t x = words.rfind("xMin=\"", at);
  return x == std::string::npos ? -1 : std::stod(words.substr(x + 6));
}

// Lines of pdfimages -list after its two heading lines.
inline int image_count(const std::string& list) {
  int lines = 0;
  for (char c : list) lines += c == '\n';
  return lines > 2 ? lines - 2 : 0;
}

}  // namespace tavlen::docx::testing
