/*
 * Writes one text in two forms, TipTap JSON bodies for the chapters and a single Markdown string,
 * taking its words and paragraph lengths from a seeded number sequence. Each paragraph is made
 * once in both forms and then appended to both outputs, so their wording stays the same. One
 * sequence serves the whole novel, so adding or removing a draw changes the text from there on.
 */
#include "bench/novel_fixture.h"

#include <algorithm>
#include <cstdint>

#include "common/json.h"

namespace tavlen::bench {

namespace {

constexpr int kChapters = 40;
constexpr int kScenesPerChapter = 3;
constexpr std::size_t kWordsPerScene = 1000;
constexpr int kSceneEveryFootnote = 4;  // 120 scenes, 30 notes

// Each word must start with a lower-case ASCII letter, as words_of capitalises by arithmetic on
// it. Adding or reordering words changes the novel.
const char* const kWords[] = {
    "the",    "harbour", "lamp",    "was",     "lit",     "at",     "dusk",    "and",    "she",      "walked",
    "along",  "wall",    "toward",  "a",       "boat",    "that",   "had",     "come",   "in",       "late",
    "with",   "its",     "sails",   "torn",    "by",      "storm",  "old",     "men",    "watched",  "from",
    "doors",  "of",      "houses",  "where",   "smoke",   "rose",   "into",    "grey",   "morning",  "light",
    "nobody", "spoke",   "about",   "letter",  "he",      "carried", "under",  "coat",   "or",       "why",
    "river",  "turned",  "cold",    "so",      "early",   "this",   "year",    "while",  "children", "ran",
    "across", "bridge",  "laughing", "quietly", "window", "garden", "remembered", "never", "always",  "waited",
};
constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// A fixed sequence of numbers: the same novel on every run and machine.
class Sequence {
 public:
  // Steps a 64-bit linear congruential generator, whose product is meant to wrap, and keeps the
  // top 31 bits because the low ones repeat after short periods. `below` must not be zero.
  std::uint32_t next(std::uint32_t below) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33) % below;
  }

 private:
  std::uint64_t state_ = 42;
};

Json text_node(const std::string& text, bool italic = false) {
  Json node = {{"type", "text"}, {"text", text}};
  if (italic) node["marks"] = Json::array({Json{{"type", "italic"}}});
  return node;
}

// One paragraph as TipTap inline nodes and as Markdown.
struct Paragraph {
  Json inlines = Json::array();
  std::string markdown;
  std::size_t words = 0;

  // An empty string adds no node, since TipTap's schema refuses empty text nodes.
  void plain(const std::string& text) {
    if (text.empty()) return;
    inlines.push_back(text_node(text));
    markdown += text;
  }
  void italic(const std::string& text) {
    inlines.push_back(text_node(text, true));
    markdown += "*" + text + "*";
  }
};

std::string words_of(Sequence& seq, std::size_t count, bool capital) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    std::string word = kWords[seq.next(kWordCount)];
    if (i == 0 && capital) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    out += (i ? " " : "") + word;
  }
  return out;
}

// Narration with an italic phrase, or a line of dialogue with its tag.
Paragraph make_paragraph(Sequence& seq, std::size_t words) {
  Paragraph p;
  p.words = words;
  if (seq.next(3) == 0) {
    // Two words are kept for the tag: 60 words split into 30 spoken, "she said" and 28 more. Below
    // 3 words the unsigned subtraction would wrap.
    const std::size_t spoken = words / 2;
    p.plain("\u201c" + words_of(seq, spoken, true) + ",\u201d she said, \u201c" +
            words_of(seq, words - spoken - 2, false) + ".\u201d");
    return p;
  }
  const std::size_t before = words / 3, emphasised = 3;
  // The spaces stay outside the italic run, because Markdown reads asterisks as emphasis only when
  // they touch the words. Of 60 words, 20 come before, 3 are italic and 37 follow.
  p.plain(words_of(seq, before, true) + " ");
  p.italic(words_of(seq, emphasised, false));
  p.plain(" " + words_of(seq, words - before - emphasised, false) + ".");
  return p;
}

}  // namespace

Novel generate_novel() {
  Novel novel;
  Sequence seq;
  int scene_number = 0;
  for (int c = 1; c <= kChapters; ++c) {
    NovelChapter chapter;
    chapter.title = "Chapter " + std::to_string(c);
    Json blocks = Json::array();
    std::string markdown = "# " + chapter.title + "\n\n";
    std::string notes;
    for (int s = 0; s < kScenesPerChapter; ++s, ++scene_number) {
      if (s > 0) {
        blocks.push_back({{"type", "sceneBreak"}});
        markdown += "* * *\n\n";
      }
      std::size_t left = kWordsPerScene;
      bool first = true;
      while (left > 0) {
        // 60 to 109 words; the scene's last paragraph takes what is left, so none is shorter.
        std::size_t words = 60 + seq.next(50);
        // With 150 left and 95 drawn, 150 < 155, so this paragraph takes all 150; with 160 left it
        // takes 95 and leaves 65. The last paragraph thus has 60 to 168 words.
        if (left < words + 60) words = left;
        Paragraph p = make_paragraph(seq, words);
        left -= words;
        novel.words += words;
        if (first && scene_number % kSceneEveryFootnote == 0) {
          // Labels count through the whole book, because the chapters' Markdown is joined into one
          // text where labels must differ.
          const std::string label = std::to_string(++novel.footnotes);
          const std::string note = "A note on the harbour, number " + label + ".";
          Json note_doc = {{"type", "doc"},
                           {"content", Json::array({Json{{"type", "paragraph"}, {"content", Json::array({text_node(note)})}}})}};
          // The note is a whole document dumped to a string, so the chapter's own dump escapes it
          // once more.
          p.inlines.push_back({{"type", "footnoteRef"}, {"attrs", {{"noteContent", note_doc.dump()}}}});
          p.markdown += "[^" + label + "]";
          notes += "[^" + label + "]: " + note + "\n\n";
        }
        first = false;
        blocks.push_back({{"type", "paragraph"}, {"content", std::move(p.inlines)}});
        markdown += p.markdown + "\n\n";
      }
    }
    chapter.content = Json{{"type", "doc"}, {"content", std::move(blocks)}}.dump();
    novel.chapters.push_back(std::move(chapter));
    novel.markdown += markdown + notes;
  }
  return novel;
}

}  // namespace tavlen::bench
