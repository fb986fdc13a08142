// Word documents for the import tests: packages built part by part, and files written in the
// test run by pandoc and LibreOffice, the producers whose output real manuscripts come from.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "common/ids.h"
#include "common/zip_archive.h"
#include "pictures/picture_convert.h"
#include "testing/outside_program.h"

namespace docx_fixture {

namespace fs = std::filesystem;

inline constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A fresh folder, removed at the end of the test.
struct Folder {
  fs::path path = fs::temp_directory_path() / ("tavlen-docx-" + tavlen::new_uuid());
  Folder() { fs::create_directories(path); }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path operator/(const std::string& name) const { return path / name; }
};

inline std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}
inline void write_file(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// A body in the w namespace (prefix "w", and "r" for relationships).
inline std::string document_xml(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"") + kW +
         "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" + body +
         "</w:body></w:document>";
}

inline std::string relationships(const std::string& entries) {
  return "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         entries + "</Relationships>";
}
inline std::string relationship(const std::string& id, const std::string& type, const std::string& target,
                                bool external = false) {
  return "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
         type + "\" Target=\"" + target + "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

// A package: the main part "word/document.xml" with `body`, its relationships, and more parts.
inline std::string package(const std::string& body, const std::string& rels = "",
                           const std::map<std::string, std::string>& parts = {}) {
  tavlen::ZipWriter zip;
  EXPECT_TRUE(zip.add_file("_rels/.rels", relationships(relationship("rId1", "officeDocument", "word/document.xml"))));
  EXPECT_TRUE(zip.add_file("word/document.xml", document_xml(body)));
  EXPECT_TRUE(zip.add_file("word/_rels/document.xml.rels", relationships(rels)));
  for (const auto& [name, bytes] : parts) EXPECT_TRUE(zip.add_file(name, bytes));
  return *zip.to_bytes();
}

// A paragraph of one run, with paragraph properties.
inline std::string para(const std::string& text, const std::string& props = "") {
  return "<w:p>" + (props.empty() ? "" : "<w:pPr>" + props + "</w:pPr>") + "<w:r><w:t xml:space=\"preserve\">" +
         text + "</w:t></w:r></w:p>";
}

// A PNG of w x h grey pixels.
inline std::string png(unsigned w, unsigned h) {
  return *tavlen::pictures::rgba_to_png(w, h, std::string(size_t(w) * h * 4, '\x80'));
}

// Runs a shell command line; answers whether it exited with 0.
inline bool run(const std::string& line) { return std::system((line + " >/dev/null 2>&1").c_str()) == 0; }

// pandoc's DOCX of a Markdown text, written in `folder` (pictures named in it are looked for
// there).
inline std::string pandoc_docx(const Folder& folder, const std::string& markdown) {
  write_file(folder / "source.md", markdown);
  EXPECT_TRUE(run("cd '" + folder.path.string() + "' && pandoc source.md -o pandoc.docx"));
  return read_file(folder / "pandoc.docx");
}

// LibreOffice's DOCX of an HTML page, with a private user profile.
inline std::string libreoffice_docx(const Folder& folder, const std::string& html) {
  write_file(folder / "page.html", html);
  const auto office = tavlen::testing::run_converter(
      "cd '" + folder.path.string() + "' && soffice -env:UserInstallation=file://" + (folder / "profile").string() +
          " --headless --infilter='HTML (StarWriter)' --convert-to 'docx:MS Word 2007 XML' --outdir . page.html",
      folder / "page.docx", folder / "profile");
  EXPECT_TRUE(office.ok()) << office.output;
  return read_file(folder / "page.docx");
}

}  // namespace docx_fixture
