// Speed of the DOCX import on the benchmark novel (120,000 words) written as DOCX by pandoc from
// its Markdown, beside pandoc reading the same file into its own document model, timed in turn;
// prints the ratio of our time to pandoc's (target: at most 0.25). Then the same for a file whose
// one picture of several megabytes is shown by 20,000 drawings, which is read and stored once.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/fresh_books.h"
#include "bench/median_time.h"
#include "bench/novel_fixture.h"
#include "common/atomic_file.h"
#include "common/ids.h"
#include "common/zip_archive.h"
#include "import/docx_import.h"
#include "import/ingest.h"
#include "pictures/picture_convert.h"

namespace fs = std::filesystem;
using namespace tavlen;

// Set-up that fails returns 1, while a failure inside a timed call aborts, since the lambdas have
// no result through which to report it and a failed run must not count as a time.
int main() {
  const bench::Novel novel = bench::generate_novel();
  const fs::path dir = fs::temp_directory_path() / ("tavlen-bench-docx-import-" + new_uuid());
  // Makes `dir` itself as well as the picture folder in it, which both rounds of imports are
  // given.
  fs::create_directories(dir / ".tavlen-assets");
  const fs::path md_file = dir / "novel.md", docx_file = dir / "novel.docx";
  if (!write_file_atomic(md_file, novel.markdown)) return 1;
  // Makes the input file once, before any timing. The quotes keep a temporary path with spaces in
  // one argument.
  if (std::system(("pandoc -f markdown -t docx -o '" + docx_file.string() + "' '" + md_file.string() + "'").c_str()) != 0)
    return 1;

  const int runs = 5;
  bench::FreshBooks fresh;
  // One book and one draft for each run, made ahead so that creating them is not timed and no run
  // imports into a book that an earlier run has filled.
  if (!bench::make_fresh_books(dir, runs, fresh)) return 1;
  auto& books = fresh.books;
  auto& drafts = fresh.drafts;
  // Picks the book for the next import. The lambda below holds it by reference and moves it on
  // after each call, so it must not be called more often than there are books.
  std::size_t run = 0;
  auto ours = [&] {
    if (!import::ingest_docx(docx_file, books[run], {}, drafts[run], dir / ".tavlen-assets")) std::abort();
    ++run;
  };
  // The time taken for this side is that of the whole process, its start and the writing of the
  // JSON included; /dev/null only spares the disk.
  const std::string command = "pandoc -f docx -t json -o /dev/null '" + docx_file.string() + "'";
  auto theirs = [&] {
    if (std::system(command.c_str()) != 0) std::abort();
  };
  auto [ours_ms, theirs_ms] = bench::median_pair_ms(runs, ours, theirs);
  std::printf("docx import: %.1f ms for %zu words; pandoc -f docx -t json: %.1f ms; ratio %.3f (target <= 0.25)\n",
              ours_ms, novel.words, theirs_ms, ours_ms / theirs_ms);

  // One picture of noise (which JPEG cannot shrink) in 20,000 drawings.
  std::string noise(1600u * 1200u * 4u, '\0');
  // A fixed seed gives the same noise, and so the same picture, in every run of the benchmark.
  unsigned seed = 7;
  // A linear congruential generator whose unsigned product wraps at 2^32. Bits 16 to 23 become the
  // byte, as the lowest bits of such a generator repeat after short cycles. From seed 7 the first
  // state is 3429651764, which shifted right by 16 is 52332, and its low byte is 108.
  for (auto& byte : noise) byte = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  auto jpeg = pictures::cover_jpeg(*pictures::rgba_to_png(1600, 1200, noise), 1600, 1200, 100);
  if (!jpeg) return 1;
  // The shared start of the relationship types below, where "/officeDocument" or "/image" is
  // appended; on its own it is the namespace of the `r:` prefix in the document.
  const char* kRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::string body;
  // Each drawing has its own `docPr` id, counted from 1, but all embed the same `rIdPic`. The
  // extent is in EMU, 9,525 to a pixel at 96 dpi, so 952500 by 714375 is 100 by 75 pixels, the
  // picture's own 4:3 shape.
  for (int i = 0; i < 20'000; ++i)
    body += "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"714375\"/><wp:docPr id=\"" +
            std::to_string(i + 1) +
            "\" name=\"p\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rIdPic\"/>"
            "</pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
  ZipWriter zip;
  // The parts are found by following links: "_rels/.rels" names word/document.xml, whose own
  // relationships resolve `rIdPic` to media/image1.jpeg, relative to "word/". The ids and targets
  // must therefore agree across these strings. The chain stops at the first part that cannot be
  // added. The JPEG is stored as it is, since deflating compressed data gains next to nothing.
  bool made =
      zip.add_file("[Content_Types].xml",
                   "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                   "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/><Override PartName=\"/word/document.xml\" "
                   "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>") &&
      zip.add_file("_rels/.rels", std::string("<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
                                              "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"") +
                                      kRels + "/officeDocument\" Target=\"word/document.xml\"/></Relationships>") &&
      zip.add_file("word/_rels/document.xml.rels",
                   std::string("<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                               "relationships\"><Relationship Id=\"rIdPic\" Type=\"") +
                       kRels + "/image\" Target=\"media/image1.jpeg\"/></Relationships>") &&
      zip.add_file("word/media/image1.jpeg", *jpeg, {ZipMethod::stored}) &&
      zip.add_file("word/document.xml",
                   std::string("<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                               "wordprocessingml/2006/main\" xmlns:r=\"") +
                       kRels +
                       "\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                       "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                       "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>" +
                       body + "</w:body></w:document>");
  auto repeated = zip.to_bytes();
  const fs::path repeated_file = dir / "repeated.docx";
  // `made` is tested only here, together with the finished bytes, so an archive that lacks a part
  // is never written or timed.
  if (!made || !repeated || !write_file_atomic(repeated_file, *repeated)) return 1;
  const int picture_runs = 3;
  bench::FreshBooks again;
  // A folder of its own keeps this second set of books apart from the first, which is still held
  // in `fresh`.
  fs::create_directories(dir / "again");
  if (!bench::make_fresh_books(dir / "again", picture_runs, again)) return 1;
  // The first round left the index past its last book; without the reset the first import here
  // would read beyond the three books of `again`.
  run = 0;
  auto ours_repeated = [&] {
    if (!import::ingest_docx(repeated_file, again.books[run], {}, again.drafts[run], dir / ".tavlen-assets")) std::abort();
    ++run;
  };
  const std::string theirs_repeated_command = "pandoc -f docx -t json -o /dev/null '" + repeated_file.string() + "'";
  auto theirs_repeated = [&] {
    if (std::system(theirs_repeated_command.c_str()) != 0) std::abort();
  };
  auto [ours_picture_ms, theirs_picture_ms] = bench::median_pair_ms(picture_runs, ours_repeated, theirs_repeated);
  // The size is divided by 2^20, so a JPEG of 7,340,032 bytes is shown as 7.0 MB.
  std::printf("docx import, one %.1f MB picture in 20,000 drawings: %.1f ms; pandoc -f docx -t json: %.1f ms; ratio %.3f\n",
              static_cast<double>(jpeg->size()) / (1 << 20), ours_picture_ms, theirs_picture_ms,
              ours_picture_ms / theirs_picture_ms);
  fs::remove_all(dir);
  return 0;
}
