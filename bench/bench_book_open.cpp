// Opening a book with a large codex as the window opens it: "open_project", then the lists the
// workspace loads at once (the binder, the book's design, the codex's entries with their entry
// sections and fields, labels and statuses, the statistics), each answer written as JSON text as
// the window's bridge writes it. A book of 2,000 codex entries (each with its entry sections and
// fields) and 5,000 timeline events beside the same book with 1,000 entries, opened in turn. Prints
// both medians and their ratio (aims: the larger book under 100 ms, and at most 2 for twice the
// codex). Then "create_project" of a new book beside the same book's rows written into a new file
// in one transaction (the new book's dump by Debian's sqlite3, replayed), and their ratio. Last,
// "open_project" alone for the first opening of a book whose codex entries were just made with
// "create_codex_entry", as the codex's "New Entry" and the "@" menu make them (no entry sections
// yet, which that opening gives them): 2,000 entries beside 1,000 (aims: under 100 ms, and at
// most 2.4 for twice the entries).
//
// Usage: build/bench/bench_book_open [runs]   (needs sqlite3 on the path)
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
#include "project/sql_params.h"

namespace {

namespace fs = std::filesystem;
using tavlen::Json;
using tavlen::bench::BenchApp;
using tavlen::bench::median;
using tavlen::project::Database;
namespace sql = tavlen::project::sql;

constexpr int kEvents = 5000;
constexpr const char* kSections[] = {"character", "location", "item", "custom"};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

Json call(BenchApp& app, const std::string& cmd, const Json& args = Json::object()) {
  auto answer = app.call(cmd, args);
  if (!answer) fail(answer.error());
  return std::move(*answer);
}

void check(const tavlen::Status& done) {
  if (!done) fail(done.error());
}

// A new book "name" in `parent` with `entries` codex entries, each with two entry sections of two
// fields and its values under them, and the timeline events; answers its project file.
fs::path make_book(BenchApp& app, const fs::path& parent, const std::string& name, int entries) {
  const Json made = call(app, "create_project", {{"name", name}, {"parentDir", parent.string()}});
  call(app, "mark_project_closed_cleanly");
  call(app, "close_project");
  const fs::path file = made["dbPath"].get<std::string>();
  auto db = Database::open(file, tavlen::project::Services{});
  if (!db) fail(db.error());
  check(db->exec("BEGIN"));
  for (int i = 0; i < entries; ++i) {
    const std::string id = tavlen::new_uuid();
    const std::string sections[] = {tavlen::new_uuid(), tavlen::new_uuid()};
    std::string fields_of[2][2];
    Json values = Json::object();
    for (auto& section : fields_of) {
      for (std::string& field : section) {
        field = tavlen::new_uuid();
        values[field] = "A value of entry " + std::to_string(i);
      }
    }
    values["summary"] = "Entry " + std::to_string(i) + " in a sentence or two.";
    check(sql::run(*db,
                   "INSERT INTO codex_entries (id, entry_type, name, aliases, fields, position, created_at, updated_at)"
                   " VALUES (?1, ?2, ?3, '[]', ?4, ?5, 't', 't')",
                   {std::string_view(id), std::string_view(kSections[i % 4]),
                    std::string_view("Entry " + std::to_string(i)), std::string_view(values.dump()),
                    std::int64_t{i}}));
    for (int s = 0; s < 2; ++s) {
      check(sql::run(*db, "INSERT INTO codex_entry_sections (id, entry_id, title, position) VALUES (?1, ?2, ?3, ?4)",
                     {std::string_view(sections[s]), std::string_view(id),
                      std::string_view(s == 0 ? "About" : "Story"), std::int64_t{s}}));
      for (int f = 0; f < 2; ++f) {
        check(sql::run(*db,
                       "INSERT INTO codex_entry_fields (id, section_id, label, field_type, position)"
                       " VALUES (?1, ?2, ?3, 'text', ?4)",
                       {std::string_view(fields_of[s][f]), std::string_view(sections[s]),
                        std::string_view("Field " + std::to_string(f)), std::int64_t{f}}));
      }
    }
  }
  for (int i = 0; i < kEvents; ++i) {
    check(sql::run(*db,
                   "INSERT INTO timeline_events (id, title, story_sort_key, created_at, updated_at)"
                   " VALUES (?1, ?2, ?3, 't', 't')",
                   {std::string_view(tavlen::new_uuid()), std::string_view("Event " + std::to_string(i)),
                    static_cast<double>(i)}));
  }
  check(db->exec("COMMIT"));
  return file;
}

// The book's rows as SQL in one transaction, by sqlite3's ".dump".
std::string dump_of(const fs::path& file) {
  const std::string command = "sqlite3 -readonly '" + file.string() + "' .dump";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) fail("sqlite3 cannot be run");
  std::string text;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  if (::pclose(pipe) != 0 || text.find("COMMIT;") == std::string::npos) fail("sqlite3 could not dump " + file.string());
  return text;
}

