// Fuzzing target: arbitrary bytes read as a Word manuscript into an import plan, in memory, which
// must end in a plan that holds together or a sentence. Bytes that do not begin as a ZIP does are
// also read as the parts of a package, since mutated archives seldom get past their checksums: the
// main part, then (each after a NUL byte) the comments, footnotes, endnotes, styles and numbering.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/zip_archive.h"
#include "import/docx_import.h"
#include "import/fuzz/plan_check.h"

namespace {

// The package whose parts are the NUL-separated pieces of `text`.
std::string package_of(std::string_view text) {
  static const char* const kParts[] = {"word/document.xml", "word/comments.xml", "word/footnotes.xml",
                                       "word/endnotes.xml", "word/styles.xml", "word/numbering.xml"};
  static const char* const kTypes[] = {"", "comments", "footnotes", "endnotes", "styles", "numbering"};
  constexpr std::string_view kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  tavlen::ZipWriter zip;
  std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (std::size_t part = 0; part < std::size(kParts); ++part) {
    std::size_t end = std::min(text.find('\0'), text.size());
    (void)zip.add_file(kParts[part], text.substr(0, end));
    if (part > 0)
      rels += "<Relationship Id=\"rF" + std::to_string(part) + "\" Type=\"" + std::string(kRel) + kTypes[part] +
              "\" Target=\"" + std::string(kParts[part]).substr(5) + "\"/>";
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  (void)zip.add_file("_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                    "relationships\"><Relationship Id=\"rId1\" Type=\"" + std::string(kRel) +
                                        "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
  (void)zip.add_file("word/_rels/document.xml.rels", rels + "</Relationships>");
  auto bytes = zip.to_bytes();
  return bytes ? *bytes : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!bytes.starts_with("PK")) bytes = package_of(bytes);
  tavlen::import::ImportPlan plan;
  auto folder = tavlen::import::plan_docx(std::move(bytes), "draft", {}, plan);
  if (folder) tavlen::import::fuzz::check_plan(plan, {"draft"});
  return 0;
}
