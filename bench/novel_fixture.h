// The benchmark novel, shared by the export benchmarks: 40 chapters of three scenes, 120,000
// words of narration and dialogue with italics, scene breaks and 30 footnotes, the same every
// run. It comes as the TipTap bodies of the chapters and as Markdown for the peer tools.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tavlen::bench {

struct NovelChapter {
  std::string title;
  std::string content;  // TipTap JSON
};

struct Novel {
  std::vector<NovelChapter> chapters;
  std::string markdown;
  std::size_t words = 0;
  std::size_t footnotes = 0;
};

Novel generate_novel();

}  // namespace tavlen::bench