// What the workspace asks for as a book opens, after "open_project" and in its order: each part
// loads its share (ui/src/workspace/projectActions.ts, PROJECT_PARTS).
constexpr const char* kOpeningLoads[] = {
    "get_images_dir_path", "get_project_mode", "get_project_title", "get_binder_expansion", "get_all_documents",
    "get_document_word_counts", "get_document_targets", "get_project_stats", "get_project_style",
    "get_codex_entries", "get_codex_sections", "get_codex_type_options", "get_codex_templates",
    "get_codex_template_sections", "get_codex_template_fields", "get_codex_entry_sections",
    "get_codex_entry_fields", "get_export_settings", "get_labels", "get_statuses", "get_custom_field_defs",
    "get_document_custom_field_values", "get_project_stats", "get_document_word_counts",
    "get_estimated_page_counts", "get_project_activity", "get_project_time_activity",
    "get_count_pasted_toward_goals", "get_count_footnotes", "get_goal_settings",
    "get_manuscript_target_settings", "get_manuscript_target_celebrated", "get_project_bg_image"};

// One call as the window's bridge answers it: the answer's text, which is what crosses to the page.
void call_as_window(BenchApp& app, const std::string& cmd, const Json& args = Json::object()) {
  if (tavlen::bench::window_answer_text(call(app, cmd, args)).empty()) fail(cmd + " answered nothing");
}

// One opening of the book, timed, with the lists the window loads at once when `as_window`; the
// closing, marked clean as the window marks it, is not timed.
double open_once(BenchApp& app, const fs::path& file, bool as_window) {
  const double ms = tavlen::bench::median_ms(1, [&] {
    call_as_window(app, "open_project", {{"path", file.string()}});
    if (as_window) {
      for (const char* cmd : kOpeningLoads) call_as_window(app, cmd);
    }
  });
  call(app, "mark_project_closed_cleanly");
  call(app, "close_project");
  return ms;
}

// A new book "name" in `parent` whose `entries` codex entries were made one by one through
// "create_codex_entry", spread over the four default sections, and which has not been opened
// since; answers its project file.
fs::path book_of_new_entries(BenchApp& app, const fs::path& parent, const std::string& name, int entries) {
  const Json made = call(app, "create_project", {{"name", name}, {"parentDir", parent.string()}});
  for (int i = 0; i < entries; ++i) {
    call(app, "create_codex_entry", {{"entryType", kSections[i % 4]}, {"name", "Entry " + std::to_string(i)}});
  }
  call(app, "mark_project_closed_cleanly");
  call(app, "close_project");
  return made["dbPath"].get<std::string>();
}

// The first opening of a fresh copy of `file`, timed; each run copies the book as it was made.
double first_open_of_copy(BenchApp& app, const fs::path& file, const fs::path& runs_dir) {
  const fs::path folder = runs_dir / tavlen::new_uuid();
  fs::create_directories(folder);
  const fs::path copy = folder / file.filename();
  fs::copy_file(file, copy);
  const double ms = open_once(app, copy, /*as_window=*/false);
  fs::remove_all(folder);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 9;
  const fs::path dir = fs::temp_directory_path() / ("tavlen-bench-open-" + tavlen::new_uuid());
  const fs::path books = dir / "books";
  fs::create_directories(books);
  {
    BenchApp app(dir / "sandbox", {});
    const fs::path half = make_book(app, books, "Half", 1000);
    const fs::path whole = make_book(app, books, "Whole", 2000);
    std::vector<double> half_ms, whole_ms;
    for (int i = 0; i < runs; ++i) {
      half_ms.push_back(open_once(app, half, /*as_window=*/true));
      whole_ms.push_back(open_once(app, whole, /*as_window=*/true));
    }
    const double a = median(whole_ms);
    const double b = median(half_ms);
    std::printf("opening a book with 5,000 timeline events as the window does (open_project and the lists loaded at "
                "once): 2,000 codex entries %.1f ms, 1,000 entries %.1f ms, ratio %.2f\n",
                a, b, a / b);

    const Json dumped = call(app, "create_project", {{"name", "Dumped"}, {"parentDir", books.string()}});
    const std::string dump = dump_of(dumped["dbPath"].get<std::string>());
    int made = 0;
    auto [create_ms, replay_ms] = tavlen::bench::median_pair_ms(
        runs,
        [&] { call(app, "create_project", {{"name", "New " + std::to_string(made++)}, {"parentDir", books.string()}}); },
        [&] {
          const fs::path copy = dir / "replayed.tavlen";
          fs::remove(copy);
          auto db = Database::open_bare(copy);
          if (!db) fail(db.error());
          check(db->exec(dump.c_str()));
        });
    call(app, "close_project");
    std::printf("creating a book: create_project %.1f ms, its rows in one transaction %.1f ms, ratio %.2f\n", create_ms,
                replay_ms, create_ms / replay_ms);

    const fs::path fresh_half = book_of_new_entries(app, books, "New Half", 1000);
    const fs::path fresh_whole = book_of_new_entries(app, books, "New Whole", 2000);
    std::vector<double> first_whole, first_half;
    for (int i = 0; i < runs; ++i) {
      first_whole.push_back(first_open_of_copy(app, fresh_whole, dir / "runs"));
      first_half.push_back(first_open_of_copy(app, fresh_half, dir / "runs"));
    }
    const double first_whole_ms = median(first_whole), first_half_ms = median(first_half);
    std::printf("first opening after create_codex_entry (open_project alone): 2,000 new entries %.1f ms, 1,000 new entries %.1f ms, ratio %.2f\n",
                first_whole_ms, first_half_ms, first_whole_ms / first_half_ms);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
