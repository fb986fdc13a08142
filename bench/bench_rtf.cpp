// Speed of the RTF reader: the benchmark novel written as RTF by pandoc, read into a document by
// the Scrivener paragraph mapping beside pandoc reading the same file into its own model, timed in
// turn; prints how many of the novel's words were read and the ratio of our time to pandoc's
// (target: at most 0.1).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/median_time.h"
#include "bench/novel_fixture.h"
#include "common/atomic_file.h"
#include "common/ids.h"
#include "common/text.h"
#include "document/unicode_chars.h"
#include "import/scriv_paragraphs.h"

namespace fs = std::filesystem;
using namespace tavlen;

namespace {

std::size_t words_in(const std::vector<document::TiptapNode>& nodes) {
  std::size_t words = 0;
  for (const auto& node : nodes) {
    if (node.text) {
      bool in_word = false;
      for (std::size_t i = 0; i < node.text->size();) {
        bool space = tavlen::is_white_space(document::next_char(*node.text, i));
        if (!space && !in_word) ++words;
        in_word = !space;
      }
    }
    words += words_in(node.content);
  }
  return words;
}

}  // namespace

int main() {
  const bench::Novel novel = bench::generate_novel();
  const fs::path dir = fs::temp_directory_path() / ("tavlen-bench-rtf-" + new_uuid());
  fs::create_directories(dir);
  const fs::path md_file = dir / "novel.md", rtf_file = dir / "novel.rtf";
  if (!write_file_atomic(md_file, novel.markdown)) return 1;
  if (std::system(("pandoc -s -f markdown -t rtf -o '" + rtf_file.string() + "' '" + md_file.string() + "'").c_str()) != 0)
    return 1;
  auto rtf = read_file(rtf_file);
  if (!rtf) return 1;

  std::size_t read_words = 0;
  auto ours = [&] {
    std::vector<fs::path> created;
    auto doc = import::scriv_rtf_to_doc(*rtf, {}, {}, std::nullopt, created, nullptr);
    read_words = words_in(doc.content);
  };
  const std::string command = "pandoc -f rtf -t json -o /dev/null '" + rtf_file.string() + "'";
  auto theirs = [&] {
    if (std::system(command.c_str()) != 0) std::abort();
  };
  auto [ours_ms, theirs_ms] = bench::median_pair_ms(5, ours, theirs);
  std::printf("rtf reader: %.1f ms, %zu of %zu words; pandoc -f rtf -t json: %.1f ms; ratio %.3f (target <= 0.1)\n",
              ours_ms, read_words, novel.words, theirs_ms, ours_ms / theirs_ms);
  fs::remove_all(dir);
  return 0;
}
