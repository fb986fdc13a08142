// Speed of the document model on a 10,000-word chapter as the editor stores it: parse, write and
// plain-text rendering, each per 100,000 words, beside nlohmann::json's bare parse of the same text.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/json.h"
#include "document/plain_text.h"
#include "document/tiptap.h"

namespace {

using Clock = std::chrono::steady_clock;

// Median time of one call, in nanoseconds.
double median_ns(const std::function<void()>& call, int runs) {
  std::vector<double> times;
  times.reserve(static_cast<size_t>(runs));
  for (int i = 0; i < 5; ++i) call();  // warm caches and allocators
  // Only these calls are timed, and `runs` must be at least 1, because the median is read from
  // `times` without an empty check.
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    call();
    times.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // With an even count this is the upper of the two middle values: 300 runs give index 150, the
  // 151st smallest time.
  return times[times.size() / 2];
}

// Counts the steps from space into word, so runs of spaces add nothing: "one  two\n" gives 2. Only
// the four ASCII characters below separate words; a non-breaking space does not.
size_t count_words(const std::string& text) {
  size_t words = 0;
  bool in_word = false;
  for (char c : text) {
    bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : TAVLEN_DOCUMENT_CHAPTER;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "Cannot read %s\n", path);
    return 1;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  const int runs = 300;

  // Parsed once outside the timing and shared by the `to_json` and `to_plain_text` rows, so
  // neither of them includes a parse.
  tavlen::document::TiptapDoc doc = tavlen::document::TiptapDoc::parse(text);
  const size_t words = count_words(tavlen::document::to_plain_text(doc));
  // The figures below divide by `words`.
  if (words == 0) {
    std::fprintf(stderr, "The chapter holds no words.\n");
    return 1;
  }
  // Adding up every result's size keeps the optimiser from dropping the timed calls; the exit code
  // reads it at the end.
  size_t sink = 0;

  struct Row {
    const char* name;
    double ns;
  };
  // The initialisers run in the order written. The order also matters further down: row 0 is the
  // divisor for "vs baseline", and rows 1 and 2 are added up as parse + write.
  std::vector<Row> rows = {
      {"nlohmann::json parse (baseline)",
       median_ns([&] { sink += tavlen::Json::parse(text).size(); }, runs)},
      {"TiptapDoc::parse", median_ns([&] { sink += tavlen::document::TiptapDoc::parse(text).content.size(); }, runs)},
      {"TiptapDoc::to_json", median_ns([&] { sink += doc.to_json().size(); }, runs)},
      {"to_plain_text", median_ns([&] { sink += tavlen::document::to_plain_text(doc).size(); }, runs)},
  };

  // For 10,000 words the scale is 10, so a median of 2,000,000 ns is printed as 20 ms.
  const double scale = 100000.0 / static_cast<double>(words);
  std::printf("Chapter: %zu words, %zu bytes of editor JSON; median of %d runs\n\n", words, text.size(), runs);
  std::printf("%-34s %20s %12s\n", "", "per 100,000 words", "vs baseline");
  for (const auto& row : rows)
    std::printf("%-34s %17.3f ms %11.2fx\n", row.name, row.ns * scale / 1e6, row.ns / rows[0].ns);
  // Nanoseconds per word, times 1,000 words, over 1,000 to give microseconds: 5,000,000 ns for
  // 10,000 words is 500 us.
  double per_thousand_us = (rows[1].ns + rows[2].ns) / static_cast<double>(words) * 1000.0 / 1e3;
  std::printf("\nparse + write per 1,000 words: %.1f us (target: well under 1 ms)\n", per_thousand_us);
  return sink == 0 ? 1 : 0;
}
