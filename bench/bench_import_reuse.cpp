// Imports whose one part is used many times, beside the same file using it once: a Markdown
// manuscript showing one 1 MB picture 10,000 times (read and prepared once per import), and a Word
// file of 20,000 numbered headings whose level text is 500,000 "%1" (formatted only where a
// heading has no words of its own). Each into a fresh book. A picture read at every showing made
// the first take half a minute; a level text formatted at every heading, the second two and a
// half minutes.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/fresh_books.h"
#include "bench/median_time.h"
#include "common/ids.h"
#include "common/zip_archive.h"
#include "import/ingest.h"

namespace fs = std::filesystem;
using namespace tavlen;

namespace {

bool write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  return static_cast<bool>(std::ofstream(file, std::ios::binary) << bytes);
}

// A PNG of noise, stored without compression: about w * h * 3 bytes.
std::string noise_png(std::uint32_t w, std::uint32_t h) {
  std::mt19937 random(7);
  std::string raw;
  for (std::uint32_t y = 0; y < h; ++y) {
    raw += '\0';
    for (std::uint32_t x = 0; x < w * 3; ++x) raw += static_cast<char>(random());
  }
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 0);
  packed.resize(size);
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    std::string body = type + data;
    return be32(static_cast<std::uint32_t>(data.size())) + body +
           be32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
  };
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", be32(w) + be32(h) + std::string("\x08\x02\x00\x00\x00", 5)) +
         chunk("IDAT", packed) + chunk("IEND", "");
}

// A Markdown manuscript folder whose chapter shows the picture `times` times.
bool write_manuscript(const fs::path& folder, const std::string& png, int times) {
  std::string text = "# Pictures\n\n";
  for (int i = 0; i < times; ++i) text += "![a](p.png)\n";
  return write(folder / "p.png", png) && write(folder / "chapter.md", text);
}

// A Word file of `headings` numbered headings, each with words of its own and a paragraph after
// it; the level's text is 500,000 "%1".
bool write_numbered(const fs::path& file, int headings) {
  const std::string ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  std::string body;
  for (int i = 0; i < headings; ++i)
    body += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>H" + std::to_string(i) +
            "</w:t></w:r></w:p><w:p><w:r><w:t>text</w:t></w:r></w:p>";
  std::string level_text;
  for (int i = 0; i < 500'000; ++i) level_text += "%1";
  auto rel = [](const char* id, const char* type, const char* target) {
    return std::string("<Relationship Id=\"") + id +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type + "\" Target=\"" +
           target + "\"/>";
  };
  auto rels = [](const std::string& entries) {
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + entries +
           "</Relationships>";
  };
  ZipWriter zip;
  bool ok = zip.add_file("_rels/.rels", rels(rel("rId1", "officeDocument", "word/document.xml"))) &&
            zip.add_file("word/document.xml", "<w:document " + ns + "><w:body>" + body + "</w:body></w:document>") &&
            zip.add_file("word/_rels/document.xml.rels", rels(rel("rS", "styles", "styles.xml") + rel("rN", "numbering", "numbering.xml"))) &&
            zip.add_file("word/styles.xml", "<w:styles " + ns + "><w:style w:type=\"paragraph\" w:styleId=\"Heading1\">"
                                            "<w:name w:val=\"heading 1\"/><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr>"
                                            "<w:outlineLvl w:val=\"0\"/></w:pPr></w:style></w:styles>") &&
            zip.add_file("word/numbering.xml", "<w:numbering " + ns + "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\">"
                                               "<w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"" +
                                                   level_text + "\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\">"
                                                   "<w:abstractNumId w:val=\"0\"/></w:num></w:numbering>");
  auto bytes = zip.to_bytes();
  return ok && bytes && write(file, *bytes);
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("tavlen-bench-import-reuse-" + new_uuid());
  const int shown = 10'000, headings = 20'000;
  const std::string png = noise_png(580, 580);
  if (!write_manuscript(dir / "many", png, shown) || !write_manuscript(dir / "once", png, 1) ||
      !write_numbered(dir / "many.docx", headings) || !write_numbered(dir / "once.docx", 1))
    return 1;
  const int runs = 3;
  bench::FreshBooks fresh;
  if (!bench::make_fresh_books(dir, 2 * runs * 2, fresh)) return 1;
  project::Services services;
  std::size_t book = 0;
  using Import = Result<std::string> (*)(const fs::path&, const import::IngestTarget&);
  auto run = [&](Import import_it, const fs::path& source) {
    return [&, import_it, source] {
      const fs::path assets = dir / ("assets-" + std::to_string(book));
      import::IngestTarget target{fresh.books[book], services, fresh.drafts[book], fresh.drafts[book], assets, dir};
      ++book;
      auto imported = import_it(source, target);
      if (!imported) {
        std::fprintf(stderr, "%s: %s\n", source.c_str(), imported.error().c_str());
        std::abort();
      }
    };
  };
  auto [many_md, once_md] = bench::median_pair_ms(runs, run(&import::ingest_markdown_manuscript_in, dir / "many"),
                                                  run(&import::ingest_markdown_manuscript_in, dir / "once"));
  std::printf("markdown manuscript, one %zu KB picture: shown %d times %.0f ms, once %.0f ms; ratio %.1f "
              "(each showing a paragraph of its own)\n",
              png.size() / 1024, shown, many_md, once_md, many_md / once_md);
  auto [many_docx, once_docx] =
      bench::median_pair_ms(runs, run(&import::ingest_file, dir / "many.docx"), run(&import::ingest_file, dir / "once.docx"));
  std::printf("word file, a 1 MB level text: %d numbered headings %.0f ms, one %.0f ms; ratio %.1f "
              "(each heading a chapter of its own)\n",
              headings, many_docx, once_docx, many_docx / once_docx);
  fs::remove_all(dir);
  return 0;
}
