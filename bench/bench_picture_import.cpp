// What the pictures of an import cost beside its text: a Markdown manuscript of 30 chapters of
// 2,000 words, showing 10 distinct pictures each (300 small PNGs of 8 KB), imported into a new
// book beside the same manuscript without its pictures, the two in turn; prints both medians and
// their ratio. Storing the pictures once synced each file and its folder (600 syncs, which on a
// busy disk came to most of the import); they are now written first and synced together, once
// each, before the one commit. A second line times storing the same 300 pictures in a fresh folder
// one by one, each write synced with its folder, beside the import's way, for the ratio of the
// two ways alone.
//
// Usage: build/bench/bench_picture_import [runs]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/median_time.h"
#include "binder/root_folders.h"
#include "common/atomic_file.h"
#include "common/ids.h"
#include "import/imported_pictures.h"
#include "import/ingest.h"
#include "pictures/picture_convert.h"
#include "pictures/picture_store.h"
#include "project/database.h"

namespace fs = std::filesystem;
using namespace tavlen;

namespace {

constexpr int kChapters = 30, kPicturesEach = 10;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

// Picture `n`: 48 x 48 pixels that do not compress away, different for every n.
std::string picture(int n) {
  std::string pixels(48 * 48 * 4, '\0');
  unsigned seed = 2654435761u * static_cast<unsigned>(n + 1);
  for (auto& byte : pixels) byte = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  auto png = pictures::rgba_to_png(48, 48, pixels);
  if (!png) fail(png.error());
  return *png;
}

void write_manuscript(const fs::path& folder, bool with_pictures) {
  fs::create_directories(folder);
  std::string words;
  for (int i = 0; i < 2000; ++i) words += i % 14 == 13 ? "harbour.\n\n" : "harbour ";
  for (int c = 0; c < kChapters; ++c) {
    std::string text = "# Chapter " + std::to_string(c + 1) + "\n\n" + words;
    for (int p = 0; p < kPicturesEach; ++p) {
      const int n = c * kPicturesEach + p;
      if (with_pictures) {
        const std::string name = "p" + std::to_string(n) + ".png";
        if (Status written = write_file_atomic(folder / name, picture(n)); !written) fail(written.error());
        text += "\n\n![Figure " + std::to_string(n) + "](" + name + ")\n\n";
      }
    }
    char file[32];
    std::snprintf(file, sizeof file, "%02d Chapter.md", c + 1);
    if (Status written = write_file_atomic(folder / file, text); !written) fail(written.error());
  }
}

// A new book in `books` for one import: its database and its folders.
struct Book {
  project::Database db;
  binder::SystemFolderIds roots;
  fs::path folder;
};
Book new_book(const fs::path& books) {
  const fs::path folder = books / new_uuid();
  fs::create_directories(folder / ".tavlen-assets");
  auto db = project::Database::open(folder / "book.tavlen", {});
  if (!db) fail(db.error());
  auto roots = binder::seed_system_folders(*db);
  if (!roots) fail(roots.error());
  return Book{std::move(*db), *roots, folder};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  const fs::path root = fs::temp_directory_path() / ("tavlen-bench-picture-import-" + new_uuid());
  write_manuscript(root / "pictured", true);
  write_manuscript(root / "plain", false);
  const project::Services services;

  std::vector<Book> books;
  books.reserve(static_cast<std::size_t>(2 * runs));
  for (int i = 0; i < 2 * runs; ++i) books.push_back(new_book(root / "books"));
  std::size_t next = 0;
  auto import = [&](const char* manuscript) {
    Book& book = books[next++];
    import::IngestTarget target{book.db, services, book.roots.draft_id, book.roots.research_id,
                                book.folder / ".tavlen-assets", book.folder};
    auto imported = import::ingest_markdown_manuscript_in(root / manuscript, target);
    if (!imported) fail(imported.error());
  };
  auto [pictured_ms, plain_ms] = bench::median_pair_ms(runs, [&] { import("pictured"); }, [&] { import("plain"); });
  std::size_t stored = 0;
  for (const auto& entry : fs::directory_iterator(books[0].folder / ".tavlen-assets")) stored += entry.is_regular_file();
  std::printf("import of %d chapters of 2,000 words: with %zu pictures %.1f ms, without %.1f ms; ratio %.2f\n", kChapters,
              stored, pictured_ms, plain_ms, pictured_ms / plain_ms);

  // The store's two ways alone, on the same prepared pictures.
  std::vector<import::PlannedPicture> planned;
  for (int n = 0; n < kChapters * kPicturesEach; ++n) {
    auto prepared = import::prepare_picture(picture(n));
    if (!prepared) fail("picture " + std::to_string(n) + " was not prepared");
    planned.push_back(std::move(*prepared));
  }
  int folder = 0;
  auto fresh = [&] {
    const fs::path dir = root / "stores" / std::to_string(folder++);
    fs::create_directories(dir);
    return dir;
  };
  auto [each_ms, batched_ms] = bench::median_pair_ms(
      runs,
      [&] {
        const fs::path dir = fresh();
        std::vector<fs::path> created;
        for (const auto& p : planned)
          if (Status s = import::store_planned_picture(p, dir, created); !s) fail(s.error());
      },
      [&] {
        const fs::path dir = fresh();
        std::vector<fs::path> created;
        AtomicBatch batch;
        for (const auto& p : planned)
          if (Status s = import::store_planned_picture(p, dir, created, batch); !s) fail(s.error());
        if (Status s = batch.commit(); !s) fail(s.error());
      });
  std::printf("storing %zu pictures: each synced with its folder %.1f ms, written then synced together %.1f ms; ratio %.2f\n",
              planned.size(), each_ms, batched_ms, batched_ms / each_ms);
  books.clear();
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
