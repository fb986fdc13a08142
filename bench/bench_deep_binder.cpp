// Opening a book whose binder is nested deep beside a flat book of the same size: 10,000 folders,
// each inside the one before it, against 10,000 folders side by side in the Draft. Each opening is
// "open_project" (which repairs loops in the parent links) followed by the binder and the page
// estimates (the manuscript walk) that the workspace loads at once; the two books are opened in
// turn. Prints both medians and their ratio (aim: the deep book no slower than twice the flat one,
// as the opening is linear in the number of documents however they nest).
//
// Usage: build/bench/bench_deep_binder [runs]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_app.h"
#include "bench/median_time.h"
#include "common/ids.h"
#include "project/database.h"
#include "project/services.h"

namespace {

namespace fs = std::filesystem;
using tavlen::Json;
using tavlen::bench::BenchApp;
using tavlen::bench::median;
using tavlen::bench::must;

constexpr int kFolders = 10000;

// A new book "name" in `parent` with `kFolders` folders in its Draft, each inside the one before
// it when `deep`, all in the Draft itself otherwise; answers its project file.
fs::path make_book(BenchApp& app, const fs::path& parent, const std::string& name, bool deep) {
  const Json made = must(app.call("create_project", {{"name", name}, {"parentDir", parent.string()}}));
  must(app.call("mark_project_closed_cleanly"));
  must(app.call("close_project"));
  const fs::path file = made["dbPath"].get<std::string>();
  auto db = tavlen::project::Database::open(file, tavlen::project::Services{});
  if (!db) {
    std::fprintf(stderr, "%s\n", db.error().c_str());
    std::exit(1);
  }
  const std::string draft = made["draftId"];
  const std::string parent_of = deep ? "CASE WHEN i = 1 THEN '" + draft + "' ELSE 'folder-' || (i - 1) END" : "'" + draft + "'";
  const std::string position = deep ? "0" : "i";
  const std::string sql =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kFolders) +
      ") INSERT INTO documents (id, parent_id, name, content, doc_type, position, created_at, updated_at, synopsis)"
      " SELECT 'folder-' || i, " + parent_of + ", 'Folder ' || i, '', 'folder', " + position + ", 't', 't', '' FROM n";
  if (auto done = db->exec(sql.c_str()); !done) {
    std::fprintf(stderr, "%s\n", done.error().c_str());
    std::exit(1);
  }
  return file;
}

double open_once(BenchApp& app, const fs::path& file) {
  const double ms = tavlen::bench::median_ms(1, [&] {
    must(app.call("open_project", {{"path", file.string()}}));
    must(app.call("get_all_documents"));
    must(app.call("get_estimated_page_counts"));
  });
  must(app.call("mark_project_closed_cleanly"));
  must(app.call("close_project"));
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  const fs::path dir = fs::temp_directory_path() / ("tavlen-bench-deep-" + tavlen::new_uuid());
  const fs::path books = dir / "books";
  fs::create_directories(books);
  {
    BenchApp app(dir / "sandbox", {});
    const fs::path deep = make_book(app, books, "Deep", true);
    const fs::path flat = make_book(app, books, "Flat", false);
    std::vector<double> deep_ms, flat_ms;
    for (int i = 0; i < runs; ++i) {
      deep_ms.push_back(open_once(app, deep));
      flat_ms.push_back(open_once(app, flat));
    }
    const double a = median(deep_ms), b = median(flat_ms);
    std::printf("opening 10,000 folders with the binder and the page estimates: nested %.1f ms, side by side "
                "%.1f ms, ratio %.2f\n",
                a, b, a / b);
  }
  fs::remove_all(dir);
  return 0;
}
