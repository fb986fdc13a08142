// Speed of the statistics on a generated book of 150,000 words in 60 chapters: the median time of
// "update_document_content" on a 5,000-word chapter beside a bare SQLite UPDATE of the same bytes
// in the same run (as a ratio), and the times of the page check and the recount that every open
// runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/median_time.h"
#include "binder/binder_commands.h"
#include "binder/root_folders.h"
#include "common/ids.h"
#include "project/app_state.h"
#include "project/database.h"
#include "registry/command_registry.h"
#include "stats/counting_services.h"
#include "stats/recount.h"
#include "stats/word_counter.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tavlen::bench::median;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A chapter body as the editor stores it: paragraphs of about 80 words with some marked runs.
std::string chapter_body(int words, std::mt19937& random, const std::string& salt) {
  static const char* vocabulary[] = {"the", "harbour", "lamp", "Mara", "walked", "along", "quiet", "wall",
                                     "naïve", "café", "morning", "tide", "“where”", "again", "boats", "late"};
  std::string out = R"({"type":"doc","content":[)";
  int written = 0;
  bool first_block = true;
  while (written < words) {
    if (!first_block) out += ",";
    first_block = false;
    out += R"({"type":"paragraph","attrs":{"textAlign":null,"dir":null},"content":[{"type":"text","text":")";
    const int in_paragraph = std::min(80, words - written);
    std::string run;
    for (int i = 0; i < in_paragraph; ++i) {
      if (i == 40) {
        // An italic run from here on, starting with a word that tells the two bodies apart.
        out += run + R"("},{"type":"text","marks":[{"type":"italic"}],"text":")";
        run = salt;
      } else {
        run += vocabulary[random() % 16];
      }
      run += i + 1 < in_paragraph ? " " : "";
    }
    out += run + R"("}]})";
    written += in_paragraph;
  }
  return out + "]}";
}

}  // namespace

int main() {
  // The counting services, as the application hands them down.
  tavlen::project::Services services;
  tavlen::stats::provide_counting(services);
  const fs::path folder = fs::temp_directory_path() / ("tavlen-bench-stats-" + tavlen::new_uuid());
  fs::create_directories(folder);
  const fs::path file = folder / "Bench.tavlen";
  std::mt19937 random(7);

  std::string chapter_id;
  std::string body_a, body_b;
  {
    auto db = tavlen::project::Database::open(file, services);
    if (!db) {
      std::fprintf(stderr, "Cannot create the book: %s\n", db.error().c_str());
      return 1;
    }
    auto roots = tavlen::binder::seed_system_folders(*db);
    if (!roots) return 1;
    db->exec("BEGIN");
    auto insert = db->prepare(
        "INSERT INTO documents (id, parent_id, name, content, doc_type, position, created_at, updated_at)"
        " VALUES (?1, ?2, ?3, ?4, 'chapter', ?5, 'x', 'x')");
    // One chapter of 5,000 words and 59 that share the other 145,000.
    for (int i = 0; i < 60; ++i) {
      const int words = i == 0 ? 5000 : (145000 + i - 1) / 59;
      const std::string id = tavlen::new_uuid();
      const std::string body = chapter_body(words, random, "s" + std::to_string(i));
      if (i == 0) {
        chapter_id = id;
        body_a = body;
        // The other body has one word more, so that every save changes the counts as typing does.
        body_b = chapter_body(words + 1, random, "t0");
      }
      insert->reset();
      insert->bind_text(1, id).bind_text(2, roots->draft_id).bind_text(3, "Chapter " + std::to_string(i + 1));
      insert->bind_text(4, body).bind_int(5, i);
      if (!insert->run()) return 1;
    }
    db->exec("COMMIT");
  }

  auto db = tavlen::project::Database::open(file, services);
  if (!db) return 1;
  // The recount at open, alone: every stored count (the backfill has written them first).
  auto filled = tavlen::stats::backfill_missing_stats(*db);
  if (!filled) return 1;
  std::vector<double> recounts;
  for (int i = 0; i < 7; ++i) {
    auto start = Clock::now();
    if (!tavlen::stats::recount_word_counts(*db, true)) return 1;
    recounts.push_back(ms_since(start));
  }
  auto draft_words = [&] {
    std::int64_t total = 0;
    auto stmt = db->prepare("SELECT SUM(word_count) FROM document_stats");
    if (stmt && *stmt->step()) total = stmt->int_at(0);
    return total;
  }();

  // The page check that every open of a book file runs before anything is written.
  std::vector<double> checks;
  for (int i = 0; i < 7; ++i) {
    auto start = Clock::now();
    auto verdict = tavlen::project::quick_check_verdict(*db);
    checks.push_back(ms_since(start));
    if (!verdict || *verdict != "ok") return 1;
  }

  // The whole open, check, upgrade and recount included.
  std::vector<double> opens;
  for (int i = 0; i < 5; ++i) {
    auto start = Clock::now();
    auto again = tavlen::project::Database::open(file, services);
    opens.push_back(ms_since(start));
    if (!again) return 1;
  }

  // Saves through the command, alternating two bodies so that each one changes the chapter, its
  // counts and the day's words.
  tavlen::project::AppState state(services, std::move(*db));
  tavlen::registry::Registry commands;
  tavlen::binder::register_binder_commands(commands);
  tavlen::registry::AppHandle app;
  app.app_state = &state;
  const int runs = 41;
  std::vector<double> saves, updates;
  for (int i = 0; i < runs; ++i) {
    const std::string& body = i % 2 ? body_a : body_b;
    bool ok = false;
    tavlen::registry::Invocation call;
    call.name = "update_document_content";
    call.args = {{"id", chapter_id}, {"content", body}, {"pastedWords", 0}};
    call.respond = [&](tavlen::registry::Reply reply) { ok = reply.ok; };
    auto start = Clock::now();
    commands.dispatch(std::move(call), app);
    saves.push_back(ms_since(start));
    if (!ok) return 1;

    // The peer: a bare UPDATE of the same bytes, changed each time.
    const std::string& peer = i % 2 ? body_b : body_a;
    std::lock_guard lock(state.db_mutex);
    auto update = state.db.prepare("UPDATE documents SET content = ?1 WHERE id = ?2");
    update->bind_text(1, peer).bind_text(2, chapter_id);
    start = Clock::now();
    if (!update->run()) return 1;
    updates.push_back(ms_since(start));
  }

  std::printf("book: 60 chapters, %lld words (one chapter of %lld words, %zu bytes)\n",
              static_cast<long long>(draft_words),
              static_cast<long long>(tavlen::stats::count_tiptap_stats_and_pasted(body_a, true).words), body_a.size());
  std::printf("update_document_content (5,000-word chapter): median %.3f ms\n", median(saves));
  std::printf("bare UPDATE of the same bytes:                median %.3f ms\n", median(updates));
  std::printf("ratio: %.2f (target: at most 3)\n", median(saves) / median(updates));
  std::printf("recount at open of the whole book: median %.1f ms (target: under 100 ms)\n", median(recounts));
  std::printf("PRAGMA quick_check of the whole book: median %.1f ms (%lld bytes)\n", median(checks),
              static_cast<long long>(fs::file_size(file)));
  std::printf("whole open (page check, schema check and recount): median %.1f ms\n", median(opens));

  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}
